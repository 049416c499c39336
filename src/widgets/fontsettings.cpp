#include "fontsettings.h"
#include "settingspath.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace qm {

QString settingsFilePath()
{
    return settingsLocation().file;
}

bool applySavedFont(QWidget* window, QString* appliedName, int* appliedSize)
{
    if (!QFile::exists(settingsLocation().testName))
        return false;
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    const QString name = ini.value(QStringLiteral("Settings/Font"), QString()).toString();
    QFont font = window->font();
    font.setFamily(name);
    window->setFont(font);
    if (appliedName)
        *appliedName = name;

    const QString sizeText = ini.value(QStringLiteral("Settings/FontSize"), QString()).toString();
    bool ok = false;
    const int size = sizeText.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("\"%1\" is not a valid integer value (FontSize in %2)").arg(sizeText, settingsFilePath()));
    if (size > 0)
        font.setPointSize(size);
    window->setFont(font);
    if (appliedSize)
        *appliedSize = size;
    return true;
}

QFont fontToTake(const QWidget* window)
{
    QFont font = window->font();
    if (!QFile::exists(settingsLocation().testName))
        return font;
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    font.setFamily(ini.value(QStringLiteral("Settings/Font"), QString()).toString());
    bool ok = false;
    const int size = ini.value(QStringLiteral("Settings/FontSize"), QString()).toString().trimmed().toInt(&ok);
    if (ok && size > 0)
        font.setPointSize(size);
    return font;
}

void saveFontSettings(const QString& fontName, const QString& fontSize)
{
    const QString path = settingsFilePath();
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Settings/Font"), fontName);
    ini.setValue(QStringLiteral("Settings/FontSize"), fontSize);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw FileError(path, QStringLiteral("the settings file could not be written"));
}

} // namespace qm
