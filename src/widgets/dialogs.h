#pragma once
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

namespace qm {

// Every question, message box, file dialog, font dialog and browser call goes
// through this seam, so a test can script the answers one by one.
// A save dialog's answer: the file name (empty when cancelled) and the filter chosen.
struct SaveFileAnswer {
    QString name;
    QString filter;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The application's standard error dialog.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A message box with an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A question; returns the button pressed (buttons: e.g. Ok|Cancel or Yes|No).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons) = 0;
    // The open-file dialog; empty when cancelled. Never changes the working directory.
    virtual QString openFile(QWidget* parent) = 0;
    // The save-file dialog offering filters (separated by ";;"); it asks before
    // replacing a file. Never changes the working directory.
    virtual SaveFileAnswer saveFile(QWidget* parent, const QString& caption, const QString& filters) = 0;
    // The font dialog; nullopt when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // The folder dialog, opening on start; empty when cancelled. Never changes
    // the working directory.
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // Hands an address to the user's browser.
    virtual bool openUrl(const QUrl& url) = 0;
};

Dialogs& dialogs();
// Replaces the seam (tests); nullptr restores the real dialogs. Not owned.
void setDialogs(Dialogs* d);

// The seam while it lives, passing every dialog on to the one it replaced (put
// back when it goes): a replacement overrides only the kinds it changes, and a
// new kind of dialog is added here, not to every replacement.
class ForwardingDialogs : public Dialogs {
public:
    ForwardingDialogs();
    ~ForwardingDialogs() override;
    ForwardingDialogs(const ForwardingDialogs&) = delete;
    ForwardingDialogs& operator=(const ForwardingDialogs&) = delete;

    void error(QWidget* parent, const QString& text) override;
    void message(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;
    QString openFile(QWidget* parent) override;
    SaveFileAnswer saveFile(QWidget* parent, const QString& caption, const QString& filters) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    bool openUrl(const QUrl& url) override;

protected:
    Dialogs& next() const { return m_next; }

private:
    Dialogs& m_next;
};

} // namespace qm
