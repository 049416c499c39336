// The variants window opened from the Authors and Categories windows, driven by
// objectName: the pairs it lists (and the near misses it leaves out), a merge and
// what the Authors window then shows, a merge refused for a name removed
// meanwhile, "Not the same" remembered, a variant removed, and a double-click.
#include "db/namevariants.h"
#include "db/recordset.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tqm_variants.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/dbgrid.h"
#include "widgets/dbmemo.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using qm::variants::Kind;

// Every test starts from its own temporary database and newly built windows, because the windows
// live in the globals authors, category and qm_variants, which would otherwise carry state from
// one test to the next. The tests act through the widgets, then compare what the window lists with
// what the database holds.
class TestVariantsWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_oldCwd;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QMdiArea> m_area;

    // Reads through the fixture and not through a window's record set, so a check sees what was
    // really written.
    QString dbValue(const QString& sql) { return fixture::scalar(m_db, sql); }

    // Opens the variants window from the window's popup and waits for its pairs.
    Tqm_variants* findVariants(qm::MaintenanceWindow* from)
    {
        from->showWindow();
        guiactions::waitForRows(from);
        // A missing menu item gives nullptr, which the caller's QVERIFY(w) reports as a plain
        // failure.
        QAction* item = from->findChild<QAction*>(QStringLiteral("MI_FindVariants"));
        if (!item)
            return nullptr;
        item->trigger();
        Tqm_variants* w = qm_variants;
        QDeadlineTimer deadline(30000);
        // The search ends only while events are being processed, so the loop pumps them in slices
        // of up to 5 ms. After 30 seconds the window is returned even if still searching, and the
        // comparisons that follow fail instead of the run hanging.
        while (w && w->searching() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return w;
    }

    // Clicks a merge button and waits for the merge written on the worker thread.
    static QString merge(Tqm_variants* w, const char* button)
    {
        // An empty result means only that the click went through. A merge refused later also
        // returns empty and is seen in m_dialogs->errors, so tests check both. The caller must
        // have verified w first.
        const QString why = guiactions::clickButton(w, QLatin1String(button));
        QDeadlineTimer deadline(30000);
        while (w->merging() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return why;
    }

    // Gives each pair as "left | right" in the window's own order, so comparisons check order and
    // sides as well as names.
    static QStringList listed(const Tqm_variants* w)
    {
        QStringList out;
        for (const qm::variants::CandidatePair& p : w->pairs())
            out << p.left.name + QLatin1String(" | ") + p.right.name;
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        // Authors 1 and 2 differ by an initial, 7 and 8 by a last letter; these are the pairs to
        // be found. Roe and Rae are short names one letter apart, and author 5 is a joint name
        // containing author 6; both must stay unlisted. The author codes of the four articles are
        // 1, 1, 2 and 7.
        m_db = fixture::createDatabase(
            m_dir->path(),
            {
                "insert into authors values (1, 'Elspeth J. Dunmore', NULL)",
                "insert into authors values (2, 'E. J. Dunmore', NULL)",
                "insert into authors values (3, 'Al Roe', NULL)",
                "insert into authors values (4, 'Al Rae', NULL)",
                "insert into authors values (5, 'Agnes Ashdown and Silas Ormsby', NULL)",
                "insert into authors values (6, 'Agnes Ashdown', NULL)",
                "insert into authors values (7, 'Thea Yardley', NULL)",
                "insert into authors values (8, 'Thea Yardlee', NULL)",
                "insert into categories values (1, 'Fountain pens', NULL)",
                "insert into categories values (2, 'Fountain-pens', NULL)",
                "insert into qm_idx values (1, 1, 1, 1, 1, 'One', NULL, 1, NULL)",
                "insert into qm_idx values (2, 1, 1, 2, 1, 'Two', NULL, 1, NULL)",
                "insert into qm_idx values (3, 1, 1, 3, 2, 'Three', NULL, 2, NULL)",
                "insert into qm_idx values (4, 1, 1, 4, 1, 'Four', NULL, 7, NULL)",
            });
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        authors = new Tauthors;
        category = new Tcategory;
        for (QMdiSubWindow* w : std::initializer_list<QMdiSubWindow*>{authors, category}) {
            m_area->addSubWindow(w);
            w->hide();
        }
        authors->readDeferredRows();
        category->readDeferredRows();
        m_area->show();
    }

    void cleanup()
    {
        // The opener set by a test may capture that test's local variables, which are gone by now,
        // so it is dropped before anything else.
        Tqm_variants::setArticlesOpener({});
        delete qm_variants;
        // Cleared so that the next findVariants cannot pick up a deleted window.
        qm_variants = nullptr;
        // The subwindows go before m_area, which as their parent would delete them itself and
        // leave these pointers dangling.
        delete category;
        delete authors;
        category = nullptr;
        authors = nullptr;
        m_area.reset();
        m_dialogs.reset();
        // Leaves the temporary directory before it is removed, since Windows refuses to delete a
        // process's current directory.
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    void listsLikelyPairsOnly()
    {
        Tqm_variants* w = findVariants(authors);
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("qm_variants"));
        QVERIFY(w->isVisible());
        QCOMPARE(listed(w), (QStringList{"Elspeth J. Dunmore | E. J. Dunmore", "Thea Yardley | Thea Yardlee"}));
        // Articles 1 and 2 carry author 1, article 3 carries author 2.
        QCOMPARE(w->pairs()[0].left.articles, qint64(2));
        QCOMPARE(w->pairs()[0].right.articles, qint64(1));
        QCOMPARE(w->DBG_variants->dataModel()->rowCount(), 2);
        QCOMPARE(w->E_messages->text(), QStringLiteral("2 pairs found."));
        QVERIFY(w->Btn_MergeLeft->isEnabled());

        // From the Categories window, the categories' pairs.
        w = findVariants(category);
        QCOMPARE(w->kind(), Kind::Category);
        QCOMPARE(listed(w), QStringList{"Fountain pens | Fountain-pens"});
    }

    void mergeIntoLeft()
    {
        Tqm_variants* w = findVariants(authors);
        QVERIFY(w);
        QVERIFY(!w->merging());
        QCOMPARE(merge(w, "Btn_MergeLeft"), QString());
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        // Article 3 moved from author 2 to author 1: 1,1,2,7 became 1,1,1,7.
        QCOMPARE(dbValue("select group_concat(cod_author) from qm_idx"), QStringLiteral("1,1,1,7"));
        QCOMPARE(dbValue("select count(*) from authors where pk_authors = 2"), QStringLiteral("0"));
        QCOMPARE(dbValue("select variant from name_variants where cod_kept = 1"), QStringLiteral("E. J. Dunmore"));
        QCOMPARE(listed(w), QStringList{"Thea Yardley | Thea Yardlee"});
        QVERIFY(w->E_messages->text().contains(QStringLiteral("merged into")));

        // The Authors window read its table again: the merged row is gone, and the
        // kept record names its variant.
        qm::RecordSet* set = authors->Sqlite3DS_authors;
        guiactions::waitForRows(authors);
        // Eight authors less the merged one.
        QCOMPARE(set->rowCount(), 7);
        set->moveTo(0);
        QCOMPARE(set->fieldText(QStringLiteral("author_name")), QStringLiteral("Elspeth J. Dunmore"));
        QCOMPARE(authors->currentVariants(), QStringList{"E. J. Dunmore"});
        QVERIFY2(authors->DBM_author_name->toolTip().contains(QStringLiteral("E. J. Dunmore")),
                 qPrintable(authors->DBM_author_name->toolTip()));
        // A record without variants must not keep the tooltip of the row before it.
        set->moveTo(1);
        QVERIFY(authors->currentVariants().isEmpty());
        QVERIFY(authors->DBM_author_name->toolTip().isEmpty());

        // The variant removed from the popup, after a question.
        set->moveTo(0);
        auto* popup = authors->findChild<QMenu*>(QStringLiteral("PM_authors"));
        QVERIFY(popup);
        // Emitting the signal runs the menu's preparation without opening a popup that would wait
        // for a user.
        emit popup->aboutToShow();
        const qint64 id = dbValue("select pk_name_variants from name_variants").toLongLong();
        // The item's object name ends in the key of the name_variants row it removes.
        auto* remove = authors->findChild<QAction*>(QStringLiteral("MI_RemoveVariant_%1").arg(id));
        QVERIFY(remove);
        // Queued before the trigger, because the question is asked while trigger() runs.
        m_dialogs->answers.push_back(QMessageBox::Yes);
        remove->trigger();
        QCOMPARE(m_dialogs->questions.size(), 1);
        QVERIFY(m_dialogs->questions[0].startsWith(QStringLiteral("Remove the variant \"E. J. Dunmore\"")));
        QCOMPARE(dbValue("select count(*) from name_variants"), QStringLiteral("0"));
        QVERIFY(authors->currentVariants().isEmpty());
    }

    void mergeOfNameRemovedMeanwhileRefused()
    {
        Tqm_variants* w = findVariants(authors);
        QVERIFY(w);
        // Deletes the left name behind the window's back, after the search has already listed it.
        fixture::exec(m_db, "delete from authors where pk_authors = 1");
        QCOMPARE(merge(w, "Btn_MergeRight"), QString());
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("removed meanwhile")), qPrintable(m_dialogs->errors[0]));
        // Unchanged from the fixture: the refused merge moved no article.
        QCOMPARE(dbValue("select group_concat(cod_author) from qm_idx"), QStringLiteral("1,1,2,7"));
        QCOMPARE(dbValue("select count(*) from authors where pk_authors = 2"), QStringLiteral("1"));
        QCOMPARE(listed(w).size(), 2); // nothing listed is taken for done
    }

    void notTheSameIsNeverShownAgain()
    {
        Tqm_variants* w = findVariants(authors);
        QVERIFY(w);
        w->DBG_variants->selectRow(1);
        QCOMPARE(w->pairs()[1].left.name, QStringLiteral("Thea Yardley"));
        QM_CLICK(w, "Btn_NotSame");
        QCOMPARE(listed(w), QStringList{"Elspeth J. Dunmore | E. J. Dunmore"});
        // The pair is stored by the authors' keys, not by their names.
        QCOMPARE(dbValue("select cod_first || ',' || cod_second from name_distinct"), QStringLiteral("7,8"));
        w->hideWindow();
        // A second search shows that the pair is left out because of the stored row, not merely
        // taken off the current list.
        w = findVariants(authors);
        QCOMPARE(listed(w), QStringList{"Elspeth J. Dunmore | E. J. Dunmore"});
    }

    void doubleClickOpensEitherName()
    {
        QStringList opened;
        // Replaces the opening of articles with a recorder that writes the kind's number followed
        // by the name.
        Tqm_variants::setArticlesOpener(
            [&opened](Kind kind, const QString& name) { opened << QString::number(int(kind)) + name; });
        Tqm_variants* w = findVariants(authors);
        QVERIFY(w);
        const QAbstractItemModel* model = w->DBG_variants->model();
        emit w->DBG_variants->doubleClicked(model->index(0, 0));
        // Column 0 stands for the left name and column 2 for the right, so each click must report
        // a different name.
        emit w->DBG_variants->doubleClicked(model->index(0, 2));
        QCOMPARE(opened, (QStringList{"0Elspeth J. Dunmore", "0E. J. Dunmore"}));
    }
};

// Supplies main() with an application object; the moc file is included below because the Q_OBJECT
// class is declared in a .cpp.
QTEST_MAIN(TestVariantsWindow)
#include "tst_variants.moc"
