#include "dbmemo.h"
#include "fieldalignment.h"
#include <QTextOption>

namespace qm {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves to the next control, as on the rest of a form.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_control.typed(toPlainText()); });
}

void DBMemo::applyField(const FieldDef& def)
{
    QTextOption option = document()->defaultTextOption();
    const Qt::Alignment want = horizontalAlignment(def, Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    if ((option.alignment() & Qt::AlignHorizontal_Mask) != want) {
        option.setAlignment(want);
        document()->setDefaultTextOption(option);
    }
}

bool DBMemo::shows(const QString& value) const
{
    return QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")) == toPlainText();
}

void DBMemo::showValue(const QString& value)
{
    const int pos = textCursor().position();
    setPlainText(value);
    if (hasFocus()) {
        QTextCursor c = textCursor();
        c.setPosition(std::min(pos, int(toPlainText().size())));
        setTextCursor(c);
    }
}

void DBMemo::showSetText()
{
    // Replacing the text from inside the document's own change signal is not
    // safe: show what the set holds once this keystroke is done.
    QMetaObject::invokeMethod(
        this, [this] { m_control.follow(); }, Qt::QueuedConnection);
}

} // namespace qm
