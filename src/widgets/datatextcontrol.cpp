#include "datatextcontrol.h"
#include "errorreport.h"
#include <QScopedValueRollback>

namespace qm {

void DataTextControl::bind(QObject* owner, DataSource* source, const QString& fieldName)
{
    m_link.bind(owner, source, fieldName, [this] { follow(); });
    follow();
}

void DataTextControl::follow()
{
    if (m_link.pushing())
        return;
    guard([this] {
        if (const FieldDef* def = m_link.def())
            m_editor.applyField(*def);
        const QString value = m_link.text();
        if (m_editor.shows(value))
            return;
        QScopedValueRollback<bool> showing(m_showing, true);
        m_editor.showValue(value);
    });
}

void DataTextControl::typed(const QString& text)
{
    if (m_showing)
        return;
    // The set cuts a text to its field's width; following shows the cut text.
    // Nothing to edit: the keys are dropped and the editor stays blank.
    if (m_link.bound())
        guard([&] { m_link.write(text); });
    if (!m_editor.shows(m_link.text()))
        m_editor.showSetText();
}

void DataTextControl::setTextAsTyped(const QString& text)
{
    m_link.write(text);
    follow();
}

} // namespace qm
