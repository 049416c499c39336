/*
 * Lays a report out on pages and paints it, with one set of drawing functions serving both jobs:
 * with paint off they return the height a piece would take, with paint on they draw it and return
 * the same height. print() first derives m_width, m_pad and m_x from the device, because the
 * measuring and drawing methods read them. It then measures the lines, deals them out to pages
 * under the heading's height, and paints the chosen range. A change to a drawing function's
 * spacing therefore moves the page breaks with it.
 */
#include "reportprintout.h"
#include "core/errors.h"
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>

namespace qm {

int Report::rowCount() const
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const ReportLine& l) { return l.kind == ReportLine::Kind::Row; }));
}

namespace {

// Draws text wrapped into width at (x, y) when paint is set; returns its height.
// Words stay whole where they fit; a word wider than its column is broken.
qreal wrappedText(QPainter& p, const QFont& font, const QString& text, qreal x, qreal y, qreal width, bool paint)
{
    const QFontMetricsF fm(font, p.device());
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width) {
        if (paint) {
            p.setFont(font);
            p.drawText(QPointF(x, y + fm.ascent()), text);
        }
        return fm.height();
    }
    // QTextLayout breaks at a line separator, not at a newline character. The pair CR LF goes
    // first: taken singly it would give two breaks and an empty line between.
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    flat.replace(u'\n', QChar::LineSeparator);
    flat.replace(u'\r', QChar::LineSeparator);
    QTextLayout layout(flat, font, p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal h = 0;
    // A line's height is known only once its width is set. h is both the next line's top and, at
    // the end, the height of the whole text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
    }
    layout.endLayout();
    if (paint)
        layout.draw(&p, QPointF(x, y));
    return h;
}

} // namespace

ReportPrintout::ReportPrintout(Report report) : m_report(std::move(report))
{
    if (m_report.columns.empty())
        throw Error(QStringLiteral("A report needs at least one column"));
    m_body.setPointSizeF(9);
    m_bold = m_body;
    m_bold.setBold(true);
    m_title = m_bold;
    m_title.setPointSizeF(13);
}

qreal ReportPrintout::drawCells(QPainter& p, qreal y, const QStringList& cells, const QFont& font, bool paint) const
{
    qreal h = 0;
    // cells.value(c) is empty past the list's end, so a short row prints blank cells instead of
    // failing. The tallest cell sets the row's height.
    for (int c = 0; c < int(m_report.columns.size()); ++c)
        h = std::max(h, wrappedText(p, font, cells.value(c), m_x[c] + m_pad, y + m_pad, cellWidth(c), paint));
    return h + 2 * m_pad;
}

// The padding added to a text's height covers the offset above it plus one m_pad below: a group
// starts 3 pads down and adds 4, a total starts 2 pads down, under its rule, and adds 3.
qreal ReportPrintout::drawLine(QPainter& p, qreal y, const ReportLine& line, bool paint) const
{
    switch (line.kind) {
    case ReportLine::Kind::Row: return drawCells(p, y, line.cells, m_body, paint);
    case ReportLine::Kind::Group:
        // A little room above a group sets it off from the rows before.
        return wrappedText(p, m_bold, line.text, m_pad, y + 3 * m_pad, m_width - 2 * m_pad, paint) + 4 * m_pad;
    case ReportLine::Kind::Total:
        if (paint)
            p.drawLine(QPointF(0, y + m_pad), QPointF(m_width, y + m_pad));
        return wrappedText(p, m_bold, line.text, m_pad, y + 2 * m_pad, m_width - 2 * m_pad, paint) + 3 * m_pad;
    }
    return 0;
}

qreal ReportPrintout::lineHeight(QPainter& p, const ReportLine& line) const
{
    return drawLine(p, 0, line, false);
}

// The title (continued after the first page), the subtitle and the column titles
// under a rule; returns their height.
qreal ReportPrintout::drawHeading(QPainter& p, int page, bool paint) const
{
    const QString title = page > 1 ? m_report.title + QStringLiteral(" (continued)") : m_report.title;
    qreal y = wrappedText(p, m_title, title, 0, 0, m_width, paint) + m_pad;
    if (!m_report.subtitle.isEmpty())
        y += wrappedText(p, m_body, m_report.subtitle, 0, y, m_width, paint);
    y += 2 * m_pad;
    QStringList titles;
    for (const PrintColumn& c : m_report.columns)
        titles << c.title;
    if (paint)
        p.drawLine(QPointF(0, y), QPointF(m_width, y));
    y += drawCells(p, y, titles, m_bold, paint);
    if (paint)
        p.drawLine(QPointF(0, y), QPointF(m_width, y));
    return y;
}

// QPrinter gives 0 for both pages when no range was set, which the other print() takes as the
// whole list.
int ReportPrintout::print(QPrinter* printer, const Progress& progress)
{
    return print(printer, printer->fromPage(), printer->toPage(), progress);
}

int ReportPrintout::print(QPagedPaintDevice* device, int fromPage, int toPage, const Progress& progress)
{
    QPainter p;
    if (!p.begin(device))
        throw Error(QStringLiteral("The printer could not be started"));
    const QRectF area = device->pageLayout().paintRectPixels(device->logicalDpiX());
    m_width = area.width();
    const qreal height = area.height();
    const QFontMetricsF fm(m_body, device);
    m_pad = fm.height() * 0.2;
    m_x.assign(1, 0);
    qreal shares = 0;
    for (const PrintColumn& c : m_report.columns)
        shares += c.share;
    // Dividing by the sum lets the shares be any proportions: 1 and 3 on a width of 800 give the
    // edges 0, 200 and 800.
    for (const PrintColumn& c : m_report.columns)
        m_x.push_back(m_x.back() + m_width * c.share / shares);
    m_x.back() = m_width; // no rounding may push the last column past the edge

    // Pages first: the footer names their number. The heading of a later page
    // differs only by "(continued)", which may wrap: each page measures its own.
    const qreal footerH = fm.height() + m_pad * 3;
    const int total = int(m_report.lines.size());
    std::vector<qreal> heights(std::size_t(total), 0);
    // The heights are measured once and kept for the page split. Progress is asked after every
    // 2048 lines, so a shorter report passes this stage without a call.
    for (int i = 0; i < total; ++i) {
        heights[std::size_t(i)] = lineHeight(p, m_report.lines[std::size_t(i)]);
        if (progress && (i + 1) % 2048 == 0 && !progress(i + 1, total)) {
            p.end();
            return 0;
        }
    }
    std::vector<int> firstLine; // of each page
    int line = 0;
    // The body runs at least once, so a report without lines still gets one page with its heading
    // and footer.
    do {
        firstLine.push_back(line);
        const qreal bottom = height - footerH;
        qreal y = drawHeading(p, int(firstLine.size()), false);
        const int first = line;
        while (line < total) {
            // h serves the fit test alone; y grows by the line's own height. With bottom at 1000,
            // y at 960, a group of 30 and a row of 25, 1015 does not fit and both go to the next
            // page.
            qreal h = heights[std::size_t(line)];
            // A group heading goes with the row under it.
            if (m_report.lines[std::size_t(line)].kind == ReportLine::Kind::Group && line + 1 < total)
                h += heights[std::size_t(line + 1)];
            // A line taller than a page is cut at its foot rather than never printed.
            if (line != first && y + h > bottom)
                break;
            y += heights[std::size_t(line)];
            ++line;
        }
    } while (line < total);

    const int count = int(firstLine.size());
    // A range past the end is drawn back to the last page: pages 20 to 30 of a list of 12 print
    // page 12.
    const int from = fromPage > 0 ? std::min(fromPage, count) : 1;
    const int to = toPage > 0 ? std::clamp(toPage, from, count) : count;
    for (int n = from; n <= to; ++n) {
        if (progress && !progress(n - from, to - from + 1)) {
            p.end();
            return 0;
        }
        // Starting the painter has already opened the first page; a new one here too would leave a
        // blank sheet in front.
        if (n > from)
            device->newPage();
        qreal y = drawHeading(p, n, true);
        const int end = n < count ? firstLine[std::size_t(n)] : total;
        for (int i = firstLine[std::size_t(n - 1)]; i < end; ++i)
            y += drawLine(p, y, m_report.lines[std::size_t(i)], true);
        const QString footer = QStringLiteral("Page %1 of %2").arg(n).arg(count);
        p.setFont(m_body);
        p.drawText(QPointF((m_width - fm.horizontalAdvance(footer)) / 2, height - fm.descent()), footer);
    }
    p.end();
    return count;
}

} // namespace qm
