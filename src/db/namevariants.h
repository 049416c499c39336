#pragma once
#include <QString>
#include <QStringList>
#include <QHash>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct sqlite3;

// Spellings of one author or category merged into the name that is kept: the
// table name_variants remembers each merged spelling with the key of the row it
// now stands for, and name_distinct the pairs the user said are not the same.
// A spelling is looked up by its name key (accents, case, punctuation and
// spacing ignored), so "Dunmore, E." finds what "dunmore e" was merged into.
// Both tables are made by the first write that needs them: a database without
// them simply knows no variants.
namespace qm {
class Connection;
}

namespace qm::variants {

enum class Kind { Author, Category };

// The table a kind names, its key, its name column and qm_idx's reference to it.
struct KindTable {
    QString table;     // "authors"
    QString key;       // "pk_authors"
    QString name;      // "author_name"
    QString reference; // "cod_author"
    QString word;      // "author", as messages and the variants table name the kind
};
const KindTable& tableOf(Kind kind);

// The name folded to its letters and digits: "Élspeth  Dunmore." and
// "elspeth dunmore" both give "elspethdunmore".
QString nameKey(const QString& name);
// The name's words, folded: separated by blanks and . , ; : / & ( ); an
// apostrophe or a hyphen joins ("O'Fallow" is the one word "ofallow").
QStringList nameWords(const QString& name);

// The table definitions (create ... if not exists), in order.
QStringList schemaStatements();
// Whether the database holds the variants table.
bool exists(sqlite3* db);

// A name as it stands in its table.
struct KeptName {
    qint64 key = 0;
    QString name;
};

// Which kept name text is a known variant of (by name key), if any. A variant
// whose kept row is gone counts as none. Throws DatabaseError on failure.
std::optional<KeptName> keptNameOf(sqlite3* db, Kind kind, const QString& text);

// Every variant of a kind at once, for a run that looks up many names (the import).
class Lookup {
public:
    Lookup() = default;
    // Throws DatabaseError on failure; an empty lookup without the table.
    Lookup(sqlite3* db, Kind kind);
    bool empty() const { return m_kept.isEmpty(); }
    std::optional<KeptName> find(const QString& text) const;

private:
    QHash<QString, KeptName> m_kept; // by name key
};

// One remembered spelling.
struct Variant {
    qint64 id = 0;     // pk_name_variants
    QString spelling;  // as it was written before the merge
    qint64 kept = 0;   // the key of the kept row
};
// The variants of a kind, by kept key and spelling. Empty without the table.
std::vector<Variant> variantsOf(sqlite3* db, Kind kind);

// Merges the row merged into the row keep, in one write transaction (begin
// immediate ... commit; rolled back on any error, so nothing is partial):
// every article of merged points to keep, the variants of merged go to keep,
// merged's spelling (and its notes) are remembered as a variant of keep, and
// the row merged is deleted. Refused (qm::Error, nothing changed) when keep and
// merged are the same row or either row is gone.
void merge(Connection& connection, Kind kind, qint64 keep, qint64 merged);

// Forgets one variant (by its id): a later import makes the spelling a name of its own again.
void removeVariant(Connection& connection, qint64 id);

// Remembers that two rows are not the same name: the finder never offers the pair again.
void rememberDistinct(Connection& connection, Kind kind, qint64 first, qint64 second);
// The pairs remembered as distinct, each as (smaller key, larger key).
std::set<std::pair<qint64, qint64>> distinctPairs(sqlite3* db, Kind kind);

} // namespace qm::variants
