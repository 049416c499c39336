#pragma once
#include "namevariants.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

struct sqlite3;

// Articles entered twice: the rules that find them, over the whole index or
// against the rows of a workbook, and the writes that settle a pair.
namespace qm {
class Connection;

namespace duplicates {

// A title as duplicates are compared: accents and case folded, a leading "the",
// "a" or "an" dropped, punctuation and blanks left out.
QString foldTitle(const QString& title);
// How alike two folded titles are, from 0 to 1: one less the edits (insert,
// delete, replace) from one to the other over the longer's length; 0 when
// below atLeast (the count stops as soon as it cannot reach it).
double similarity(const QString& a, const QString& b, double atLeast = 0.0);
// Titles this alike in one issue, by one author, are the same article.
inline constexpr double kAlike = 0.85;
// A title shared by more entries of one author than this is a regular column,
// not a reprint.
inline constexpr int kMostReprints = 3;

// Who counts as the same author when entries are compared: every author is
// compared by the key given here, so two entries by one author (or by names
// that stand for one author) have the same key. Entries without an author
// share key 0; a name not (yet) among the authors gets a key of its own below 0.
class AuthorIdentity {
public:
    // Reads the authors' names and the known variants of authors' names on db: an
    // author whose name is a variant of another author's counts as that author.
    explicit AuthorIdentity(sqlite3* db);
    AuthorIdentity() = default;
    qint64 key(qint64 author) const { return m_sameAs.value(author, author); }
    // The key of an author given by name, as the import names them: the exact
    // name, else the author the name is a known variant of.
    qint64 byName(const QString& name);

private:
    QHash<QString, qint64> m_ids;
    QHash<qint64, qint64> m_sameAs; // an author whose name is a variant: the kept author
    variants::Lookup m_variants;
    qint64 m_nextNew = -1;
};

// One entry as the rules see it.
struct Entry {
    qint64 key = 0; // pk_qm_idx; for a workbook row, its position there
    qint64 volume = 0;
    qint64 issue = 0;
    qint64 page = 0;
    QString part; // "" when none
    qint64 author = 0; // AuthorIdentity::key
    QString folded;    // foldTitle(title)
};

enum class Reason { Alike, Reprint };

// How alike a and b are by the rules (0 when they are no pair):
// - Alike: same volume and issue, same author, titles at least kAlike alike
//   (a short title, under 12 letters folded, differing at all: only on one page);
// - Reprint: the same folded title by the same author in another issue.
// Either way the titles' numbers are the same, and a part 1 is never a part 2
// (a missing part may be either).
double pairLikeness(const Entry& a, const Entry& b, Reason* reason);

// Entries grouped for the rules: by issue and author, and by author and title.
class EntryIndex {
public:
    explicit EntryIndex(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return m_entries; }
    struct Match {
        int entry = -1; // position in entries(); -1: none
        double likeness = 0;
        Reason reason = Reason::Alike;
    };
    // The entry most like e (an alike one before a reprint), skipping the
    // positions skip says to skip.
    Match bestMatch(const Entry& e, const std::function<bool(int)>& skip = {}) const;
    // Calls visit(position) for each entry that shares a group with e.
    void forCandidates(const Entry& e, const std::function<void(int)>& visit) const;

private:
    std::vector<Entry> m_entries;
    std::map<std::tuple<qint64, qint64, qint64>, std::vector<int>> m_byIssue;
    QHash<QString, std::vector<int>> m_byTitle;
};

// A probable duplicate pair of the index, left the older entry (lower key).
struct Pair {
    qint64 left = 0;
    qint64 right = 0;
    double likeness = 0;
    Reason reason = Reason::Alike;
    // Volume, issue, page, part, author, title, category, notes of each.
    QStringList leftFields;
    QStringList rightFields;
};
// The field names of Pair's lists, in their order.
QStringList pairFieldNames();

// Every probable pair of the index on db (one read), alike ones first, most
// alike first, then the possible reprints; the pairs kept apart (keepBoth) are
// left out. progress(done, total) is told how far the reading is and may say
// false to stop (the answer is then empty); an engine error throws.
std::vector<Pair> findPairs(sqlite3* db, const std::function<bool(qint64, qint64)>& progress = {});

// The entries of the index as the rules see them.
std::vector<Entry> readEntries(sqlite3* db, AuthorIdentity& authors,
                               const std::function<bool(qint64, qint64)>& progress = {});

// The pair is no duplicate: never listed again. One write.
void keepBoth(Connection& connection, qint64 a, qint64 b);
// Deletes entry key (and what was remembered of its pairs) in one write
// transaction; throws when the entry is no longer there.
void deleteEntry(Connection& connection, qint64 key);

} // namespace duplicates
} // namespace qm
