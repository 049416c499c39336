// The query window's Find box driven by objectName: typing runs one search as
// the window's matches (count, form, grid, log, recent queries), Enter at once,
// Escape back to the query's matches, a word offered when nothing is found,
// and a database without the index: offered, built on Enter, or left alone
// when read-only.
#include "db/namevariants.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "querywindowfixture.h"
#include "support/guiactions.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dbmemo.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QtTest>

namespace {
const QString kAllShown = "Presenting all 6 articles";
const QString kNoMatch = "No records found obeying Your conditions.";

void dropIndex(const QString& db)
{
    fixture::dropSearchIndex(db);
}
} // namespace

class TestFindBox : public QObject, private QueryWindowFixture {
    Q_OBJECT
private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }
    void typingRunsOneSearch();
    void enterAtOnceAndEscapeBack();
    void inBothLayouts();
    void nothingFoundOffersAWord();
    void criteriaLeftForTheBox();
    void missingIndexBuiltOnEnter();
    void missingIndexReadOnly();
    void authorVariant();

private:
    template <typename T>
    T* c(const char* name) const
    {
        return w->control<T>(QLatin1String(name));
    }
    QLineEdit* box() const { return c<QLineEdit>("E_quick_search"); }
    QString count() const { return c<qm::DBEdit>("DBE_records_found")->text(); }
    QStringList logLines() const
    {
        QFile f("SQL_Queries_QM.log");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
};

void TestFindBox::typingRunsOneSearch()
{
    QM_TRIGGER(w, "MI_FindAnything");
    QTRY_VERIFY(box()->hasFocus());
    QCOMPARE(c<QLabel>("L_quick_search")->text(), "Find:");
    // Typed faster than the pause: one search, for the whole text.
    QTest::keyClicks(box(), "grandfather ink");
    QCOMPARE(count(), "6");
    QTRY_COMPARE(count(), "2");
    QVERIFY(c<qm::DBMemo>("DBM_title")->toPlainText().contains("inkwell"));
    QCOMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 2);
    const QStringList log = logLines();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[1], R"(Select count(*) as linhas from qm_search where qm_search match '"grandfather" AND "ink" *')");
    QCOMPARE(log[2],
             R"(Select v.* from qm_search join v_qm_idx v on v.pk_qm_idx = qm_search.rowid where )"
             R"(qm_search match '"grandfather" AND "ink" *' and qm_search.rank match 'bm25(10.0, 6.0, 3.0, )"
             R"(2.0, 1.0, 1.0)' order by qm_search.rank)");
    QTest::qWait(300); // nothing more runs after the pause
    QCOMPARE(logLines().size(), 3);
    // Remembered once the typing rests.
    QTRY_VERIFY(w->findChild<QAction*>("MI_RecentQuery1"));
    const auto* recent = w->findChild<QAction*>("MI_RecentQuery1");
    QTRY_COMPARE(recent->text(), "Find: grandfather ink");
    // The recent search runs again as it ran.
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(count(), "6");
    QM_TRIGGER(w, "MI_RecentQuery1");
    QCOMPARE(box()->text(), "grandfather ink");
    QCOMPARE(count(), "2");
}

void TestFindBox::enterAtOnceAndEscapeBack()
{
    // A query's matches first: Escape in the box goes back to them.
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "2");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(count(), "3");
    const int logged = logLines().size();
    box()->setFocus();
    QTest::keyClicks(box(), "golden");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "1"); // at once, no pause
    QCOMPARE(c<qm::DBMemo>("DBM_title")->toPlainText(), "The golden nib");
    QTest::keyClick(box(), Qt::Key_Return); // the same search again: nothing run, nothing logged
    QTest::qWait(200);
    QCOMPARE(logLines().size(), logged + 3);
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(box()->text(), QString());
    QCOMPARE(count(), "3");
    QCOMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 3);
    QCOMPARE(logLines().size(), logged + 3);
    // Ctrl+K from another control of the window comes back to the box.
    c<qm::DBMemo>("DBM_title")->setFocus();
    QTest::keyClick(c<qm::DBMemo>("DBM_title"), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(box()->hasFocus());
}

void TestFindBox::inBothLayouts()
{
    // Right of the number boxes, clear of the count and the operator.
    const QRect one = box()->geometry();
    QVERIFY(box()->isVisible());
    for (const char* other : {"DBE_volume", "DBE_issue", "DBE_year", "DBE_part", "L_operator_used", "E_operator2use",
                              "L_records_found", "DBE_records_found", "L_found"})
        QVERIFY2(!one.intersects(c<QWidget>(other)->geometry()), other);
    QVERIFY(one.left() > c<QWidget>("DBE_volume")->geometry().right());
    QM_TRIGGER(w, "MI_Close"); // the grid
    QVERIFY(box()->isVisible());
    QVERIFY(c<QLabel>("L_quick_search")->isVisible());
    for (const char* other : {"DBG_manyrows", "L_operator_used", "E_operator2use", "L_records_found"})
        QVERIFY2(!box()->geometry().intersects(c<QWidget>(other)->geometry()), other);
    box()->setText("inkwell");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(c<qm::DBGrid>("DBG_manyrows")->model()->rowCount(), 2);
}

void TestFindBox::nothingFoundOffersAWord()
{
    box()->setText("grandfather inkwel ");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "0");
    QCOMPARE(c<QLineEdit>("E_messages")->text(), kNoMatch + " Did you mean: inkwell?");
    QVERIFY(c<QLineEdit>("E_messages")->isVisible());
    // Every word known, only not together: no word to offer.
    box()->setText("golden steam");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "0");
    QCOMPARE(c<QLineEdit>("E_messages")->text(), kNoMatch);
}

void TestFindBox::criteriaLeftForTheBox()
{
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "1");
    box()->setText("steam");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "1");
    QVERIFY(c<QWidget>("DBE_volume")->isVisible());
    QVERIFY(c<QWidget>("E_volume")->isHidden());
    QVERIFY(c<QWidget>("Btn_Browse")->isEnabled());
}

void TestFindBox::missingIndexBuiltOnEnter()
{
    dropIndex(m_db);
    box()->setFocus();
    QTest::keyClicks(box(), "golden");
    QTRY_VERIFY(c<QLineEdit>("E_messages")->text().contains("Press Enter in the Find box to build it"));
    QCOMPARE(count(), "6"); // nothing run
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "1");
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_search where qm_search match 'golden'"), "1");
}

void TestFindBox::missingIndexReadOnly()
{
    dropIndex(m_db);
    qm::setReadOnlyReason("Read-only: another copy holds the index.");
    const auto back = qScopeGuard([] { qm::setReadOnlyReason(QString()); });
    box()->setText("golden");
    QTest::keyClick(box(), Qt::Key_Return);
    QVERIFY(c<QLineEdit>("E_messages")->text().contains("open read-only"));
    QCOMPARE(count(), "6");
    QCOMPARE(fixture::scalar(m_db, "select count(*) from sqlite_master where name like 'qm_search%'"), "0");
}

void TestFindBox::authorVariant()
{
    // "A. Ashdown" (an article of its own) was merged into Agnes Ashdown (articles 1 and 5).
    fixture::exec(m_db, "insert into authors values (4, 'A. Ashdown', NULL)");
    fixture::exec(m_db, "insert into qm_idx values (7, 2, 4, 20, 1, 'Quill knives', NULL, 4, NULL)");
    {
        qm::Connection db(m_db, "test");
        qm::variants::merge(db, qm::variants::Kind::Author, 1, 4);
    }
    box()->setFocus();
    QTest::keyClicks(box(), "a. ashdown");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "3");
    QCOMPARE(logLines().value(1), R"(Select count(*) as linhas from qm_search where qm_search match )"
                                  R"('author_name : "Agnes" AND author_name : "Ashdown" *')");
    // Any other text is searched as typed.
    QTest::keyClick(box(), Qt::Key_Escape);
    QTest::keyClicks(box(), "ashdown");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(count(), "3");
    QCOMPARE(logLines().value(4), R"(Select count(*) as linhas from qm_search where qm_search match '"ashdown" *')");
}

QTEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
