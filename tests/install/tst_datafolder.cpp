// The data folder the launcher gives an installed program: made when missing,
// seeded with the demo index and the help page where they are missing, never
// overwriting; a folder that cannot be made or written is refused with a message.
#include "app/datafolder.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// QVERIFY returns only from this helper. When opening fails, the failure is recorded but the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps a missing file apart from an empty one in the comparisons.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// initTestCase() builds one seed folder, and the tests then prepare different target folders from
// it. prepareDataFolder() reports through its returned text: empty for success, otherwise the
// message. The targets have different names because they share one temporary folder for the whole
// run.
class TestDataFolder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Filled once by initTestCase() and then only read by the tests.
    QString m_seed;

private slots:
    void initTestCase()
    {
        m_seed = m_dir.filePath(QStringLiteral("seed"));
        QVERIFY(QDir().mkpath(m_seed));
        writeFile(m_seed + QStringLiteral("/QM_idx.db"), "demo index");
        writeFile(m_seed + QStringLiteral("/QM_Indexes_help.htm"), "help page");
        // As installed: read-only for the user.
        QFile::setPermissions(m_seed + QStringLiteral("/QM_idx.db"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    }

    void madeAndSeeded()
    {
        // None of the three levels exists yet, so the parents have to be made as well.
        const QString folder = m_dir.filePath(QStringLiteral("new/deeper/index"));
        QCOMPARE(qm::prepareDataFolder(folder, m_seed), QString());
        QCOMPARE(readFile(folder + QStringLiteral("/QM_idx.db")), QByteArray("demo index"));
        QCOMPARE(readFile(folder + QStringLiteral("/QM_Indexes_help.htm")), QByteArray("help page"));
        // The seed index is read-only, and a plain file copy takes over the permissions. The copy
        // must be made writable, or the user could not change the index.
        QVERIFY(QFile::permissions(folder + QStringLiteral("/QM_idx.db")) & QFileDevice::WriteOwner);
        // Nothing but the seeded files: no probe or half copy is left behind.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Both lists are sorted because the folder's order need not be that of seededFileNames().
        files.sort();
        QStringList seeded = qm::seededFileNames();
        seeded.sort();
        QCOMPARE(files, seeded);
    }

    void existingFilesAreKept()
    {
        const QString folder = m_dir.filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(folder));
        // Only the index exists beforehand. It must survive while the help page beside it is still
        // added, so the decision is made file by file.
        writeFile(folder + QStringLiteral("/QM_idx.db"), "the user's own index");
        QCOMPARE(qm::prepareDataFolder(folder, m_seed), QString());
        QCOMPARE(readFile(folder + QStringLiteral("/QM_idx.db")), QByteArray("the user's own index"));
        QCOMPARE(readFile(folder + QStringLiteral("/QM_Indexes_help.htm")), QByteArray("help page"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // Made before the rows, which use it both as the folder itself and as the parent of one; a
        // path that leads through a file cannot be created.
        writeFile(m_dir.filePath(QStringLiteral("plain-file")), "x");
        QTest::newRow("a file, not a folder")
            << m_dir.filePath(QStringLiteral("plain-file")) << QStringLiteral("is a file, not a folder");
        QTest::newRow("cannot be made") << m_dir.filePath(QStringLiteral("plain-file/index"))
                                        << QStringLiteral("could not be made");
        QTest::newRow("none given") << QString() << QStringLiteral("No data folder was given.");
    }
    void refused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        const QString failure = qm::prepareDataFolder(folder, m_seed);
        QVERIFY2(failure.contains(message), qPrintable(failure));
        // Without a folder there is no path to look for in the message.
        if (!folder.isEmpty())
            QVERIFY2(failure.contains(folder), qPrintable(failure));
    }

    void readOnlyFolderIsRefused()
    {
        // Root's writes are not stopped by permission bits, so the refusal could not occur. The
        // effective user counts, as that is the one the system checks.
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder (the installed-program test covers it as another user)");
        const QString folder = m_dir.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(folder));
        // The execute bit stays, so the folder can still be entered and only writing fails.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString failure = qm::prepareDataFolder(folder, m_seed);
        // Write permission comes back before the checks, since a failing check returns at once and
        // would leave the folder locked when the temporary folder is removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(failure.contains(QStringLiteral("cannot be written")), qPrintable(failure));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/QM_idx.db")));
    }
};

// These tests need no window, so this main runs without a display.
QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
