#pragma once
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

// The full-text index behind the query window's "Find:" box: an FTS5 table
// over every article's title, author name, category, notes, periodicity and
// date text (accents and case ignored, prefix index of three letters), whose
// content is read from a view of the articles, so it stores only the index.
// Triggers on qm_idx, authors, categories and cross_issue_date keep it in step
// inside the same statement (a renamed author is found under the new name at
// once; the import's inserts are indexed in its transaction).
namespace qm::searchindex {

inline QString tableName()
{
    return QStringLiteral("qm_search");
}

// The view, the index table and the triggers, in order (nothing is filled).
QStringList schemaStatements();

// Whether the database holds the index table.
bool exists(sqlite3* db);

// Creates the index on db and fills it with every article, in one transaction
// (begun immediate), a slice of rows at a time; progress(done, total) is asked
// after each slice and stops the build when it answers false. Stopped, or
// interrupted by sqlite3_interrupt, or failing: everything is rolled back and
// the database is as it was. Returns false when stopped or interrupted; throws
// DatabaseError on any other failure. Nothing happens when the index exists.
bool build(sqlite3* db, const std::function<bool(qint64 done, qint64 total)>& progress);

// The nearest word the index knows to word, one letter apart (a letter
// changed, added, left out or two swapped), the most frequent when several
// are; empty when word is known itself or nothing is that near. word is
// compared folded, as the index folds it.
QString nearestKnownWord(sqlite3* db, const QString& word);

// Whether the index holds word (folded), or, with prefix, any word starting with it.
bool knowsWord(sqlite3* db, const QString& word, bool prefix);

} // namespace qm::searchindex
