/*
 * Answers for the user at the program's dialogs: each call records or counts the request, then
 * takes the next scripted answer off the front of its queue. An empty queue means the dialog is
 * cancelled, and for a question it fails the running test as well. Errors, messages and links need
 * no queue; a link reports the one fixed browserResult.
 */
#include "scripteddialogs.h"
#include <QtTest>

void ScriptedDialogs::error(QWidget*, const QString& text)
{
    errors << text;
}
void ScriptedDialogs::message(QWidget*, const QString& text)
{
    messages << text;
}

QMessageBox::StandardButton ScriptedDialogs::question(QWidget*, const QString& text, QMessageBox::StandardButtons)
{
    questions << text;
    if (answers.empty()) {
        // qFail records the failure but does not leave this function, so the program still needs
        // an answer to go on with.
        QTest::qFail(qPrintable(QStringLiteral("unscripted question: ") + text), __FILE__, __LINE__);
        return QMessageBox::Cancel;
    }
    const auto a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::openFile(QWidget*)
{
    ++fileDialogs;
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

qm::SaveFileAnswer ScriptedDialogs::saveFile(QWidget*, const QString&, const QString& filters)
{
    saveFilters << filters;
    if (saves.empty())
        return {};
    const qm::SaveFileAnswer a = saves.front();
    saves.pop_front();
    return a;
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget*, const QFont& initial)
{
    ++fontDialogs;
    fontsOffered << initial;
    if (fonts.empty())
        return std::nullopt;
    auto f = fonts.front();
    fonts.pop_front();
    return f;
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString&, const QString& start)
{
    folderStarts << start;
    if (folders.empty())
        return {};
    const QString f = folders.front();
    folders.pop_front();
    return f;
}

bool ScriptedDialogs::openUrl(const QUrl& url)
{
    urls << url;
    return browserResult;
}
