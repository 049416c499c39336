#include "helpcommand.h"
#include "widgets/dialogs.h"
#include <QApplication>
#include <QDir>
#include <QFile>

namespace qm {

QUrl helpFileUrl(const QString& directory)
{
    return QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(kHelpFileName));
}

void openHelp()
{
    const QString currdir = QDir::currentPath();
    QWidget* parent = QApplication::activeWindow();
    if (QFile::exists(QLatin1String(kHelpFileName))) {
        const QUrl url = helpFileUrl(currdir);
        // No browser, or none that takes the address: the user can still open
        // the page by hand.
        if (!dialogs().openUrl(url))
            dialogs().message(parent,
                              QStringLiteral("The Help page could not be opened in a browser. Open it by hand: ")
                                  + QDir::toNativeSeparators(url.toLocalFile()));
        return;
    }
    dialogs().message(parent,
                      QStringLiteral("The Help file doesn't exist in the ") + currdir + QStringLiteral(" directory."));
}

} // namespace qm
