#pragma once
// A printed report of articles: the report's heading at the top of every page,
// the column titles under it, rows grouped under headings of their own (kept
// with the row that follows), a closing line, and "Page N of M" at the foot.
// Long texts wrap inside their column: nothing is cut at the right edge.
#include "printmatches.h"
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace qm {

struct ReportLine {
    enum class Kind { Row, Group, Total };
    Kind kind = Kind::Row;
    QStringList cells; // a row: one text per column
    QString text;      // a group heading or the closing line
};

struct Report {
    QString title;    // on every page ("… (continued)" after the first)
    QString subtitle; // under the title on every page; may be empty
    std::vector<PrintColumn> columns;
    std::vector<ReportLine> lines;
    int rowCount() const;
};

class ReportPrintout {
public:
    explicit ReportPrintout(Report report);

    // Told the lines laid out (then the pages painted) so far and the total;
    // false stops: the pages not yet painted are left out.
    using Progress = std::function<bool(int done, int total)>;

    // Lays the report out on the device's pages and paints those of its range (a
    // printer's from/to page; all when none). Returns the number of pages, 0 when stopped.
    int print(QPrinter* printer, const Progress& progress = {});
    int print(QPagedPaintDevice* device, int fromPage = 0, int toPage = 0, const Progress& progress = {});

    const Report& report() const { return m_report; }

private:
    Report m_report;
    QFont m_body;
    QFont m_bold;
    QFont m_title;
    qreal m_pad = 0;
    std::vector<qreal> m_x; // column left edges, then the right edge
    qreal m_width = 0;
    qreal cellWidth(int col) const { return m_x[col + 1] - m_x[col] - 2 * m_pad; }
    qreal lineHeight(QPainter& p, const ReportLine& line) const;
    qreal drawLine(QPainter& p, qreal y, const ReportLine& line, bool paint) const;
    qreal drawCells(QPainter& p, qreal y, const QStringList& cells, const QFont& font, bool paint) const;
    qreal drawHeading(QPainter& p, int page, bool paint) const;
};

} // namespace qm
