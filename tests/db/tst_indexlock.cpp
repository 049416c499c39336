// One writer per index: the lock beside the database between two processes, and a
// lock left by a copy that was killed.
#include "db/indexlock.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The other copy: takes the lock on the database given, says what it got, and
// keeps it until its standard input closes (or it is killed).
int holdLock(const char* database)
{
    qm::IndexLock lock(QString::fromLocal8Bit(database));
    const bool taken = lock.take() == qm::IndexLock::Outcome::Taken;
    std::printf("%s\n", taken ? "taken" : "held");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestIndexLock : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

    // Starts the other copy on m_db and waits until it has the lock.
    void startHolder(QProcess& other)
    {
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), m_db});
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("taken"));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("QM_idx.db"));
        QFile::remove(m_db + QStringLiteral(".lock"));
    }

    void secondProcessIsToldWhoHoldsIt()
    {
        QProcess other;
        startHolder(other);
        qm::IndexLock mine(m_db);
        QCOMPARE(mine.take(), qm::IndexLock::Outcome::HeldElsewhere);
        QCOMPARE(mine.holderPid(), other.processId());
        QCOMPARE(mine.heldMessage(),
                 QStringLiteral("The index %1 is open in another copy of the program (process %2 on host %3).")
                     .arg(QDir::toNativeSeparators(m_db))
                     .arg(other.processId())
                     .arg(QSysInfo::machineHostName()));
        QVERIFY(!mine.held());

        // A third copy meets the same; once the holder ends, the lock is free.
        QProcess third;
        third.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), m_db});
        QVERIFY(third.waitForReadyRead(10000));
        QCOMPARE(third.readLine().trimmed(), QByteArray("held"));
        third.closeWriteChannel();
        QVERIFY(third.waitForFinished());

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());
        QCOMPARE(mine.take(), qm::IndexLock::Outcome::Taken);
        QVERIFY(mine.note().isEmpty()); // released in order: nothing to take over
        QVERIFY(mine.held());
        // And now this copy is the one the next is told of.
        QProcess next;
        next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), m_db});
        QVERIFY(next.waitForReadyRead(10000));
        QCOMPARE(next.readLine().trimmed(), QByteArray("held"));
        next.closeWriteChannel();
        QVERIFY(next.waitForFinished());
    }

    void staleLockOfAKilledCopyIsTakenOver()
    {
        QProcess other;
        startHolder(other);
        const qint64 pid = other.processId();
        other.kill(); // no chance to let go of the lock
        QVERIFY(other.waitForFinished());
        QVERIFY(QFile::exists(m_db + QStringLiteral(".lock")));

        qm::IndexLock mine(m_db);
        QCOMPARE(mine.take(), qm::IndexLock::Outcome::Taken);
        QVERIFY2(mine.note().contains(QStringLiteral("took over the lock left by process %1").arg(pid)),
                 qPrintable(mine.note()));
        mine.release();
        QVERIFY(!QFile::exists(m_db + QStringLiteral(".lock")));
    }

    void folderWithoutLocksDoesNotBlock()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        qm::IndexLock mine(dir.filePath(QStringLiteral("QM_idx.db")));
        QCOMPARE(mine.take(), qm::IndexLock::Outcome::NotLockable);
        QVERIFY2(mine.note().contains(QStringLiteral("cannot be written")), qPrintable(mine.note()));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0)
        return holdLock(argv[2]);
    QCoreApplication app(argc, argv);
    TestIndexLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_indexlock.moc"
