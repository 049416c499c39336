/*
 * Clicks on the titles of a grid's header and checks the sort keys the clicks leave in the data
 * set, the titles then shown, and the row that is current. Each data row is a list of clicks,
 * played in order on a freshly opened set with its own source, grid and header, over a database
 * created once for the whole run. The clicks of a row build on each other, so the expected keys
 * and titles describe the state after the last one.
 */
#include "matchesfixture.h"
#include "widgets/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/sortheader.h"
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

class TstSortHeader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase() { m_db = fixture::createDatabase(m_dir.path(), matches::rows()); }

    // Clicks on titles ("^" for Ctrl+click), the keys they leave and the titles shown.
    void clicks_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("click: ascending")
            << QStringList{"YEAR"} << QStringList{"year"} << QStringList{"VOLUME", "ISSUE", "PAGE", "YEAR ▲", "TITLE"};
        QTest::newRow("second: descending") << QStringList{"YEAR", "YEAR"} << QStringList{"year desc"}
                                            << QStringList{"VOLUME", "ISSUE", "PAGE", "YEAR ▼", "TITLE"};
        QTest::newRow("third: the query's order") << QStringList{"YEAR", "YEAR", "YEAR"} << QStringList{}
                                                  << QStringList{"VOLUME", "ISSUE", "PAGE", "YEAR", "TITLE"};
        // With several keys the arrow is followed by the key's rank, which follows the order of
        // the clicks and not that of the columns: YEAR is 1 though it stands fourth.
        QTest::newRow("ctrl adds keys") << QStringList{"YEAR", "^ISSUE", "^PAGE"}
                                        << QStringList{"year", "issue", "page"}
                                        << QStringList{"VOLUME", "ISSUE ▲2", "PAGE ▲3", "YEAR ▲1", "TITLE"};
        QTest::newRow("ctrl turns a key")
            << QStringList{"YEAR", "^ISSUE", "^ISSUE"} << QStringList{"year", "issue desc"}
            << QStringList{"VOLUME", "ISSUE ▼2", "PAGE", "YEAR ▲1", "TITLE"};
        // After three clicks the keys are year, issue, page; the fourth turns ISSUE to descending
        // and the fifth drops it, so PAGE moves up from ▲3 to ▲2.
        QTest::newRow("ctrl drops a key")
            << QStringList{"YEAR", "^ISSUE", "^PAGE", "^ISSUE", "^ISSUE"} << QStringList{"year", "page"}
            << QStringList{"VOLUME", "ISSUE", "PAGE ▲2", "YEAR ▲1", "TITLE"};
        QTest::newRow("a plain click starts over") << QStringList{"YEAR", "^ISSUE", "TITLE"} << QStringList{"title"}
                                                   << QStringList{"VOLUME", "ISSUE", "PAGE", "YEAR", "TITLE ▲"};
        QTest::newRow("ctrl on no keys") << QStringList{"^PAGE"} << QStringList{"page"}
                                         << QStringList{"VOLUME", "ISSUE", "PAGE ▲", "YEAR", "TITLE"};
    }
    void clicks()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, titles);
        // Declared before the source and the grid that are built on it, so it is destroyed after
        // them.
        auto set = matches::open(m_db);
        qm::DataSource source(QStringLiteral("DS_v_qm_idx"), set.get());
        qm::DBGrid grid;
        grid.bind(&source);
        grid.setReadOnly(true);
        const QStringList names{"VOLUME", "ISSUE", "PAGE", "YEAR", "TITLE"};
        std::vector<qm::GridColumn> columns;
        for (const QString& n : names)
            columns.push_back({n, n.toLower(), 80});
        grid.setColumns(columns);
        new qm::SortHeader(grid.horizontalHeader(), grid.dataModel());
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        set->moveTo(2); // article 3

        QHeaderView* header = grid.horizontalHeader();
        for (const QString& click : clicks) {
            const bool ctrl = click.startsWith(u'^');
            const int section = names.indexOf(ctrl ? click.mid(1) : click);
            // Aims at the middle of the section: near an edge QHeaderView takes a press as the
            // start of a resize, not as a click on the title.
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
        }

        QStringList actual;
        for (const qm::SortKey& k : set->sortKeys())
            actual << set->field(k.field).name + (k.descending ? QStringLiteral(" desc") : QString());
        QCOMPARE(actual, keys);
        QStringList shown;
        for (int s = 0; s < header->count(); ++s)
            shown << grid.model()->headerData(s, Qt::Horizontal).toString();
        QCOMPARE(shown, titles);
        // The grid shows the rows in the new order and the same article stays current.
        QCOMPARE(set->fieldText(0), QStringLiteral("3"));
        QCOMPARE(grid.currentIndex().row(), set->recNo());
        // Comparing the far end as well shows that grid and set agree on the order beyond the
        // current row; column 4 is TITLE, counted from 0.
        const int last = set->rowCount() - 1;
        QCOMPARE(grid.model()->index(last, 4).data().toString(),
                 set->value(last, set->fieldIndex(QStringLiteral("title"))));
    }
};

QTEST_MAIN(TstSortHeader)
#include "tst_sortheader.moc"
