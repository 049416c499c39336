#pragma once
#include "widgets/dialogs.h"
#include <QStringList>
#include <QUrl>
#include <deque>

// Replaces the real dialogs while alive: answers are taken from queues in order
// (a question with no scripted answer fails the test loudly), and everything
// shown is recorded for the test to check.
class ScriptedDialogs final : public qm::ForwardingDialogs {
public:

    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> files;              // "" = cancelled
    std::deque<qm::SaveFileAnswer> saves;   // name "" = cancelled
    std::deque<std::optional<QFont>> fonts; // nullopt = cancelled
    std::deque<QString> folders;            // "" = cancelled
    bool browserResult = true;

    QStringList errors;
    QStringList messages;
    QStringList questions;
    QList<QUrl> urls;
    int fileDialogs = 0;
    QStringList saveFilters; // the filters each save dialog offered
    int fontDialogs = 0;
    QList<QFont> fontsOffered; // the font each font dialog opened on
    QStringList folderStarts;  // the folder each folder dialog opened on

    void error(QWidget*, const QString& text) override;
    void message(QWidget*, const QString& text) override;
    QMessageBox::StandardButton question(QWidget*, const QString& text, QMessageBox::StandardButtons) override;
    QString openFile(QWidget*) override;
    qm::SaveFileAnswer saveFile(QWidget*, const QString& caption, const QString& filters) override;
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override;
    QString chooseFolder(QWidget*, const QString& caption, const QString& start) override;
    bool openUrl(const QUrl& url) override;
};
