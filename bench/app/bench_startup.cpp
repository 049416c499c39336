// Start-up time, from the start of the program to the main window's first
// painted frame, on the 180,000-article database, against a bare Qt program
// that shows an empty multiple-document window (the floor), both measured here.
// Each measurement is a fresh process: the program is started with --app or --bare.
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "benchutil.h"
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_start;

// Reports the time once the first paint of the given window has been handled.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_done && e->type() == QEvent::Paint && o->isWidgetType()
            && static_cast<QWidget*>(o)->window() == m_window) {
            m_done = true;
            QTimer::singleShot(0, [] {
                const double s = std::chrono::duration<double>(Clock::now() - g_start).count();
                std::printf("%.6f\n", s);
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_done = false;
};

int child(int argc, char** argv, bool bare)
{
    QApplication app(argc, argv);
    if (bare) {
        QMainWindow w;
        w.setCentralWidget(new QMdiArea);
        FirstPaint fp(&w);
        app.installEventFilter(&fp);
        qm::showCoveringScreen(&w); // the same screen area as the program's
        return app.exec();
    }
    // The program's own sequence. The figure ends with the first frame: the filter
    // installed last sees the paint first, so what the program leaves until after
    // that frame is queued behind the measurement.
    qm::createWindows();
    qm::showMainWindow();
    qm::finishAfterFirstFrame();
    FirstPaint fp(QM_menu);
    app.installEventFilter(&fp);
    const int rc = app.exec();
    qm::destroyWindows();
    return rc;
}

// A private X server, so both programs meet a real display as a user's would;
// without Xvfb the offscreen platform is used. It does not reset when a measured
// program leaves: a reset recompiles the keyboard map in a forked process, and the
// next program would meet a server still busy with it, which a user's session never is.
struct XServer {
    QProcess proc;
    QString display;
    bool start()
    {
        proc.setProgram(QStringLiteral("Xvfb"));
        proc.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
        proc.start();
        if (!proc.waitForStarted(5000))
            return false;
        while (proc.state() == QProcess::Running && !proc.canReadLine())
            proc.waitForReadyRead(5000);
        const QByteArray n = proc.readLine().trimmed();
        if (n.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(n);
        return true;
    }
    ~XServer()
    {
        proc.terminate();
        proc.waitForFinished(3000);
    }
};

QProcessEnvironment g_env = QProcessEnvironment::systemEnvironment();

double measure(const char* self, const char* mode)
{
    QProcess p;
    p.setProcessEnvironment(g_env);
    p.start(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", self, mode, p.readAllStandardError().constData());
        return 1e9;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    g_start = Clock::now();
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return child(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], "--app") == 0)
        return child(argc, argv, false);

    QCoreApplication app(argc, argv);
    XServer x;
    if (x.start()) {
        g_env.insert(QStringLiteral("DISPLAY"), x.display);
        g_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        std::printf("# measured on the X display %s\n", qPrintable(x.display));
    } else {
        std::printf("# Xvfb not available: measured on the offscreen platform\n");
    }
    double bare = 1e9, full = 1e9;
    for (int i = 0; i < 5; ++i) { // interleaved, best of five each
        bare = std::min(bare, measure(argv[0], "--bare"));
        full = std::min(full, measure(argv[0], "--app"));
    }
    qmbench::info("app.startup_bare_seconds", bare, "s");
    qmbench::info("app.startup_seconds", full, "s");
    return qmbench::figure("app.startup_ratio", full / bare, 5.0) ? 0 : 1;
}
