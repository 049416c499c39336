/*
 * Shows the program's message boxes, file, font and folder dialogs, and opens addresses in the
 * browser, all behind one replaceable object. Callers ask dialogs() for it each time and get
 * g_current, or g_real while none is set. A ForwardingDialogs installs itself when constructed,
 * hands each call to the object it displaced and puts that one back when destroyed, so
 * replacements can be stacked.
 */
#include "dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>

namespace qm {
namespace {

// A message box with a title bar and a close button only: a window manager gives a
// box made by QMessageBox's own functions minimise and maximise buttons as well.
QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
    // CustomizeWindowHint turns off the default title bar hints, leaving only those listed. The
    // flags are set before exec() because changing them hides a window already on screen.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Runs a nested event loop until the box closes, so other code may change the caller's state
    // meanwhile.
    box.exec();
    // Closed without a button (no Escape button among them): as QMessageBox's own functions.
    QAbstractButton* clicked = box.clickedButton();
    // Cancel can come back even when it is not among the buttons offered.
    return clicked ? box.standardButton(clicked) : QMessageBox::Cancel;
}

class RealDialogs final : public Dialogs {
public:
    void error(QWidget* parent, const QString& text) override
    {
        showBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
    }
    void message(QWidget* parent, const QString& text) override
    {
        showBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
    }
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) override
    {
        return showBox(parent, QMessageBox::Question, text, buttons);
    }
    QString openFile(QWidget* parent) override
    {
        // QFileDialog never changes the process's working directory.
        return QFileDialog::getOpenFileName(parent);
    }
    SaveFileAnswer saveFile(QWidget* parent, const QString& caption, const QString& filters) override
    {
        SaveFileAnswer answer;
        // The dialog writes the chosen filter through the last argument, while the name is its
        // return value.
        answer.name = QFileDialog::getSaveFileName(parent, caption, QString(), filters, &answer.filter);
        return answer;
    }
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override
    {
        bool ok = false;
        // A cancelled dialog returns the initial font, so only ok tells a cancel from choosing
        // that same font again.
        QFont f = QFontDialog::getFont(&ok, initial, parent);
        if (!ok)
            return std::nullopt;
        return f;
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    }
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

RealDialogs g_real;
Dialogs* g_current = nullptr;

} // namespace

Dialogs& dialogs()
{
    return g_current ? *g_current : g_real;
}
void setDialogs(Dialogs* d)
{
    g_current = d;
}

// m_next is taken before the body installs this object; the other way round it would refer to
// itself and every call would recurse without end.
ForwardingDialogs::ForwardingDialogs() : m_next(dialogs())
{
    setDialogs(this);
}

// Stacked replacements must go in reverse order of creation: with A installed and then B,
// destroying B brings back A, and destroying A brings back what was there before. A must outlive
// B, which holds a reference to it.
ForwardingDialogs::~ForwardingDialogs()
{
    setDialogs(&m_next);
}

void ForwardingDialogs::error(QWidget* parent, const QString& text)
{
    // Goes to m_next rather than dialogs(), which would normally return this same object and
    // recurse.
    m_next.error(parent, text);
}

void ForwardingDialogs::message(QWidget* parent, const QString& text)
{
    m_next.message(parent, text);
}

QMessageBox::StandardButton ForwardingDialogs::question(QWidget* parent, const QString& text,
                                                        QMessageBox::StandardButtons buttons)
{
    return m_next.question(parent, text, buttons);
}

QString ForwardingDialogs::openFile(QWidget* parent)
{
    return m_next.openFile(parent);
}

SaveFileAnswer ForwardingDialogs::saveFile(QWidget* parent, const QString& caption, const QString& filters)
{
    return m_next.saveFile(parent, caption, filters);
}

std::optional<QFont> ForwardingDialogs::chooseFont(QWidget* parent, const QFont& initial)
{
    return m_next.chooseFont(parent, initial);
}

QString ForwardingDialogs::chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return m_next.chooseFolder(parent, caption, start);
}

bool ForwardingDialogs::openUrl(const QUrl& url)
{
    return m_next.openUrl(url);
}

} // namespace qm
