// The bibliography of the author with the most articles, read from the index and
// laid out into a PDF: the whole path of "Author bibliography" but the preview.
#include "benchutil.h"
#include "db/sqlite.h"
#include "results/reports.h"
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <cstdio>

// Picks the author with the most rows in qm_idx, then times the making of the report together with
// its printing to an A4 PDF. The best of three runs is held against 2000 ms. The row and page
// counts come from the last run and show that something was laid out. The exit code is 2 when no
// author was found or nothing was printed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString db = QString::fromLocal8Bit(qgetenv("QM_BENCH_DB"));
    QString key;
    QString name;
    {
        qm::Connection c(db, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
        // Grouping and limit come before the join, so just one name is looked up. No row comes
        // back from an empty qm_idx, or when that cod_author is not in authors.
        qm::Statement st(c.handle(),
                         QStringLiteral("select a.pk_authors, a.author_name from authors a join "
                                        "(select cod_author, count(*) as n from qm_idx group by cod_author "
                                        "order by n desc limit 1) m on m.cod_author = a.pk_authors"),
                         QStringLiteral("bench"));
        if (st.step() != SQLITE_ROW)
            return 2;
        key = QString::number(sqlite3_column_int64(st.get(), 0));
        name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
    }
    const QString pdf = QStringLiteral("bench_bibliography.pdf");
    int rows = 0;
    int pages = 0;
    const double seconds = qmbench::bestSeconds(3, [&] {
        const qm::Report report = qm::authorBibliography(db, key, name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        rows = report.rowCount();
        pages = qm::ReportPrintout(report).print(&printer);
    });
    qmbench::info("reports.bibliography_articles", rows, "articles");
    qmbench::info("reports.bibliography_pages", pages, "pages");
    // Removed ahead of the check below, whose early return would leave the PDF behind.
    QFile::remove(pdf);
    if (rows == 0 || pages == 0)
        return 2;
    return qmbench::figure("reports.bibliography_ms", seconds * 1000, 2000) ? 0 : 1;
}
