#include "startup.h"
#include "tqm_about.h"
#include "tqm_menu.h"
#include "import/tqm_import_xls.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "maintenance/tqm_history.h"
#include "maintenance/tqm_idx.h"
#include "maintenance/tqm_duplicates.h"
#include "query/searchindexbuild.h"
#include "query/tv_qm_idx_query_g.h"
#include "statistics/tqm_statistics.h"
#include "maintenance/tqm_variants.h"
#include "variantslink.h"
#include "widgets/appglobals.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "db/databasefile.h"
#include "db/history.h"
#include "db/sqlite.h"
#include "db/indexlock.h"
#include "db/dbpath.h"
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <cstdio>
#include <thread>

namespace qm {
namespace {

template <typename T>
void createChild(T*& global)
{
    guard([&global] {
        global = new T;
        QM_menu->mdiArea()->addSubWindow(global);
        global->hide();
    });
}

template <typename T>
void destroy(T*& global)
{
    delete global;
    global = nullptr;
}

// While the windows are made on a file that is no index database, what their
// record sets report only says again what the one message about the file said.
class HoldBackRecordSetErrors final : public ForwardingDialogs {
public:
    void error(QWidget* parent, const QString& text) override
    {
        if (!text.startsWith(QLatin1String("Sqlite3DS_")))
            next().error(parent, text);
    }
};

// The file the windows were made on, when start-up found it usable.
QString g_checkedFile;
// Start-up found a file that is no index database.
bool g_fileUnusable = false;
// Start-up found a file whose changes cannot be written.
bool g_fileReadOnly = false;

// The engine's quick check of that file, on a worker thread.
struct QuickCheckRun {
    std::unique_ptr<QuickCheck> check;
    std::thread worker;
    void stop()
    {
        if (check)
            check->interrupt();
        if (worker.joinable())
            worker.join();
        check.reset();
    }
    ~QuickCheckRun() { stop(); }
};
QuickCheckRun g_quickCheck;

// The history's trim at start-up, on a worker thread of its own.
std::thread g_historyTrim;

void trimHistory()
{
    if (g_checkedFile.isEmpty() || g_fileReadOnly || !readOnlyReason().isEmpty() || g_historyTrim.joinable())
        return;
    g_historyTrim = std::thread([path = g_checkedFile] {
        try {
            history::trim(path);
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("The history could not be trimmed: ") + QString::fromUtf8(e.what());
            QMetaObject::invokeMethod(
                qApp, [text] { reportError(text); }, Qt::QueuedConnection);
        }
    });
}

// A database made before the history gets its tables at the first start (the
// history starts then); nothing is written to a read-only one.
void ensureHistoryTables()
{
    if (g_checkedFile.isEmpty() || g_fileReadOnly || !readOnlyReason().isEmpty())
        return;
    guard([] {
        Connection conn(g_checkedFile, QStringLiteral("History"));
        history::ensureTables(conn.handle());
    });
}

// Once the main window's first frame has been painted (the window itself may be
// all covered by its children: any of them will do), the hidden windows read
// their tables and the quick check starts.
class AfterFirstFrame : public QObject {
public:
    explicit AfterFirstFrame(QWidget* window) : QObject(window), m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                readWindowRows();
                ensureSearchIndex();
                startQuickCheck();
                trimHistory();
                if (QM_menu)
                    guard([] { QM_menu->updateUndoItems(); });
            });
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
};

// The lock beside the index, held from before the windows are made to the end.
std::unique_ptr<IndexLock> g_indexLock;

} // namespace

IndexAccess lockIndex()
{
    setReadOnlyReason(QString());
    g_indexLock = std::make_unique<IndexLock>(databasePath());
    const IndexLock::Outcome outcome = g_indexLock->take();
    if (!g_indexLock->note().isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(g_indexLock->note()));
    if (outcome != IndexLock::Outcome::HeldElsewhere)
        return IndexAccess::Write;
    const QString held = g_indexLock->heldMessage();
    g_indexLock.reset();
    const auto answer = dialogs().question(
        nullptr,
        held
            + QStringLiteral("\n\nOpen it read-only? Queries and export work; nothing in the index can be "
                             "changed while the other copy runs. No quits the program."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return IndexAccess::Quit;
    setReadOnlyReason(QStringLiteral("Read-only: ") + held);
    return IndexAccess::ReadOnly;
}

void unlockIndex()
{
    g_indexLock.reset();
    setReadOnlyReason(QString());
}

void readWindowRows()
{
    if (!QM_menu)
        return;
    // On a file that is no index database, what the record sets report only says
    // again what the one message about the file said.
    std::optional<HoldBackRecordSetErrors> holdBack;
    if (g_fileUnusable)
        holdBack.emplace();
    for (QMdiSubWindow* sub : QM_menu->mdiArea()->subWindowList())
        if (auto* window = qobject_cast<MaintenanceWindow*>(sub))
            window->readDeferredRows();
}

void startQuickCheck()
{
    g_quickCheck.stop();
    if (g_checkedFile.isEmpty())
        return;
    g_quickCheck.check = std::make_unique<QuickCheck>(g_checkedFile);
    g_quickCheck.worker = std::thread([check = g_quickCheck.check.get()] {
        const QString found = check->run();
        if (!found.isEmpty())
            QMetaObject::invokeMethod(
                qApp, [found] { reportError(found); }, Qt::QueuedConnection);
    });
}

void ensureSearchIndex()
{
    // A database that cannot be written stays as it is: the Find box says why it cannot search.
    if (g_checkedFile.isEmpty() || g_fileReadOnly || !readOnlyReason().isEmpty())
        return;
    // Cancelled, the program works as before and the Find box offers the build again.
    guard([] { buildSearchIndex(QM_menu, g_checkedFile); });
}

bool waitForQuickCheck()
{
    if (!g_quickCheck.worker.joinable())
        return false;
    g_quickCheck.worker.join();
    return true;
}

void finishAfterFirstFrame()
{
    if (QM_menu)
        qApp->installEventFilter(new AfterFirstFrame(QM_menu));
}

void createWindows()
{
    QM_menu = new TQM_menu;
    // One sentence on a file that is no index database, instead of one error
    // per window that opens it; the windows are still made, their sets closed.
    const QString path = databasePath();
    const DatabaseFileCheck file = inspectDatabaseFile(path);
    g_checkedFile = file.unusable.isEmpty() && QFileInfo::exists(path) ? path : QString();
    g_fileUnusable = !file.unusable.isEmpty();
    g_fileReadOnly = !file.readOnly.isEmpty();
    if (!file.unusable.isEmpty())
        reportError(file.unusable);
    else if (!file.readOnly.isEmpty())
        reportError(file.readOnly);
    ensureHistoryTables();
    std::optional<HoldBackRecordSetErrors> holdBack;
    if (g_fileUnusable)
        holdBack.emplace();
    createChild(authors);
    createChild(category);
    createChild(qm_idx);
    guard([] { qm_about = new Tqm_about; });
    createChild(qm_import_XLS);
    createChild(v_qm_idx_query_g);
    createChild(cross_issue_date);
    linkVariants(v_qm_idx_query_g);
    createChild(qm_history);
    // No rows to wait for on such a file: the tables fail at once, under the
    // message above, and a window's first show adds nothing.
    if (g_fileUnusable)
        readWindowRows();
}

void destroyWindows()
{
    g_quickCheck.stop();
    if (g_historyTrim.joinable())
        g_historyTrim.join();
    destroy(qm_history);
    destroy(qm_statistics);
    destroy(qm_variants);
    destroy(cross_issue_date);
    destroy(v_qm_idx_query_g);
    destroy(qm_import_XLS);
    destroy(qm_about);
    destroy(qm_duplicates);
    destroy(qm_idx);
    destroy(category);
    destroy(authors);
    destroy(QM_menu);
}

void showCoveringScreen(QWidget* window)
{
    window->showFullScreen();
    // A window manager carries the request out in its own time, and a geometry set
    // meanwhile would undo it, the client put at the screen's corner and the title
    // bar above the screen. Where none does it (a bare X server) the window is still
    // at its normal bounds a moment later: it then covers the available area itself,
    // frame and all.
    QTimer::singleShot(250, window, [window] {
        const QScreen* screen = window->screen();
        if (!screen || window->geometry() == screen->geometry())
            return;
        const QRect avail = screen->availableGeometry();
        const QSize frame = window->frameGeometry().size() - window->size();
        window->move(avail.topLeft()); // the frame's place
        window->resize(avail.size() - frame);
    });
}

void showMainWindow()
{
    showCoveringScreen(QM_menu);
    QM_menu->FormShow();
}

int runApplication(int& argc, char** argv)
{
    show_mess = false;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    if (lockIndex() == IndexAccess::Quit)
        return 0;
    createWindows();
    showMainWindow();
    finishAfterFirstFrame();
    const int rc = app.exec();
    destroyWindows();
    unlockIndex();
    return rc;
}

} // namespace qm
