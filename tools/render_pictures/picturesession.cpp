/*
 * Takes window pictures one at a time and saves them as small PNG files. picture() clears the
 * state left by the one before, runs a callback that finds, drives and grabs windows through the
 * other methods, and saves the image only if nothing failed and no unexpected dialog was recorded.
 * The window lookups return null after reporting a failure, and the grabs turn a null window into
 * a null image, so a callback can chain them without tests of its own.
 */
#include "picturesession.h"
#include "picturedialogs.h"
#include "app/tqm_menu.h"
#include "support/guiactions.h"
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImageWriter>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

// A palette image, the strongest compression. A window has few colours: where it
// has more than 256 (shades of smoothed text), the 256 most used are kept and
// every other pixel takes the nearest of them, which the eye does not tell apart.
QImage compact(const QImage& picture)
{
    // RGB32 drops transparency and makes each pixel one QRgb, which the cast of the scan line
    // below relies on.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qsizetype> uses;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++uses[line[x]];
    }
    QList<QPair<qsizetype, QRgb>> byUse;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        byUse.append({it.value(), it.key()});
    // Equal counts are ordered by colour, since QHash gives its entries in no fixed order and the
    // table could differ between runs.
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QList<QRgb> table;
    for (qsizetype i = 0; i < byUse.size() && i < 256; ++i)
        table.append(byUse[i].second);
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

// No control shows a caret or a focus frame.
void dropFocus()
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Lets the repaint without focus happen before the caller grabs.
    PictureSession::settle(0);
}

} // namespace

PictureSession::PictureSession(QString outDir, PictureDialogs& dialogs)
    : m_outDir(std::move(outDir)), m_dialogs(dialogs)
{
}

void PictureSession::picture(const QString& file, const std::function<QImage()>& take)
{
    m_current = file;
    m_stepFailed = false;
    m_dialogs.unexpected.clear();
    QImage image;
    try {
        image = take();
    } catch (const std::exception& e) {
        fail(QStringLiteral("stopped: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Handles events still queued, so that a dialog they open is counted against this picture.
    settle(0);
    for (const QString& shown : std::as_const(m_dialogs.unexpected))
        fail(QStringLiteral("the program showed %1").arg(shown));
    // Adds a second line after the cause; for a null image with no reported cause it is the only
    // one.
    if (m_stepFailed || image.isNull()) {
        fail(QStringLiteral("not written"));
        return;
    }
    if (save(image, file))
        m_written << file;
}

// Always returns false, so that callers can return its result directly. The line carries
// m_current, which ties it to the picture last begun.
bool PictureSession::fail(const QString& why)
{
    m_stepFailed = true;
    const QString line = QStringLiteral("%1: %2").arg(m_current, why);
    m_failures << line;
    std::fprintf(stderr, "render_pictures: %s\n", qPrintable(line));
    return false;
}

bool PictureSession::expect(bool reached, const QString& what)
{
    return reached || fail(QStringLiteral("expected %1").arg(what));
}

bool PictureSession::save(const QImage& image, const QString& file)
{
    const QString path = QDir(m_outDir).filePath(file);
    QImageWriter writer(path, "png");
    writer.setQuality(0); // for PNG: the strongest compression
    if (!writer.write(compact(image)))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Handles events again at the end, because the first round and the wait may post new ones.
void PictureSession::settle(int ms)
{
    QCoreApplication::processEvents();
    if (ms > 0)
        QTest::qWait(ms);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Without a main window there is nothing to search, which is reported as a missing child.
QMdiSubWindow* PictureSession::child(const QString& name)
{
    if (QM_menu)
        for (QMdiSubWindow* s : QM_menu->mdiArea()->subWindowList())
            if (s->objectName() == name)
                return s;
    fail(QStringLiteral("no child window named %1").arg(name));
    return nullptr;
}

QWidget* PictureSession::topLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    fail(QStringLiteral("no window named %1").arg(name));
    return nullptr;
}

// A null window gives null without a new failure: the lookup that returned it has already reported
// one.
QWidget* PictureSession::control(QWidget* window, const QString& name)
{
    QWidget* c = window ? window->findChild<QWidget*>(name) : nullptr;
    if (!c && window)
        fail(QStringLiteral("no control named %1 in %2").arg(name, window->objectName()));
    return c;
}

QString PictureSession::text(QWidget* control)
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(control))
        return m->toPlainText();
    return {};
}

// -1 tells a widget that is no item view, or has no model, from an empty grid, which gives 0.
int PictureSession::rows(QWidget* grid)
{
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    return view && view->model() ? view->model()->rowCount() : -1;
}

bool PictureSession::trigger(const QString& name)
{
    if (const QString why = guiactions::triggerAction(QM_menu, name); !why.isEmpty())
        return fail(why);
    settle();
    return true;
}

bool PictureSession::click(QWidget* window, const QString& name)
{
    if (const QString why = guiactions::clickButton(window, name); !why.isEmpty())
        return fail(why);
    settle();
    return true;
}

bool PictureSession::type(QWidget* window, const QString& name, const QString& text)
{
    if (const QString why = guiactions::typeInto(window, name, text); !why.isEmpty())
        return fail(why);
    settle(600); // past the typing pause, for what the window does then
    return true;
}

// reached is asked again after the wait, because the wait also ends when a dialog is recorded. If
// both hold, this returns true, yet picture() still fails on the dialog.
bool PictureSession::waitUntil(const QString& what, const std::function<bool()>& reached, int timeoutMs)
{
    // An error shown on the way ends the wait: the state will not come.
    if (QTest::qWaitFor([&] { return reached() || !m_dialogs.unexpected.isEmpty(); }, timeoutMs) && reached())
        return true;
    return fail(QStringLiteral("did not see %1").arg(what));
}

QImage PictureSession::grabChild(QMdiSubWindow* window, int options)
{
    if (!window)
        return {};
    if (!window->isVisible()) {
        fail(QStringLiteral("%1 is not shown").arg(window->objectName()));
        return {};
    }
    // The order counts: activating a window can give one of its controls the focus, so the focus
    // is dropped only afterwards.
    window->mdiArea()->setActiveSubWindow(window);
    window->raise();
    settle(100);
    if (options & AtRest)
        dropFocus();
    return window->grab().toImage();
}

QImage PictureSession::grabTopLevel(QWidget* window, int options)
{
    if (!window)
        return {};
    if (!window->isVisible()) {
        fail(QStringLiteral("%1 is not shown").arg(window->objectName()));
        return {};
    }
    window->raise();
    window->activateWindow();
    settle(100);
    if (options & AtRest)
        dropFocus();
    const QImage content = window->grab().toImage();
    if (!(options & WithCaption))
        return content;

    // The grab holds only what Qt paints, while the frame of a top-level window belongs to the
    // window system. The caption is therefore drawn here by the style, as for an active window.
    QStyle* style = window->style();
    QStyleOptionTitleBar bar;
    bar.initFrom(window);
    bar.text = window->windowTitle();
    bar.icon = window->windowIcon();
    bar.titleBarFlags = window->windowFlags();
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarSysMenu;
    if (bar.titleBarFlags & Qt::WindowMinimizeButtonHint)
        bar.subControls |= QStyle::SC_TitleBarMinButton;
    if (bar.titleBarFlags & Qt::WindowCloseButtonHint)
        bar.subControls |= QStyle::SC_TitleBarCloseButton;
    // Asked once the flags are set, as a style may base the height on them.
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window);
    bar.rect = QRect(0, 0, content.width(), height);

    // Taller than the content by the bar: 400x300 with a bar of 24 gives 400x324, and the content
    // is drawn from y = 24.
    QImage framed(content.width(), content.height() + height, QImage::Format_RGB32);
    framed.fill(window->palette().color(QPalette::Window));
    QPainter p(&framed);
    style->drawComplexControl(QStyle::CC_TitleBar, &bar, &p, window);
    p.drawImage(0, height, content);
    return framed;
}
