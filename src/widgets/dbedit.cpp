#include "dbedit.h"
#include "fieldalignment.h"

namespace qm {

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), m_designAlignment(alignment()), m_designMaxLength(maxLength())
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& value) { m_control.typed(value); });
}

void DBEdit::applyField(const FieldDef& def)
{
    setMaxLength(def.type == FieldDef::Type::Text && def.size > 0 ? def.size : m_designMaxLength);
    setAlignment(horizontalAlignment(def, m_designAlignment));
}

void DBEdit::showValue(const QString& value)
{
    const int pos = cursorPosition();
    setText(value);
    if (hasFocus())
        setCursorPosition(std::min<int>(pos, int(value.size())));
}

} // namespace qm
