// Where the settings file lives: beside the executable where that folder can be
// written (the run folder), else in the user's configuration folder, where an
// installed program's font is saved and read back.
#include "widgets/fontsettings.h"
#include "widgets/settingspath.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cstring>
#include <unistd.h>

namespace {

// The same number is written out as text in the setpriv arguments further down, "--reuid=65534"
// and "--regid=65534". If one changes without the others, the child no longer owns the two folders
// it has to write to.
constexpr uid_t kNobody = 65534;

// Run from a read-only folder: saves a font and reads it back, as the font command
// and the next start do; prints what it read.
int saveAndReadBack(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name must be set before the font is saved: the test looks for the result in a folder
    // called "Quillmakers index" inside the configuration folder.
    QApplication::setApplicationName(QStringLiteral("Quillmakers index"));
    qm::saveFontSettings(QStringLiteral("DejaVu Serif"), QStringLiteral("13"));
    QWidget window;
    QString name;
    int size = 0;
    const bool applied = qm::applySavedFont(&window, &name, &size);
    // readOnlyFolderUsesTheConfigurationFolder compares the whole trimmed output with
    // "applied|DejaVu Serif|13", so nothing else may be printed to standard output here.
    std::printf("%s|%s|%d\n", applied ? "applied" : "not applied", qPrintable(name), size);
    return 0;
}

} // namespace

// The first case asks for the location directly. The second needs a program that really sits in a
// read-only folder, so it copies this test executable there and starts the copy with a flag that
// main() hands to saveAndReadBack.
class TestSettingsPath : public QObject {
    Q_OBJECT
private slots:
    void writableFolderKeepsTheFileBesideTheExecutable()
    {
        QTemporaryDir dir;
        const qm::SettingsLocation at =
            qm::settingsLocationFor(dir.filePath(QStringLiteral("QM_Indexes")), QStringLiteral("/nowhere/config"));
        QCOMPARE(at.file, dir.filePath(QStringLiteral("QM_Indexes.ini")));
        QCOMPARE(at.testName, QStringLiteral("QM_Indexes.ini"));
    }

    void readOnlyFolderUsesTheConfigurationFolder()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const bool root = geteuid() == 0;
        if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: a read-only folder cannot be made to refuse writes");

        // The program's folder as installed: read-only, with the program in it.
        const QString exeDir = scratch.filePath(QStringLiteral("lib"));
        QVERIFY(QDir().mkpath(exeDir));
        const QString exe = exeDir + QStringLiteral("/QM_Indexes");
        // The copy is renamed, and the settings file is expected to follow the new name:
        // QM_Indexes gives QM_Indexes.ini.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), exe));
        const QString config = scratch.filePath(QStringLiteral("config"));
        const QString work = scratch.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QDir().mkpath(work));
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        // Write permission goes only after the executable has been copied in, as the copy would
        // fail otherwise.
        QVERIFY(QFile::setPermissions(exeDir, readOnly));
        // Gives write permission back on every return, including a failed check, so that the
        // scratch folder can be removed. Declared after scratch, the guard runs before that
        // folder's destructor.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(exeDir, readOnly | QFileDevice::WriteOwner); });
        // The child may run as another user and has to pass through the scratch folder to reach
        // the executable, so group and others get read and search permission.
        QVERIFY(QFile::setPermissions(scratch.path(), readOnly | QFileDevice::WriteOwner));

        QProcess p;
        p.setWorkingDirectory(work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables point into the scratch folder, which keeps the child away from the real
        // user's settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), work);
        p.setProcessEnvironment(env);
        if (root) {
            // Root writes anywhere: run as an unprivileged user, who owns the two writable folders.
            QVERIFY(::chown(qPrintable(config), kNobody, kNobody) == 0);
            QVERIFY(::chown(qPrintable(work), kNobody, kNobody) == 0);
            p.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     exe, QStringLiteral("--save-and-read-back")});
        } else {
            p.start(exe, {QStringLiteral("--save-and-read-back")});
        }
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError())));

        QCOMPARE(out, QStringLiteral("applied|DejaVu Serif|13"));
        QVERIFY(!QFile::exists(exeDir + QStringLiteral("/QM_Indexes.ini")));
        const QString saved = config + QStringLiteral("/Quillmakers index/QM_Indexes.ini");
        QVERIFY2(QFile::exists(saved), qPrintable(QDir(config).entryList().join(QLatin1Char(' '))));
        // Read with plain QSettings rather than applySavedFont, so that the file format and the
        // key names are checked as well.
        QSettings ini(saved, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Settings/Font")).toString(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(ini.value(QStringLiteral("Settings/FontSize")).toString(), QStringLiteral("13"));
    }
};

int main(int argc, char** argv)
{
    // Decided before a QApplication exists, because saveAndReadBack makes its own and a process
    // may hold one at a time. Other arguments go on to the test runner.
    if (argc == 2 && std::strcmp(argv[1], "--save-and-read-back") == 0)
        return saveAndReadBack(argc, argv);
    QApplication app(argc, argv);
    TestSettingsPath test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingspath.moc"
