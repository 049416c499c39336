/*
 * Remembers the spellings of author and category names that were merged into another name, so that
 * a text in an old spelling leads to the name kept. merge() moves the articles, stores the removed
 * name as a variant and deletes its row; keptNameOf and Lookup find it again through nameKey.
 * Stored keys and searched texts must be folded alike, so a change to nameKey leaves the keys
 * already stored unmatched. The readers answer with nothing while the tables are missing; merge
 * and rememberDistinct create them.
 */
#include "namevariants.h"
#include "countwords.h"
#include "history.h"
#include "core/errors.h"
#include "sqlite.h"
#include "textfold.h"

namespace qm::variants {
namespace {

const QString kOwner = QStringLiteral("name_variants");

QString columnString(sqlite3_stmt* st, int c)
{
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form. An
    // SQL null becomes a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, c)) : QString();
}

void exec(sqlite3* db, const QString& sql)
{
    Statement st(db, sql, kOwner);
    st.run();
}

// The characters that end a word in nameWords. Others, such as a hyphen or an apostrophe, are
// dropped there without splitting the word.
bool isSeparator(QChar c)
{
    if (c.isSpace())
        return true;
    switch (c.unicode()) {
    case '.': case ',': case ';': case ':': case '/': case '&': case '(': case ')': return true;
    default: return false;
    }
}

// One write transaction around body; rolled back on any error, which goes on.
template <typename Body>
void inWriteTransaction(sqlite3* db, Body&& body)
{
    // Immediate takes the write lock now, so a locked database refuses before body has done
    // anything.
    exec(db, QStringLiteral("begin immediate transaction"));
    try {
        body();
        exec(db, QStringLiteral("commit"));
    } catch (...) {
        // A failed statement may have ended the transaction already.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

void createTables(sqlite3* db)
{
    // Each statement says "if not exists", so this can be run before every write.
    for (const QString& sql : schemaStatements())
        exec(db, sql);
}

} // namespace

// These names go into the SQL text itself, since identifiers cannot be bound as parameters. The
// last one is also the value stored in the kind columns, so changing it would orphan the rows
// already written.
const KindTable& tableOf(Kind kind)
{
    static const KindTable authors{QStringLiteral("authors"), QStringLiteral("pk_authors"),
                                   QStringLiteral("author_name"), QStringLiteral("cod_author"),
                                   QStringLiteral("author")};
    static const KindTable categories{QStringLiteral("categories"), QStringLiteral("pk_categories"),
                                      QStringLiteral("category"), QStringLiteral("cod_category"),
                                      QStringLiteral("category")};
    return kind == Kind::Author ? authors : categories;
}

// Keeps only the letters and digits of the folded text: "smith, j." and "smith j" both give
// "smithj" and count as one spelling. A name without any gives an empty key, which callers must
// treat as not searchable.
QString nameKey(const QString& name)
{
    const QString folded = foldText(name);
    QString key;
    key.reserve(folded.size());
    for (const QChar c : folded)
        if (c.isLetterOrNumber())
            key += c;
    return key;
}

// From the folded text "o'neil, j.r." come "oneil", "j" and "r": the apostrophe vanishes, while
// the comma and the dots end words. Separators in a row add no empty words.
QStringList nameWords(const QString& name)
{
    const QString folded = foldText(name);
    QStringList words;
    QString word;
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (isSeparator(c) && !word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The unique index lets a spelling lead to one kept name per kind, and the "on conflict" clause in
// merge() needs it. The primary key of name_distinct does the same for rememberDistinct's "insert
// or ignore".
QStringList schemaStatements()
{
    return {
        QStringLiteral("create table if not exists name_variants (pk_name_variants integer primary key, "
                       "kind varchar(10) not null, variant varchar(60) not null, variant_key varchar(60) not null, "
                       "cod_kept integer not null, notes varchar(255))"),
        QStringLiteral("create unique index if not exists name_variants_key on name_variants (kind, variant_key)"),
        QStringLiteral("create index if not exists name_variants_kept on name_variants (kind, cod_kept)"),
        QStringLiteral("create table if not exists name_distinct (kind varchar(10) not null, "
                       "cod_first integer not null, cod_second integer not null, "
                       "primary key (kind, cod_first, cod_second))"),
    };
}

// Looks for name_variants alone; distinctPairs relies on it for name_distinct too, because
// createTables makes both.
bool exists(sqlite3* db)
{
    Statement st(db, QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'name_variants'"),
                 kOwner);
    return st.firstInt64() > 0;
}

std::optional<KeptName> keptNameOf(sqlite3* db, Kind kind, const QString& text)
{
    const QString key = nameKey(text);
    // An empty key is answered without asking the database.
    if (key.isEmpty() || !exists(db))
        return std::nullopt;
    const KindTable& t = tableOf(kind);
    // The inner join drops a variant whose kept row no longer exists, so such a spelling counts as
    // unknown.
    Statement st(db,
                 QStringLiteral("select k.%1, k.%2 from name_variants as v join %3 as k on k.%1 = v.cod_kept "
                                "where v.kind = ?1 and v.variant_key = ?2")
                     .arg(t.key, t.name, t.table),
                 kOwner);
    st.bindText(1, t.word);
    st.bindText(2, key);
    const int rc = st.step();
    // One step is enough: the unique index allows at most one variant per kind and key.
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        st.fail(rc);
    return KeptName{sqlite3_column_int64(st.get(), 0), columnString(st.get(), 1)};
}

// Loads all variants of one kind at once, so find() needs no query for each name. It is a
// snapshot: a merge or removal made later is seen only by a new Lookup.
Lookup::Lookup(sqlite3* db, Kind kind)
{
    if (!exists(db))
        return;
    const KindTable& t = tableOf(kind);
    Statement st(db,
                 QStringLiteral("select v.variant_key, k.%1, k.%2 from name_variants as v join %3 as k "
                                "on k.%1 = v.cod_kept where v.kind = ?1")
                     .arg(t.key, t.name, t.table),
                 kOwner);
    st.bindText(1, t.word);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        m_kept.insert(columnString(st.get(), 0), {sqlite3_column_int64(st.get(), 1), columnString(st.get(), 2)});
    if (rc != SQLITE_DONE)
        st.fail(rc);
}

std::optional<KeptName> Lookup::find(const QString& text) const
{
    // Without variants the folding of the text is saved.
    if (m_kept.isEmpty())
        return std::nullopt;
    const auto it = m_kept.constFind(nameKey(text));
    if (it == m_kept.constEnd())
        return std::nullopt;
    return *it;
}

std::vector<Variant> variantsOf(sqlite3* db, Kind kind)
{
    std::vector<Variant> out;
    if (!exists(db))
        return out;
    Statement st(db,
                 QStringLiteral("select pk_name_variants, variant, cod_kept from name_variants where kind = ?1 "
                                "order by cod_kept, variant"),
                 kOwner);
    st.bindText(1, tableOf(kind).word);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(st.get(), 0), columnString(st.get(), 1), sqlite3_column_int64(st.get(), 2)});
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return out;
}

// Files everything under keep and turns merged into a variant of it, in one transaction. An
// exception from any step leaves the operation without commit(), which rolls all of it back,
// including tables just created.
void merge(Connection& connection, Kind kind, qint64 keep, qint64 merged)
{
    const KindTable& t = tableOf(kind);
    if (keep == merged)
        throw Error(QStringLiteral("The %1 with code %2 cannot be merged into itself: nothing was changed.")
                        .arg(t.word)
                        .arg(keep));
    sqlite3* db = connection.handle();
    // One operation of the history: one undo brings back both names, every
    // article as it was filed and the variants as they were.
    HistoryOperation operation(db, QStringLiteral("Name variants"), QString(), kOwner);
    {
        createTables(db);
        // Both rows are read inside the transaction: a row removed meanwhile
        // (by another window or copy) refuses the merge before anything changes.
        const auto row = [&](qint64 key) -> std::optional<std::pair<QString, QString>> {
            Statement st(db, QStringLiteral("select %1, notes from %2 where %3 = ?1").arg(t.name, t.table, t.key),
                         kOwner);
            st.bindInt64(1, key);
            const int rc = st.step();
            if (rc == SQLITE_DONE)
                return std::nullopt;
            if (rc != SQLITE_ROW)
                st.fail(rc);
            return std::pair{columnString(st.get(), 0), columnString(st.get(), 1)};
        };
        const auto kept = row(keep);
        const auto gone = row(merged);
        // When both rows are gone, the message names the code of keep.
        if (!kept || !gone)
            throw Error(QStringLiteral("The %1 with code %2 was removed meanwhile: nothing was merged.")
                            .arg(t.word)
                            .arg(kept ? merged : keep));

        Statement articles(db, QStringLiteral("update qm_idx set %1 = ?1 where %1 = ?2").arg(t.reference), kOwner);
        articles.bindInt64(1, keep);
        articles.bindInt64(2, merged);
        articles.run();
        // Must be read straight after the update, since the next statement that changes rows
        // replaces the count.
        const qint64 moved = sqlite3_changes64(db);

        // Variants that led to the merged name now lead to keep, so a lookup never has to follow a
        // chain: after A into B and then B into C, A leads to C. Otherwise A would point at the
        // row deleted below and no longer be found.
        Statement earlier(db,
                          QStringLiteral("update name_variants set cod_kept = ?1 where kind = ?2 and cod_kept = ?3"),
                          kOwner);
        earlier.bindInt64(1, keep);
        earlier.bindText(2, t.word);
        earlier.bindInt64(3, merged);
        earlier.run();

        // A spelling with no letters (an empty name) has no key to be found by.
        const QString key = nameKey(gone->first);
        if (!key.isEmpty()) {
            // A key already stored is redirected instead of refused: if "smith j" is a variant and
            // "smith, j." is merged later, the one row for "smithj" takes the new spelling, kept
            // code and notes.
            Statement variant(db,
                              QStringLiteral("insert into name_variants (kind, variant, variant_key, cod_kept, notes) "
                                             "values (?1, ?2, ?3, ?4, ?5) on conflict (kind, variant_key) do update "
                                             "set variant = excluded.variant, cod_kept = excluded.cod_kept, "
                                             "notes = excluded.notes"),
                              kOwner);
            variant.bindText(1, t.word);
            variant.bindExactText(2, gone->first);
            variant.bindText(3, key);
            variant.bindInt64(4, keep);
            variant.bindText(5, gone->second);
            variant.run();
        }

        // Comes after the name and notes were read and the articles and variants moved, as they
        // can no longer be taken from this row.
        Statement remove(db, QStringLiteral("delete from %1 where %2 = ?1").arg(t.table, t.key), kOwner);
        remove.bindInt64(1, merged);
        remove.run();
        operation.setSummary(QStringLiteral("Merge in %1: %2 \u2192 %3 (%4)")
                                 .arg(kind == Kind::Author ? QStringLiteral("Authors") : QStringLiteral("Categories"),
                                      gone->first, kept->first,
                                      countOf(moved, QStringLiteral("article"), QStringLiteral("articles"))));
    }
    operation.commit();
}

// Forgets only the spelling; articles moved by the earlier merge stay under the kept name.
void removeVariant(Connection& connection, qint64 id)
{
    sqlite3* db = connection.handle();
    if (!exists(db))
        return;
    HistoryOperation operation(db, QStringLiteral("Name variants"), QString(), kOwner);
    QString spelling;
    {
        // The spelling is read before the delete because the summary needs it. For an unknown id
        // it stays empty and the delete matches no row.
        Statement st(db, QStringLiteral("select variant from name_variants where pk_name_variants = ?1"), kOwner);
        st.bindInt64(1, id);
        if (st.step() == SQLITE_ROW)
            spelling = columnString(st.get(), 0);
    }
    Statement st(db, QStringLiteral("delete from name_variants where pk_name_variants = ?1"), kOwner);
    st.bindInt64(1, id);
    st.run();
    operation.setSummary(QStringLiteral("Variant removed: %1").arg(spelling));
    operation.commit();
}

// Stores the pair with the smaller code first: (7, 3) and (3, 7) both become 3, 7, and the
// repeated insert is ignored. It uses a plain transaction, not a HistoryOperation, so no operation
// is recorded.
void rememberDistinct(Connection& connection, Kind kind, qint64 first, qint64 second)
{
    sqlite3* db = connection.handle();
    inWriteTransaction(db, [&] {
        createTables(db);
        Statement st(db, QStringLiteral("insert or ignore into name_distinct values (?1, ?2, ?3)"), kOwner);
        st.bindText(1, tableOf(kind).word);
        st.bindInt64(2, std::min(first, second));
        st.bindInt64(3, std::max(first, second));
        st.run();
    });
}

// Each pair has the smaller code first, so a caller must order its two codes the same way before
// searching the set.
std::set<std::pair<qint64, qint64>> distinctPairs(sqlite3* db, Kind kind)
{
    std::set<std::pair<qint64, qint64>> out;
    if (!exists(db))
        return out;
    Statement st(db, QStringLiteral("select cod_first, cod_second from name_distinct where kind = ?1"), kOwner);
    st.bindText(1, tableOf(kind).word);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        out.insert({sqlite3_column_int64(st.get(), 0), sqlite3_column_int64(st.get(), 1)});
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return out;
}

} // namespace qm::variants
