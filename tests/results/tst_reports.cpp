// The printed reports: what they hold, read from the index, and how they lie on
// the pages of a PDF (read back with pdftotext).
#include "core/errors.h"
#include "matchesfixture.h"
#include "results/reports.h"
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using Kind = qm::ReportLine::Kind;

namespace {

// eve Brook (author 4) wrote two articles of the matches fixture; 120 more go to
// 1949 (volume 2, issue 3) and 1950 (volume 1, issue 2), with long titles whose
// last word shows whether the title was printed to its end.
QStringList reportRows()
{
    QStringList rows = matches::rows();
    rows << "with recursive n(i) as (select 100 union all select i + 1 from n where i < 219) "
            "insert into qm_idx select i, case when i % 2 = 0 then 2 else 1 end, case when i % 2 = 0 then 3 else 2 "
            "end, 400 - i, 1, 'Quill chapter ' || i || ' Inkwellsandpenwipersandsandshakerswithoutend tail' || i, "
            "NULL, 4, case when i = 150 then 'A note on the nibs' end from n";
    return rows;
}

QString pdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext (poppler-utils) is needed>");
    QProcess p;
    p.start(tool,
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList printedPages(const qm::Report& report, const QString& pdf, int* pages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    *pages = qm::ReportPrintout(report).print(&printer);
    return pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
}

} // namespace

class TstReports : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase() { m_db = fixture::createDatabase(m_dir.path(), reportRows()); }

    void bibliographyByYearWithCounts()
    {
        const qm::Report r = qm::authorBibliography(m_db, QStringLiteral("4"), QStringLiteral("eve  Brook"));
        QCOMPARE(r.title, QStringLiteral("Author bibliography: eve Brook"));
        QCOMPARE(r.subtitle, QStringLiteral("122 articles, 1949–1951"));
        QStringList groups;
        for (const qm::ReportLine& l : r.lines)
            if (l.kind == Kind::Group)
                groups << l.text;
        QCOMPARE(groups, (QStringList{"1949: 60 articles", "1950: 61 articles", "1951: 1 article"}));
        QCOMPARE(r.rowCount(), 122);
        QCOMPARE(r.lines.back().kind, Kind::Total);
        QCOMPARE(r.lines.back().text, QStringLiteral("Total: 122 articles"));
        // Within a year by volume, issue, then page: 1950 holds volume 1 issue 1
        // (article 9, page 10) before issue 2 (pages 181 to 299, rising).
        const auto first1950 = std::find_if(r.lines.cbegin(), r.lines.cend(),
                                            [](const qm::ReportLine& l) { return l.text.startsWith("1950"); });
        QCOMPARE(first1950[1].cells, (QStringList{"1", "1", "January 1950", "10", "", "Zorro's quill", "Fountain pens"}));
        QCOMPARE(first1950[2].cells.mid(0, 4), (QStringList{"1", "2", "February 1950", "181"}));
        QCOMPARE(first1950[3].cells[3], QStringLiteral("183"));
        // An author without articles: an empty report that says so, not a failure.
        const qm::Report none = qm::authorBibliography(m_db, QStringLiteral("999"), QStringLiteral("Nobody"));
        QCOMPARE(none.rowCount(), 0);
        QCOMPARE(none.lines.back().text, QStringLiteral("Total: 0 articles"));
    }

    void issueContentsInPageOrder()
    {
        const qm::Report r = qm::issueContents(
            m_db, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1949"), QStringLiteral("Winter 1949"),
                   QStringLiteral("quarterly")});
        QCOMPARE(r.title, QStringLiteral("Issue contents: volume 2, issue 3, Winter 1949"));
        QCOMPARE(r.subtitle, QStringLiteral("62 articles; quarterly"));
        QCOMPARE(r.rowCount(), 62);
        QCOMPARE(r.lines[0].cells, (QStringList{"7", "iii", "Émile's pens", "", "Inks, pigments", ""}));
        int previous = 0;
        for (const qm::ReportLine& l : r.lines) {
            if (l.kind != Kind::Row)
                continue;
            QVERIFY2(l.cells[0].toInt() >= previous, qPrintable(l.cells.join(u'|')));
            previous = l.cells[0].toInt();
        }
        const auto note = std::find_if(r.lines.cbegin(), r.lines.cend(),
                                       [](const qm::ReportLine& l) { return l.cells.value(5) == "A note on the nibs"; });
        QVERIFY(note != r.lines.cend());
        QCOMPARE(note->cells.mid(0, 5),
                 (QStringList{"250", "", "Quill chapter 150 Inkwellsandpenwipersandsandshakerswithoutend tail150",
                              "eve Brook", "Inks, pigments"}));
        QCOMPARE(r.lines.back().text, QStringLiteral("Total: 62 articles"));
    }

    // Every page: the heading (continued after the first), the column titles and
    // "Page N of M"; every title printed to its last word; a group heading never
    // left alone at the foot of a page.
    void reportsOnPages_data()
    {
        QTest::addColumn<bool>("bibliography");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("columnTitles");
        QTest::newRow("author bibliography") << true << "Author bibliography: eve Brook"
                                             << "VOLUME ISSUE DATE PAGE PART TITLE CATEGORY";
        QTest::newRow("issue contents") << false << "Issue contents: volume 2, issue 3, Winter 1949"
                                        << "PAGE PART TITLE AUTHOR NAME CATEGORY NOTES";
    }
    void reportsOnPages()
    {
        QFETCH(bool, bibliography);
        QFETCH(QString, heading);
        QFETCH(QString, columnTitles);
        const qm::Report report =
            bibliography ? qm::authorBibliography(m_db, QStringLiteral("4"), QStringLiteral("eve Brook"))
                         : qm::issueContents(m_db, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1949"),
                                                    QStringLiteral("Winter 1949"), QStringLiteral("quarterly")});
        int pages = 0;
        const QStringList pageTexts = printedPages(report, m_dir.filePath(QStringLiteral("report.pdf")), &pages);
        QVERIFY(pages >= 2);
        QCOMPARE(pageTexts.size(), pages);
        for (int n = 1; n <= pages; ++n) {
            const QStringList lines = pageTexts[n - 1].split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines[0].trimmed(), n == 1 ? heading : heading + QStringLiteral(" (continued)"));
            QVERIFY2(pageTexts[n - 1].simplified().contains(columnTitles), qPrintable(lines.mid(0, 4).join(u'\n')));
            QCOMPARE(lines.last().trimmed(), QStringLiteral("Page %1 of %2").arg(n).arg(pages));
            // The last line above the footer is never a year heading.
            static const QRegularExpression yearHeading(QStringLiteral("^\\s*\\d{4}: \\d+ articles?$"));
            QVERIFY2(!yearHeading.match(lines[lines.size() - 2]).hasMatch(), qPrintable(lines[lines.size() - 2]));
        }
        const QString flat = pageTexts.join(u' ').simplified();
        // The bibliography holds every generated article, the issue the even ones.
        for (int i = 100; i < 220; i += bibliography ? 1 : 2)
            QVERIFY2(flat.contains(QStringLiteral("tail%1 ").arg(i)), qPrintable(QString::number(i)));
        if (bibliography) {
            QVERIFY(flat.contains(QStringLiteral("Fountain pens"))); // the rightmost column
            const qsizetype y1949 = flat.indexOf(QStringLiteral("1949: 60 articles"));
            const qsizetype y1950 = flat.indexOf(QStringLiteral("1950: 61 articles"));
            const qsizetype y1951 = flat.indexOf(QStringLiteral("1951: 1 article"));
            QVERIFY(y1949 >= 0 && y1949 < y1950 && y1950 < y1951);
            QVERIFY(flat.contains(QStringLiteral("Total: 122 articles")));
        } else {
            QVERIFY(flat.contains(QStringLiteral("A note on the nibs"))); // the rightmost column
            // A word wider than the title column is broken within it, not cut.
            QVERIFY(!flat.contains(QStringLiteral("Inkwellsandpenwipersandsandshakerswithoutend")));
        }
    }

    void unreadableIndexIsAnError()
    {
        bool refused = false;
        try {
            qm::authorBibliography(m_dir.filePath(QStringLiteral("missing.db")), QStringLiteral("1"), QString());
        } catch (const qm::Error&) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
