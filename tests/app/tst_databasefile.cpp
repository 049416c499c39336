// The database file as start-up meets it: a file that is no index database gets
// one message naming it (and nothing is created or changed), a damaged one is
// found by the quick check after the first frame, a read-only file or folder is
// told at once and still read; new rows typed in the authors and categories
// windows never take a key another writer has used meanwhile; and a criterion
// holding a NUL does not widen a query.
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "maintenance/maintenancewindow.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "support/fixturedb.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList folderListing(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

qm::RecordSet* setOf(QObject* window)
{
    auto* w = qobject_cast<qm::MaintenanceWindow*>(window);
    return w ? w->recordSet() : nullptr;
}

// When the hidden windows read their tables: asked at once once they are made,
// or left as the program leaves them until after its first frame (then each is
// shown once, which reads it at the latest).
enum class RowReading { AtOnce, AfterFirstFrame };

// Starts the program's windows in dir, as start-up does, and says what the user
// read and which record sets opened. Used in this process, or in a child run as
// an unprivileged user.
QString startUpIn(const QString& dir, RowReading rows = RowReading::AtOnce)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    ScriptedDialogs dialogs;
    qm::createWindows();
    if (rows == RowReading::AtOnce)
        qm::readWindowRows();
    else
        for (qm::FormWindow* w : std::initializer_list<qm::FormWindow*>{authors, category, cross_issue_date})
            if (w)
                w->showWindow();
    QStringList open;
    for (QObject* w : std::initializer_list<QObject*>{authors, category, cross_issue_date})
        if (qm::RecordSet* rs = setOf(w); rs && rs->active())
            open << QStringLiteral("%1:%2").arg(rs->name()).arg(rs->rowCount());
    qm::destroyWindows();
    QDir::setCurrent(old);
    return QStringLiteral("errors=%1\nopen=%2")
        .arg(dialogs.errors.join(QLatin1String(" | ")), open.join(QLatin1Char(',')));
}

} // namespace

class TestDatabaseFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_templateDir;
    QString m_template;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_oldCwd;

    // The fixture database as QM_idx.db, writable by its owner.
    bool copyTemplate()
    {
        return QFile::copy(m_template, m_db)
               && QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void corruptTable(const QString& table)
    {
        const int page =
            fixture::scalar(m_db, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table))
                .toInt();
        const int size = fixture::scalar(m_db, QStringLiteral("pragma page_size")).toInt();
        QFile f(m_db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(page - 1) * size));
        f.write(QByteArray(size, '\x5a'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_templateDir.isValid());
        m_template = fixture::createDatabase(m_templateDir.path(), fixture::sampleRows());
        m_oldCwd = QDir::currentPath();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = m_dir->path() + QStringLiteral("/QM_idx.db");
    }

    void cleanup()
    {
        QDir::setCurrent(m_oldCwd);
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_dir.reset();
    }

    void notAnIndexDatabase_data()
    {
        QTest::addColumn<QByteArray>("content"); // raw bytes, or "sql:" and a statement for a new database
        QTest::addColumn<QString>("says");
        QTest::addColumn<RowReading>("rows");

        QTest::newRow("empty file") << QByteArray() << "not a Quillmakers index database: the file is empty"
                                    << RowReading::AtOnce;
        QTest::newRow("not SQLite") << QByteArray("pk_authors;author_name\n1;Agnes Ashdown\n")
                                    << "not a Quillmakers index database: it is not an SQLite database file"
                                    << RowReading::AtOnce;
        // The program's own start-up: the windows still try their tables at once,
        // under the one message, and a first show adds nothing.
        QTest::newRow("not SQLite, tables read after the first frame")
            << QByteArray("pk_authors;author_name\n1;Agnes Ashdown\n")
            << "not a Quillmakers index database: it is not an SQLite database file" << RowReading::AfterFirstFrame;
        QTest::newRow("another SQLite database")
            << QByteArray("sql:create table notes (id integer primary key, text)")
            << "not a Quillmakers index database: it has no table qm_idx" << RowReading::AtOnce;
        QTest::newRow("index without authors")
            << QByteArray("sql:create table qm_idx (pk_qm_idx integer primary key)")
            << "not a Quillmakers index database: it has no table authors" << RowReading::AtOnce;
        QTest::newRow("damaged list of tables")
            << QByteArray("SQLite format 3").append('\0').append(QByteArray(4080, '\x5a')) << "the index is damaged"
            << RowReading::AtOnce;
    }

    // One sentence naming the file, the windows made with their sets closed,
    // and nothing created or changed.
    void notAnIndexDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QFETCH(RowReading, rows);
        if (content.startsWith("sql:")) {
            fixture::exec(m_db, QString::fromUtf8(content.mid(4))); // may make the file
        } else {
            QFile f(m_db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = digest(m_db);
        const QStringList files = folderListing(m_dir->path());

        const QString result = startUpIn(m_dir->path(), rows);
        const QStringList lines = result.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("errors=%1: %2").arg(QDir::toNativeSeparators(m_db), says)),
                 qPrintable(result));
        QVERIFY2(!lines[0].contains(QLatin1String(" | ")), qPrintable(result)); // one message
        QCOMPARE(lines[1], QStringLiteral("open="));
        QCOMPARE(digest(m_db), before);
        QCOMPARE(folderListing(m_dir->path()), files);
    }

    // The quick check runs once the main window has painted, off the user-interface
    // thread; a damaged page is reported with the file and advice, a healthy file
    // says nothing.
    void quickCheckAfterFirstFrame_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("healthy") << false;
        QTest::newRow("damaged page") << true;
    }

    void quickCheckAfterFirstFrame()
    {
        QFETCH(bool, damaged);
        QVERIFY(copyTemplate());
        if (damaged)
            corruptTable(QStringLiteral("qm_idx")); // the windows made at start-up do not read it
        QDir::setCurrent(m_dir->path());
        ScriptedDialogs dialogs;
        qm::createWindows();
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        qm::finishAfterFirstFrame();
        QVERIFY(!qm::waitForQuickCheck()); // nothing before the first frame
        QVERIFY(!setOf(authors)->active() && !setOf(cross_issue_date)->active());
        QM_menu->show();
        bool ran = false; // waiting ends the check: ask until it has run once
        QTRY_VERIFY(ran = ran || qm::waitForQuickCheck());
        // The hidden windows read their tables just before the check started.
        QVERIFY(setOf(authors)->active() && setOf(category)->active() && setOf(cross_issue_date)->active());
        QCoreApplication::processEvents();
        if (damaged) {
            QCOMPARE(dialogs.errors.size(), 1);
            const QString& e = dialogs.errors.first();
            QVERIFY2(e.startsWith(QDir::toNativeSeparators(m_db)
                                  + QStringLiteral(": the index is damaged (the quick check found: "))
                         && e.contains(QStringLiteral("Restore a backup copy")),
                     qPrintable(e));
        } else {
            QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        }
        qm::destroyWindows();
    }

    // A crash in the middle of a write leaves a hot journal beside the file: the
    // next start rolls it back and says nothing, and the quick check still runs.
    // A journal that is not the rest of a write (empty, zeroed, not a journal)
    // is passed over the same way.
    void journalLeftBehind_data()
    {
        QTest::addColumn<QByteArray>("journal"); // "hot", or the bytes of a stray one
        QTest::addColumn<bool>("remains");       // the file is still there after start-up
        QTest::newRow("hot journal of a crashed write") << QByteArray("hot") << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("zeroed header") << QByteArray(4096, '\0') << true;
        QTest::newRow("not a journal") << QByteArray("left over by some other program\n").repeated(100) << false;
    }
    void journalLeftBehind()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, remains);
        QVERIFY(copyTemplate());
        const QString articles = QStringLiteral("select count(*) || ':' || group_concat(title, '|') from qm_idx");
        const QString before = fixture::scalar(m_db, articles);
        const QString journalPath = m_db + QStringLiteral("-journal");
        if (journal == "hot") {
            // The file and its journal as a kill leaves them: copied while a write
            // is open whose changed pages have already gone to the file.
            QTemporaryDir writing;
            const QString live = writing.filePath(QStringLiteral("QM_idx.db"));
            QVERIFY(QFile::copy(m_db, live));
            qm::Connection writer(live, QStringLiteral("writer"));
            QCOMPARE(sqlite3_exec(writer.handle(),
                                  "pragma cache_size = 10; begin; update qm_idx set title = 'changed';"
                                  "insert into qm_idx (title, notes) select 'bulk', randomblob(2000) "
                                  "from (with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                                  "select i from n);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(QFileInfo(live).size() > QFileInfo(m_db).size()); // pages already written
            QVERIFY(QFile::remove(m_db));
            QVERIFY(QFile::copy(live, m_db) && QFile::copy(live + QStringLiteral("-journal"), journalPath));
            QVERIFY(QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::setPermissions(journalPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        } else {
            QFile f(journalPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(journal);
        }

        QDir::setCurrent(m_dir->path());
        ScriptedDialogs dialogs;
        qm::createWindows();
        qm::readWindowRows();
        qm::startQuickCheck();
        QVERIFY(qm::waitForQuickCheck());
        QCoreApplication::processEvents();
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        QVERIFY(setOf(authors)->active() && setOf(authors)->rowCount() == 3);
        qm::destroyWindows();
        QCOMPARE(QFileInfo::exists(journalPath), remains);
        QCOMPARE(fixture::scalar(m_db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        QCOMPARE(fixture::scalar(m_db, articles), before);
    }

    // Told at start-up; the windows still read it. Run as an unprivileged user
    // when the tests run as root, whom permissions do not stop.
    // Read after the first frame or at a first show, the hidden windows hold the
    // same rows as read at creation.
    void tablesReadLaterHoldTheSameRows()
    {
        QVERIFY(copyTemplate());
        const QString atCreation = startUpIn(m_dir->path());
        QVERIFY2(atCreation.contains(QLatin1String("Sqlite3DS_authors:")), qPrintable(atCreation));
        QCOMPARE(startUpIn(m_dir->path(), RowReading::AfterFirstFrame), atCreation);
    }

    void readOnlyFileOrFolder_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only file") << false << "(the file cannot be written).";
        QTest::newRow("read-only folder") << true << "(its folder cannot be written).";
    }

    void readOnlyFileOrFolder()
    {
        QFETCH(bool, folder);
        QFETCH(QString, why);
        QVERIFY(QFile::copy(m_template, m_db));
        const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        const auto write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QFile::setPermissions(m_db, folder ? all | write : all);
        QFile::setPermissions(m_dir->path(), folder ? all | exe : all | exe | write);
        const QByteArray before = digest(m_db);
        QString result;
        if (geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root without setpriv: a read-only file cannot be made to refuse writes");
            QProcess p;
            p.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("--start-up-in"), m_dir->path()});
            if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                QSKIP(qPrintable(QStringLiteral("cannot run as an unprivileged user: ")
                                 + QString::fromLocal8Bit(p.readAllStandardError())));
            result = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        } else {
            result = startUpIn(m_dir->path());
        }
        QCOMPARE(result, QStringLiteral("errors=%1: the index is read-only: changes cannot be saved %2\n"
                                        "open=Sqlite3DS_authors:3,Sqlite3DS_categories:3,Sqlite3DS_cross_issue_date:4")
                             .arg(QDir::toNativeSeparators(m_db), why));
        QCOMPARE(digest(m_db), before);
    }

    // The import (or another copy of the program) adds rows after start-up,
    // letting the engine choose their keys: the window offers the key after
    // them, and a row typed while yet more arrive is written above those too.
    void newRowsNeverTakeAnotherWritersKey_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("nameField");
        QTest::newRow("authors") << "maintain_Authors"
                                 << "authors"
                                 << "authors"
                                 << "pk_authors"
                                 << "author_name";
        QTest::newRow("categories") << "maintain_categories"
                                    << "category"
                                    << "categories"
                                    << "pk_categories"
                                    << "category";
    }

    void newRowsNeverTakeAnotherWritersKey()
    {
        QFETCH(QString, menu);
        QFETCH(QString, windowName);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, nameField);
        QVERIFY(copyTemplate());
        QDir::setCurrent(m_dir->path());
        ScriptedDialogs dialogs;
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
        auto addRows = [&](int n, const char* what) {
            for (int i = 0; i < n; ++i)
                fixture::exec(m_db, QStringLiteral("insert into %1 (%2) values ('%3 %4')")
                                        .arg(table, nameField)
                                        .arg(QLatin1String(what))
                                        .arg(i));
        };
        addRows(9, "Imported"); // keys 4 to 12

        QM_menu->findChild<QAction*>(menu)->trigger();
        auto* w = QM_menu->findChild<qm::MaintenanceWindow*>(windowName);
        QVERIFY(w && w->isVisible());
        auto button = [w](const char* name) {
            auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
            if (!b)
                qFatal("no button %s", name);
            return b;
        };
        auto* keyEdit = w->findChild<QLineEdit*>(QStringLiteral("DBE_") + key);
        auto* nameEdit = w->findChild<QPlainTextEdit*>(QStringLiteral("DBM_") + nameField);
        QVERIFY(keyEdit && nameEdit);

        button("Insert")->click();
        QCOMPARE(keyEdit->text(), QStringLiteral("13"));
        nameEdit->setPlainText(QStringLiteral("Typed here"));
        addRows(2, "Written meanwhile"); // keys 13 and 14
        button("Post")->click();
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        QCOMPARE(fixture::scalar(m_db, QStringLiteral("select group_concat(%1) from %2 where %3 = 'Typed here'")
                                           .arg(key, table, nameField)),
                 QStringLiteral("15"));
        QCOMPARE(fixture::scalar(m_db, QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("15"));
        qm::RecordSet* rs = w->recordSet();
        QStringList shown;
        for (int r = 0; r < rs->rowCount(); ++r)
            if (rs->value(r, rs->fieldIndex(nameField)) == QLatin1String("Typed here"))
                shown << rs->value(r, rs->fieldIndex(key));
        QCOMPARE(shown, QStringList{QStringLiteral("15")});

        button("Insert")->click();
        QCOMPARE(keyEdit->text(), QStringLiteral("16"));
        button("Cancel")->click();
        qm::destroyWindows();
        QVERIFY(dialogs.errors.isEmpty());
    }

    // A NUL pasted into a criterion would end the engine's pattern early and
    // match every author: the query is refused with a message instead.
    void criterionWithNulFindsNothingMore()
    {
        QVERIFY(copyTemplate());
        QDir::setCurrent(m_dir->path());
        ScriptedDialogs dialogs;
        qm::createWindows();
        QM_menu->show();
        QM_menu->findChild<QAction*>(QStringLiteral("maintain_Authors"))->trigger();
        auto* w = QM_menu->findChild<qm::MaintenanceWindow*>(QStringLiteral("authors"));
        QVERIFY(w);
        w->findChild<QAbstractButton*>(QStringLiteral("Btn_EntQry"))->click();
        auto* criterion = w->findChild<QPlainTextEdit*>(QStringLiteral("M_author_name"));
        QVERIFY(criterion);
        criterion->setPlainText(QStringLiteral("Nobody") + QChar(0) + QStringLiteral("at all"));
        w->findChild<QAbstractButton*>(QStringLiteral("Btn_ExecQry"))->click();
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors.first().contains(QStringLiteral("NUL")), qPrintable(dialogs.errors.first()));
        QVERIFY(!w->recordSet()->active() || w->recordSet()->rowCount() == 0);
        qm::destroyWindows();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--start-up-in") == 0) {
        std::printf("%s\n", startUpIn(QString::fromLocal8Bit(argv[2])).toUtf8().constData());
        return 0;
    }
    TestDatabaseFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_databasefile.moc"
