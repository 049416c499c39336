#include "tqm_about.h"
#include "tqm_menu.h"
#include "widgets/errorreport.h"
#include "widgets/formbuilder.h"
#include "widgets/fontsettings.h"
#include "widgets/placement.h"
#include "qm_version.h"
#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

Tqm_about* qm_about = nullptr;

namespace {
const char* const kAboutText =
    "\n"
    "  This is a free utility to manage and query the indexes of the Quillmaker\n"
    "  magazine. It is an alternative to other readers of the CSV file (any\n"
    "  spreadsheet reader or comma-separated file reader) and adds power and\n"
    "  refinement in forming the conditions of the queries.\n"
    "  It is meant for personal and non-profit use.\n"
    "\n"
    "  It was made with free and open software:\n"
    "   - the Qt application framework, https://www.qt.io\n"
    "   - the SQLite relational database system, https://www.sqlite.org\n"
    "\n"
    "  The author was inspired by the information found on four web sites\n"
    "  about the index:\n"
    "   https://quillmakers-index.example.org\n"
    "   https://pen-and-nib-society.example.net\n"
    "   https://inkwell-archive.example.com\n"
    "   https://writing-desk-notes.example.org\n"
    "\n"
    "  The source data explored by the application can be found on the first\n"
    "  of those sites, maintained by Orla Pennick and Bastian Quayle.\n"
    "  The author structured the data as a relational database managed by a\n"
    "  relational database system.\n"
    "\n"
    "  Version: " QM_VERSION
    "\n"
    "  Date: 2012.04.09    12:00\n"
    "\n"
    "  Author: the index's developer, developer@quillmakers-index.example.org\n"
    "\n"
    "  Thanks to Imre Voss for ideas, suggestions and testing.\n";
}

Tqm_about::Tqm_about(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("qm_about"));
    setWindowTitle(QStringLiteral("About QM index"));
    // System menu and minimise only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Its close box only hides it, and it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(530, 577);
    // Its one control fills it.
    const qm::BuiltControls built =
        qm::buildControls(this, {{"M_other", qm::ControlKind::Memo, QRect(), QString::fromUtf8(kAboutText)}});
    built.fill(M_other, "M_other");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(M_other);
    M_other->viewport()->installEventFilter(this);
}

void Tqm_about::showWindow()
{
    if (isVisible()) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        return;
    }
    m_scale = qm::fontScale(qm::fontToTake(this));
    // Placed before it is mapped as well: shown at a stale client position, a
    // window manager would put the frame there and the window would creep down.
    move(placeForShow());
    show();
    raise();
    qm::guard([this] { FormShow(); });
}

QPoint Tqm_about::placeForShow() const
{
    const qm::MainBounds mb = qm::mainBounds();
    return {qm::centredLeft(mb.width, width()) + qm::designedLength(50, m_scale),
            mb.height / 2 - height() / 2 + qm::designedLength(250, m_scale)};
}

void Tqm_about::FormShow()
{
    // move() places the frame, title bar included.
    const QPoint designed = placeForShow();
    const QSize size(qm::designedLength(510, m_scale), qm::designedLength(575, m_scale));
    const QRect placed = fitOnScreen(designed, size);
    move(placed.topLeft());
    resize(placed.size());
    LoadDefaultValues();
    m_designed = {designed, size};
}

bool Tqm_about::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // The borders are told after the window is mapped, by the time it is activated.
    if (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)
        refit();
    return done;
}

void Tqm_about::refit()
{
    // A window manager decorates the window after it is mapped and tells its borders
    // later still: once they are known (or change), the frame is put back where it
    // belongs, whole on the screen.
    if (!isVisible() || !m_designed.isValid() || frameGeometry().size() - size() == m_fittedFrame)
        return;
    const QRect again = fitOnScreen(m_designed.topLeft(), m_designed.size());
    move(again.topLeft());
    resize(again.size());
}

QRect Tqm_about::fitOnScreen(QPoint place, QSize size)
{
    const QScreen* screen = this->screen();
    if (!screen)
        return {place, size};
    // The frame and all lie on the screen's available area: the place moves the
    // least it takes, and a window taller or wider than the area takes its size.
    const QRect avail = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    m_fittedFrame = frame;
    size = size.boundedTo(avail.size() - frame);
    place.setX(std::clamp(place.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - size.width() - frame.width())));
    place.setY(std::clamp(place.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height() - frame.height())));
    return {place, size};
}

void Tqm_about::LoadDefaultValues()
{
    qm::applySavedFont(this);
}

void Tqm_about::M_otherClick()
{
    if (QM_menu) {
        QM_menu->raise();
        QM_menu->activateWindow();
    }
    hide();
}

bool Tqm_about::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == M_other->viewport() && event->type() == QEvent::MouseButtonRelease)
        qm::guard([this] { M_otherClick(); });
    return QWidget::eventFilter(watched, event);
}
