#pragma once
// Record sets over a fixture database for the data-aware control tests.
#include "db/recordset.h"
#include "support/fixturedb.h"
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace wfix {

using Type = qm::FieldDef::Type;

// The entry table's fields as the index-entry window declares them.
inline std::vector<qm::FieldDef> entryFields()
{
    return {
        {QStringLiteral("pk_qm_idx"), Type::Integer, 0, true},
        {QStringLiteral("volume"), Type::Integer},
        {QStringLiteral("issue"), Type::Integer},
        {QStringLiteral("page"), Type::Integer},
        {QStringLiteral("cod_category"), Type::Integer},
        {QStringLiteral("title"), Type::Text, 100},
        {QStringLiteral("part"), Type::Text, 10, false, Qt::AlignRight},
        {QStringLiteral("cod_author"), Type::Integer},
        {QStringLiteral("notes"), Type::Text, 150},
    };
}

// A fresh database with the sample rows, removed with the object.
struct Database {
    QTemporaryDir dir;
    QString path = fixture::createDatabase(dir.path(), fixture::sampleRows());

    // A record set named after table, on sql (the whole table when empty), opened.
    std::unique_ptr<qm::RecordSet> open(const QString& table, const QString& sql = {},
                                        const std::vector<qm::FieldDef>& fields = {}, const QString& key = {}) const
    {
        auto rs = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_") + table);
        rs->setFileName(path);
        rs->TableName = table;
        rs->SQL = sql;
        rs->PrimaryKey = key;
        rs->AutoIncrementKey = !key.isEmpty();
        if (!fields.empty())
            rs->setDeclaredFields(fields);
        rs->open();
        return rs;
    }
};

} // namespace wfix
