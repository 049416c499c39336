#pragma once
#include "connectionscope.h"
#include "datasource.h"
#include <QPointer>
#include <QString>
#include <functional>

namespace qm {

// What a one-field control knows of its binding: the source, the field and the
// connections that make the control follow the source's set.
class FieldLink {
public:
    // Rebinding drops the connections of the previous binding.
    void bind(QObject* owner, DataSource* source, const QString& field, const std::function<void()>& follow);
    DataSource* source() const { return m_source; }
    QString field() const { return m_field; }

    DataSet* openSet() const;
    // The field's column in the open set, -1 when closed or absent.
    int column() const;
    bool bound() const { return column() >= 0; }
    // The current row's text; "" while closed, empty or unbound.
    QString text() const;
    const FieldDef* def() const;
    // Writes text into the current row (starting an edit); throws when it cannot.
    void write(const QString& text);
    // The control is writing its own text into the set: it need not follow it.
    bool pushing() const { return m_pushing; }

private:
    QPointer<DataSource> m_source;
    QString m_field;
    ConnectionScope m_links;
    bool m_pushing = false;
};

} // namespace qm
