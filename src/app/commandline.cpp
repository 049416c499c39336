#include "commandline.h"
#include "datafolder.h"
#include "startup.h"
#include "widgets/errorreport.h"
#include "qm_version.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace qm {

CommandLine parseCommandLine(int argc, char** argv)
{
    QCommandLineParser parser;
    // Single-dash words are Qt's own options (-platform, -style ...), not letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption quit(QStringLiteral("quit-after-first-frame"));
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption seed(QStringLiteral("seed-from"), QString(), QStringLiteral("DIR"));
    parser.addOptions({version, help, quit, data, seed});
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Unknown options are Qt's: their errors are not ours.
    parser.parse(args);

    CommandLine cl;
    cl.version = parser.isSet(version);
    cl.help = parser.isSet(help);
    cl.quitAfterFirstFrame = parser.isSet(quit);
    // The last one given wins (the launcher's default comes first). A value can
    // only be missing at the end of the line.
    const auto folder = [&](const QCommandLineOption& option) {
        const QString name = option.names().constFirst();
        const QStringList values = parser.values(option);
        if (parser.optionNames().count(name) > values.size()) {
            cl.error = QStringLiteral("--%1 needs a folder.").arg(name);
            return QString();
        }
        return values.isEmpty() ? QString() : values.constLast();
    };
    if (parser.isSet(data))
        cl.dataFolder = folder(data);
    cl.seedFolder = folder(seed);
    return cl;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: QM_Indexes [--data DIR [--seed-from DIR]] [--version] [--help]\n"
        "Works on QM_idx.db in the current folder, or in DIR with --data.\n"
        "  --data DIR        work in DIR; it is made when missing\n"
        "  --seed-from DIR   copy the demo database and the help page from DIR\n"
        "                    into the data folder where they are missing\n"
        "  --version         print the version\n"
        "  --help            print this text\n");
}

namespace {

bool g_quitAfterFirstFrame = false;

// Ends the program once the main window has been painted, and closes each error
// dialog once painted, saying which on standard output (the installed program's
// start-up check).
class QuitAfterFirstFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box && window->objectName() != QLatin1String("QM_menu"))
            return false;
        // Each error dialog is told and closed; the main window ends the program.
        if (box) {
            if (box->property("qm_told").toBool())
                return false;
            box->setProperty("qm_told", true);
        } else {
            m_seen = true;
        }
        const QString shown = box ? QStringLiteral("error: ") + box->text() : window->objectName();
        QTimer::singleShot(0, window, [shown, box] {
            std::printf("Shown: %s\n", qPrintable(shown));
            std::fflush(stdout);
            if (box)
                box->done(QMessageBox::Ok); // its own event loop, not the program's
            else
                QCoreApplication::quit();
        });
        return false;
    }

private:
    bool m_seen = false;
};

void installFirstFrameQuit()
{
    if (g_quitAfterFirstFrame && qApp)
        qApp->installEventFilter(new QuitAfterFirstFrame(qApp));
}

// The data folder is checked before any window exists: the message goes to
// standard error and to the error dialog.
int reportStartFailure(int& argc, char** argv, const QString& text)
{
    std::fprintf(stderr, "QM_Indexes: %s\n", qPrintable(text));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    reportError(text);
    return 1;
}

} // namespace

int runFromCommandLine(int& argc, char** argv)
{
    const CommandLine cl = parseCommandLine(argc, argv);
    if (cl.version) {
        std::printf("QM_Indexes %s\n", QM_VERSION);
        return 0;
    }
    if (cl.help) {
        std::fputs(qPrintable(commandLineHelp()), stdout);
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "QM_Indexes: %s\n%s", qPrintable(cl.error), qPrintable(commandLineHelp()));
        return 2;
    }
    if (cl.quitAfterFirstFrame) {
        g_quitAfterFirstFrame = true;
        qAddPreRoutine(installFirstFrameQuit);
    }
    if (cl.dataFolder) {
        const QString failure = prepareDataFolder(*cl.dataFolder, cl.seedFolder);
        if (!failure.isEmpty())
            return reportStartFailure(argc, argv, failure);
        // Every file of the program is found through the folder it works in.
        if (!QDir::setCurrent(*cl.dataFolder))
            return reportStartFailure(argc, argv,
                                      QStringLiteral("Could not change to the data folder %1.").arg(*cl.dataFolder));
    }
    return runApplication(argc, argv);
}

} // namespace qm
