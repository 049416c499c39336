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
#include "widgets/iconcachestyle.h"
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

} // namespace

void createWindows()
{
    IconCacheStyle::install();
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

void showCoveringScreen(QWidget* window)
{
    window->showFullScreen();
    QTimer::singleShot(0, window, [window] {
        if (QScreen* screen = window->screen(); screen && window->geometry() != screen->geometry())
            window->setGeometry(screen->geometry());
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
    createWindows();
    showMainWindow();
    const int rc = app.exec();
    destroyWindows();
    return rc;
}

} // namespace qm
