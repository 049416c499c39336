#include "placement.h"
#include <QPointer>
#include <QWidget>

namespace qm {
namespace {
QPointer<QWidget> g_main;
}

void setMainWindow(QWidget* w) { g_main = w; }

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

} // namespace qm
