#include "tqm_menu.h"
#include "helpcommand.h"
#include "publishcommand.h"
#include "tqm_about.h"
#include "import/tqm_import_xls.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "maintenance/tqm_history.h"
#include "maintenance/tqm_idx.h"
#include "query/tv_qm_idx_query_g.h"
#include "statisticslink.h"
#include "statistics/tqm_statistics.h"
#include "core/errors.h"
#include "db/history.h"
#include "widgets/dbedit.h"
#include "widgets/dbmemo.h"
#include "widgets/datasource.h"
#include "widgets/appglobals.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/fontsettings.h"
#include "widgets/formbuilder.h"
#include "widgets/formwindow.h"
#include "widgets/guardedconnect.h"
#include "widgets/placement.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTimer>

TQM_menu* QM_menu = nullptr;

namespace {

const char* const kPatientText =
    "The QM index has around 180000 articles. It will take around 5 seconds (depending on the \n"
    "machine capabilities) until You have all those articles to query.\n"
    "Please be patient...\n"
    "The index is so rich that it even records an article on keeping bees in a hollow writing desk, \n"
    "in volume 12, issue 57.\n"
    "Many thanks to Orla Pennick and Bastian Quayle, who keep the source data file of the index.";

// Ctrl+Z and Ctrl+Shift+Z go to the history's Undo and Redo in every window. An
// edit box keeps them while it has typing of its own to undo or redo, as every
// edit box does; a data-aware box keeps them while its record is edited (the
// history's undo applies only while records are browsed).
class UndoKeys : public QObject {
public:
    explicit UndoKeys(TQM_menu* menu) : QObject(menu), m_menu(menu) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)
                          || key->matches(QKeySequence::Redo);
        if (!undo && !redo)
            return false;
        qm::DataSource* source = nullptr;
        bool typing = false; // the box has typing to undo (or redo)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (auto* data = qobject_cast<qm::DBEdit*>(edit))
                source = data->dataSource();
            typing = !edit->isReadOnly() && (undo ? edit->isUndoAvailable() : edit->isRedoAvailable());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
            if (auto* data = qobject_cast<qm::DBMemo*>(memo))
                source = data->dataSource();
            typing = !memo->isReadOnly()
                     && (undo ? memo->document()->isUndoAvailable() : memo->document()->isRedoAvailable());
        } else {
            return false; // no edit box: the shortcut as it is
        }
        if (source && source->dataSet() && source->dataSet()->state() != qm::DataSet::State::Browse)
            return false;
        if (!source && typing)
            return false;
        // Taken here: the box sees the key with nothing to undo, the history's item runs.
        key->accept();
        QAction* item = undo ? m_menu->MI_Undo : m_menu->MI_Redo;
        QTimer::singleShot(0, m_menu, [item] {
            if (item->isEnabled())
                item->trigger();
        });
        return true;
    }

private:
    TQM_menu* m_menu;
};

} // namespace

QImage TQM_menu::loadPicture()
{
    Q_INIT_RESOURCE(app); // the library's resources are not found otherwise
    return QImage(QStringLiteral(":/qm_picture.png"));
}

TQM_menu::TQM_menu(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("QM_menu"));
    setWindowTitle(QStringLiteral("QM Index menu"));
    setCentralWidget(m_mdi);
    QWidget* ground = m_mdi->viewport();

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    const qm::BuiltControls built =
        qm::buildControls(ground, {
                                      {"Image1", K::Label, {20, 56, 307, 129}},
                                      {"M_Patient", K::Memo, {376, 56, 709, 136}, QString::fromUtf8(kPatientText)},
                                      {"Btn_Exit", K::Button, {355, 242, 104, 33}, "E&xit"},
                                      // Placed at the first show, next to the Exit button.
                                      {"L_font", K::Label, qm::at(0, 0), "Font:", {}, none, qm::FitNow | qm::Disabled},
                                      {"E_font_app", K::Edit, {0, 0, 140, 28}, {}, {}, none, qm::Disabled},
                                      {"E_font_size", K::Edit, {0, 0, 32, 28}, {}, {}, none, qm::Disabled},
                                  });
    built.fill(Image1, "Image1");
    built.fill(M_Patient, "M_Patient");
    built.fill(Btn_Exit, "Btn_Exit");
    built.fill(L_font, "L_font");
    built.fill(E_font_app, "E_font_app");
    built.fill(E_font_size, "E_font_size");
    M_Patient->setFrameShape(QFrame::NoFrame);
    M_Patient->setBackgroundRole(QPalette::Window);
    M_Patient->viewport()->setAutoFillBackground(false);
    qm::connectGuarded(Btn_Exit, &QPushButton::clicked, this, &TQM_menu::Btn_ExitClick);
    // The letters QM in large black type on a beige ground.
    Image1->setPixmap(QPixmap::fromImage(loadPicture()));
    Image1->setScaledContents(true);

    for (QWidget* w :
         {static_cast<QWidget*>(Image1), static_cast<QWidget*>(M_Patient), static_cast<QWidget*>(Btn_Exit),
          static_cast<QWidget*>(L_font), static_cast<QWidget*>(E_font_app), static_cast<QWidget*>(E_font_size)})
        w->lower(); // child windows float above the frame's own controls

    FontDialog = QFont(QStringLiteral("Arial"));
    FontDialog.setPixelSize(15);

    m_publish = new qm::PublishCommand(this);
    buildMenu();
    qm::setMainWindow(this);
    FormCreate();
}

void TQM_menu::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto item = [this](QMenu* menu, const char* name, const char* caption, void (TQM_menu::*handler)()) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        qm::connectGuarded(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&1.File"));
    file->setObjectName(QStringLiteral("file_base"));
    file->menuAction()->setObjectName(QStringLiteral("file_base"));
    item(file, "file_exit", "E&xit", &TQM_menu::file_exitClick);
    item(file, "Import", "&Import from an Excel file", &TQM_menu::ImportClick);
    item(file, "chosefont", "&Chose a font for the application", &TQM_menu::chosefontClick);
    item(file, "MI_PublishSite", "&Publish as a website…", &TQM_menu::MI_PublishSiteClick);
    MI_Undo = item(file, "MI_Undo", "Undo", &TQM_menu::MI_UndoClick);
    MI_Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    MI_Redo = item(file, "MI_Redo", "Redo", &TQM_menu::MI_RedoClick);
    MI_Redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // The child windows are inside the frame: the keys work in every one of them.
    MI_Undo->setShortcutContext(Qt::WindowShortcut);
    MI_Redo->setShortcutContext(Qt::WindowShortcut);
    MI_Undo->setEnabled(false);
    MI_Redo->setEnabled(false);
    // A menu action is only reached through the menu bar: the frame holds them too.
    addAction(MI_Undo);
    addAction(MI_Redo);
    qm::connectGuarded(file, &QMenu::aboutToShow, this, &TQM_menu::updateUndoItems);
    qm::connectGuarded(qm::history::notifier(), &qm::history::Notifier::changed, this, &TQM_menu::updateUndoItems);
    qApp->installEventFilter(new UndoKeys(this));

    auto top = [this, bar](const char* name, const char* caption, void (TQM_menu::*handler)()) {
        QAction* a = bar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        qm::connectGuarded(a, &QAction::triggered, this, handler);
    };
    top("query_QMW_Index", "&2.Query the QM index", &TQM_menu::query_QMW_IndexClick);
    top("maintain_qmw_idx", "&3.Maintain QM index", &TQM_menu::maintain_qmw_idxClick);
    top("maintain_Authors", "&4.Maintain Authors", &TQM_menu::maintain_AuthorsClick);
    top("maintain_categories", "&5.Maintain Categories", &TQM_menu::maintain_categoriesClick);
    top("MenuItem1", "&6.Maintain cross issue/date", &TQM_menu::maintain_cross_issue_dateClick);
    top("statistics", "&Statistics", &TQM_menu::statisticsClick);
    top("help", "&7.Help", &TQM_menu::CallBrowserClick);
    top("about", "&8.About", &TQM_menu::aboutClick);
    top("MI_History", "&9.History", &TQM_menu::historyClick);

    // Ctrl+K anywhere in the frame: the query window with its Find box focused
    // (inside the query window the window itself takes the key).
    auto* find = new QAction(this);
    find->setObjectName(QStringLiteral("find_anything"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    find->setShortcutContext(Qt::WindowShortcut);
    addAction(find);
    qm::connectGuarded(find, &QAction::triggered, this, &TQM_menu::findAnythingClick);
}

void TQM_menu::FormCreate()
{
    show_mess = false;
    const int sw = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 1280;
    setGeometry(50, 50, sw - 100, static_cast<int>(sw / 4.0));
    qm::guard([this] { LoadDefaultValues(); });
}

int TQM_menu::scaled(int designed) const
{
    return qm::designedLength(designed, qm::scaleOf(m_mdi->viewport()));
}

void TQM_menu::FormShow()
{
    placeExit(100);
    const int below = Btn_Exit->y() + Btn_Exit->height();
    L_font->move(Btn_Exit->x() + Btn_Exit->width() + scaled(280), below + scaled(18));
    E_font_app->move(L_font->x() + L_font->width() + scaled(10), below + scaled(15));
    E_font_size->move(E_font_app->x() + E_font_app->width() + scaled(20), below + scaled(15));
    M_Patient->resize(scaled(700), M_Patient->height());
}

void TQM_menu::placeExit(int offset)
{
    qm::centreButton(Btn_Exit, width(), height() - scaled(offset));
    // The rule can put it below the screen's edge (a large font, a short screen).
    qm::keepOnScreen(Btn_Exit);
}

void TQM_menu::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeExit(50);
}

void TQM_menu::closeEvent(QCloseEvent* event)
{
    // An import under way is stopped at a committed batch first; it closes the
    // program once it has ended.
    if (qm_import_XLS && qm_import_XLS->importRunning()) {
        event->ignore();
        if (qm::dialogs().question(this, QStringLiteral("An import is under way. Stop the import and exit?"),
                                   QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            qm_import_XLS->stopThen([this] { close(); });
        return;
    }
    // A check of the import's rows (or a read of the index) only reads: it is
    // cancelled, and the program closes once it has ended.
    if (qm_import_XLS && qm_import_XLS->checking()) {
        event->ignore();
        qm_import_XLS->stopThen([this] { close(); });
        return;
    }
    // A site being written is left as it was.
    m_publish->stop();
    if (!saveBeforeExit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    QApplication::quit();
}

bool TQM_menu::saveBeforeExit()
{
    // Writing here, while the program can still talk to the user, rather than in
    // the destructors, so that a refused write is told and not silently lost.
    QStringList failures;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (auto* form = qobject_cast<qm::FormWindow*>(sub)) {
            try {
                form->closeRecordSets();
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
            }
        }
    }
    if (failures.isEmpty())
        return true;
    qm::reportError(QStringLiteral("Some changes could not be written to the database:\n")
                    + failures.join(QLatin1Char('\n')));
    return qm::dialogs().question(this,
                                  QStringLiteral("Exit anyway? The changes that could not be written will be lost."),
                                  QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void TQM_menu::LoadDefaultValues()
{
    QString name;
    int size = 0;
    bool applied = false;
    try {
        applied = qm::applySavedFont(this, &name, &size);
    } catch (...) {
        qm::rescaleControls(m_mdi->viewport(), qm::fontScale(font()));
        throw;
    }
    // The frame's own controls grow with its font.
    qm::rescaleControls(m_mdi->viewport(), qm::fontScale(font()));
    if (!applied)
        return;
    E_font_app->setText(name);
    E_font_size->setText(QString::number(size));
}

void TQM_menu::SaveDefaultValues()
{
    qm::saveFontSettings(font_app, font_size);
}

void TQM_menu::file_exitClick()
{
    close();
}

void TQM_menu::chosefontClick()
{
    // It opens on the font in use: the one the windows take at their next show.
    const std::optional<QFont> chosen = qm::dialogs().chooseFont(this, qm::fontToTake(this));
    if (!chosen)
        return;
    FontDialog = *chosen;
    E_font_app->setFont(*chosen);
    font_app = E_font_app->font().family();
    QFont sizeFont = E_font_size->font();
    const int size = chosen->pointSize() > 0 ? chosen->pointSize() : chosen->pixelSize();
    if (chosen->pointSize() > 0)
        sizeFont.setPointSize(size);
    else
        sizeFont.setPixelSize(size);
    E_font_size->setFont(sizeFont);
    font_size = QString::number(size);
    SaveDefaultValues();
}

void TQM_menu::MI_PublishSiteClick()
{
    m_publish->start();
}

void TQM_menu::ImportClick()
{
    showChild(qm_import_XLS);
}

void TQM_menu::query_QMW_IndexClick()
{
    showChild(v_qm_idx_query_g);
}

void TQM_menu::findAnythingClick()
{
    showChild(v_qm_idx_query_g);
    v_qm_idx_query_g->MI_FindAnythingClick();
}

void TQM_menu::maintain_qmw_idxClick()
{
    showChild(qm_idx);
}

void TQM_menu::maintain_AuthorsClick()
{
    showChild(authors);
}

void TQM_menu::maintain_categoriesClick()
{
    showChild(category);
}

void TQM_menu::maintain_cross_issue_dateClick()
{
    showChild(cross_issue_date);
}

void TQM_menu::statisticsClick()
{
    showChild(qm::statisticsWindow());
}

void TQM_menu::showChild(qm::FormWindow* window)
{
    placeExit(100);
    if (!window)
        throw qm::Error(QStringLiteral("This window could not be created at start-up."));
    window->showWindow();
}

void TQM_menu::CallBrowserClick()
{
    qm::openHelp();
}

void TQM_menu::historyClick()
{
    showChild(qm_history);
}

void TQM_menu::MI_UndoClick()
{
    qm::undoLastOperation();
}

void TQM_menu::MI_RedoClick()
{
    qm::redoLastOperation();
}

void TQM_menu::updateUndoItems()
{
    // An ampersand of a summary is shown, not taken for a shortcut letter.
    auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); };
    qm::UndoRedoCaptions captions;
    try {
        captions = qm::undoRedoCaptions();
    } catch (...) {
        MI_Undo->setText(QStringLiteral("Undo"));
        MI_Redo->setText(QStringLiteral("Redo"));
        MI_Undo->setEnabled(false);
        MI_Redo->setEnabled(false);
        throw;
    }
    MI_Undo->setText(shown(captions.undo));
    MI_Redo->setText(shown(captions.redo));
    MI_Undo->setEnabled(captions.canUndo);
    MI_Redo->setEnabled(captions.canRedo);
}

void TQM_menu::aboutClick()
{
    placeExit(140);
    if (!qm_about)
        throw qm::Error(QStringLiteral("This window could not be created at start-up."));
    qm_about->showWindow();
}
