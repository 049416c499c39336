// The query window's matches sorted by clicks on the grid's titles, exported,
// printed and copied, driven by objectName on a small database.
#include "db/recordset.h"
#include "results/exportmatches.h"
#include "querywindowfixture.h"
#include "query/tv_qm_idx_query_g.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include "widgets/fontsettings.h"
#include <QSettings>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using Clicks = QList<QPair<int, bool>>; // grid column, with Ctrl
Q_DECLARE_METATYPE(Clicks)

namespace {

enum Column { Volume = 0, Issue = 1, Page = 2, Year = 3, Author = 5 };

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class TestQueryResults : public QObject, private QueryWindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void titleClicksSort_data();
    void titleClicksSort();
    void newQueryStartsInQueryOrder();
    void exportsTheMatchesInTheirOrder();
    void printPreviewRendersTheList();
    void copiesRowsAndReference();
    void popupInGridAndForm();

private:
    template <typename T>
    T* c(const char* name) const
    {
        return w->control<T>(QLatin1String(name));
    }
    qm::DBGrid* grid() const { return c<qm::DBGrid>("DBG_manyrows"); }
    void clickTitle(int column, bool ctrl = false) const;
    QString title(int column) const;
    QString currentPk() const { return w->Sqlite3DS_v_qm_idx->fieldText(QStringLiteral("pk_qm_idx")); }
    QString pks() const;
    QString sqlOrder(const QString& orderBy) const;
    void executeVolumeAndYear(const QString& volume, const QString& year);
};

void TestQueryResults::init()
{
    openWindow();
}

void TestQueryResults::cleanup()
{
    closeWindow();
}

void TestQueryResults::clickTitle(int column, bool ctrl) const
{
    QHeaderView* h = grid()->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
}

QString TestQueryResults::title(int column) const
{
    return grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString TestQueryResults::pks() const
{
    const qm::RecordSet* set = w->Sqlite3DS_v_qm_idx;
    QStringList out;
    for (int r = 0; r < set->rowCount(); ++r)
        out << set->value(r, set->fieldIndex(QStringLiteral("pk_qm_idx")));
    return out.join(u',');
}

QString TestQueryResults::sqlOrder(const QString& orderBy) const
{
    return fixture::scalar(m_db, QStringLiteral("select group_concat(pk_qm_idx, ',') from "
                                                "(select pk_qm_idx from v_qm_idx order by %1)")
                                     .arg(orderBy));
}

void TestQueryResults::executeVolumeAndYear(const QString& volume, const QString& year)
{
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", volume);
    QM_TYPE(w, "E_year", year);
    QM_CLICK(w, "Btn_ExecQry");
}

void TestQueryResults::titleClicksSort_data()
{
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QString>("orderBy");    // the same order in SQL; ties keep the query's order
    QTest::addColumn<QStringList>("titles"); // YEAR, PAGE, AUTHOR NAME after the clicks

    QTest::newRow("ascending") << Clicks{{Year, false}} << "year, pk_qm_idx"
                               << QStringList{"YEAR \u25B2", "PAGE", "AUTHOR NAME"};
    QTest::newRow("descending") << Clicks{{Author, false}, {Author, false}} << "author_name desc, pk_qm_idx"
                                << QStringList{"YEAR", "PAGE", "AUTHOR NAME \u25BC"};
    QTest::newRow("third click restores") << Clicks{{Year, false}, {Year, false}, {Year, false}} << "pk_qm_idx"
                                          << QStringList{"YEAR", "PAGE", "AUTHOR NAME"};
    QTest::newRow("another column starts afresh") << Clicks{{Year, false}, {Page, false}} << "page, pk_qm_idx"
                                                  << QStringList{"YEAR", "PAGE \u25B2", "AUTHOR NAME"};
    QTest::newRow("ctrl adds a key") << Clicks{{Year, false}, {Page, true}, {Page, true}}
                                     << "year, page desc, pk_qm_idx"
                                     << QStringList{"YEAR \u25B21", "PAGE \u25BC2", "AUTHOR NAME"};
}

// The grid, the navigator and the one-row form all follow the order; the
// current article stays current.
void TestQueryResults::titleClicksSort()
{
    QFETCH(Clicks, clicks);
    QFETCH(QString, orderBy);
    QFETCH(QStringList, titles);

    QM_CLICK(w, "Btn_ExecQry");
    QM_CLICK(w, "Btn_Browse");
    QCOMPARE(pks(), sqlOrder("pk_qm_idx"));
    w->Sqlite3DS_v_qm_idx->moveTo(2);
    const QString current = currentPk();

    for (const auto& [column, ctrl] : clicks)
        clickTitle(column, ctrl);
    QCOMPARE(pks(), sqlOrder(orderBy));
    QCOMPARE((QStringList{title(Year), title(Page), title(Author)}), titles);
    QCOMPARE(currentPk(), current);
    QCOMPARE(grid()->currentIndex().row(), w->Sqlite3DS_v_qm_idx->recNo());

    QM_CLICK(c<QWidget>("DBN_qm_idx_query"), "Last");
    const QString last = sqlOrder(orderBy).section(u',', -1);
    QCOMPARE(currentPk(), last);
    QCOMPARE(grid()->currentIndex().row(), 5);
    QCOMPARE(c<qm::DBEdit>("DBE_page")->text(),
             fixture::scalar(m_db, "select ifnull(page, '') from v_qm_idx where pk_qm_idx = " + last));
}

void TestQueryResults::newQueryStartsInQueryOrder()
{
    QM_CLICK(w, "Btn_ExecQry");
    QM_CLICK(w, "Btn_Browse");
    clickTitle(Page);
    clickTitle(Page);
    QCOMPARE(pks(), sqlOrder("page desc"));
    QM_CLICK(w, "Btn_Browse");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(pks(), sqlOrder("pk_qm_idx"));
    QCOMPARE(title(Page), QStringLiteral("PAGE"));
}

// The grid's titles and columns in the grid's order, the rows in the sorted order,
// written whole or not at all.
void TestQueryResults::exportsTheMatchesInTheirOrder()
{
    executeVolumeAndYear("2", "1951");
    QM_CLICK(w, "Btn_Browse");
    clickTitle(Page);
    clickTitle(Page);

    const QString typed = m_dir->filePath("matches");
    m_dialogs->saves.push_back({typed, qm::exportFilters().at(0)});
    QM_TRIGGER(w, "MI_ExportMatches");
    QCOMPARE(m_dialogs->saveFilters, QStringList{qm::exportFilters().join(";;")});
    const QByteArray csv =
        "\xEF\xBB\xBFVOLUME,ISSUE,PAGE,YEAR,DATE,AUTHOR NAME,CATEGORY,PERIODICITY,TITLE,PART,NOTES\r\n"
        "2,4,12,1951,February 1951,Cordelia Carrow and Dorian Dunmore,Inks and pigments,bimonthly,"
        "Iron gall ink: 100% safe?,,See also_the letters page.\r\n"
        "2,4,9,1951,February 1951,Agnes Ashdown,Fountain pens,bimonthly,Steam-bent quills,,\r\n"
        "2,3,2,1951,January 1951,Cordelia Carrow and Dorian Dunmore,Inks and pigments,monthly,"
        "\"The \"\"Silver Wren\"\" revisited\",,\"The \"\"long\"\" version.\"\r\n";
    QCOMPARE(readAll(typed + ".csv"), csv);
    // Said on the message line, under the grid, covering nothing.
    auto* msg = c<QLineEdit>("E_messages");
    QVERIFY(!msg->isHidden());
    QCOMPARE(msg->text(), "Exported 3 articles to " + QDir::toNativeSeparators(typed + ".csv"));
    QVERIFY(!msg->geometry().intersects(grid()->geometry()));
    QVERIFY(!msg->geometry().intersects(c<QWidget>("DBN_qm_idx_query")->geometry()));

    // The web page filter with a name typed without a suffix; the title is the
    // query that found the matches, not the operator switched since.
    QM_TRIGGER(w, "Qry_Operator");
    m_dialogs->saves.push_back({typed, qm::exportFilters().at(1)});
    QM_TRIGGER(w, "MI_ExportMatches");
    QVERIFY(readAll(typed + ".html").contains("<title>Volume is 2 and year is 1951</title>"));
    QCOMPARE(msg->text(), "Exported 3 articles to " + QDir::toNativeSeparators(typed + ".html"));

    // A name typed without a suffix that names an existing file asks first.
    m_dialogs->saves.push_back({typed, qm::exportFilters().at(0)});
    m_dialogs->answers.push_back(QMessageBox::No);
    clickTitle(Page); // the order of the query again
    QM_TRIGGER(w, "MI_ExportMatches");
    QCOMPARE(m_dialogs->questions.size(), 1);
    QVERIFY(m_dialogs->questions.first().contains(QDir::toNativeSeparators(typed + ".csv")));
    QCOMPARE(readAll(typed + ".csv"), csv);

    // A write that fails part-way (the file size limit stands in for a full disk).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    m_dialogs->saves.push_back({typed + ".csv", qm::exportFilters().at(0)});
    QM_TRIGGER(w, "MI_ExportMatches");
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(m_dialogs->errors.size(), 1);
    QVERIFY2(m_dialogs->errors.first().contains(typed + ".csv"), qPrintable(m_dialogs->errors.first()));
    m_dialogs->errors.clear();
    QCOMPARE(readAll(typed + ".csv"), csv);
    QCOMPARE(QDir(m_dir->path()).entryList({"matches*"}, QDir::Files), (QStringList{"matches.csv", "matches.html"}));
}

void TestQueryResults::printPreviewRendersTheList()
{
    QM_CLICK(w, "Btn_ExecQry");
    int pages = -1;
    QTimer::singleShot(0, this, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        if (widget && QTest::qWaitFor([&] { return widget->pageCount() > 0; }, 10000))
            pages = widget->pageCount();
        preview->reject();
    });
    // Should the preview never open, nothing waits for it.
    QTimer::singleShot(20000, this, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QM_TRIGGER(w, "MI_PrintMatches");
    QCOMPARE(pages, 1);
}

void TestQueryResults::copiesRowsAndReference()
{
    QM_CLICK(w, "Btn_ExecQry");
    QM_CLICK(w, "Btn_Browse");
    clickTitle(Page);
    // View rows 1 and 0 under the page order: articles 4 (page 2) and 1 (page 3).
    auto* selection = grid()->selectionModel();
    selection->select(grid()->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(grid()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(
        QApplication::clipboard()->text(),
        QStringLiteral("VOLUME\tISSUE\tPAGE\tYEAR\tDATE\tAUTHOR NAME\tCATEGORY\tPERIODICITY\tTITLE\tPART\tNOTES\n"
                       "2\t3\t2\t1951\tJanuary 1951\tCordelia Carrow and Dorian Dunmore\tInks and pigments\tmonthly\t"
                       "The \"Silver Wren\" revisited\t\tThe \"long\" version.\n"
                       "1\t1\t3\t1950\tJanuary 1950\tAgnes Ashdown\tFountain pens\tmonthly\tThe golden nib\t\t\n"));

    // A reference a line for the rows selected, in the order shown; the first
    // author surname first, the title's quotes made single, month and year of the issue.
    QApplication::clipboard()->clear();
    QM_TRIGGER(w, "MI_CopyReference");
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Carrow, Cordelia, and Dorian Dunmore. \"The 'Silver Wren' revisited\". The Quillmaker 2, "
                            "no. 3 (January 1951): 2.\n"
                            "Ashdown, Agnes. \"The golden nib\". The Quillmaker 1, no. 1 (January 1950): 3."));

    // In the form, the article shown, with the magazine's title of the settings
    // file; its key works without the menu.
    QSettings(qm::settingsFilePath(), QSettings::IniFormat).setValue("References/Magazine", "Quill & Ink");
    QM_CLICK(w, "Btn_Browse");
    w->Sqlite3DS_v_qm_idx->moveTo(2); // article 3 under the page order
    QApplication::clipboard()->clear();
    w->activateWindow();
    c<QWidget>("Btn_Browse")->setFocus();
    QTest::keyClick(c<QWidget>("Btn_Browse"), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("O'Brannagh, Bertram. \"My grandfather's inkwell\". Quill & Ink 1, no. 2 (February 1950): 5."));

    // Entering criteria closes the matches: nothing to export, print or copy.
    QM_CLICK(w, "Btn_EntQry");
    for (const char* item : {"MI_ExportMatches", "MI_PrintMatches", "MI_CopyReference"})
        QVERIFY(!w->findChild<QAction*>(item)->isEnabled());
}

// The one popup menu, the new items after the old ones, opens over the grid and
// over the one-row form's background.
void TestQueryResults::popupInGridAndForm()
{
    QStringList items;
    for (const QAction* a : w->PM_Query_G->actions())
        items << a->objectName();
    QCOMPARE(items, (QStringList{"MI_Close", "Qry_Operator", "MI_IgnoreAccents", "MI_RecentQueries", "MI_ExportMatches",
                                 "MI_PrintMatches", "MI_CopyReference", "MI_FindAnything"}));
    // The items show their keys.
    const QList<QPair<const char*, QKeySequence>> keys{{"MI_FindAnything", QKeySequence(Qt::CTRL | Qt::Key_K)},
                                                       {"MI_ExportMatches", QKeySequence(Qt::CTRL | Qt::Key_E)},
                                                       {"MI_PrintMatches", QKeySequence(Qt::CTRL | Qt::Key_P)},
                                                       {"MI_CopyReference", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}};
    for (const auto& [name, key] : keys) {
        const QAction* a = w->findChild<QAction*>(name);
        QCOMPARE(a->shortcut(), key);
        QVERIFY(a->isShortcutVisibleInContextMenu());
    }

    const auto popupOver = [this](QWidget* target) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        const bool shown = QTest::qWaitFor([this] { return w->PM_Query_G->isVisible(); }, 2000);
        w->PM_Query_G->hide();
        return shown;
    };
    QVERIFY(popupOver(w->client()));
    QM_CLICK(w, "Btn_Browse");
    QVERIFY(popupOver(grid()->viewport()));
}

QTEST_MAIN(TestQueryResults)
#include "tst_queryresults.moc"
