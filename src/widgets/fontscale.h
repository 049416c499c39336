#pragma once
#include <QFont>
#include <QRect>

namespace qm {

// Fixed geometry grows with the font: every designed length is multiplied by the
// window's scale, the height of the font it took over the default font's height.
// At the default font the scale is 1 and every length stands to the pixel.
double fontScale(const QFont& font);
int designedLength(int designed, double scale);

// The one place a designed geometry becomes the control's geometry.
QRect designedGeometry(const QRect& design, double scale = 1.0);

} // namespace qm
