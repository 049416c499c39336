#include "formwindow.h"
#include "errorreport.h"
#include "fontsettings.h"
#include "core/errors.h"
#include "placement.h"
#include <QCloseEvent>
#include <QMdiArea>
#include <QScreen>

namespace qm {

FormWindow::FormWindow(const QString& objectName, const QString& caption, QWidget* parent)
    // System menu and minimise only: no maximise button.
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint),
      m_client(new QWidget(this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWidget(m_client);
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

int FormWindow::windowWidth() const
{
    return width() - frameExtra(this).width();
}
int FormWindow::windowHeight() const
{
    return height() - frameExtra(this).height();
}

void FormWindow::setWindowSize(int w, int h)
{
    m_designSize = QSize(w, h);
    const QSize extra = frameExtra(this);
    QSize client(scaled(w), scaled(h));
    const QScreen* screen = this->screen();
    if (m_scale != 1.0 && screen)
        client = client.boundedTo(screen->availableGeometry().size() - QSize(extra.width(), extra.height()));
    resize(client.width() + extra.width(), client.height() + extra.height());
    // Outside the frame's work area the borders are not known yet: the size is
    // set again once they are (see showWindow).
    m_pendingClientSize = mdiArea() ? QSize() : QSize(w, h);
}

void FormWindow::keepWithinScreen()
{
    // At the default font every placement stands as designed.
    if (m_scale != 1.0)
        keepOnScreen(this);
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
