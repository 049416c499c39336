// The copy of the database made before an import: its name and content, the
// five kept, and a failed copy that leaves nothing behind.
#include "db/backup.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "support/fixturedb.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>
#include <sqlite3.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 16), QTime(14, 5, 9));

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's bytes but the header's counts of its own writes (change counter,
// schema cookie, the version the counter is valid for): the engine writes a copy
// as a database of its own, and those count the copy's writes.
QByteArray pagesOf(const QString& path)
{
    QByteArray bytes = contentOf(path);
    for (const int at : {24, 40, 92})
        if (bytes.size() >= at + 4)
            bytes.replace(at, 4, QByteArray(4, '\0'));
    return bytes;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Runs backupDatabase and returns its error's text ("" when it succeeded). As
// root, whom no folder's permissions stop, it runs in a child process that has
// given up root, so that a read-only folder is read-only for it.
QString backupErrorAsUser(const QString& db)
{
    if (geteuid() != 0) {
        try {
            qm::backupDatabase(db, kNow);
        } catch (const qm::Error& e) {
            return e.message();
        }
        return {};
    }
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray message;
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            message = "<cannot give up root>";
        } else {
            try {
                qm::backupDatabase(db, kNow);
            } catch (const qm::Error& e) {
                message = e.message().toUtf8();
            }
        }
        (void)!write(fds[1], message.constData(), size_t(message.size()));
        _exit(0);
    }
    ::close(fds[1]);
    QByteArray message;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        message.append(buf, n);
    ::close(fds[0]);
    waitpid(pid, nullptr, 0);
    return QString::fromUtf8(message);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void copyHoldsTheDatabase()
    {
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        const QString articles = fixture::scalar(db, QStringLiteral("select count(*) from qm_idx"));
        QVERIFY(articles.toInt() > 0);

        const QString copy = qm::backupDatabase(db, kNow);
        QCOMPARE(copy, dir.filePath(QStringLiteral("QM_idx.before-import-20260316-140509.db")));
        QCOMPARE(fixture::scalar(copy, QStringLiteral("select count(*) from qm_idx")), articles);
        QCOMPARE(fixture::scalar(copy, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        QCOMPARE(filesIn(dir.path()),
                 QStringList({QStringLiteral("QM_idx.before-import-20260316-140509.db"), QStringLiteral("QM_idx.db")}));
        QCOMPARE(pagesOf(copy), pagesOf(db));
    }

    // The copy is the database as of one transaction: a write under way stays out,
    // a committed one held in a write-ahead log goes in, and the locks that other
    // connections of this process hold on the file outlive the backup.
    void copyIsOneTransaction_data()
    {
        QTest::addColumn<QString>("other"); // what another connection does and keeps open
        QTest::addColumn<int>("added");     // rows of qm_idx the copy holds beyond the database's own
        QTest::newRow("write not yet committed") << "begin immediate; insert into qm_idx (title) values ('x');" << 0;
        QTest::newRow("reader") << "begin; select count(*) from qm_idx;" << 0;
        QTest::newRow("committed in the log") << "pragma journal_mode=wal; pragma wal_autocheckpoint=0; "
                                                 "insert into qm_idx (title) values ('x');"
                                              << 1;
    }
    void copyIsOneTransaction()
    {
        QFETCH(QString, other);
        QFETCH(int, added);
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        const int articles = fixture::scalar(db, QStringLiteral("select count(*) from qm_idx")).toInt();
        const qm::Connection connection(db, QStringLiteral("other"));
        sqlite3* held = connection.handle();
        QCOMPARE(sqlite3_exec(held, other.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);

        const QString copy = qm::backupDatabase(db, kNow);
        QCOMPARE(fixture::scalar(copy, QStringLiteral("select count(*) from qm_idx")).toInt(), articles + added);
        QCOMPARE(fixture::scalar(copy, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        if (sqlite3_get_autocommit(held))
            return;
        // Still in its transaction, the other connection's lock keeps a writer out;
        // one in another process, which sees only the file's locks.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--write"), db}),
                 SQLITE_BUSY);
    }

    // The newest five copies stay, the one just made among them even when the
    // clock has gone back; other files are left alone.
    void keepsTheNewestFive_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("newest") << kNow
                                << QStringList{"QM_idx.before-import-20250101-000007.db",
                                               "QM_idx.before-import-20250101-000006.db",
                                               "QM_idx.before-import-20250101-000005.db",
                                               "QM_idx.before-import-20250101-000004.db",
                                               "QM_idx.before-import-20260316-140509.db"};
        QTest::newRow("clock gone back") << QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                         << QStringList{"QM_idx.before-import-20240101-000000.db",
                                                        "QM_idx.before-import-20250101-000007.db",
                                                        "QM_idx.before-import-20250101-000006.db",
                                                        "QM_idx.before-import-20250101-000005.db",
                                                        "QM_idx.before-import-20250101-000004.db"};
    }
    void keepsTheNewestFive()
    {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(dir.path());
        const QStringList others = {"QM_idx.before-import-notes.txt", "other.before-import-20200101-000000.db",
                                    "QM_idx.before-import-2020.db"};
        for (int i = 1; i <= 7; ++i)
            QVERIFY(QFile::copy(db, dir.filePath(QStringLiteral("QM_idx.before-import-20250101-00000%1.db").arg(i))));
        for (const QString& f : others) {
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qm::backupDatabase(db, now);
        QStringList expected = kept + others + QStringList{"QM_idx.db"};
        expected.sort();
        QCOMPARE(filesIn(dir.path()), expected);
    }

    // What a kill during an earlier backup left (a database-sized part of a copy)
    // goes with the next backup; two backups in one second keep both copies.
    void leftoversAndCopiesInOneSecond()
    {
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        const QStringList leftovers{"QM_idx.before-import-20250101-000000.db.part",
                                    "QM_idx.before-import-20260316-140509.db.part",
                                    "QM_idx.before-import-20260316-140509-2.db.part"};
        for (const QString& f : leftovers)
            QVERIFY(QFile::copy(db, dir.filePath(f)));
        QFile other(dir.filePath(QStringLiteral("other.before-import-20250101-000000.db.part")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        const QString first = qm::backupDatabase(db, kNow);
        const QString second = qm::backupDatabase(db, kNow);
        const QString third = qm::backupDatabase(db, kNow);
        QCOMPARE(first, dir.filePath(QStringLiteral("QM_idx.before-import-20260316-140509.db")));
        QCOMPARE(second, dir.filePath(QStringLiteral("QM_idx.before-import-20260316-140509-2.db")));
        QCOMPARE(third, dir.filePath(QStringLiteral("QM_idx.before-import-20260316-140509-3.db")));
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("QM_idx.before-import-20260316-140509-2.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140509-3.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140509.db"),
                                                   QStringLiteral("QM_idx.db"),
                                                   QStringLiteral("other.before-import-20250101-000000.db.part")}));
        for (const QString& copy : {first, second, third})
            QCOMPARE(fixture::scalar(copy, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));

        // The copies of one second count as one after another when the oldest go.
        for (int i = 0; i < 3; ++i)
            qm::backupDatabase(db, kNow.addSecs(i + 1));
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("QM_idx.before-import-20260316-140509-2.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140509-3.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140510.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140511.db"),
                                                   QStringLiteral("QM_idx.before-import-20260316-140512.db"),
                                                   QStringLiteral("QM_idx.db"),
                                                   QStringLiteral("other.before-import-20250101-000000.db.part")}));
    }

    // A copy that cannot be made throws naming the file and the reason, and leaves
    // the folder as it was.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("content"); // of QM_idx.db; empty: a real database
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << QString() << true
                                          << "QM_idx.before-import-20260316-140509.db: the backup "
                                             "cannot be written: Permission denied";
        QTest::newRow("not a database") << "this is not a database, but long enough to be read as one "
                                           "................................................................"
                                        << false << "QM_idx.db: cannot be backed up: file is not a database";
        QTest::newRow("missing database") << "-" << false << "QM_idx.db: cannot be backed up: the file does not exist";
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, content);
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString db = dir.filePath(QStringLiteral("QM_idx.db"));
        if (content.isEmpty()) {
            db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        } else if (content != QLatin1String("-")) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8().repeated(20));
        }
        const QStringList before = filesIn(dir.path());
        QFile original(db);
        const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();
        // Open to another user for the child process; read-only when asked.
        chmod(QFile::encodeName(dir.path()).constData(), readOnlyFolder ? 0555 : 0777);
        chmod(QFile::encodeName(db).constData(), 0644);

        const QString error = backupErrorAsUser(db);
        chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        QVERIFY2(error.startsWith(dir.path()), qPrintable(error));
        QCOMPARE(filesIn(dir.path()), before);
        if (original.open(QIODevice::ReadOnly))
            QCOMPARE(original.readAll(), bytes);
    }
};

// With "--write <database>": one write, not waiting for locks; the exit code is
// the engine's result.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        try {
            qm::Connection db(QString::fromLocal8Bit(argv[2]), QStringLiteral("writer"));
            db.setBusyTimeout(0);
            return sqlite3_exec(db.handle(), "begin immediate; insert into qm_idx (title) values ('y'); commit;",
                                nullptr, nullptr, nullptr);
        } catch (const qm::DatabaseError& e) {
            return e.code();
        }
    }
    QCoreApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
