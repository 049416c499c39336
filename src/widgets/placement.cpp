/*
 * Places windows and controls by integer arithmetic, against the registered main window, a client
 * width or a screen area.
 */
#include "placement.h"
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace qm {
namespace {
// Turns null when the window is destroyed, so mainBounds() falls back to its fixed frame.
QPointer<QWidget> g_main;
}

void setMainWindow(QWidget* w)
{
    g_main = w;
}

MainBounds mainBounds()
{
    if (!g_main)
        return {50, 50, 1280, 320};
    const QRect g = g_main->geometry();
    return {g.left(), g.top(), g.width(), g.height()};
}

void centreButton(QWidget* button, int clientWidth, int top)
{
    button->move(centredLeft(clientWidth, button->width()), top);
}

void keepOnScreen(QWidget* control)
{
    if (const QScreen* screen = control->screen())
        keepInside(control, screen->availableGeometry());
}

void keepInside(QWidget* control, const QRect& avail)
{
    const QRect g(control->mapToGlobal(QPoint(0, 0)), control->size());
    auto shift = [](int low, int high, int availLow, int availHigh) {
        // In an area 0 to 99, a control at 80 to 129 moves by -30; one at 20 to 169 is too long,
        // so it moves by -20 and starts at 0.
        if (high > availHigh)
            return std::max(availHigh - high, availLow - low);
        return low < availLow ? availLow - low : 0;
    };
    const int dx = shift(g.left(), g.right(), avail.left(), avail.right());
    const int dy = shift(g.top(), g.bottom(), avail.top(), avail.bottom());
    if (dx || dy)
        control->move(control->pos() + QPoint(dx, dy));
}

} // namespace qm
