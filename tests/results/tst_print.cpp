/*
 * Prints lists of matches to PDF files and reads the text back with pdftotext to see what landed
 * on which page. The fixture's rows are padded with 150 generated articles, enough to fill several
 * pages. The tests share that database but write PDFs under different names. They cover a full
 * list, a page range and a printout stopped by its progress callback.
 */
#include "matchesfixture.h"
#include "results/printmatches.h"
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 150 more articles with long titles: one word wider than the title column, and
// a last word that shows whether the end of a title was printed.
QStringList manyRows()
{
    // The recursive query counts n from 100 to 249, and n serves as key and page, with n % 7 as
    // the issue. Article 249 is therefore volume 3, issue 4, page 249, the row that listOnPages()
    // expects first.
    QStringList rows = matches::rows();
    rows << "with recursive n(i) as (select 100 union all select i + 1 from n where i < 249) "
            "insert into qm_idx select i, 3, i % 7, i, 1, "
            "'Quill chapter ' || i || ' Inkwellsandpenwipersandsandshakerswithoutend tail' || i, NULL, 1, NULL from n";
    return rows;
}

// The text of a PDF, pages ending in form feeds.
QString pdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Returned as text rather than skipped, so that without the tool the comparisons fail and the
    // reason shows up as the page content.
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext (poppler-utils) is needed>");
    QProcess p;
    p.start(tool,
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstPrint : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase() { m_db = fixture::createDatabase(m_dir.path(), manyRows()); }

    void listOnPages()
    {
        auto set = matches::open(m_db);
        // The fixture's 10 articles and the 150 generated ones.
        QCOMPARE(set->rowCount(), 160);
        set->setSortKeys({{set->fieldIndex(QStringLiteral("page")), true}});
        const QString pdf = m_dir.filePath(QStringLiteral("matches.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString heading = QStringLiteral("Matches where the category is “Inks, pigments”");
        const int pages = qm::MatchesPrintout(*set, heading).print(&printer);
        QVERIFY(pages > 2);

        const QString text = pdfText(pdf);
        const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        const QStringList firstLines = pageTexts[0].split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(firstLines[0].trimmed(), heading);
        // The layout option pads columns with spaces, so these are squeezed before splitting.
        // AUTHOR NAME is one column but gives two words.
        const QStringList titles = firstLines[1].simplified().split(u' ');
        QCOMPARE(titles, (QStringList{"VOLUME", "ISSUE", "YEAR", "PAGE", "AUTHOR", "NAME", "TITLE", "CATEGORY"}));
        // Sorted by page descending: article 249 comes first.
        QVERIFY2(firstLines[2].simplified().startsWith(QStringLiteral("3 4 249 Zoe Adams Quill chapter 249")),
                 qPrintable(firstLines[2]));
        for (int n = 1; n <= pages; ++n) {
            const QString& page = pageTexts[n - 1];
            QVERIFY2(page.contains(QStringLiteral("VOLUME")), "column titles on every page");
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)), qPrintable(page.right(200)));
        }
        // Every title printed to its end, the word wider than its column included.
        const QString flat = text.simplified();
        // The space after the number makes sure that it was printed whole. Line and page breaks
        // have become spaces in flat, so a wrapped title is found too.
        for (int i = 100; i < 250; ++i)
            QVERIFY2(flat.contains(QStringLiteral("tail%1 ").arg(i)), qPrintable(QString::number(i)));
        QVERIFY(!flat.contains(QStringLiteral("Inkwellsandpenwipersandsandshakerswithoutend"))); // broken, not cut
        QVERIFY(flat.contains(QStringLiteral("Zoë's inkwell")));
    }

    void pageRange()
    {
        auto set = matches::open(m_db);
        const QString pdf = m_dir.filePath(QStringLiteral("range.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setFromTo(2, 2);
        // The return value is the length of the whole list, as the footer shows it, though the PDF
        // holds just page 2. The heading belongs to page 1 and must be missing here.
        const int pages = qm::MatchesPrintout(*set, QStringLiteral("All matches")).print(&printer);
        const QStringList pageTexts = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), 1);
        QVERIFY(pageTexts[0].contains(QStringLiteral("Page 2 of %1").arg(pages)));
        QVERIFY(!pageTexts[0].contains(QStringLiteral("All matches")));
    }

    // The progress sees every page painted; stopping leaves the rest out.
    void stopped()
    {
        auto set = matches::open(m_db);
        const QString pdf = m_dir.filePath(QStringLiteral("stopped.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QList<int> seen;
        // The callback hears 0 before the first page and then the count after each one. Its false
        // at 2 ends the job: two pages stay in the PDF, and print() returns 0 instead of a page
        // count.
        const int pages = qm::MatchesPrintout(*set, QStringLiteral("All matches")).print(&printer, [&](int done, int) {
            seen << done;
            return done < 2;
        });
        QCOMPARE(pages, 0);
        QCOMPARE(seen, (QList<int>{0, 1, 2}));
        QCOMPARE(pdfText(pdf).split(u'\f', Qt::SkipEmptyParts).size(), 2);
    }
};

// Laying out and painting text needs fonts, hence a GUI application rather than the guiless main.
QTEST_MAIN(TstPrint)
#include "tst_print.moc"
