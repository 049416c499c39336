#pragma once
#include "query/tv_qm_idx_query_g.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include "widgets/fontsettings.h"
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A query window in a frame of its own, over a fresh fixture database in a scratch
// working folder, with scripted dialogs and none of the settings earlier cases saved.
// A test class derives from it and calls openWindow() in init(), closeWindow() in cleanup().
class QueryWindowFixture {
protected:
    void openWindow()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        m_db = fixture::createDatabase(m_dir->path(), fixture::sampleRows());
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1600, 1000);
        m_area->show();
        m_area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_area.get()));
        QFile::remove(qm::settingsFilePath());
        newWindow();
    }

    // A window made anew in the same frame (as after a restart).
    void newWindow()
    {
        v_qm_idx_query_g = w = new Tv_qm_idx_query_g;
        m_area->addSubWindow(w);
        w->hide();
        w->showWindow();
        guiactions::waitForRows(w);
    }

    void closeWindow()
    {
        QVERIFY2(m_dialogs->errors.isEmpty() || QTest::currentTestFailed(), qPrintable(m_dialogs->errors.join('\n')));
        m_area.reset(); // deletes the window
        v_qm_idx_query_g = w = nullptr;
        m_dialogs.reset();
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
        QFile::remove(qm::settingsFilePath());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    QString m_db;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    Tv_qm_idx_query_g* w = nullptr;
};
