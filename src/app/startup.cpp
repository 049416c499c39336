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
#include "db/dbpath.h"
#include "db/prefetch.h"
#include "db/recordset.h"
#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>
#include <fontconfig/fontconfig.h>
#include <future>
#include <memory>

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

// The main window's picture as the start-up worker decodes it.
std::shared_future<QImage> g_picture;

} // namespace

QImage startupPicture()
{
    try {
        if (g_picture.valid())
            return g_picture.get();
    } catch (const std::exception&) {
        // The worker could not decode it: decode it here.
    }
    return TQM_menu::loadPicture();
}

void beginStartup()
{
    // The first text drawn waits for the font configuration (two fifths of
    // making the main window), the main window shows a picture, and the authors,
    // categories and issue-dates windows open their whole tables when they are made.
    auto picture = std::make_shared<std::promise<QImage>>();
    g_picture = picture->get_future().share();
    prefetch::start(databasePath(),
                    {RecordSet::tableStatement(QStringLiteral("authors")),
                     RecordSet::tableStatement(QStringLiteral("categories")),
                     RecordSet::tableStatement(QStringLiteral("cross_issue_date"))},
                    [picture] {
                        FcInit();
                        picture->set_value(TQM_menu::loadPicture());
                    });
}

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
    prefetch::finish();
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
    beginStartup();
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
