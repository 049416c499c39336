#pragma once

class QWidget;

namespace qm {

// Creates the eight windows, hidden, in their fixed order into their globals.
// An error while a window is created is reported and start-up goes on.
void createWindows();
// Shows the main window full screen and runs its show steps.
void showMainWindow();
// Shows a top-level window full screen; where no window manager carries the
// request out (a bare X server), the window covers the screen itself.
void showCoveringScreen(QWidget* window);
// Destroys them in reverse order (record sets close, saving what they keep).
void destroyWindows();
// The whole program: title, windows, the main window full screen, the event loop.
int runApplication(int& argc, char** argv);

inline constexpr const char* kApplicationTitle = "Quillmakers index";

} // namespace qm
