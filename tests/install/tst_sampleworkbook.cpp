// The sample workbook shipped with the data: shown in the import window over the
// demo index, it offers the articles of the issues after the demo's last one, and
// the import adds them with their new authors and category.
#include "support/fixturedb.h"
#include "support/scripteddialogs.h"
#include "import/sdfdataset.h"
#include "import/tqm_import_xls.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

class TestSampleWorkbook : public QObject {
    Q_OBJECT
private slots:
    void importsIntoTheDemoIndex()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString db = dir.filePath(QStringLiteral("QM_idx.db"));
        QVERIFY(QFile::copy(QStringLiteral(QM_DEMO_DB), db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const auto scalar = [&](const char* sql) { return fixture::scalar(db, QString::fromLatin1(sql)); };
        const int articlesBefore = scalar("select count(*) from qm_idx").toInt();
        const QString lastIssue = scalar("select max(issue) from qm_idx");

        ScriptedDialogs dialogs;
        dialogs.files.push_back(QStringLiteral(QM_SAMPLE_WORKBOOK));
        {
            Tqm_import_XLS window;
            window.showWindow();
            QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
            QCOMPARE(window.E_qm_last_issue->text(), lastIssue);
            QCOMPARE(window.E_xls_index_rows->text(), QStringLiteral("35")); // titles and 34 articles
            QCOMPARE(window.SdfDS_import->rowCount(), 31); // three rows of the last registered issue hidden
            // As the help page says: the demo holds other articles under issue 33.
            QCOMPARE(window.L_xls_duplicates->text(), QStringLiteral("0 of 34 rows are already in the index; 0 more look like entries already there"));
            QVERIFY(window.L_qm_odd_issues->isHidden());
            window.Btn_analyze->click();
            QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
            QVERIFY2(dialogs.messages.value(0).startsWith(QStringLiteral(
                         "Imported 31 articles, 2 new authors, 1 new category; 0 rows were already in the index")),
                     qPrintable(dialogs.messages.value(0)));
            QCOMPARE(window.E_qm_last_issue->text(), QStringLiteral("36"));
            QCOMPARE(window.SdfDS_import->rowCount(), 0);
            QVERIFY(!window.Btn_analyze->isEnabled());
        }
        QCOMPARE(scalar("select count(*) from qm_idx").toInt(), articlesBefore + 31);
        QCOMPARE(scalar("select count(*) from qm_idx where issue in (34, 35, 36)"), QStringLiteral("31"));
        QCOMPARE(
            scalar("select count(*) from authors where author_name in ('Marigold Featherstone', 'Tobias Quillon')"),
            QStringLiteral("2"));
        QCOMPARE(scalar("select count(*) from categories where category = 'Pen clubs abroad'"), QStringLiteral("1"));
        // Names of the demo index are matched, not added again.
        QCOMPARE(scalar("select count(*) from authors where author_name = 'Agnes Stainforth'"), QStringLiteral("1"));
        QCOMPARE(scalar("select a.author_name from qm_idx q join authors a on a.pk_authors = q.cod_author "
                        "where q.title = 'Index of volume 3'"),
                 QStringLiteral("Agnes Stainforth"));
        QDir::setCurrent(oldDir);
    }
};

QTEST_MAIN(TestSampleWorkbook)
#include "tst_sampleworkbook.moc"
