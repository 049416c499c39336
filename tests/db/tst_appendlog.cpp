// The append-only log: CR LF lines appended, and a write that fails gives the
// system's reason, whether a line's write or the closing flush meets it.
#include "core/appendlog.h"
#include "core/errors.h"
#include <QTemporaryDir>
#include <QtTest>

// Runs the log against a real file in a temporary folder, then against /dev/full, a device that
// opens normally but refuses writes for lack of space. The second test takes its flush mode and
// line count from a table, so one body covers failures met at different moments.
class TestAppendLog : public QObject {
    Q_OBJECT
private slots:
    void appendsLines()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("some.log"));
        // The second run opens a file that already holds a line; truncating on open would lose
        // "run 0".
        for (int run = 0; run < 2; ++run) {
            qm::AppendLog log(path, {QStringLiteral("cannot open: %1"), QStringLiteral("cannot write: %1")},
                              qm::AppendLog::Flush::OnClose);
            log.open();
            log.writeLine(QStringLiteral("run %1 é").arg(run));
            log.close();
        }
        QFile f(path);
        // Without QIODevice::Text the CR LF pairs reach the comparison untranslated.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral("run 0 é\r\nrun 1 é\r\n").toUtf8());
    }

    void fullDiskGivesReason_data()
    {
        QTest::addColumn<int>("flush");
        QTest::addColumn<int>("lines");
        QTest::newRow("each line") << int(qm::AppendLog::Flush::EachLine) << 1;
        // Three lines of 100 characters plus CR LF are 306 bytes, few enough to stay buffered
        // until close.
        QTest::newRow("on close, a few lines") << int(qm::AppendLog::Flush::OnClose) << 3;
        // More than the file's buffer: a line's own write meets the full disk.
        QTest::newRow("on close, many lines") << int(qm::AppendLog::Flush::OnClose) << 2000;
    }
    void fullDiskGivesReason()
    {
        QFETCH(int, flush);
        QFETCH(int, lines);
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        qm::AppendLog log(QStringLiteral("/dev/full"), {QStringLiteral("cannot open: %1"), QStringLiteral("cannot write: %1")},
                          qm::AppendLog::Flush(flush));
        log.open();
        QString error;
        try {
            for (int i = 0; i < lines; ++i)
                log.writeLine(QString(100, QLatin1Char('x')));
            // Stays inside the try, since buffered lines may first meet the device here.
            log.close();
        } catch (const qm::FileError& e) {
            error = e.message();
        }
        // If nothing was thrown, error is still empty and this check fails too.
        QVERIFY2(error.contains(QStringLiteral("cannot write: No space left on device")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("Unknown error")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestAppendLog)
#include "tst_appendlog.moc"
