#pragma once
// The matches as a printed list: a heading, columns that wrap long texts onto more
// lines rather than cut them, the column titles again at the top of every page,
// and "Page N of M" at the foot of each.
#include <QFont>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace qm {

class DataSet;

// A printed column: its title, the set's field and its share of the page's width.
struct PrintColumn {
    QString title;
    QString field;
    qreal share;
};

class MatchesPrintout {
public:
    // volume, issue, year, page, author, title, category.
    static std::vector<PrintColumn> standardColumns();

    // heading: the criteria in words. Throws Error when a column's field is not in the set.
    MatchesPrintout(const DataSet& set, const QString& heading, std::vector<PrintColumn> columns = standardColumns());

    // Told the rows laid out (then the pages painted) so far and the total; false
    // stops: the pages not yet painted are left out.
    using Progress = std::function<bool(int done, int total)>;

    // Lays the set's visible rows out, in their order, on the device's pages and
    // paints the pages of its range (a printer's from/to page; all when none).
    // Returns the number of pages of the whole list, 0 when stopped.
    int print(QPrinter* printer, const Progress& progress = {});
    int print(QPagedPaintDevice* device, int fromPage = 0, int toPage = 0, const Progress& progress = {});

    // About how many pages print() would make on device, from the first rows'
    // layout (all of it when the list is short): quick enough to ask before printing.
    int estimatePages(QPagedPaintDevice* device);

private:
    struct Page {
        int firstRow;
        int endRow;
    };
    const DataSet& m_set;
    QString m_heading;
    std::vector<PrintColumn> m_columns;
    std::vector<int> m_fields;
    QFont m_body;
    QFont m_bold;
    QFont m_title;
    qreal m_pad = 0;
    std::vector<qreal> m_x; // column left edges, then the right edge
    qreal cellWidth(int col) const { return m_x[col + 1] - m_x[col] - 2 * m_pad; }
    // The columns' edges and the padding on device; returns the page's width and height.
    QSizeF setUp(QPagedPaintDevice* device);
    qreal rowHeight(QPaintDevice* device, int row) const;
    qreal headerHeight(QPaintDevice* device) const;
    qreal textHeight(QPaintDevice* device, const QFont& font, const QString& text, qreal width) const;
    // The rows' heights laid on pages; the fill of the last page (0..1) too.
    std::vector<Page> paginate(QPaintDevice* device, int rows, qreal firstTop, qreal height, const Progress& progress,
                               bool& stopped, qreal* lastFill = nullptr) const;
    qreal drawText(QPainter& p, const QFont& font, const QString& text, const QRectF& box) const;
    qreal drawRow(QPainter& p, qreal y, const QStringList& cells, const QFont& font) const;
    QStringList cells(int row) const;
};

} // namespace qm
