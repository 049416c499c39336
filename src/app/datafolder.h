#pragma once
#include <QString>
#include <QStringList>

namespace qm {

// The files a new data folder gets from the installed data: the demo index and the help page.
QStringList seededFileNames();

// Makes folder when it is missing, checks that files can be written in it, and
// copies each seeded file from seedFolder that the folder lacks (an existing
// file is never replaced). Returns an empty text on success, else what went wrong.
QString prepareDataFolder(const QString& folder, const QString& seedFolder);

} // namespace qm
