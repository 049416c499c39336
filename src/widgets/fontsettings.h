#pragma once
#include <QFont>
#include <QString>

class QWidget;

namespace qm {

// The settings file: tested for by its bare name in the working directory,
// read and written at the executable's path with ".ini".
inline constexpr const char* kSettingsTestName = "QM_Indexes.ini";
QString settingsFilePath();

// Applies the saved font to a window. Returns false when no settings file
// exists (nothing changes). Throws ConversionError when FontSize is not an
// integer, after the font name has been applied.
bool applySavedFont(QWidget* window, QString* appliedName = nullptr, int* appliedSize = nullptr);

// The font applySavedFont would give the window, without giving it; a size that
// is not an integer is left out, as applySavedFont leaves it out.
QFont fontToTake(const QWidget* window);

// Writes Font and FontSize to section Settings; throws FileError on failure.
void saveFontSettings(const QString& fontName, const QString& fontSize);

} // namespace qm
