#include "helpcommand.h"
#include "widgets/dialogs.h"
#include "widgets/guardedconnect.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace qm {

namespace {

QString g_handlerQuery = QStringLiteral("xdg-mime");

void helpNotOpened(QWidget* parent, const QUrl& url)
{
    dialogs().message(parent, QStringLiteral("The Help page could not be opened in a browser. Open it by hand: ")
                                  + QDir::toNativeSeparators(url.toLocalFile()));
}

void handToBrowser(QWidget* parent, const QUrl& url)
{
    // No browser, or none that takes the address: the user can still open
    // the page by hand.
    if (!dialogs().openUrl(url))
        helpNotOpened(parent, url);
}

QString queryProgram()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (g_handlerQuery.isEmpty())
        return {};
    return QDir::isAbsolutePath(g_handlerQuery) ? g_handlerQuery : QStandardPaths::findExecutable(g_handlerQuery);
#else
    return {}; // the desktop's own call reports a missing handler at once
#endif
}

} // namespace

QUrl helpFileUrl(const QString& directory)
{
    return QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(kHelpFileName));
}

bool webPageOpenerKnown(const QString& defaultForHtml, const QString& browserVariable,
                        const std::function<QString(const QString&)>& findProgram)
{
    if (!defaultForHtml.trimmed().isEmpty() || !browserVariable.trimmed().isEmpty())
        return true;
    // xdg-open's own fallbacks when no default is set.
    static const char* const kBrowsers[] = {"x-www-browser", "www-browser", "firefox",  "firefox-esr", "chromium",
                                            "google-chrome", "epiphany",    "konqueror", "falkon",     "links2",
                                            "elinks",        "links",       "lynx",      "w3m"};
    for (const char* b : kBrowsers)
        if (!findProgram(QLatin1String(b)).isEmpty())
            return true;
    return false;
}

void setDefaultHandlerQuery(const QString& program)
{
    g_handlerQuery = program;
}

void openHelp()
{
    const QString currdir = QDir::currentPath();
    QWidget* parent = QApplication::activeWindow();
    if (!QFile::exists(QLatin1String(kHelpFileName))) {
        dialogs().message(parent,
                          QStringLiteral("The Help file doesn't exist in the ") + currdir + QStringLiteral(" directory."));
        return;
    }
    const QUrl url = helpFileUrl(currdir);
    const QString query = queryProgram();
    if (query.isEmpty()) {
        handToBrowser(parent, url);
        return;
    }
    // Asked in the background: the window stays responsive meanwhile.
    auto* process = new QProcess(qApp);
    QPointer<QWidget> owner(parent);
    connectGuarded(process, &QProcess::finished, qApp, [process, owner, url](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const QString answer = status == QProcess::NormalExit && code == 0
                                   ? QString::fromLocal8Bit(process->readAllStandardOutput())
                                   : QString();
        const bool known = webPageOpenerKnown(answer, qEnvironmentVariable("BROWSER"), [](const QString& name) {
            return QStandardPaths::findExecutable(name);
        });
        if (known)
            handToBrowser(owner, url);
        else
            helpNotOpened(owner, url);
    });
    // The question could not be asked: the browser call says what it can.
    connectGuarded(process, &QProcess::errorOccurred, qApp, [process, owner, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        handToBrowser(owner, url);
    });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // A question left unanswered is not waited on for ever: ended, it is decided
    // by the browsers on the PATH.
    QTimer::singleShot(5000, process, [process] { process->kill(); });
}

} // namespace qm
