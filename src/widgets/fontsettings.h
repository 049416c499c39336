#pragma once
#include "settingspath.h"
#include <QFont>
#include <QString>

class QWidget;

namespace qm {

// The font kept in the settings file. A missing value is the default; a damaged
// one (not a number, out of range, an absurd name, an unreadable file) is the
// default as well, told once on standard error: the file never stops a window.
struct SavedFont {
    bool found = false; // a settings file is there (tested for by its bare name)
    QString family;     // empty: the window's own
    int pointSize = 0;  // 0: the window's own
};
inline constexpr int kMinFontPoints = 1;
inline constexpr int kMaxFontPoints = 200;
inline constexpr int kMaxFontNameLength = 200;
SavedFont readSavedFont();

// Applies the saved font to a window. Returns false when no settings file
// exists (nothing changes). The name and size given back are the window's font.
bool applySavedFont(QWidget* window, QString* appliedName = nullptr, int* appliedSize = nullptr);

// The font applySavedFont would give the window, without giving it.
QFont fontToTake(const QWidget* window);

// Writes Font and FontSize to section Settings; throws FileError on failure.
void saveFontSettings(const QString& fontName, const QString& fontSize);

} // namespace qm
