/*
 * Reads, applies and writes the font name and size kept in an INI file. readSavedFont() judges
 * each value on its own and leaves a field at its default when the value fails. fontToTake() and
 * applySavedFont() then lay the usable fields over the window's own font through withSaved(). Bad
 * values found while reading are printed and passed over, whereas saveFontSettings() throws when
 * writing fails.
 */
#include "fontsettings.h"
#include "core/errors.h"
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QWidget>
#include <cstdio>

namespace qm {

namespace {

// Each damaged value is told once a run, not at every window shown.
void noteOnce(const QString& text)
{
    // Keyed by the whole message, so a different path or a different bad value is still printed.
    static QSet<QString> told;
    if (told.contains(text))
        return;
    told.insert(text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A value that QSettings split at its commas reads back whole.
QString textOf(const QVariant& value)
{
    // The separator is fixed, so an unquoted A,B in the file comes back as "A, B".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// Looks at one UTF-16 unit at a time, so a character stored as a surrogate pair is refused too. An
// empty text passes, which leaves the family unset without a note.
bool isPrintable(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_NotAssigned
            || c.category() == QChar::Other_Surrogate)
            return false;
    return true;
}

} // namespace

SavedFont readSavedFont()
{
    SavedFont saved;
    // Existence is tested by testName but the values are read from settingsFilePath(). found can
    // therefore be true with no file at that path, and applySavedFont() then returns true with the
    // window's font unchanged.
    if (!QFile::exists(settingsLocation().testName))
        return saved;
    saved.found = true;
    const QString path = settingsFilePath();
    const QFileInfo info(path);
    if (!info.exists())
        return saved; // nothing saved beside the program: the default font
    if (!info.isFile() || !info.isReadable()) {
        noteOnce(QStringLiteral("%1: the settings file cannot be read; the default font is used").arg(path));
        return saved;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        noteOnce(QStringLiteral("%1: the settings file is damaged; the default font is used").arg(path));
        return saved;
    }
    const QString name = textOf(ini.value(QStringLiteral("Settings/Font"))).trimmed();
    if (name.size() > kMaxFontNameLength || !isPrintable(name))
        noteOnce(QStringLiteral("%1: the font name is not usable; the default font is used").arg(path));
    else
        saved.family = name;

    const QString sizeText = textOf(ini.value(QStringLiteral("Settings/FontSize"))).trimmed();
    // A missing or blank size stays 0 without a note; 0, 201 or 12.5 is noted and also leaves 0.
    // The family accepted above is kept either way.
    if (!sizeText.isEmpty()) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (ok && size >= kMinFontPoints && size <= kMaxFontPoints)
            saved.pointSize = size;
        else
            noteOnce(QStringLiteral("%1: FontSize \"%2\" is not a size from %3 to %4 points; the default size is used")
                         .arg(path, sizeText.left(40))
                         .arg(kMinFontPoints)
                         .arg(kMaxFontPoints));
    }
    return saved;
}

namespace {

QFont withSaved(QFont font, const SavedFont& saved)
{
    if (!saved.family.isEmpty())
        font.setFamily(saved.family);
    if (saved.pointSize > 0)
        font.setPointSize(saved.pointSize);
    return font;
}

} // namespace

QFont fontToTake(const QWidget* window)
{
    return withSaved(window->font(), readSavedFont());
}

bool applySavedFont(QWidget* window, QString* appliedName, int* appliedSize)
{
    const SavedFont saved = readSavedFont();
    if (!saved.found)
        return false;
    window->setFont(withSaved(window->font(), saved));
    // What the window shows, the saved values or the defaults that stood in for them.
    if (appliedName)
        *appliedName = window->font().family();
    if (appliedSize)
        *appliedSize = window->font().pointSize();
    return true;
}

void saveFontSettings(const QString& fontName, const QString& fontSize)
{
    const QString path = settingsFilePath();
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Settings/Font"), fontName);
    ini.setValue(QStringLiteral("Settings/FontSize"), fontSize);
    // setValue() only changes the values in memory. Syncing here forces the write, so that
    // status() can show a failure while it can still be thrown.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw FileError(path, QStringLiteral("the settings file could not be written"));
}

} // namespace qm
