#pragma once
#include <QString>

namespace qm {

// The settings file's name, tested for by its bare name in the working directory.
inline constexpr const char* kSettingsTestName = "QM_Indexes.ini";

// Where the settings file lives. Beside the executable, as the program has always
// kept it, where that folder can be written (the build's run folder); else, as
// for an installed program, in the user's configuration folder.
struct SettingsLocation {
    QString file;     // read and written
    QString testName; // tested for existence before a read
};

// exeFile: the running executable; configDir: the per-user configuration folder.
SettingsLocation settingsLocationFor(const QString& exeFile, const QString& configDir);
// The same for this process (QStandardPaths::AppConfigLocation).
SettingsLocation settingsLocation();
// The file read and written, for this process.
QString settingsFilePath();

} // namespace qm
