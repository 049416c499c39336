#include "db/databaseerror.h"
#include "db/recordset.h"
#include "support/fixturedb.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using qm::RecordSet;

class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void opensTableAndNavigates();
    void editPostApply();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestRecordSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = fixture::createDatabase(m_dir->path(), fixture::sampleRows());
}

void TestRecordSet::opensTableAndNavigates()
{
    RecordSet rs(QStringLiteral("Sqlite3DS_authors"));
    rs.setFileName(m_db);
    rs.TableName = QStringLiteral("authors");
    rs.open();
    QCOMPARE(rs.rowCount(), 3);
    QCOMPARE(rs.fieldCount(), 3);
    QCOMPARE(rs.field(0).type, qm::FieldDef::Type::Integer);
    QCOMPARE(rs.field(1).size, 60);
    QCOMPARE(rs.fieldText(QStringLiteral("AUTHOR_NAME")), QStringLiteral("Agnes Ashdown"));
    rs.next();
    QCOMPARE(rs.fieldText(1), QStringLiteral("Bertram O'Brannagh"));
    rs.last();
    QVERIFY(rs.eof());
    QCOMPARE(rs.recNo(), 2);
}

void TestRecordSet::editPostApply()
{
    RecordSet rs(QStringLiteral("Sqlite3DS_authors"));
    rs.setFileName(m_db);
    rs.TableName = QStringLiteral("authors");
    rs.PrimaryKey = QStringLiteral("pk_authors");
    rs.AutoIncrementKey = true;
    rs.open();
    rs.setFieldText(QStringLiteral("author_name"), QStringLiteral("Agnes O'Ashdown"));
    QCOMPARE(rs.state(), qm::DataSet::State::Edit);
    rs.post();
    rs.insert();
    QCOMPARE(rs.fieldText(0), QStringLiteral("4"));
    rs.setFieldText(1, QStringLiteral("New one"));
    rs.post();
    QVERIFY(rs.hasPendingChanges());
    QVERIFY(rs.ApplyUpdates());
    QVERIFY(!rs.hasPendingChanges());
    QCOMPARE(fixture::scalar(m_db, "select author_name from authors where pk_authors = 1"), QStringLiteral("Agnes O'Ashdown"));
    QCOMPARE(fixture::scalar(m_db, "select author_name from authors where pk_authors = 4"), QStringLiteral("New one"));
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
