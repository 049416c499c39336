// Record sets that read their rows on a thread of their own: the first rows at
// once, the rest while the events run, nothing of a superseded statement later.
#include "core/errors.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "support/fixturedb.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using qm::RecordSet;

namespace {

constexpr int kRows = 60000;

} // namespace

class TestBackgroundRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsArriveInOrderAfterTheFirst();
    void smallSetIsWholeAtOpen();
    void newerStatementSupersedesTheOlder();
    void lastAndSortWaitForTheRest();
    void editTakesTheRestFirst();
    void stopKeepsWhatArrived();
    void statementErrorsThrowFromOpen();
    void errorWhileReadingIsReported();
    void openTogetherServesEverySet();
    void journalOfADeadWriterIsRolledBack();

private:
    std::unique_ptr<RecordSet> bigSet(const QString& sql = QStringLiteral("select id, body from t order by id"));
    QTemporaryDir m_dir;
    QString m_db;
};

void TestBackgroundRead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = fixture::createDatabase(m_dir.path());
    fixture::exec(m_db, QStringLiteral("create table t (id integer primary key, body varchar(40));"
                                       "with recursive k(i) as (select 1 union all select i + 1 from k where i < %1) "
                                       "insert into t select i, 'row ' || i from k")
                            .arg(kRows));
}

std::unique_ptr<RecordSet> TestBackgroundRead::bigSet(const QString& sql)
{
    auto set = std::make_unique<RecordSet>(QStringLiteral("big"));
    set->setFileName(m_db);
    set->TableName = QStringLiteral("t");
    set->PrimaryKey = QStringLiteral("id");
    set->SQL = sql;
    set->setReadInBackground(true);
    return set;
}

void TestBackgroundRead::rowsArriveInOrderAfterTheFirst()
{
    auto set = bigSet();
    QSignalSpy appended(set.get(), &qm::DataSet::rowsAppended);
    QSignalSpy loading(set.get(), &qm::DataSet::loadingChanged);
    set->open();
    QVERIFY(set->active());
    QVERIFY(set->rowCount() >= 1);
    QCOMPARE(set->recNo(), 0);
    QCOMPARE(set->fieldText(QStringLiteral("body")), QStringLiteral("row 1"));
    const int atOpen = set->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(!set->loading(), 10000);
    QCOMPARE(set->rowCount(), kRows);
    int added = 0;
    for (const QList<QVariant>& a : appended) {
        QCOMPARE(a.at(0).toInt(), atOpen + added); // each piece at the end of the last
        added += a.at(1).toInt();
    }
    QCOMPARE(atOpen + added, kRows);
    if (atOpen < kRows) {
        QCOMPARE(loading.first().at(0).toBool(), true);
        QCOMPARE(loading.last().at(0).toBool(), false);
    }
    for (int r : {0, 99, 100, 4195, 30000, kRows - 1})
        QCOMPARE(set->value(r, 1), QStringLiteral("row %1").arg(r + 1));
}

void TestBackgroundRead::smallSetIsWholeAtOpen()
{
    auto set = bigSet(QStringLiteral("select id, body from t where id <= 50"));
    QSignalSpy loading(set.get(), &qm::DataSet::loadingChanged);
    set->open();
    // Rows that come within a moment are there when open returns, as if read at once.
    QVERIFY(!set->loading());
    QCOMPARE(set->rowCount(), 50);
    QCOMPARE(loading.count(), 0);
    QCOMPARE(set->field(0).type, qm::FieldDef::Type::Integer);
    bool ran = false;
    set->whenLoaded([&ran] { ran = true; });
    QVERIFY(ran);
}

void TestBackgroundRead::newerStatementSupersedesTheOlder()
{
    auto set = bigSet();
    set->open();
    set->close();
    set->SQL = QStringLiteral("select id, body from t where id > ?1 order by id");
    set->Params = {QString::number(kRows - 10)};
    set->open();
    QTRY_VERIFY_WITH_TIMEOUT(!set->loading(), 10000);
    // Let anything of the first statement that was on its way arrive: none may.
    QTest::qWait(100);
    QCOMPARE(set->rowCount(), 10);
    QCOMPARE(set->value(0, 0), QString::number(kRows - 9));
    QCOMPARE(set->value(9, 0), QString::number(kRows));
}

void TestBackgroundRead::lastAndSortWaitForTheRest()
{
    auto set = bigSet();
    set->open();
    bool waited = set->loading();
    QSignalSpy waiting(set.get(), &qm::DataSet::waitingChanged);
    set->last();
    set->setSortKeys({{0, true}});
    QTRY_VERIFY_WITH_TIMEOUT(!set->loading(), 10000);
    QCOMPARE(set->rowCount(), kRows);
    // Every row sorted, not those read when the sort was asked for.
    QCOMPARE(set->value(0, 0), QString::number(kRows));
    QCOMPARE(set->value(kRows - 1, 0), QStringLiteral("1"));
    // Last, asked before the sort, went to the last row of all; the sort keeps it current.
    QCOMPARE(set->fieldText(0), QString::number(kRows));
    QCOMPARE(set->recNo(), 0);
    if (waited) {
        QCOMPARE(waiting.first().at(0).toBool(), true);
        QCOMPARE(waiting.last().at(0).toBool(), false);
    }
}

void TestBackgroundRead::editTakesTheRestFirst()
{
    auto set = bigSet();
    set->open();
    set->setFieldText(QStringLiteral("body"), QStringLiteral("changed"));
    QVERIFY(!set->loading());
    QCOMPARE(set->rowCount(), kRows);
    set->post();
    QVERIFY(set->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, QStringLiteral("select body from t where id = 1")), QStringLiteral("changed"));
    fixture::exec(m_db, QStringLiteral("update t set body = 'row 1' where id = 1"));
}

void TestBackgroundRead::stopKeepsWhatArrived()
{
    auto set = bigSet();
    set->open();
    if (!set->loading())
        QSKIP("the machine read every row within the wait at open");
    bool ran = false;
    set->whenLoaded([&ran] { ran = true; });
    set->stopLoading();
    const int kept = set->rowCount();
    QTest::qWait(100);
    QCOMPARE(set->rowCount(), kept);
    QVERIFY(!ran);
    QVERIFY(set->active());
    QCOMPARE(set->fieldText(1), QStringLiteral("row 1"));
}

void TestBackgroundRead::statementErrorsThrowFromOpen()
{
    auto set = bigSet(QStringLiteral("select nothing from nowhere"));
    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, set->open());
    QVERIFY(!set->active());
    QVERIFY(!set->loading());
    auto nul = bigSet(QStringLiteral("select id from t where body like ?1"));
    nul->Params = {QStringLiteral("a") + QChar(0)};
    QVERIFY_THROWS_EXCEPTION(qm::Error, nul->open());
}

void TestBackgroundRead::errorWhileReadingIsReported()
{
    // Fails on a row far from the first: after open has returned.
    auto set = bigSet(QStringLiteral("select id, case when id = %1 then abs(-9223372036854775807 - 1) else body end "
                                     "as body from t order by id")
                          .arg(kRows - 5));
    std::vector<std::exception_ptr> failed;
    connect(set.get(), &qm::DataSet::readFailed, this, [&failed](std::exception_ptr e) { failed.push_back(e); });
    // A fast machine meets the error within open, which throws it as ever; else it
    // comes later, the rows read so far staying.
    try {
        set->open();
        QTRY_VERIFY_WITH_TIMEOUT(!set->loading(), 10000);
        QCOMPARE(failed.size(), std::size_t(1));
        QVERIFY(set->active());
        QVERIFY(set->rowCount() < kRows);
        std::rethrow_exception(failed.front());
    } catch (const std::exception& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("integer overflow")), e.what());
    }
}

void TestBackgroundRead::openTogetherServesEverySet()
{
    auto rows = bigSet();
    auto count = bigSet(QStringLiteral("select count(*) as linhas from t"));
    RecordSet::openTogether({count.get(), rows.get()});
    QVERIFY(rows->active() && count->active());
    QTRY_VERIFY_WITH_TIMEOUT(!rows->loading() && !count->loading(), 10000);
    QCOMPARE(count->fieldText(QStringLiteral("linhas")), QString::number(kRows));
    QCOMPARE(count->field(0).type, qm::FieldDef::Type::Integer);
    QCOMPARE(rows->rowCount(), kRows);
}

void TestBackgroundRead::journalOfADeadWriterIsRolledBack()
{
    // The file and its journal as a killed writer leaves them: copied while a write
    // is open whose changed pages have already gone to the file.
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.db"));
    const QString left = dir.filePath(QStringLiteral("left.db"));
    QVERIFY(QFile::copy(m_db, live));
    {
        qm::Connection writer(live, QStringLiteral("writer"));
        QCOMPARE(sqlite3_exec(writer.handle(),
                              "pragma cache_size = 10; begin; update t set body = 'changed';"
                              "insert into t (body) select randomblob(2000) from t where id <= 500;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(QFile::copy(live, left) && QFile::copy(live + QStringLiteral("-journal"),
                                                       left + QStringLiteral("-journal")));
    }
    auto set = bigSet(QStringLiteral("select id, body from t order by id"));
    set->setFileName(left);
    bool failed = false;
    connect(set.get(), &qm::DataSet::readFailed, this, [&failed] { failed = true; });
    set->open();
    QTRY_VERIFY_WITH_TIMEOUT(!set->loading(), 10000);
    QVERIFY(!failed);
    // The write that never finished is undone, not read.
    QCOMPARE(set->rowCount(), kRows);
    QCOMPARE(set->value(kRows - 1, 1), QStringLiteral("row %1").arg(kRows));
}

QTEST_GUILESS_MAIN(TestBackgroundRead)
#include "tst_backgroundread.moc"
