#include "reports.h"
#include "db/countwords.h"
#include "db/recordset.h"

namespace qm {

namespace {

QString articles(qint64 n)
{
    return countOf(n, QStringLiteral("article"), QStringLiteral("articles"));
}

// A read of the index for a report, its values bound.
void readRows(RecordSet& set, const QString& databaseFile, const QString& sql, const QStringList& params)
{
    set.setFileName(databaseFile);
    set.SQL = sql;
    set.Params = params;
    set.open();
}

} // namespace

Report authorBibliography(const QString& databaseFile, const QString& authorKey, const QString& authorName)
{
    RecordSet set(QStringLiteral("Sqlite3DS_author_bibliography"));
    readRows(set, databaseFile,
             QStringLiteral("select d.year, q.volume, q.issue, d.date, q.page, q.part, q.title, c.category "
                            "from qm_idx q "
                            "left join categories c on c.pk_categories = q.cod_category "
                            "left join cross_issue_date d on d.volume = q.volume and d.issue = q.issue "
                            "where q.cod_author = ?1 "
                            "order by d.year is null, d.year, q.volume, q.issue, q.page, q.part, q.pk_qm_idx"),
             {authorKey});
    Report report;
    report.title = QStringLiteral("Author bibliography: ") + authorName.simplified();
    report.columns = {
        {QStringLiteral("VOLUME"), {}, 0.09}, {QStringLiteral("ISSUE"), {}, 0.07},
        {QStringLiteral("DATE"), {}, 0.13},   {QStringLiteral("PAGE"), {}, 0.07},
        {QStringLiteral("PART"), {}, 0.06},   {QStringLiteral("TITLE"), {}, 0.40},
        {QStringLiteral("CATEGORY"), {}, 0.18},
    };
    const int rows = set.rowCount();
    report.lines.reserve(std::size_t(rows) + 64);
    QString firstYear;
    QString lastYear;
    for (int r = 0; r < rows;) {
        const QString year = set.value(r, 0);
        int end = r;
        while (end < rows && set.value(end, 0) == year)
            ++end;
        if (!year.isEmpty()) {
            if (firstYear.isEmpty())
                firstYear = year;
            lastYear = year;
        }
        report.lines.push_back({ReportLine::Kind::Group, {},
                                (year.isEmpty() ? QStringLiteral("Year unknown") : year) + QStringLiteral(": ")
                                    + articles(end - r)});
        for (; r < end; ++r) {
            QStringList cells;
            for (int c = 1; c <= 7; ++c)
                cells << set.value(r, c);
            report.lines.push_back({ReportLine::Kind::Row, cells, {}});
        }
    }
    report.lines.push_back({ReportLine::Kind::Total, {}, QStringLiteral("Total: ") + articles(rows)});
    report.subtitle = articles(rows);
    if (!firstYear.isEmpty())
        report.subtitle += firstYear == lastYear ? QStringLiteral(", ") + firstYear
                                                 : QStringLiteral(", %1–%2").arg(firstYear, lastYear);
    return report;
}

Report issueContents(const QString& databaseFile, const IssueOfReport& issue)
{
    RecordSet set(QStringLiteral("Sqlite3DS_issue_contents"));
    readRows(set, databaseFile,
             QStringLiteral("select page, part, title, author_name, category, notes from v_qm_idx "
                            "where volume = ?1 and issue = ?2 "
                            "order by page is null, page, part is null, part, pk_qm_idx"),
             {issue.volume, issue.issue});
    Report report;
    report.title = QStringLiteral("Issue contents: volume %1, issue %2").arg(issue.volume, issue.issue);
    QStringList when;
    if (!issue.date.simplified().isEmpty())
        when << issue.date.simplified();
    if (!issue.year.isEmpty() && !issue.date.contains(issue.year))
        when << issue.year;
    if (!when.isEmpty())
        report.title += QStringLiteral(", ") + when.join(u' ');
    const int rows = set.rowCount();
    report.subtitle = articles(rows);
    if (!issue.periodicity.simplified().isEmpty())
        report.subtitle += QStringLiteral("; ") + issue.periodicity.simplified();
    report.columns = {
        {QStringLiteral("PAGE"), {}, 0.07},     {QStringLiteral("PART"), {}, 0.06},
        {QStringLiteral("TITLE"), {}, 0.33},    {QStringLiteral("AUTHOR NAME"), {}, 0.19},
        {QStringLiteral("CATEGORY"), {}, 0.15}, {QStringLiteral("NOTES"), {}, 0.20},
    };
    report.lines.reserve(std::size_t(rows) + 1);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << set.value(r, c);
        report.lines.push_back({ReportLine::Kind::Row, cells, {}});
    }
    report.lines.push_back({ReportLine::Kind::Total, {}, QStringLiteral("Total: ") + articles(rows)});
    return report;
}

} // namespace qm
