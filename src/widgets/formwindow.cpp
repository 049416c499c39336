#include "formwindow.h"
#include "errorreport.h"
#include "fontsettings.h"
#include "core/errors.h"
#include "placement.h"
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace qm {

FormWindow::FormWindow(const QString& objectName, const QString& caption, QWidget* parent)
    // System menu and minimise only: no maximise button.
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint),
      m_scroll(new QScrollArea(this)), m_client(new QWidget)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Unseen while the window shows its whole client: no frame, no focus stop, no
    // scroll bars until the client is larger than the window.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_client);
    setWidget(m_scroll);
    // A control reached by Tab or by its access key is scrolled into view: whole
    // where it fits (not only its text cursor), its top left corner otherwise.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !m_client->isAncestorOf(now))
            return;
        const QRect at(now->mapTo(m_client, QPoint(0, 0)), now->size());
        const QSize view = m_scroll->viewport()->size();
        // With a margin of up to 8 pixels, as far as the view has room for one.
        auto bringIn = [](QScrollBar* bar, int low, int own, int room) {
            const int margin = std::clamp((room - own) / 2, 0, 8);
            if (own > room || low - margin < bar->value())
                bar->setValue(low - margin);
            else if (low + own + margin > bar->value() + room)
                bar->setValue(low + own + margin - room);
        };
        bringIn(m_scroll->horizontalScrollBar(), at.left(), at.width(), view.width());
        bringIn(m_scroll->verticalScrollBar(), at.top(), at.height(), view.height());
    });
    setAttribute(Qt::WA_DeleteOnClose, false);
    hide();
}

void FormWindow::showWindow()
{
    if (isVisible()) {
        // A minimised window comes back as it was before, in front.
        if (isMinimized())
            showNormal();
        raise();
        if (mdiArea())
            mdiArea()->setActiveSubWindow(this);
        return;
    }
    // The show places the window at the scale of the font it is about to take.
    takeScale(fontScale(fontToTake(this)));
    if (m_pendingClientSize.isValid() && mdiArea())
        setWindowSize(m_pendingClientSize.width(), m_pendingClientSize.height());
    show();
    raise();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
    guard([this] { FormShow(); });
}

void FormWindow::hideWindow()
{
    hide();
}

void FormWindow::LoadDefaultValues()
{
    try {
        applySavedFont(this);
    } catch (...) {
        takeScale(fontScale(font())); // the name was applied all the same
        throw;
    }
    takeScale(fontScale(font()));
}

void FormWindow::takeScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    rescaleControls(m_client, scale);
    takeDesignSize();
}

void FormWindow::takeDesignSize()
{
    if (!m_designSize.isValid())
        return;
    m_client->setMinimumSize(scaled(m_designSize.width()), scaled(m_designSize.height()));
    // The scroll bars follow at once, not at the next pass of the event loop: the
    // window's own size may not change, and the show goes on placing controls.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &relayout);
}

void FormWindow::setWindowBounds(int left, int top, int width, int height)
{
    move(left, top);
    setWindowSize(width, height);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // Closing a child of the frame is refused; its own Close button hides it.
    event->ignore();
}

bool FormWindow::event(QEvent* event)
{
    // The frame shapes and elides its caption at every polish and layout, hidden or
    // not, which start-up pays for every hidden window (app.startup_ratio): it gets
    // the caption when shown.
    // windowTitle() is the caption throughout.
    if (event->type() == QEvent::WindowTitleChange && !isVisible()) {
        m_captionPending = true;
        return true;
    }
    if (event->type() == QEvent::Show && m_captionPending) {
        m_captionPending = false;
        QEvent change(QEvent::WindowTitleChange);
        QMdiSubWindow::event(&change);
    }
    return QMdiSubWindow::event(event);
}

void FormWindow::failMissing(const QString& name)
{
    throw Error(QStringLiteral("Internal error: no control named %1").arg(name));
}

} // namespace qm

namespace qm {

// The frame's decorations around the client (title bar and borders).
static QSize frameExtra(const QMdiSubWindow* w)
{
    const QMargins m = w->contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The client is never smaller than its design: a window smaller than that scrolls it.
int FormWindow::windowWidth() const
{
    return std::max(width() - frameExtra(this).width(), m_client->minimumWidth());
}
int FormWindow::windowHeight() const
{
    return std::max(height() - frameExtra(this).height(), m_client->minimumHeight());
}

QRect FormWindow::room() const
{
    const QScreen* screen = this->screen();
    QRect room = screen ? screen->availableGeometry() : QRect();
    if (const QMdiArea* area = mdiArea()) {
        const QWidget* ground = area->viewport();
        const QRect seen(ground->mapToGlobal(QPoint(0, 0)), ground->size());
        room = room.isValid() ? room.intersected(seen) : seen;
    }
    return room;
}

void FormWindow::setWindowSize(int w, int h)
{
    m_designSize = QSize(w, h);
    takeDesignSize();
    const QSize extra = frameExtra(this);
    QSize client(scaled(w), scaled(h));
    const QRect room = this->room();
    if (m_scale != 1.0 && room.isValid())
        client = client.boundedTo(room.size() - extra).expandedTo(QSize(1, 1));
    resize(client + extra);
    // Outside the frame's work area the borders are not known yet: the size is
    // set again once they are (see showWindow).
    m_pendingClientSize = mdiArea() ? QSize() : QSize(w, h);
}

void FormWindow::keepWithinScreen()
{
    const QRect room = this->room();
    if (!room.isValid())
        return;
    // At the default font a window larger than its room stands as designed; one that
    // fits moves only when its designed place would cut it (the grid layout on a
    // screen 1280 pixels wide).
    if (m_scale == 1.0 && (width() > room.width() || height() > room.height()))
        return;
    keepInside(this, room);
}

void FormWindow::setWindowLeft(int left)
{
    move(left, y());
}
void FormWindow::setWindowTop(int top)
{
    move(x(), top);
}

void FormWindow::placeOnMain(int topOffset, int w, int h)
{
    const MainBounds mb = mainBounds();
    setWindowLeft(centredLeft(mb.width, windowWidth()) + scaled(50));
    setWindowTop(mb.top + scaled(topOffset));
    setWindowSize(w, h);
    keepWithinScreen();
}

void FormWindow::centreClose(QWidget* closeButton, int bottomGap)
{
    centreButton(closeButton, windowWidth(), windowHeight() - scaled(bottomGap));
}

} // namespace qm
