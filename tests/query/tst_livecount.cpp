// The live count: the count of the latest request arriving, a newer request
// interrupting an older count, and failures giving no count, never a write.
#include "support/fixturedb.h"
#include "query/livecount.h"
#include "db/sqlite.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace qm;

namespace {

// Drives a LiveCount against a small SQLite file and watches its counted and failed signals with
// QSignalSpy. initTestCase builds the file once and the tests share it through m_db, so a
// statement that changed its rows would show up in later tests. A test sets the path, sends a
// statement with its bound texts through request, and then lets the event loop run, since the
// answer comes as a signal and not as a return value. A pause of 0 is set where the delay after
// typing is not itself under test.
const QString kTitleCount = QStringLiteral("Select count(*) as linhas from v_qm_idx  where 1 = 1  AND  title like ?1");
// Minutes of counting unless interrupted.
const QString kEndless = QStringLiteral(
    "with recursive k(i) as (select 1 union all select i + 1 from k "
    "where i < 100000000000) select count(*) from k");

} // namespace

class TestLiveCount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void countOfLatestRequest();
    void foldedCriteriaCount();
    void newerRequestInterrupts();
    void cancelGivesNothing();
    void failsQuietly_data();
    void failsQuietly();
    void lockedDatabase();
    void matchesText_data();
    void matchesText();

private:
    // Removed with the test object, so the database and the garbage.db of failsQuietly last for
    // the whole run.
    QTemporaryDir m_dir;
    QString m_db;
};

void TestLiveCount::initTestCase()
{
    // A failed check in initTestCase makes Qt Test give up the run, which is right here: without
    // the folder no test has a database.
    QVERIFY(m_dir.isValid());
    m_db = fixture::createDatabase(m_dir.path(), fixture::sampleRows());
}

void TestLiveCount::countOfLatestRequest()
{
    LiveCount live;
    live.setDatabasePath(m_db);
    QSignalSpy counted(&live, &LiveCount::counted);
    QSignalSpy failed(&live, &LiveCount::failed);
    // Keystrokes faster than the pause: only the last state is counted.
    for (const char* typed : {"%i%", "%in%", "%ink%", "%inkw%", "%inkwell%"})
        live.request(kTitleCount, {QString::fromLatin1(typed)});
    // wait returns at the first signal, and a count of 1 shows that the four earlier texts gave
    // none. The value also rules out an early text: %ink% would find 3 rows, %inkwell% finds 2.
    QVERIFY(counted.wait(5000));
    QCOMPARE(counted.count(), 1);
    QCOMPARE(counted.at(0).at(0).toLongLong(), 2);

    live.request(kTitleCount, {"%nib%"});
    QVERIFY(counted.wait(5000));
    // The spy keeps the first signal at index 0, so the second request's answer is at 1.
    QCOMPARE(counted.at(1).at(0).toLongLong(), 1);
    QVERIFY(failed.isEmpty());
}

void TestLiveCount::foldedCriteriaCount()
{
    LiveCount live;
    live.setDatabasePath(m_db);
    live.setPause(0);
    QSignalSpy counted(&live, &LiveCount::counted);
    live.request("Select count(*) as linhas from v_qm_idx  where 1 = 1  AND  qm_fold_like(author_name, ?1)",
                 {"%O'BRÁNNAGH%"});
    // qm_fold_like is not built into SQLite, so an answer at all shows that the counting
    // connection has it registered.
    QVERIFY(counted.wait(5000));
    QCOMPARE(counted.at(0).at(0).toLongLong(), 2);
}

void TestLiveCount::newerRequestInterrupts()
{
    LiveCount live;
    live.setDatabasePath(m_db);
    live.setPause(0);
    QSignalSpy counted(&live, &LiveCount::counted);
    QSignalSpy failed(&live, &LiveCount::failed);
    live.request(kEndless, {});
    QTest::qWait(300); // the endless count is under way
    // Guards the premise: had the long count already ended, the rest would say nothing about
    // interrupting.
    QVERIFY(counted.isEmpty());

    // One counting thread: the newer count can only come through if the older is stopped.
    QElapsedTimer clock;
    clock.start();
    live.request(kTitleCount, {"%golden%"});
    QVERIFY(counted.wait(10000));
    QVERIFY2(clock.elapsed() < 10000, "the older count was interrupted");
    QCOMPARE(counted.count(), 1);
    QCOMPARE(counted.at(0).at(0).toLongLong(), 1);
    QVERIFY(failed.isEmpty()); // the interrupted count is dropped, not reported
}

void TestLiveCount::cancelGivesNothing()
{
    LiveCount live;
    live.setDatabasePath(m_db);
    QSignalSpy counted(&live, &LiveCount::counted);
    QSignalSpy failed(&live, &LiveCount::failed);
    live.request(kTitleCount, {"%ink%"});
    live.cancel();
    // Waits beyond the moment when the request would have started counting, with 300 ms more for a
    // signal to arrive.
    QTest::qWait(live.pause() + 300);
    QVERIFY(counted.isEmpty());
    QVERIFY(failed.isEmpty());

    // Cancelled while counting: the count under way is stopped and not reported.
    live.setPause(0);
    live.request(kEndless, {});
    // Gives the endless count time to start, so that cancel meets a running statement and not a
    // waiting one.
    QTest::qWait(200);
    live.cancel();
    QTest::qWait(300);
    QVERIFY(counted.isEmpty());
    QVERIFY(failed.isEmpty());
}

void TestLiveCount::failsQuietly_data()
{
    QTest::addColumn<QString>("file"); // relative to the test folder
    QTest::addColumn<QString>("statement");

    QTest::newRow("missing database") << "nowhere/QM_idx.db" << kTitleCount;
    QTest::newRow("not a database") << "garbage.db" << kTitleCount;
    QTest::newRow("no such view") << "QM_idx.db"
                                  << "select count(*) from v_nothing";
    QTest::newRow("a write") << "QM_idx.db"
                             << "delete from qm_idx";
    // The first statement alone would give a valid number, so the text after the semicolon has to
    // be noticed for this row to fail.
    QTest::newRow("a write after the count") << "QM_idx.db"
                                             << "select count(*) from qm_idx; delete from qm_idx";
    // Begins with "with", as the harmless kEndless does, so the first word cannot tell a read from
    // a write.
    QTest::newRow("a write in a select") << "QM_idx.db"
                                         << "with d as (select 1) insert into authors select 9, 'x', null from d";
    // A pure read, but its column holds a title and not a number.
    QTest::newRow("not a count") << "QM_idx.db"
                                 << "select title from qm_idx where title like ?1";
}

void TestLiveCount::failsQuietly()
{
    QFETCH(QString, file);
    QFETCH(QString, statement);
    QFile garbage(m_dir.filePath("garbage.db"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // 8192 bytes of x have no SQLite header, so the file exists and opens but cannot be read as a
    // database.
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();

    LiveCount live;
    live.setDatabasePath(m_dir.filePath(file));
    live.setPause(0);
    QSignalSpy counted(&live, &LiveCount::counted);
    QSignalSpy failed(&live, &LiveCount::failed);
    live.request(statement, {"%ink%"});
    QVERIFY(failed.wait(5000));
    QVERIFY(counted.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("nowhere/QM_idx.db")));
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_idx"), "6");
    QCOMPARE(fixture::scalar(m_db, "select count(*) from authors"), "3");
}

void TestLiveCount::lockedDatabase()
{
    auto connection = std::make_unique<qm::Connection>(m_db, QStringLiteral("writer"));
    sqlite3* writer = connection->handle();
    // The exclusive transaction shuts out the counting connection. Setting page to itself changes
    // no value, and the rollback drops it anyway.
    QCOMPARE(sqlite3_exec(writer, "begin exclusive; update qm_idx set page = page", nullptr, nullptr, nullptr),
             SQLITE_OK);

    LiveCount live;
    live.setDatabasePath(m_db);
    live.setPause(0);
    QSignalSpy counted(&live, &LiveCount::counted);
    QSignalSpy failed(&live, &LiveCount::failed);
    live.request(kTitleCount, {"%ink%"});
    QVERIFY(failed.wait(5000));
    QVERIFY(counted.isEmpty());

    // Once the lock is gone the next count comes through.
    sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
    // writer was borrowed from this connection and may not be used after it is gone.
    connection.reset();
    live.request(kTitleCount, {"%ink%"});
    QVERIFY(counted.wait(5000));
    QCOMPARE(counted.at(0).at(0).toLongLong(), 3);
}

void TestLiveCount::matchesText_data()
{
    // Only 1 takes the singular, and it changes both words: "article matches" against "articles
    // match". 0 takes the plural.
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0 articles match";
    QTest::newRow("one") << qint64(1) << "1 article matches";
    QTest::newRow("hundreds") << qint64(999) << "999 articles match";
    QTest::newRow("thousands") << qint64(1234) << "1,234 articles match";
    QTest::newRow("millions") << qint64(1234567) << "1,234,567 articles match";
    QTest::newRow("round") << qint64(180000) << "180,000 articles match";
}

void TestLiveCount::matchesText()
{
    QFETCH(qint64, matches);
    QFETCH(QString, text);
    QCOMPARE(LiveCount::matchesText(matches), text);
}

// No widget is used, so a QCoreApplication will do; its event loop is still needed for the
// signals.
QTEST_GUILESS_MAIN(TestLiveCount)
#include "tst_livecount.moc"
