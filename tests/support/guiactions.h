#pragma once
#include "db/dataset.h"
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>

// Driving a window by objectName as a user would. Each action returns "" when
// done and the reason otherwise; the QM_ macros turn a reason into a failure of
// the running test (which then returns), so a missing or disabled target never
// aborts the whole program.
namespace guiactions {

template <typename T>
QString find(const QObject* root, const QString& name, T*& found)
{
    found = root ? root->findChild<T*>(name) : nullptr;
    if (!found)
        return QStringLiteral("no %1 named %2").arg(QLatin1String(T::staticMetaObject.className()), name);
    return {};
}

// A command's rows may still be arriving when its handler returns: a user sees
// them come; a test waits for them, as long as it takes the machine.
inline void waitForRows(const QObject* root)
{
    const auto reading = [root] {
        for (const qm::DataSet* set : root->findChildren<qm::DataSet*>())
            if (set->loading())
                return true;
        return false;
    };
    if (!root || !reading())
        return;
    QDeadlineTimer deadline(30000);
    while (reading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // what waited for the last row
}

inline QString triggerAction(const QObject* root, const QString& name)
{
    QAction* a = nullptr;
    QString why = find(root, name, a);
    if (why.isEmpty() && !a->isEnabled())
        why = QStringLiteral("the action %1 is disabled").arg(name);
    if (why.isEmpty()) {
        a->trigger();
        waitForRows(root);
    }
    return why;
}

inline QString clickButton(const QObject* root, const QString& name)
{
    QAbstractButton* b = nullptr;
    QString why = find(root, name, b);
    if (why.isEmpty() && !b->isEnabled())
        why = QStringLiteral("the button %1 is disabled").arg(name);
    if (why.isEmpty()) {
        b->click();
        waitForRows(root);
    }
    return why;
}

// A one-line edit gets the text typed over its whole content (an empty text
// deletes it); a memo gets the text put in, as a paste would.
inline QString typeInto(const QObject* root, const QString& name, const QString& text)
{
    QWidget* w = nullptr;
    QString why = find(root, name, w);
    if (why.isEmpty() && !w->isEnabled())
        why = QStringLiteral("the control %1 is disabled").arg(name);
    if (!why.isEmpty())
        return why;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->setPlainText(text);
    } else {
        return QStringLiteral("%1 takes no text").arg(name);
    }
    return {};
}

} // namespace guiactions

#define QM_GUI_ACTION(call)                                                                                            \
    do {                                                                                                               \
        const QString qmWhyNot = (call);                                                                               \
        QVERIFY2(qmWhyNot.isEmpty(), qPrintable(qmWhyNot));                                                            \
    } while (false)

#define QM_TRIGGER(root, name) QM_GUI_ACTION(guiactions::triggerAction((root), (name)))
#define QM_CLICK(root, name) QM_GUI_ACTION(guiactions::clickButton((root), (name)))
#define QM_TYPE(root, name, text) QM_GUI_ACTION(guiactions::typeInto((root), (name), (text)))
