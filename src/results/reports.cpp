/*
 * Turns two SQL queries into Report values that a printout can lay out. reportRows() reads a
 * query's whole result into lists of texts, and its connection is gone before a line is built.
 * Each report function then puts titles, columns and a closing total around those rows. The cells
 * carry no names, so the order of a query's selected fields has to match the order of the report's
 * columns.
 */
#include "reports.h"
#include "db/countwords.h"
#include "db/sqlite.h"

namespace qm {

namespace {

QString articles(qint64 n)
{
    return countOf(n, QStringLiteral("article"), QStringLiteral("articles"));
}

// The rows of a report: read whole, on a read-only connection of its own, its
// values bound. Each row is its columns' texts ("" for no value).
std::vector<QStringList> reportRows(const QString& databaseFile, const QString& owner, const QString& sql,
                                  const QStringList& params)
{
    Connection db(databaseFile, owner, Connection::Access::ReadOnly);
    Statement st(db.handle(), sql, owner);
    // SQLite numbers its placeholders from 1, so params[0] goes to ?1.
    for (int i = 0; i < params.size(); ++i)
        st.bindExactText(i + 1, params[i]);
    const int columns = sqlite3_column_count(st.get());
    std::vector<int> all(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        all[std::size_t(c)] = c;
    std::vector<QStringList> rows;
    qm::readRows(st, st.step(), all, [&](const char* const* cells, const int* lengths) {
        QStringList row;
        row.reserve(columns);
        // A null has no bytes to read: length 0 makes it an empty text, so null and "" look alike
        // from here on.
        for (int c = 0; c < columns; ++c)
            row << QString::fromUtf8(cells[c], cells[c] ? lengths[c] : 0);
        rows.push_back(std::move(row));
    });
    return rows;
}

} // namespace

Report authorBibliography(const QString& databaseFile, const QString& authorKey, const QString& authorName)
{
    // The left joins keep articles without a category or a dated issue. "d.year is null" sorts as
    // 0 or 1, which puts those without a year last, and equal years come out side by side, as the
    // grouping below needs.
    const std::vector<QStringList> set = reportRows(
        databaseFile, QStringLiteral("author bibliography"),
        QStringLiteral("select d.year, q.volume, q.issue, d.date, q.page, q.part, q.title, c.category "
                       "from qm_idx q "
                       "left join categories c on c.pk_categories = q.cod_category "
                       "left join cross_issue_date d on d.volume = q.volume and d.issue = q.issue "
                       "where q.cod_author = ?1 "
                       "order by d.year is null, d.year, q.volume, q.issue, q.page, q.part, q.pk_qm_idx"),
        {authorKey});
    Report report;
    report.title = QStringLiteral("Author bibliography: ") + authorName.simplified();
    // The field names stay empty because the printout takes cells by position. The year, first in
    // the query, has no column: it goes to the group headings.
    report.columns = {
        {QStringLiteral("VOLUME"), {}, 0.09}, {QStringLiteral("ISSUE"), {}, 0.07},
        {QStringLiteral("DATE"), {}, 0.13},   {QStringLiteral("PAGE"), {}, 0.07},
        {QStringLiteral("PART"), {}, 0.06},   {QStringLiteral("TITLE"), {}, 0.40},
        {QStringLiteral("CATEGORY"), {}, 0.18},
    };
    const int rows = int(set.size());
    report.lines.reserve(std::size_t(rows) + 64);
    QString firstYear;
    QString lastYear;
    // end runs to the first row of another year, so end - r is the group's size. Years 1990, 1990,
    // 1991 give a heading counting 2 with its rows, then one counting 1.
    for (int r = 0; r < rows;) {
        const QString year = set[std::size_t(r)][0];
        int end = r;
        while (end < rows && set[std::size_t(end)][0] == year)
            ++end;
        if (!year.isEmpty()) {
            // The years ascend, so the first one met and the last one met are the range for the
            // subtitle.
            if (firstYear.isEmpty())
                firstYear = year;
            lastYear = year;
        }
        report.lines.push_back({ReportLine::Kind::Group, {},
                                (year.isEmpty() ? QStringLiteral("Year unknown") : year) + QStringLiteral(": ")
                                    + articles(end - r)});
        for (; r < end; ++r)
            report.lines.push_back({ReportLine::Kind::Row, set[std::size_t(r)].mid(1), {}});
    }
    report.lines.push_back({ReportLine::Kind::Total, {}, QStringLiteral("Total: ") + articles(rows)});
    report.subtitle = articles(rows);
    // 1990 and 1995 give ", 1990–1995"; a single year stands alone, and no known year adds
    // nothing.
    if (!firstYear.isEmpty())
        report.subtitle += firstYear == lastYear ? QStringLiteral(", ") + firstYear
                                                 : QStringLiteral(", %1–%2").arg(firstYear, lastYear);
    return report;
}

Report issueContents(const QString& databaseFile, const IssueOfReport& issue)
{
    const std::vector<QStringList> set =
        reportRows(databaseFile, QStringLiteral("issue contents"),
                 QStringLiteral("select page, part, title, author_name, category, notes from v_qm_idx "
                                "where volume = ?1 and issue = ?2 "
                                "order by page is null, page, part is null, part, pk_qm_idx"),
                 {issue.volume, issue.issue});
    Report report;
    report.title = QStringLiteral("Issue contents: volume %1, issue %2").arg(issue.volume, issue.issue);
    QStringList when;
    if (!issue.date.simplified().isEmpty())
        when << issue.date.simplified();
    // The year is added unless the date already has it: "March" with 1990 becomes "March 1990",
    // while "March 1990" stays as it is.
    if (!issue.year.isEmpty() && !issue.date.contains(issue.year))
        when << issue.year;
    if (!when.isEmpty())
        report.title += QStringLiteral(", ") + when.join(u' ');
    const int rows = int(set.size());
    report.subtitle = articles(rows);
    if (!issue.periodicity.simplified().isEmpty())
        report.subtitle += QStringLiteral("; ") + issue.periodicity.simplified();
    report.columns = {
        {QStringLiteral("PAGE"), {}, 0.07},     {QStringLiteral("PART"), {}, 0.06},
        {QStringLiteral("TITLE"), {}, 0.33},    {QStringLiteral("AUTHOR NAME"), {}, 0.19},
        {QStringLiteral("CATEGORY"), {}, 0.15}, {QStringLiteral("NOTES"), {}, 0.20},
    };
    report.lines.reserve(std::size_t(rows) + 1);
    for (const QStringList& cells : set)
        report.lines.push_back({ReportLine::Kind::Row, cells, {}});
    report.lines.push_back({ReportLine::Kind::Total, {}, QStringLiteral("Total: ") + articles(rows)});
    return report;
}

} // namespace qm
