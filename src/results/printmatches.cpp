/*
 * Lays out a data set's rows as a paged table with a heading, a header row on each page and page
 * numbers, and paints it on a printer or other paged device. The constructor resolves columns to
 * fields. setUp() then turns their shares into positions for one device and has to run before rows
 * are measured or drawn, as estimatePages() and print() see to. paginate() measures rows to find
 * the range for each page, and print() paints those ranges with drawRow(). Measuring and drawing
 * must follow the same font, wrapping and padding rules, or rows would run past the page foot.
 */
#include "printmatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qm {

// The shares add up to 1, but setUp() divides by their sum, so a column can be added or changed
// without rebalancing the others.
std::vector<PrintColumn> MatchesPrintout::standardColumns()
{
    return {
        {QStringLiteral("VOLUME"), QStringLiteral("volume"), 0.095},
        {QStringLiteral("ISSUE"), QStringLiteral("issue"), 0.07},
        {QStringLiteral("YEAR"), QStringLiteral("year"), 0.07},
        {QStringLiteral("PAGE"), QStringLiteral("page"), 0.07},
        {QStringLiteral("AUTHOR NAME"), QStringLiteral("author_name"), 0.19},
        {QStringLiteral("TITLE"), QStringLiteral("title"), 0.34},
        {QStringLiteral("CATEGORY"), QStringLiteral("category"), 0.165},
    };
}

MatchesPrintout::MatchesPrintout(const DataSet& set, const QString& heading, std::vector<PrintColumn> columns)
    : m_set(set), m_heading(heading), m_columns(std::move(columns))
{
    // m_fields gets one index per column in the same order; rowHeight() and drawRow() count on
    // values and columns lining up.
    for (const PrintColumn& c : m_columns) {
        const int f = set.fieldIndex(c.field);
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), c.field));
        m_fields.push_back(f);
    }
    m_body.setPointSizeF(9);
    m_bold = m_body;
    m_bold.setBold(true);
    m_title = m_bold;
    m_title.setPointSizeF(13);
}

namespace {

QTextOption wrapping()
{
    // Words stay whole where they fit; a word wider than its column is broken.
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

} // namespace

qreal MatchesPrintout::textHeight(QPaintDevice* device, const QFont& font, const QString& text, qreal width) const
{
    const QFontMetricsF fm(font, device);
    // A text that fits on one line skips the costlier layout. drawText() makes the same test, so
    // both arrive at the same height.
    if (fm.horizontalAdvance(text) <= width && !text.contains(u'\n'))
        return fm.height();
    QString flat = text;
    // QTextLayout doesn't start a new line at "\n", but does at a line separator.
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flat, font, device);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Draws text wrapped into box (nothing when the box has no height); returns its height.
qreal MatchesPrintout::drawText(QPainter& p, const QFont& font, const QString& text, const QRectF& box) const
{
    // A height of zero still paints, and that is what drawRow() and print() pass; only a negative
    // height measures without drawing. The height never clips the text.
    const bool paint = box.height() >= 0;
    const QFontMetricsF fm(font, p.device());
    if (fm.horizontalAdvance(text) <= box.width() && !text.contains(u'\n')) {
        if (paint) {
            p.setFont(font);
            // The point given to drawText() is the baseline, hence the ascent added to the top.
            p.drawText(QPointF(box.left(), box.top() + fm.ascent()), text);
        }
        return fm.height();
    }
    QString flat = text;
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flat, font, p.device());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (paint)
        layout.draw(&p, box.topLeft());
    return y;
}

QStringList MatchesPrintout::cells(int row) const
{
    QStringList out;
    for (const int f : m_fields)
        out << m_set.value(row, f);
    return out;
}

qreal MatchesPrintout::rowHeight(QPaintDevice* device, int row) const
{
    qreal h = 0;
    const QStringList values = cells(row);
    for (int c = 0; c < int(m_fields.size()); ++c)
        h = std::max(h, textHeight(device, m_body, values[c], cellWidth(c)));
    // The tallest cell sets the row's height, with m_pad above and below it; drawRow() adds the
    // same.
    return h + 2 * m_pad;
}

qreal MatchesPrintout::headerHeight(QPaintDevice* device) const
{
    qreal h = 0;
    for (int c = 0; c < int(m_columns.size()); ++c)
        h = std::max(h, textHeight(device, m_bold, m_columns[c].title, cellWidth(c)));
    return h + 2 * m_pad;
}

QSizeF MatchesPrintout::setUp(QPagedPaintDevice* device)
{
    const QRectF area = device->pageLayout().paintRectPixels(device->logicalDpiX());
    m_pad = QFontMetricsF(m_body, device).height() * 0.2;
    // m_x holds the column edges, one more than there are columns. With the standard columns and a
    // width of 1000 they are 0, 95, 165, 235 and so on up to 1000.
    m_x.assign(1, 0);
    qreal total = 0;
    for (const PrintColumn& c : m_columns)
        total += c.share;
    for (const PrintColumn& c : m_columns)
        m_x.push_back(m_x.back() + area.width() * c.share / total);
    return area.size();
}

std::vector<MatchesPrintout::Page> MatchesPrintout::paginate(QPaintDevice* device, int rows, qreal firstTop,
                                                             qreal height, const Progress& progress, bool& stopped,
                                                             qreal* lastFill) const
{
    stopped = false;
    const qreal headerH = headerHeight(device);
    const qreal footerH = QFontMetricsF(m_body, device).height() + m_pad * 3;
    std::vector<Page> pages;
    int row = 0;
    qreal y = 0;
    // The body runs at least once, so a set without rows still gets one page with its heading and
    // header.
    do {
        const qreal top = (pages.empty() ? firstTop : 0) + headerH;
        y = top;
        const int first = row;
        // A row taller than a page is cut at its foot rather than never printed.
        while (row < rows) {
            const qreal h = rowHeight(device, row);
            // With height 1000, footer 50, header 40, firstTop 60 and rows of 100, the first page
            // starts its rows at 100 and takes 8 (to 900); later pages start at 40 and take 9. So
            // 20 rows make pages of 8, 9 and 3.
            if (row != first && y + h > height - footerH)
                break;
            y += h;
            ++row;
            // On a cancel the pages found so far are returned without the current one, so callers
            // that pass progress must check stopped first.
            if (progress && row % 2048 == 0 && !progress(row, rows)) {
                stopped = true;
                return pages;
            }
        }
        pages.push_back({first, row});
        // Overwritten for each page, so the last page's value remains: the used part of its row
        // space, from 0 to 1. The lower bound of 1 avoids dividing by zero.
        if (lastFill)
            *lastFill = std::clamp((y - top) / std::max<qreal>(1, height - footerH - top), qreal(0), qreal(1));
    } while (row < rows);
    return pages;
}

int MatchesPrintout::estimatePages(QPagedPaintDevice* device)
{
    // A short list is laid out whole; a long one from rows taken evenly across
    // it, their texts being like the rest.
    constexpr int kSampleRows = 600;
    const QSizeF page = setUp(device);
    const int rows = m_set.rowCount();
    const qreal headingH = textHeight(device, m_title, m_heading, page.width()) + m_pad * 3;
    if (rows <= kSampleRows) {
        bool stopped = false;
        return int(paginate(device, rows, headingH, page.height(), {}, stopped).size());
    }
    qreal sum = 0;
    // The samples are spread evenly: 6000 rows give rows 0, 10, 20 up to 5990. The product is
    // taken in 64 bits because it could overflow an int.
    for (int i = 0; i < kSampleRows; ++i)
        sum += rowHeight(device, int(qint64(i) * rows / kSampleRows));
    const qreal rowH = sum / kSampleRows;
    const qreal footerH = QFontMetricsF(m_body, device).height() + m_pad * 3;
    const qreal usable = page.height() - footerH - headerHeight(device);
    // A row that does not fit goes to the next page: half a row is lost per page.
    const qreal perPage = std::max<qreal>(1, (usable - rowH / 2) / rowH);
    // The heading takes room on the first page only. The bound of 1 matches paginate(), which puts
    // at least one row on a page however tall it is.
    const qreal first = std::max<qreal>(1, (usable - headingH - rowH / 2) / rowH);
    // With usable 910, headingH 60 and rowH 100, first is 8 and perPage 8.6, so 1000 rows give 1 +
    // 116 = 117 pages.
    return 1 + std::max(0, int(std::ceil((rows - first) / perPage)));
}

qreal MatchesPrintout::drawRow(QPainter& p, qreal y, const QStringList& values, const QFont& font) const
{
    qreal h = 0;
    for (int c = 0; c < int(m_columns.size()); ++c)
        h = std::max(h, drawText(p, font, values[c], QRectF(m_x[c] + m_pad, y + m_pad, cellWidth(c), 0)));
    return h + 2 * m_pad;
}

int MatchesPrintout::print(QPrinter* printer, const Progress& progress)
{
    // QPrinter reports 0 for both pages when no range is set, which the other print() takes as the
    // whole document.
    return print(printer, printer->fromPage(), printer->toPage(), progress);
}

int MatchesPrintout::print(QPagedPaintDevice* device, int fromPage, int toPage, const Progress& progress)
{
    QPainter p;
    if (!p.begin(device))
        throw Error(QStringLiteral("The printer could not be started"));
    const QSizeF page = setUp(device);
    const qreal width = page.width();
    const qreal height = page.height();

    // Pages first: the footer names their number.
    const qreal headingH = textHeight(device, m_title, m_heading, width) + m_pad * 3;
    bool stopped = false;
    // progress counts rows during this pass and pages in the loop below, so its total changes
    // between the two.
    const std::vector<Page> pages = paginate(device, m_set.rowCount(), headingH, height, progress, stopped);
    if (stopped) {
        p.end();
        return 0;
    }

    const int count = int(pages.size());
    // A range outside the document is pulled into it: of 5 pages, a start of 9 prints page 5, and
    // 4 to 2 prints page 4 alone.
    const int from = fromPage > 0 ? std::min(fromPage, count) : 1;
    const int to = toPage > 0 ? std::clamp(toPage, from, count) : count;
    QStringList titles;
    for (const PrintColumn& c : m_columns)
        titles << c.title;
    const QFontMetricsF fm(m_body, device);
    for (int n = from; n <= to; ++n) {
        if (progress && !progress(n - from, to - from + 1)) {
            p.end();
            return 0;
        }
        // The device is already on its first page once painting begins, so a new one is asked for
        // only between pages.
        if (n > from)
            device->newPage();
        const Page& page = pages[std::size_t(n - 1)];
        qreal y = 0;
        if (n == 1) {
            drawText(p, m_title, m_heading, QRectF(0, 0, width, 0));
            // The same offset was given to paginate() as firstTop; if the two differed, the first
            // page's rows would not fit as measured.
            y = headingH;
        }
        const qreal top = y;
        y += drawRow(p, y, titles, m_bold);
        p.drawLine(QPointF(0, y), QPointF(width, y));
        for (int r = page.firstRow; r < page.endRow; ++r)
            y += drawRow(p, y, cells(r), m_body);
        p.drawLine(QPointF(0, top), QPointF(width, top));
        p.drawLine(QPointF(0, y), QPointF(width, y));
        const QString footer = QStringLiteral("Page %1 of %2").arg(n).arg(count);
        p.setFont(m_body);
        // Raising the baseline by the descent keeps the footer's lowest strokes on the page,
        // within the strip paginate() left free.
        p.drawText(QPointF((width - fm.horizontalAdvance(footer)) / 2, height - fm.descent()), footer);
    }
    p.end();
    // This is the document's page count, not the number printed from the range; 0 means cancelled.
    return count;
}

} // namespace qm
