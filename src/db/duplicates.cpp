/*
 * Finds index entries that look like the same article entered twice or printed again, and records
 * what is decided about them. findPairs reads the entries through AuthorIdentity, which gives
 * variant names one author key, groups them in an EntryIndex and scores only the candidates that
 * index offers with pairLikeness. bestMatch applies the same scoring to one entry, so both ways of
 * asking agree. keepBoth stores a pair that findPairs then leaves out, and deleteEntry removes an
 * entry along with its stored pairs.
 */
#include "duplicates.h"
#include "history.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include <QSet>
#include <algorithm>
#include <array>
#include <sqlite3.h>

namespace qm::duplicates {
namespace {

const QString kOwner = QStringLiteral("the duplicate articles");
const QString kKeptTable = QStringLiteral("qm_idx_not_duplicates");

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// The digits of a folded title, runs apart: "notes 1" and "notes 2" are two articles.
QString numbersOf(const QString& folded)
{
    QString out;
    bool inRun = false;
    for (const QChar c : folded) {
        if (c.isDigit()) {
            out += c;
            inRun = true;
        } else if (inRun) {
            // The space keeps neighbouring runs from merging: "vol12no3" gives "12 3" but
            // "vol1no23" gives "1 23".
            out += QLatin1Char(' ');
            inRun = false;
        }
    }
    return out;
}

// An empty part matches every part, so this is not transitive: "" pairs with both "1" and "2",
// which do not pair with each other.
bool partsAllowPair(const Entry& a, const Entry& b)
{
    return a.part.isEmpty() || b.part.isEmpty() || a.part == b.part;
}

// The separator can occur neither in the number nor in a folded title, which holds only letters
// and digits, so two different groups cannot share a key.
QString titleGroup(qint64 author, const QString& folded)
{
    return QString::number(author) + QLatin1Char('\x1f') + folded;
}

bool tableExists(sqlite3* db, const QString& name)
{
    Statement st(db, QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?1"), kOwner);
    st.bindText(1, name);
    return st.firstInt64() > 0;
}

void run(sqlite3* db, const QString& sql)
{
    Statement(db, sql, kOwner).run();
}

// Takes the write lock at the start rather than at the first write. Leaving the scope without a
// successful commit rolls back; after one, autocommit is on again and the destructor does nothing.
struct Transaction {
    sqlite3* db;
    explicit Transaction(sqlite3* d) : db(d) { run(db, QStringLiteral("begin immediate")); }
    void commit() { run(db, QStringLiteral("commit")); }
    ~Transaction()
    {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
};

void ensureKeptTable(sqlite3* db)
{
    run(db, QStringLiteral("create table if not exists qm_idx_not_duplicates (low integer not null, "
                           "high integer not null, primary key (low, high)) without rowid"));
}

} // namespace

// Reduces a title to its letters and digits, so spacing and punctuation do not count: a folded
// "the end-game" becomes "endgame". An article standing alone is kept, since dropping it would
// leave an empty title, which is never paired.
QString foldTitle(const QString& title)
{
    const QString folded = foldText(title);
    QString out;
    out.reserve(folded.size());
    // Words of letters and digits; the first dropped when it is an article and more follow.
    int i = 0;
    const int n = int(folded.size());
    while (i < n && !isWordChar(folded[i]))
        ++i;
    int end = i;
    while (end < n && isWordChar(folded[end]))
        ++end;
    const QStringView first = QStringView(folded).mid(i, end - i);
    if (first == QLatin1String("the") || first == QLatin1String("a") || first == QLatin1String("an")) {
        bool more = false;
        for (int k = end; k < n && !more; ++k)
            more = isWordChar(folded[k]);
        if (more)
            i = end;
    }
    for (; i < n; ++i)
        if (isWordChar(folded[i]))
            out += folded[i];
    return out;
}

// Edit distance turned into a share of the longer title, keeping only two rows of the table. A
// result of 0.0 means "below atLeast", not "nothing in common". The small addition to the edit
// limit absorbs rounding: for 20 characters at 0.9 the product falls just under 2 and would
// otherwise be cut to 1.
double similarity(const QString& a, const QString& b, double atLeast)
{
    if (a == b)
        return 1.0;
    const int la = int(a.size());
    const int lb = int(b.size());
    const int longer = std::max(la, lb);
    if (longer == 0)
        return 1.0;
    // At most this many edits keep the titles atLeast alike.
    const int most = int((1.0 - atLeast) * longer + 1e-9);
    // Each character of difference in length costs at least one edit, so such titles are refused
    // without filling the table.
    if (std::abs(la - lb) > most)
        return 0.0;
    std::vector<int> prev(std::size_t(lb) + 1), cur(std::size_t(lb) + 1);
    // Turning an empty start of a into the first j characters of b takes j insertions.
    for (int j = 0; j <= lb; ++j)
        prev[std::size_t(j)] = j;
    for (int i = 1; i <= la; ++i) {
        cur[0] = i;
        int rowLeast = cur[0];
        for (int j = 1; j <= lb; ++j) {
            const int replace = prev[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[std::size_t(j)] = std::min({prev[std::size_t(j)] + 1, cur[std::size_t(j - 1)] + 1, replace});
            rowLeast = std::min(rowLeast, cur[std::size_t(j)]);
        }
        // The least value of a row never falls in later rows, so the final distance must exceed
        // the limit too.
        if (rowLeast > most)
            return 0.0;
        // After the swap the finished row is in prev, which is why the result is read from there.
        std::swap(prev, cur);
    }
    const int edits = prev[std::size_t(lb)];
    return edits > most ? 0.0 : 1.0 - double(edits) / double(longer);
}

// Loads author names with their keys, then notes in m_sameAs each author whose name is a variant
// of another author's. Names that are NULL are skipped, and an author already holding the kept key
// needs no mapping.
AuthorIdentity::AuthorIdentity(sqlite3* db)
{
    Statement st(db, QStringLiteral("select pk_authors, author_name from authors"), kOwner);
    int rc = st.step();
    while (rc == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        if (name)
            m_ids.insert(QString::fromUtf8(name), sqlite3_column_int64(st.get(), 0));
        rc = st.step();
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
    m_variants = variants::Lookup(db, variants::Kind::Author);
    if (m_variants.empty())
        return;
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (const auto kept = m_variants.find(it.key()); kept && kept->key != it.value())
            m_sameAs.insert(it.value(), kept->key);
}

// Gives a typed name its author key, 0 for no name. An unknown name takes the key of its kept form
// or, failing that, the next number counting down; it is remembered, so asking again for the same
// new name returns the same number.
qint64 AuthorIdentity::byName(const QString& name)
{
    if (name.isEmpty())
        return 0;
    auto it = m_ids.find(name);
    if (it == m_ids.end()) {
        const auto kept = m_variants.find(name);
        it = m_ids.insert(name, kept ? kept->key : m_nextNew--);
    }
    return key(it.value());
}

// Returns 0.0 for no pair and writes reason only when the result is above zero, so callers must
// test the result first. Author and part are checked before the titles. Within one issue near
// titles count as Alike; across issues only identical folded titles count, as Reprint.
double pairLikeness(const Entry& a, const Entry& b, Reason* reason)
{
    if (a.author != b.author || a.folded.isEmpty() || b.folded.isEmpty() || !partsAllowPair(a, b))
        return 0.0;
    if (a.volume == b.volume && a.issue == b.issue) {
        if (a.folded == b.folded) {
            *reason = Reason::Alike;
            return 1.0;
        }
        // In a title under 12 characters a single edit may well make another word, so differing
        // short titles need the same page as well.
        if (std::min(a.folded.size(), b.folded.size()) < 12 && a.page != b.page)
            return 0.0;
        if (numbersOf(a.folded) != numbersOf(b.folded))
            return 0.0;
        const double s = similarity(a.folded, b.folded, kAlike);
        if (s < kAlike)
            return 0.0;
        *reason = Reason::Alike;
        return s;
    }
    if (a.folded != b.folded)
        return 0.0;
    *reason = Reason::Reprint;
    return 1.0;
}

// Both groupings hold positions in m_entries, in ascending order. Entries with an empty folded
// title stay in the list but are in neither grouping, so they are never offered as candidates.
EntryIndex::EntryIndex(std::vector<Entry> entries) : m_entries(std::move(entries))
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const Entry& e = m_entries[std::size_t(i)];
        if (e.folded.isEmpty())
            continue;
        m_byIssue[{e.volume, e.issue, e.author}].push_back(i);
        m_byTitle[titleGroup(e.author, e.folded)].push_back(i);
    }
}

// Visits the author's entries in the same issue, then those with the same title in other issues.
// The second loop skips the same issue so that no entry is visited twice. An entry that is itself
// in the index is visited too, which the caller has to handle.
void EntryIndex::forCandidates(const Entry& e, const std::function<void(int)>& visit) const
{
    if (e.folded.isEmpty())
        return;
    const auto issue = m_byIssue.find({e.volume, e.issue, e.author});
    if (issue != m_byIssue.end())
        for (const int i : issue->second)
            visit(i);
    const auto title = m_byTitle.constFind(titleGroup(e.author, e.folded));
    // A title the author has under it again and again is a regular column.
    if (title != m_byTitle.cend() && int(title->size()) <= kMostReprints)
        for (const int i : *title)
            if (m_entries[std::size_t(i)].volume != e.volume || m_entries[std::size_t(i)].issue != e.issue)
                visit(i);
}

// Any Alike match beats a Reprint, even 0.95 against 1.0; within one reason the higher likeness
// wins and a tie keeps the first found. The skip function lets a caller exclude entries, such as
// the one being compared.
EntryIndex::Match EntryIndex::bestMatch(const Entry& e, const std::function<bool(int)>& skip) const
{
    Match best;
    forCandidates(e, [&](int i) {
        if (skip && skip(i))
            return;
        Reason reason = Reason::Alike;
        const double likeness = pairLikeness(e, m_entries[std::size_t(i)], &reason);
        if (likeness <= 0)
            return;
        const bool better = best.entry < 0 || (reason == Reason::Alike && best.reason == Reason::Reprint)
                            || (reason == best.reason && likeness > best.likeness);
        if (better)
            best = {i, likeness, reason};
    });
    return best;
}

// The order must follow the columns selected for each pair in findPairs, because names and values
// are matched by position.
QStringList pairFieldNames()
{
    return {QStringLiteral("Volume"), QStringLiteral("Issue"),    QStringLiteral("Page"),     QStringLiteral("Part"),
            QStringLiteral("Author"), QStringLiteral("Title"),    QStringLiteral("Category"), QStringLiteral("Notes")};
}

// Reads all entries in key order. When progress returns false the result is empty, just as for an
// empty table, so the caller must find out for itself that the reading was stopped.
std::vector<Entry> readEntries(sqlite3* db, AuthorIdentity& authors,
                               const std::function<bool(qint64, qint64)>& progress)
{
    Statement count(db, QStringLiteral("select count(*) from qm_idx"), kOwner);
    const qint64 total = count.firstInt64();
    std::vector<Entry> entries;
    entries.reserve(std::size_t(total));
    Statement st(db,
                 QStringLiteral("select pk_qm_idx, volume, issue, page, part, cod_author, title from qm_idx "
                                "order by pk_qm_idx"),
                 kOwner);
    int rc = st.step();
    std::array<char, 24> digits{};
    while (rc == SQLITE_ROW) {
        Entry e;
        sqlite3_stmt* s = st.get();
        e.key = sqlite3_column_int64(s, 0);
        e.volume = sqlite3_column_int64(s, 1);
        e.issue = sqlite3_column_int64(s, 2);
        e.page = sqlite3_column_int64(s, 3);
        int len = 0;
        if (const char* part = columnText(s, 4, digits, len))
            e.part = QString::fromUtf8(part, len).trimmed();
        // The key is resolved here, so later comparisons of author numbers already treat variants
        // as one author.
        e.author = authors.key(sqlite3_column_int64(s, 5));
        if (const char* title = columnText(s, 6, digits, len))
            e.folded = foldTitle(QString::fromUtf8(title, len));
        entries.push_back(std::move(e));
        // Progress is asked once per 4096 entries, to keep the cost of the call small.
        if (progress && entries.size() % 4096 == 0 && !progress(qint64(entries.size()), total))
            return {};
        rc = st.step();
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return entries;
}

std::vector<Pair> findPairs(sqlite3* db, const std::function<bool(qint64, qint64)>& progress)
{
    // One read: the entries, the pairs kept apart and the pairs' fields agree.
    run(db, QStringLiteral("begin"));
    // Nothing is written in this transaction, so a rollback is enough to end it on every way out.
    // Being declared before the statements, it is destroyed after them.
    struct EndRead {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr); }
    } endRead{db};

    AuthorIdentity authors(db);
    const EntryIndex index(readEntries(db, authors, progress));
    const std::vector<Entry>& entries = index.entries();
    // A stopped read arrives here as an empty list, so progress is asked once more; false ends the
    // search without pairs.
    if (progress && !progress(qint64(entries.size()), qint64(entries.size())))
        return {};

    QSet<QPair<qint64, qint64>> kept;
    // The table is created by the first keepBoth, so it may not exist yet.
    if (tableExists(db, kKeptTable)) {
        Statement st(db, QStringLiteral("select low, high from qm_idx_not_duplicates"), kOwner);
        int rc = st.step();
        while (rc == SQLITE_ROW) {
            kept.insert({sqlite3_column_int64(st.get(), 0), sqlite3_column_int64(st.get(), 1)});
            rc = st.step();
        }
        if (rc != SQLITE_DONE)
            st.fail(rc);
    }

    std::vector<Pair> pairs;
    for (int i = 0; i < int(entries.size()); ++i) {
        const Entry& a = entries[std::size_t(i)];
        index.forCandidates(a, [&](int j) {
            // Two entries find each other from both sides; taking only the later position reports
            // the pair once and drops an entry's match with itself.
            if (j <= i)
                return;
            const Entry& b = entries[std::size_t(j)];
            Reason reason = Reason::Alike;
            const double likeness = pairLikeness(a, b, &reason);
            if (likeness <= 0)
                return;
            const qint64 low = std::min(a.key, b.key);
            const qint64 high = std::max(a.key, b.key);
            if (!kept.contains({low, high}))
                pairs.push_back({low, high, likeness, reason, {}, {}});
        });
    }
    // Alike pairs come first, then falling likeness. The stable sort leaves equal pairs in the
    // order found, which follows the entry keys.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        if (x.reason != y.reason)
            return x.reason == Reason::Alike;
        return x.likeness > y.likeness;
    });

    // What the list shows of each entry.
    Statement fields(db,
                     QStringLiteral("select volume, issue, page, part, author_name, title, category, notes "
                                    "from v_qm_idx where pk_qm_idx = ?1"),
                     kOwner);
    std::array<char, 24> digits{};
    auto fieldsOf = [&](qint64 key) {
        // One statement serves every key; SQLite refuses new bindings until a stepped statement is
        // reset.
        sqlite3_reset(fields.get());
        fields.bindInt64(1, key);
        QStringList out;
        const int rc = fields.step();
        if (rc == SQLITE_ROW) {
            int len = 0;
            for (int c = 0; c < 8; ++c) {
                const char* text = columnText(fields.get(), c, digits, len);
                out << (text ? QString::fromUtf8(text, len) : QString());
            }
        } else if (rc != SQLITE_DONE) {
            fields.fail(rc);
        }
        return out;
    };
    for (Pair& p : pairs) {
        p.leftFields = fieldsOf(p.left);
        p.rightFields = fieldsOf(p.right);
    }
    return pairs;
}

// The smaller key is stored as low, as findPairs looks it up: 7 and 3 become (3, 7) in either
// order of arguments. Marking a pair again changes nothing.
void keepBoth(Connection& connection, qint64 a, qint64 b)
{
    sqlite3* db = connection.handle();
    Transaction t(db);
    ensureKeptTable(db);
    Statement st(db, QStringLiteral("insert or ignore into qm_idx_not_duplicates (low, high) values (?1, ?2)"), kOwner);
    st.bindInt64(1, std::min(a, b));
    st.bindInt64(2, std::max(a, b));
    st.run();
    t.commit();
}

void deleteEntry(Connection& connection, qint64 key)
{
    sqlite3* db = connection.handle();
    // One operation of the history, undone as any Delete.
    HistoryOperation operation(db, QStringLiteral("Duplicate articles"), QString(), kOwner);
    QString entry;
    {
        // The description is read before the delete, while the row still exists; the block ends
        // this statement first.
        Statement st(db, QStringLiteral("select volume, issue, page, title from qm_idx where pk_qm_idx = ?1"), kOwner);
        st.bindInt64(1, key);
        if (st.step() == SQLITE_ROW)
            entry = QStringLiteral("%1/%2 p. %3 %4")
                        .arg(sqlite3_column_int64(st.get(), 0))
                        .arg(sqlite3_column_int64(st.get(), 1))
                        .arg(sqlite3_column_int64(st.get(), 2))
                        .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3))));
    }
    Statement del(db, QStringLiteral("delete from qm_idx where pk_qm_idx = ?1"), kOwner);
    del.bindInt64(1, key);
    del.run();
    // The count belongs to the latest completed change on the connection, so it must be read
    // before another statement writes. Zero means the entry was already gone, and the throw comes
    // before the commit.
    if (sqlite3_changes(db) == 0)
        throw Error(QStringLiteral("The entry %1 is no longer in the index: nothing was deleted.").arg(key));
    operation.setSummary(QStringLiteral("Delete in Duplicate articles: ") + entry);
    if (tableExists(db, kKeptTable)) {
        // The key may stand on either side: deleting 7 forgets both (3, 7) and (7, 9).
        Statement forget(db, QStringLiteral("delete from qm_idx_not_duplicates where low = ?1 or high = ?1"), kOwner);
        forget.bindInt64(1, key);
        forget.run();
    }
    operation.commit();
}

} // namespace qm::duplicates
