#pragma once

class QImage;
class QWidget;

namespace qm {

// Starts, before the application object exists, what start-up can do beside it:
// a worker thread loads the font configuration, decodes the main window's
// picture and reads the tables the first windows open.
void beginStartup();
// The main window's picture: decoded by that worker when start-up began there.
QImage startupPicture();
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
