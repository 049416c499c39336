#include "dbedit.h"
#include "fieldalignment.h"
#include <QScopedValueRollback>

namespace qm {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), m_designAlignment(alignment()), m_designMaxLength(maxLength())
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& value) { m_control.typed(value); });
}

void DBEdit::applyField(const FieldDef& def)
{
    // Setting a width puts the text in again with the cursor at its end: only
    // when it changes, and the cursor stays where it was.
    const int width = def.type == FieldDef::Type::Text && def.size > 0 ? def.size : m_designMaxLength;
    if (maxLength() != width) {
        const int pos = cursorPosition();
        setMaxLength(width);
        setCursorPosition(std::min<int>(pos, int(text().size())));
    }
    setAlignment(horizontalAlignment(def, m_designAlignment));
}

void DBEdit::showValue(const QString& value)
{
    const int pos = cursorPosition();
    setText(value);
    // Echoing a keystroke keeps the cursor where the user typed; a row shown starts
    // at the value's start, so a value wider than the box reads from its beginning.
    setCursorPosition(m_echoingKeys ? std::min<int>(pos, int(value.size())) : 0);
}

void DBEdit::showSetText()
{
    QScopedValueRollback<bool> echoing(m_echoingKeys, hasFocus());
    m_control.follow();
}

} // namespace qm
