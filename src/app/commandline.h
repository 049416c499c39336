#pragma once
#include <QString>
#include <optional>

namespace qm {

// What the command line asks of the program. The program reads none of it when
// started bare (as from its run folder); the installed launcher passes --data.
struct CommandLine {
    bool version = false;              // --version: print the version and stop
    bool help = false;                 // --help: print the options and stop
    bool quitAfterFirstFrame = false;  // --quit-after-first-frame: end once the main window is painted
    std::optional<QString> dataFolder; // --data DIR: work in DIR (made and seeded when needed)
    QString seedFolder;                // --seed-from DIR: where the demo database and help page come from
    QString error;                     // an option without its value
};

// Reads argv; other arguments are left to Qt (-platform, -style ...).
CommandLine parseCommandLine(int argc, char** argv);

// The text --help prints.
QString commandLineHelp();

// Runs the program as the command line asks: prints, prepares the data folder
// (a failure is reported on standard error and in a dialog), then starts the windows.
int runFromCommandLine(int& argc, char** argv);

} // namespace qm
