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
        dialogs().openUrl(helpFileUrl(currdir));   // the outcome is not reported
        return;
    }
    dialogs().message(parent,
                      QStringLiteral("The Help file doesn't exist in the ") + currdir + QStringLiteral(" directory."));
}

} // namespace qm
