/*
 * Answers each dialog request at once without opening a window, so a benchmark never waits for a
 * user. Errors, messages and questions are counted in shown and written to stderr, where a caller
 * can check them; file, folder, font and URL requests are declined without being counted.
 */
#pragma once
#include "widgets/dialogs.h"
#include <QFont>
#include <QUrl>
#include <cstdio>
#include <optional>

namespace qmbench {

// No dialog may block a benchmark: anything shown is a failure.
class FailingDialogs final : public qm::Dialogs {
public:
    int shown = 0;
    void error(QWidget*, const QString& t) override { complain(t); }
    void message(QWidget*, const QString& t) override { complain(t); }
    QMessageBox::StandardButton question(QWidget*, const QString& t, QMessageBox::StandardButtons) override
    {
        complain(t);
        // Cancel is the answer whichever buttons the caller offered.
        return QMessageBox::Cancel;
    }
    QString openFile(QWidget*) override { return {}; }
    qm::SaveFileAnswer saveFile(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }

private:
    void complain(const QString& t)
    {
        ++shown;
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(t));
    }
};

} // namespace qmbench
