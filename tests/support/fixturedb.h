#pragma once
#include <QString>
#include <QStringList>

// Small fixture databases for tests, made from the real schema.
namespace fixture {

// Creates dir/QM_idx.db from data/schema.sql and runs the given statements.
// Returns the database path. Fails the calling test (QFAIL) on any error.
QString createDatabase(const QString& dir, const QStringList& statements = {});

// Takes the Find box's search index out of a database, as every database made
// before the index was.
void dropSearchIndex(const QString& dbPath);

// A handful of issues, authors, categories and articles (with quotes, parts, notes).
QStringList sampleRows();

// Runs statements on an existing database; throws std::runtime_error on error.
void exec(const QString& dbPath, const QString& sql);
// First column of the first row as text ("" for NULL or no row).
QString scalar(const QString& dbPath, const QString& sql);
// The count a statement gives with its values bound as text to ?1, ?2, ...; the
// accent-folding functions are there as on the windows' connections. Throws on
// any engine error.
qint64 countBound(const QString& dbPath, const QString& sql, const QStringList& params);

// Every row of the index's tables (qm_idx, authors, categories, cross_issue_date)
// in key order, each value quoted as the engine's dump writes it, and their
// schema: equal text, equal tables, byte for byte.
QString dumpIndexTables(const QString& dbPath);

} // namespace fixture
