#include "settingspath.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {

SettingsLocation settingsLocationFor(const QString& exeFile, const QString& configDir)
{
    const QFileInfo exe(exeFile);
    const QString testName = QString::fromLatin1(kSettingsTestName);
    if (QFileInfo(exe.absolutePath()).isWritable()) {
        // Tested for by its bare name: read only when the program runs in its own folder.
        return {exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini"), testName};
    }
    const QString file = configDir + QLatin1Char('/') + testName;
    return {file, file};
}

SettingsLocation settingsLocation()
{
    return settingsLocationFor(QCoreApplication::applicationFilePath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString settingsFilePath()
{
    return settingsLocation().file;
}

} // namespace qm
