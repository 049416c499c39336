#pragma once

namespace qm {

// Creates the eight windows, hidden, in their fixed order into their globals.
// An error while a window is created is reported and start-up goes on.
void createWindows();
// Shows the main window full screen and runs its show steps.
void showMainWindow();
// Destroys them in reverse order (record sets close, saving what they keep).
void destroyWindows();
// The whole program: title, windows, the main window full screen, the event loop.
int runApplication(int& argc, char** argv);

inline constexpr const char* kApplicationTitle = "Quillmakers index";

} // namespace qm
