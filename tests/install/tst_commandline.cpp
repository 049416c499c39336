// The program's command line: what the launcher and a user may pass, the last
// --data winning (the launcher's default comes first), Qt's own options left alone.
#include "app/commandline.h"
#include <QtTest>
#include <vector>

// A single data-driven test turns each row's arguments into an argv, parses it and folds the
// result into one string, with a pipe between the parts. One comparison then covers the flags,
// folders and error together, so an option that disturbs another part shows up too.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // version|help|quit|data|seed|error
        QTest::newRow("bare") << QStringList{} << QStringLiteral("0|0|0|<none>||");
        QTest::newRow("version") << QStringList{"--version"} << QStringLiteral("1|0|0|<none>||");
        QTest::newRow("help") << QStringList{"--help"} << QStringLiteral("0|1|0|<none>||");
        QTest::newRow("launcher default, then the user's folder")
            << QStringList{"--seed-from", "/usr/share/x", "--data", "/home/u/.local/share/x", "--data", "/mnt/shared"}
            << QStringLiteral("0|0|0|/mnt/shared|/usr/share/x|");
        QTest::newRow("empty folder is still a folder given")
            << QStringList{"--data", ""} << QStringLiteral("0|0|0|||");
        QTest::newRow("Qt's own options")
            << QStringList{"-platform", "offscreen", "--quit-after-first-frame"} << QStringLiteral("0|0|1|<none>||");
        QTest::newRow("folder missing") << QStringList{"--data"} << QStringLiteral("0|0|0|||--data needs a folder.");
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        std::vector<QByteArray> bytes{"QM_Indexes"};
        for (const QString& a : args)
            bytes.push_back(a.toLocal8Bit());
        // argv points into the arrays in bytes, so bytes is filled completely first and must
        // outlive the parse.
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        const qm::CommandLine cl = qm::parseCommandLine(int(argv.size()), argv.data());
        const QString got =
            QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(int(cl.version))
                .arg(int(cl.help))
                .arg(int(cl.quitAfterFirstFrame))
                .arg(cl.dataFolder ? *cl.dataFolder : QStringLiteral("<none>"), cl.seedFolder, cl.error);
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
