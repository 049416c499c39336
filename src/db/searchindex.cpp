#include "searchindex.h"
#include "core/errors.h"
#include "sqlite.h"
#include "textfold.h"
#include <limits>

namespace qm::searchindex {

namespace {

const QString kOwner = QStringLiteral("the search index");

// The columns of the index, as the source view names them.
const char* const kColumns = "title, author_name, category, notes, periodicity, date";

// Each article once: the issue's date and periodicity from its first row in
// cross_issue_date (the view v_qm_idx would list an article twice where an
// issue has two rows, and the index must hold each article once). The date's
// words without its digits: a number typed in the box is compared with the
// year (and volume, issue, page) exactly, and the day and year of every
// article would make the index a tenth larger for nothing.
const char* const kSourceView =
    "create view if not exists qm_search_source as\n"
    "select q.pk_qm_idx as pk_qm_idx, q.title as title, a.author_name as author_name, c.category as category,\n"
    "       q.notes as notes, d.periodicity as periodicity,\n"
    "       replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(d.date,\n"
    "           '0', ''), '1', ''), '2', ''), '3', ''), '4', ''), '5', ''), '6', ''), '7', ''), '8', ''), '9', '')\n"
    "           as date\n"
    "from qm_idx q\n"
    "left join authors a on a.pk_authors = q.cod_author\n"
    "left join categories c on c.pk_categories = q.cod_category\n"
    "left join cross_issue_date d on d.pk_cross_issue_date =\n"
    "    (select min(x.pk_cross_issue_date) from cross_issue_date x where x.volume = q.volume and x.issue = q.issue)";

const char* const kTable =
    "create virtual table if not exists qm_search using fts5(title, author_name, category, notes, periodicity, date, "
    "content='qm_search_source', content_rowid='pk_qm_idx', tokenize='unicode61 remove_diacritics 2', prefix='3')";

// The index's content lives in the articles: an entry is removed with the
// values it was indexed with, which the source view gives before the change
// and indexed again after it. "rows" selects the articles a change touches.
QString removeRows(const QString& rows)
{
    return QStringLiteral(
               "insert into qm_search(qm_search, rowid, %1) select 'delete', pk_qm_idx, %1 "
               "from qm_search_source where pk_qm_idx in (%2);")
        .arg(QLatin1String(kColumns), rows);
}

QString addRows(const QString& rows)
{
    return QStringLiteral(
               "insert into qm_search(rowid, %1) select pk_qm_idx, %1 from qm_search_source "
               "where pk_qm_idx in (%2);")
        .arg(QLatin1String(kColumns), rows);
}

QString trigger(const QString& name, const QString& when, const QString& body)
{
    return QStringLiteral("create trigger if not exists %1 %2 for each row begin %3 end").arg(name, when, body);
}

// Both triggers around one kind of change: the entries removed before it, added after it.
QStringList aroundChange(const QString& name, const QString& event, const QString& rows)
{
    return {trigger(name + QStringLiteral("_before"), QStringLiteral("before ") + event, removeRows(rows)),
            trigger(name + QStringLiteral("_after"), QStringLiteral("after ") + event, addRows(rows))};
}

// A new author or category row: articles that already named its key were
// indexed without its name (the left join found nothing), and are indexed
// again with it. Normally there are none.
QString afterReferencedInsert(const QString& name, const QString& table, const QString& key, const QString& column,
                              const QString& reference)
{
    QString removed = QLatin1String(kColumns);
    removed.replace(column, QStringLiteral("null"));
    const QString rows = QStringLiteral("select pk_qm_idx from qm_idx where %1 = new.%2").arg(reference, key);
    return trigger(name, QStringLiteral("after insert on ") + table,
                   QStringLiteral("insert into qm_search(qm_search, rowid, %1) select 'delete', pk_qm_idx, %2 "
                                  "from qm_search_source where pk_qm_idx in (%3); ")
                           .arg(QLatin1String(kColumns), removed, rows)
                       + addRows(rows));
}

void exec(sqlite3* db, const QString& sql)
{
    Statement st(db, sql, kOwner);
    st.run();
}

qint64 single(sqlite3* db, const QString& sql, qint64 fallback)
{
    Statement st(db, sql, kOwner);
    const int rc = st.step();
    if (rc == SQLITE_ROW && sqlite3_column_type(st.get(), 0) != SQLITE_NULL)
        return sqlite3_column_int64(st.get(), 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        st.fail(rc);
    return fallback;
}

// The vocabulary of the index, on this connection only.
void ensureVocabulary(sqlite3* db)
{
    exec(db, QStringLiteral("create virtual table if not exists temp.qm_search_vocab "
                            "using fts5vocab(main, qm_search, row)"));
}

// How many articles hold term; 0 when none.
qint64 documentsWith(Statement& st, const QString& term)
{
    sqlite3_reset(st.get());
    st.bindExactText(1, term);
    return st.firstInt64();
}

// A letter changed, added or left out, or two neighbours swapped.
bool oneLetterApart(const QString& a, const QString& b)
{
    const qsizetype n = a.size(), m = b.size();
    if (a == b || n - m > 1 || m - n > 1)
        return false;
    qsizetype i = 0;
    while (i < n && i < m && a[i] == b[i])
        ++i;
    if (n == m) {
        if (a.mid(i + 1) == b.mid(i + 1))
            return true;
        return i + 1 < n && a[i] == b[i + 1] && a[i + 1] == b[i] && a.mid(i + 2) == b.mid(i + 2);
    }
    return n > m ? a.mid(i + 1) == b.mid(i) : a.mid(i) == b.mid(i + 1);
}

} // namespace

QStringList schemaStatements()
{
    QStringList s{QLatin1String(kSourceView), QLatin1String(kTable)};
    // The articles of an author or a category, found at once by the triggers
    // below: an import adding hundreds of authors must not scan every article
    // for each of them.
    s << QStringLiteral("create index if not exists qm_search_author_refs on qm_idx (cod_author)")
      << QStringLiteral("create index if not exists qm_search_category_refs on qm_idx (cod_category)");
    const QString self = QStringLiteral("select new.pk_qm_idx");
    s << trigger(QStringLiteral("qm_search_qm_idx_insert"), QStringLiteral("after insert on qm_idx"),
                 addRows(QStringLiteral("select new.pk_qm_idx")));
    s << trigger(QStringLiteral("qm_search_qm_idx_delete"), QStringLiteral("before delete on qm_idx"),
                 removeRows(QStringLiteral("select old.pk_qm_idx")));
    // Page and part are not in the index.
    const QString articleColumns =
        QStringLiteral("update of pk_qm_idx, volume, issue, cod_category, title, cod_author, notes on qm_idx");
    s << trigger(QStringLiteral("qm_search_qm_idx_update_before"), QStringLiteral("before ") + articleColumns,
                 removeRows(QStringLiteral("select old.pk_qm_idx")));
    s << trigger(QStringLiteral("qm_search_qm_idx_update_after"), QStringLiteral("after ") + articleColumns,
                 addRows(self));

    const QString byAuthor = QStringLiteral(
        "select pk_qm_idx from qm_idx where cod_author in (old.pk_authors, "
        "new.pk_authors)");
    s << aroundChange(QStringLiteral("qm_search_authors_update"),
                      QStringLiteral("update of pk_authors, author_name on authors"), byAuthor);
    s << aroundChange(QStringLiteral("qm_search_authors_delete"), QStringLiteral("delete on authors"),
                      QStringLiteral("select pk_qm_idx from qm_idx where cod_author = old.pk_authors"));
    s << afterReferencedInsert(QStringLiteral("qm_search_authors_insert"), QStringLiteral("authors"),
                               QStringLiteral("pk_authors"), QStringLiteral("author_name"),
                               QStringLiteral("cod_author"));

    const QString byCategory = QStringLiteral(
        "select pk_qm_idx from qm_idx where cod_category in "
        "(old.pk_categories, new.pk_categories)");
    s << aroundChange(QStringLiteral("qm_search_categories_update"),
                      QStringLiteral("update of pk_categories, category on categories"), byCategory);
    s << aroundChange(QStringLiteral("qm_search_categories_delete"), QStringLiteral("delete on categories"),
                      QStringLiteral("select pk_qm_idx from qm_idx where cod_category = old.pk_categories"));
    s << afterReferencedInsert(QStringLiteral("qm_search_categories_insert"), QStringLiteral("categories"),
                               QStringLiteral("pk_categories"), QStringLiteral("category"),
                               QStringLiteral("cod_category"));

    // An issue's date and periodicity are in the index of each of its articles.
    const auto issueRows = [](const QString& row) {
        return QStringLiteral("select pk_qm_idx from qm_idx where issue = %1.issue and volume = %1.volume").arg(row);
    };
    s << aroundChange(QStringLiteral("qm_search_issue_dates_update"),
                      QStringLiteral("update of pk_cross_issue_date, volume, issue, date, periodicity on "
                                     "cross_issue_date"),
                      issueRows(QStringLiteral("old")) + QStringLiteral(" union ") + issueRows(QStringLiteral("new")));
    s << aroundChange(QStringLiteral("qm_search_issue_dates_delete"), QStringLiteral("delete on cross_issue_date"),
                      issueRows(QStringLiteral("old")));
    s << aroundChange(QStringLiteral("qm_search_issue_dates_insert"), QStringLiteral("insert on cross_issue_date"),
                      issueRows(QStringLiteral("new")));
    return s;
}

bool exists(sqlite3* db)
{
    return single(db, QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'qm_search'"),
                  0)
           > 0;
}

bool build(sqlite3* db, const std::function<bool(qint64, qint64)>& progress)
{
    if (exists(db))
        return true;
    constexpr qint64 kSlice = 5000;
    exec(db, QStringLiteral("begin immediate transaction"));
    const auto rollback = [db] {
        // An interrupted statement may already have rolled the transaction back.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    };
    try {
        for (const QString& statement : schemaStatements())
            exec(db, statement);
        const qint64 total = single(db, QStringLiteral("select count(*) from qm_idx"), 0);
        Statement bound(db,
                        QStringLiteral("select pk_qm_idx from qm_idx where pk_qm_idx > ?1 order by pk_qm_idx "
                                       "limit 1 offset %1")
                            .arg(kSlice - 1),
                        kOwner);
        Statement slice(db,
                        QStringLiteral("insert into qm_search(rowid, %1) select pk_qm_idx, %1 from "
                                       "qm_search_source where pk_qm_idx > ?1 and pk_qm_idx <= ?2")
                            .arg(QLatin1String(kColumns)),
                        kOwner);
        qint64 done = 0;
        qint64 after = std::numeric_limits<qint64>::min();
        for (bool more = true; more;) {
            sqlite3_reset(bound.get());
            bound.bindInt64(1, after);
            const int rc = bound.step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                bound.fail(rc);
            more = rc == SQLITE_ROW;
            const qint64 upTo = more ? sqlite3_column_int64(bound.get(), 0) : std::numeric_limits<qint64>::max();
            sqlite3_reset(slice.get());
            slice.bindInt64(1, after);
            slice.bindInt64(2, upTo);
            slice.run();
            done = more ? done + kSlice : total;
            after = upTo;
            if (progress && !progress(done, total)) {
                rollback();
                return false;
            }
        }
        exec(db, QStringLiteral("commit"));
    } catch (const DatabaseError& e) {
        rollback();
        if ((e.code() & 0xff) == SQLITE_INTERRUPT)
            return false;
        throw;
    } catch (...) {
        rollback();
        throw;
    }
    return true;
}

bool knowsWord(sqlite3* db, const QString& word, bool prefix)
{
    ensureVocabulary(db);
    const QString folded = foldText(word);
    if (!prefix) {
        Statement st(db, QStringLiteral("select doc from temp.qm_search_vocab where term = ?1"), kOwner);
        return documentsWith(st, folded) > 0;
    }
    Statement st(db, QStringLiteral("select term from temp.qm_search_vocab where term >= ?1 order by term limit 1"),
                 kOwner);
    st.bindExactText(1, folded);
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        st.fail(rc);
    return rc == SQLITE_ROW
           && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))).startsWith(folded);
}

QString nearestKnownWord(sqlite3* db, const QString& word)
{
    const QString folded = foldText(word);
    if (folded.isEmpty())
        return {};
    ensureVocabulary(db);
    {
        Statement st(db, QStringLiteral("select doc from temp.qm_search_vocab where term = ?1"), kOwner);
        if (documentsWith(st, folded) > 0)
            return {};
    }
    // One pass over the words of about the same length: cheaper than a look-up
    // for every word one letter away.
    Statement st(db, QStringLiteral("select term, doc from temp.qm_search_vocab where length(term) between ?1 and ?2"),
                 kOwner);
    st.bindInt64(1, folded.size() - 1);
    st.bindInt64(2, folded.size() + 1);
    QString best;
    qint64 bestCount = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const QString term = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        const qint64 n = sqlite3_column_int64(st.get(), 1);
        if ((n > bestCount || (n == bestCount && term < best)) && oneLetterApart(folded, term)) {
            best = term;
            bestCount = n;
        }
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return best;
}

} // namespace qm::searchindex
