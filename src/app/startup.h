#pragma once

class QWidget;

namespace qm {

// Creates the eight windows, hidden, in their fixed order into their globals;
// no window reads rows while it is made. An error while a window is created is
// reported and start-up goes on. The database file is looked at first: a file
// that is no index database gets one message (and the record sets' own errors
// are held back), a read-only one is told.
void createWindows();
// The hidden maintenance windows read the tables they left unread at creation
// (a window's first show or query reads at the latest).
void readWindowRows();
// Once the main window has painted its first frame, the hidden windows read their
// tables, then the engine's quick check of the database runs on a worker thread;
// damage is reported, a healthy file says nothing. Nothing is checked when
// start-up found the file missing or unusable.
void finishAfterFirstFrame();
// A database without the Find box's search index gets it (after the first
// frame, before the quick check): built on a worker thread with a progress
// dialog that can be cancelled; nothing is written to a read-only database.
void ensureSearchIndex();
// The same check at once (stopping one under way).
void startQuickCheck();
// Waits for the check under way, if any, to end: true when one had been started.
// What it found reaches the error report through the event loop.
bool waitForQuickCheck();
// Shows the main window full screen and runs its show steps.
void showMainWindow();
// Shows a top-level window full screen; where no window manager carries the
// request out (a bare X server), the window covers the available area itself.
void showCoveringScreen(QWidget* window);
// Destroys them in reverse order (record sets close, saving what they keep).
void destroyWindows();
// One writer per index: takes the lock beside the database before the windows
// are made. A lock another copy holds is told, with the offer to open the index
// read-only (every write refused, saying why) or to quit; a stale lock left by a
// copy that died is taken over with a line on standard error.
enum class IndexAccess { Write, ReadOnly, Quit };
IndexAccess lockIndex();
// Lets the lock go (the end of the run) and forgets the read-only mode.
void unlockIndex();
// The whole program: title, windows, the main window full screen, the event loop.
int runApplication(int& argc, char** argv);

inline constexpr const char* kApplicationTitle = "Quillmakers index";

} // namespace qm
