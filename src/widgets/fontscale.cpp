/*
 * Turns a font into a scale factor and applies it to designed lengths and rectangles, rounding to
 * whole pixels.
 */
#include "fontscale.h"
#include <QApplication>
#include <QFontMetricsF>

namespace qm {

double fontScale(const QFont& font)
{
    const qreal base = QFontMetricsF(QApplication::font()).height();
    const qreal height = QFontMetricsF(font).height();
    // A base of 0 cannot be divided by, and a nearly equal height must give exactly 1.0 for the ==
    // 1.0 shortcuts below to apply.
    if (base <= 0 || qFuzzyCompare(height, base))
        return 1.0;
    return height / base;
}

int designedLength(int designed, double scale)
{
    return scale == 1.0 ? designed : qRound(designed * scale);
}

QRect designedGeometry(const QRect& design, double scale)
{
    if (scale == 1.0)
        return design;
    // Both edges scaled, so neighbours that touch at the default font still touch.
    const int left = designedLength(design.left(), scale);
    const int top = designedLength(design.top(), scale);
    // At scale 1.5, left 3 and width 5 give the edges 5 and 12, so the width is 7 and not
    // qRound(7.5) = 8.
    return QRect(left, top, designedLength(design.left() + design.width(), scale) - left,
                 designedLength(design.top() + design.height(), scale) - top);
}

} // namespace qm
