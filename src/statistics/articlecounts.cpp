/*
 * Counts articles in groups with one SQL statement and turns the result into labelled chart bars,
 * or writes such bars as CSV. countStatement() chooses the SQL by kind and source, and
 * countArticles() relies on its shape: the group's value in the first column, the count in the
 * second, categories from the largest down. A bar also carries the criteria that would find its
 * articles again, where its value can be put as one. The total takes in the rows folded into
 * "other" as well.
 */
#include "articlecounts.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include <QSaveFile>

namespace qm {

namespace {

const QString kOwner = QStringLiteral("statistics");

// The statement counting per group: value, count, ordered by the value (or by
// the count, largest first).
QString countStatement(ChartKind kind, const ArticleSource& source)
{
    // Over the whole index the groups are read from the tables the view joins, so
    // that the engine need not build every row of the view first.
    if (source.wholeIndex()) {
        switch (kind) {
        // The inner query counts per issue before the dates are joined, so the date table is
        // matched per issue, not per article. Issues of 10 and 12 articles in one year then sum to
        // 22.
        case ChartKind::PerYear:
            return QStringLiteral(
                "select d.year, sum(q.n) from (select volume, issue, count(*) as n from qm_idx group by volume, issue) q "
                "left join cross_issue_date d on d.volume = q.volume and d.issue = q.issue "
                "group by d.year order by d.year is null, d.year");
        case ChartKind::PerVolume:
            // Through the index on issue and volume: no article's row is read.
            return QStringLiteral("select volume, sum(n) from (select issue, volume, count(*) as n from qm_idx "
                                  "group by issue, volume) group by volume order by volume is null, volume");
        case ChartKind::PerCategory:
            return QStringLiteral("select c.category, sum(q.n) as n from (select cod_category, count(*) as n from "
                                  "qm_idx group by cod_category) q "
                                  "left join categories c on c.pk_categories = q.cod_category "
                                  "group by c.category order by n desc, c.category");
        case ChartKind::AuthorPerYear:
            return QStringLiteral("select year, count(*) from v_qm_idx where author_name = ?1 "
                                  "group by year order by year is null, year");
        }
    }
    // The query's own statement becomes a subquery, so it has to yield the columns the chosen kind
    // names below.
    const QString from = QStringLiteral(" from (") + source.statement + QStringLiteral(") ");
    switch (kind) {
    case ChartKind::PerYear:
        return QStringLiteral("select year, count(*)") + from + QStringLiteral("group by year order by year is null, year");
    case ChartKind::PerVolume:
        return QStringLiteral("select volume, count(*)") + from
               + QStringLiteral("group by volume order by volume is null, volume");
    case ChartKind::PerCategory:
        return QStringLiteral("select category, count(*) as n") + from
               + QStringLiteral("group by category order by n desc, category");
    case ChartKind::AuthorPerYear:
        // The author's value follows the query's own values.
        return QStringLiteral("select year, count(*)") + from
               + QStringLiteral("where author_name = ?%1 group by year order by year is null, year")
                     .arg(source.params.size() + 1);
    }
    return {};
}

} // namespace

ArticleCounts countArticles(const QString& databaseFile, ChartKind kind, const ArticleSource& source,
                            const QString& author)
{
    ArticleCounts out;
    out.kind = kind;
    switch (kind) {
    case ChartKind::PerYear: out.title = QStringLiteral("Articles per year"), out.axis = QStringLiteral("Year"); break;
    case ChartKind::PerVolume:
        out.title = QStringLiteral("Articles per volume"), out.axis = QStringLiteral("Volume");
        break;
    case ChartKind::PerCategory:
        out.title = QStringLiteral("Articles per category (the %1 largest)").arg(kLargestCategories);
        out.axis = QStringLiteral("Category");
        break;
    case ChartKind::AuthorPerYear:
        out.title = QStringLiteral("Articles per year by %1").arg(author.simplified());
        out.axis = QStringLiteral("Year");
        break;
    }
    if (!source.wholeIndex())
        out.title += QStringLiteral(", among the query's matches");

    Connection db(databaseFile, kOwner, Connection::Access::ReadOnly);
    // The statement may be built around a query handed in by the caller, so SQLite is also told to
    // refuse changes on this connection.
    if (const int rc = sqlite3_exec(db.handle(), "pragma query_only = 1", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throwEngineError(db.handle(), rc, kOwner);
    // The query window's statements may compare folded text.
    if (registerFoldFunction(db.handle()) != SQLITE_OK)
        throwEngineError(db.handle(), SQLITE_ERROR, kOwner);
    // Made after the function is registered, because SQLite looks function names up while
    // preparing a statement.
    Statement st(db.handle(), countStatement(kind, source), kOwner);
    // The order has to match the placeholders: the query's values first, then the author. Over the
    // whole index the author is the sole value, ?1.
    QStringList params = source.wholeIndex() ? QStringList() : source.params;
    if (kind == ChartKind::AuthorPerYear)
        params << author;
    for (int i = 0; i < params.size(); ++i)
        st.bindExactText(i + 1, params[i]);

    const CriterionIndex box = kind == ChartKind::PerVolume     ? CVolume
                               : kind == ChartKind::PerCategory ? CCategory
                                                                : CYear;
    ChartBar other{QStringLiteral("other"), 0, {}};
    int rc = st.step();
    // rc outlives the loop so that a failed step can be told from the end of the rows.
    for (; rc == SQLITE_ROW; rc = st.step()) {
        // The type is asked before the text, since reading a number as text may convert the value.
        const bool known = sqlite3_column_type(st.get(), 0) != SQLITE_NULL;
        const QString value =
            known ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))) : QString();
        const qint64 n = sqlite3_column_int64(st.get(), 1);
        out.total += n;
        // The rows come largest first, so the first 20 get bars and the rest add up: of 23
        // categories, the last three go into "other". Articles without a category form a group of
        // their own and can take one of the 20 places.
        if (kind == ChartKind::PerCategory && int(out.bars.size()) >= kLargestCategories) {
            other.count += n;
            continue;
        }
        ChartBar bar{known ? value : QStringLiteral("unknown"), n, {}};
        // A criterion selects the bar's articles only where the box can say it:
        // a value, and for a category a name (its box finds names containing it).
        if (known && !value.isEmpty())
            bar.criteria.push_back({box, value});
        if (kind == ChartKind::PerCategory && !known)
            bar.label = QStringLiteral("no category");
        // The year alone would find other authors' articles too.
        if (kind == ChartKind::AuthorPerYear && !bar.criteria.empty())
            bar.criteria.push_back({CAuthorName, author});
        out.bars.push_back(bar);
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
    if (other.count > 0)
        out.bars.push_back(other);
    return out;
}

void saveCountsCsv(const ArticleCounts& counts, const QString& fileName)
{
    // Quotes a field holding a comma, a quote or a line break, doubling the quotes inside: a "b",
    // c becomes "a ""b"", c".
    const auto field = [](const QString& s) {
        if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
            return s;
        QString q = s;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + q + u'"';
    };
    QString text = QChar(0xFEFF) + field(counts.axis) + QStringLiteral(",Articles\r\n");
    for (const ChartBar& b : counts.bars)
        text += field(b.label) + u',' + QString::number(b.count) + QStringLiteral("\r\n");
    text += QStringLiteral("Total,") + QString::number(counts.total) + QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a throw before
    // that leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(fileName, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        throw FileError(fileName, file.errorString());
    if (!file.commit())
        throw FileError(fileName, file.errorString());
}

} // namespace qm
