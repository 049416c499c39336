#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace qm {

inline constexpr const char* kHelpFileName = "QM_Indexes_help.htm";

// The help file's address in the working directory, as a proper file URL, so a
// folder name with blanks, '#' or '%' still reaches the browser intact.
QUrl helpFileUrl(const QString& directory);

// Opens the help file in the browser, or tells the user it is missing. Where the
// desktop's opener is xdg-open, which starts without a word and fails later when
// no program takes web pages, the default for text/html is asked first (without
// waiting on it): with none, the user is told where the page is.
void openHelp();

// Whether xdg-open has a program for a web page: the default for text/html
// (xdg-mime's answer, "" when none), else $BROWSER or one of the browsers it
// tries on its own (findProgram: a program's path on the PATH, "" when missing).
bool webPageOpenerKnown(const QString& defaultForHtml, const QString& browserVariable,
                        const std::function<QString(const QString&)>& findProgram);

// The program asked for the default ("xdg-mime", found on the PATH); "" asks
// nothing and hands the page straight to the browser call (tests).
void setDefaultHandlerQuery(const QString& program);

} // namespace qm
