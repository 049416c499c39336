/*
 * Ties one control to one field of the set a data source currently holds. bind() stores the source
 * and field name and routes the source's signals into a single callback. Set and column are not
 * cached: reading and writing look them up again on each call, so a set that is swapped, closed or
 * reopened needs no new binding.
 */
#include "fieldlink.h"
#include "core/errors.h"
#include <QScopedValueRollback>

namespace qm {

void FieldLink::bind(QObject* owner, DataSource* src, const QString& name, const std::function<void()>& follow)
{
    // Renewed before the null check, so binding to no source drops the old connections too.
    QObject* links = m_links.renew(owner);
    m_source = src;
    m_field = name;
    if (!src)
        return;
    auto f = [follow] { follow(); };
    QObject::connect(src, &DataSource::dataSetChanged, links, f);
    QObject::connect(src, &DataSource::opened, links, f);
    QObject::connect(src, &DataSource::closed, links, f);
    QObject::connect(src, &DataSource::stateChanged, links, f);
    QObject::connect(src, &DataSource::currentChanged, links, f);
    QObject::connect(src, &DataSource::rowChanged, links, f);
    QObject::connect(src, &DataSource::rowsReset, links, f);
    QObject::connect(src, &DataSource::editBufferChanged, links, f);
    // Qt clears QPointers before it emits destroyed, so the callback already finds source() null.
    QObject::connect(src, &QObject::destroyed, links, f);
}

DataSet* FieldLink::openSet() const
{
    DataSet* s = m_source ? m_source->dataSet() : nullptr;
    return s && s->active() ? s : nullptr;
}

int FieldLink::column() const
{
    DataSet* s = openSet();
    return s ? s->fieldIndex(m_field) : -1;
}

QString FieldLink::text() const
{
    DataSet* s = openSet();
    const int c = column();
    if (!s || c < 0)
        return {};
    // While editing or inserting, the text is read even when recNo() is negative; in other states
    // a negative recNo() gives an empty text.
    const bool editing = s->state() == DataSet::State::Edit || s->state() == DataSet::State::Insert;
    if (!editing && s->recNo() < 0)
        return {};
    return s->fieldText(c);
}

const FieldDef* FieldLink::def() const
{
    DataSet* s = openSet();
    const int c = column();
    return s && c >= 0 ? &s->field(c) : nullptr;
}

void FieldLink::write(const QString& text)
{
    DataSet* s = m_source ? m_source->dataSet() : nullptr;
    if (!s || !s->active())
        throw Error(QStringLiteral("The field %1 cannot be changed: the record set %2 is closed.")
                        .arg(m_field, s ? s->name() : QStringLiteral("(none)")));
    const int c = s->fieldIndex(m_field);
    if (c < 0)
        throw Error(QStringLiteral("The record set %1 has no field named %2.").arg(s->name(), m_field));
    // Callbacks that fire inside setFieldText() see pushing() as true; the rollback restores the
    // flag even when that call throws.
    QScopedValueRollback<bool> guardFlag(m_pushing, true);
    s->setFieldText(c, text);
}

} // namespace qm
