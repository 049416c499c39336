#pragma once
class QRect;
class QWidget;

namespace qm {

// trunc(outer / 2.0) - trunc(own / 2.0): every centred control and window.
constexpr int centredLeft(int outer, int own)
{
    return outer / 2 - own / 2;
}

// The main window's bounds that children place themselves against.
struct MainBounds {
    int left = 0, top = 0, width = 0, height = 0;
};
void setMainWindow(QWidget* w); // the frame registers itself at creation
MainBounds mainBounds();        // a 1280 x 320 frame at 50, 50 when none is registered

// Centres a button horizontally in a client of the given width, at the given top.
void centreButton(QWidget* button, int clientWidth, int top);

// Moves a control the least it takes to lie wholly on its screen's available area.
void keepOnScreen(QWidget* control);
// Moves a control the least it takes to lie wholly inside an area given in global
// coordinates; one larger than the area keeps its top left corner inside.
void keepInside(QWidget* control, const QRect& area);

} // namespace qm
