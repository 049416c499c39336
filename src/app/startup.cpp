#include "startup.h"
#include "tqm_about.h"
#include "tqm_menu.h"
#include "import/tqm_import_xls.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "maintenance/tqm_idx.h"
#include "query/tv_qm_idx_query_g.h"
#include "widgets/appglobals.h"
#include "widgets/errorreport.h"
#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

namespace qm {
namespace {

template <typename T>
void createChild(T*& global)
{
    guard([&global] {
        global = new T;
        // Joining the frame re-lays the title bar many times over; with no title
        // yet that costs nothing (eliding the caption each time was a sixth of start-up).
        const QString caption = global->windowTitle();
        global->setWindowTitle(QString());
        QM_menu->mdiArea()->addSubWindow(global);
        global->hide();
        global->setWindowTitle(caption);
    });
}

template <typename T>
void destroy(T*& global)
{
    delete global;
    global = nullptr;
}

} // namespace

void createWindows()
{
    QM_menu = new TQM_menu;
    createChild(authors);
    createChild(category);
    createChild(qm_idx);
    guard([] { qm_about = new Tqm_about; });
    createChild(qm_import_XLS);
    createChild(v_qm_idx_query_g);
    createChild(cross_issue_date);
}

void destroyWindows()
{
    destroy(cross_issue_date);
    destroy(v_qm_idx_query_g);
    destroy(qm_import_XLS);
    destroy(qm_about);
    destroy(qm_idx);
    destroy(category);
    destroy(authors);
    destroy(QM_menu);
}

void showMainWindow()
{
    QM_menu->showFullScreen();
    // Without a window manager (a bare X server) the full-screen request is not
    // carried out: cover the screen ourselves.
    QTimer::singleShot(0, QM_menu, [] {
        if (QScreen* screen = QM_menu->screen(); screen && QM_menu->geometry() != screen->geometry())
            QM_menu->setGeometry(screen->geometry());
    });
    QM_menu->FormShow();
}

int runApplication(int& argc, char** argv)
{
    show_mess = false;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    createWindows();
    showMainWindow();
    const int rc = app.exec();
    destroyWindows();
    return rc;
}

} // namespace qm
