#pragma once
#include <QString>
#include <QUrl>

namespace qm {

inline constexpr const char* kHelpFileName = "QM_Indexes_help.htm";

// The help file's address in the working directory, as a proper file URL, so a
// folder name with blanks, '#' or '%' still reaches the browser intact.
QUrl helpFileUrl(const QString& directory);

// Opens the help file in the browser, or tells the user it is missing.
void openHelp();

} // namespace qm
