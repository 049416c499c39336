// The Statistics window: its counts checked bar by bar against counts of the
// view made here, and the window driven in the running program: a bar opens its
// articles in the query window (logged as any query), over the whole index and
// over the current matches; the chart and its numbers saved.
#include "app/startup.h"
#include "core/errors.h"
#include "app/statisticslink.h"
#include "app/tqm_menu.h"
#include "query/tv_qm_idx_query_g.h"
#include "statistics/articlecounts.h"
#include "statistics/tqm_statistics.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/dbedit.h"
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using qm::ChartKind;

// QTest::addColumn takes only types known to Qt's meta-type system, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(qm::ChartKind)

namespace {

// 300 articles over volumes 1 to 3 (years 1950 to 1952; issue 4 of volume 3 has
// no date row: its year is unknown), 25 categories of unequal size and some
// articles of none, four authors.
QStringList statisticsRows()
{
    // The remainders fix the sizes the tests rely on. Volume is 1 + i % 3 and issue 1 + i % 4, so
    // each pair of them gets 25 articles; volume 3, issue 4 gets 11, 23, ... 299, the 25 without a
    // year. Each author has 75 articles. The 17 multiples of 17 have no category; the other
    // articles up to 150 share categories 1 to 5, and the later ones spread over all 25, which
    // makes the first five far larger than the rest.
    QStringList rows;
    for (int v = 1; v <= 3; ++v)
        for (int n = 1; n <= 4; ++n)
            if (!(v == 3 && n == 4))
                rows << QStringLiteral("insert into cross_issue_date values (%1, %2, %3, %4, 'Issue %4', 'monthly', NULL)")
                            .arg(v * 10 + n)
                            .arg(v)
                            .arg(1949 + v)
                            .arg(n);
    for (int c = 1; c <= 25; ++c)
        rows << QStringLiteral("insert into categories values (%1, 'Category %1%2', NULL)")
                    .arg(c)
                    .arg(c == 3 ? QStringLiteral(", inks") : QString());
    rows << "insert into authors values (1, 'Agnes Ashdown', NULL)"
         << "insert into authors values (2, 'Bertram O''Brannagh', NULL)"
         << "insert into authors values (3, 'Cordelia Carrow', NULL)"
         << "insert into authors values (4, 'Dorian Dunmore', NULL)"
         << "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
            "insert into qm_idx select i, 1 + i % 3, 1 + i % 4, i, "
            "case when i % 17 = 0 then NULL when i <= 150 then 1 + i % 5 else 1 + i % 25 end, "
            "'Article ' || i, NULL, 1 + i % 4, NULL from n";
    return rows;
}

// The name is relative, so this reads the log in the current directory, which initTestCase sets to
// the temporary one. A log that does not exist reads as empty text.
QString queryLog()
{
    QFile f(QStringLiteral("SQL_Queries_QM.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstStatistics : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    QString m_oldCwd;
    ScriptedDialogs* m_dialogs = nullptr;

    // The count of the view's articles where condition holds (and the source's clause).
    qint64 viewCount(const QString& condition, const QString& within = QStringLiteral("1 = 1"))
    {
        // Both conditions are pasted in as SQL text, so a quote inside a value must already be
        // doubled by the caller. The brackets keep an "or" in one condition from reaching into the
        // other.
        return fixture::scalar(m_db, QStringLiteral("select count(*) from v_qm_idx where (%1) and (%2)")
                                         .arg(condition, within))
            .toLongLong();
    }

    bool waitForChart(QSignalSpy& spy)
    {
        // QSignalSpy::wait waits for a further signal, so a chart drawn before the call would be
        // missed without the first test. For the same reason a spy that has already recorded a
        // drawing must be cleared before the action whose chart is awaited, or this returns at
        // once.
        return !spy.isEmpty() || spy.wait(10000);
    }

private slots:
    void initTestCase()
    {
        // The log is opened by a relative name, so the tests run inside the temporary directory.
        // cleanupTestCase goes back before m_dir removes that directory, because some systems
        // refuse to delete the current one.
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_db = fixture::createDatabase(m_dir.path(), statisticsRows());
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    // Each chart's bars against the view: per year and volume every value, per
    // category the 20 largest and the rest together; over the whole index (read
    // from the tables) and over a query's rows (read through its statement).
    void countsAgreeWithTheView_data()
    {
        QTest::addColumn<ChartKind>("kind");
        QTest::addColumn<bool>("matches");
        for (const bool matches : {false, true}) {
            const char* const over = matches ? "matches" : "index";
            QTest::addRow("per year, %s", over) << ChartKind::PerYear << matches;
            QTest::addRow("per volume, %s", over) << ChartKind::PerVolume << matches;
            QTest::addRow("per category, %s", over) << ChartKind::PerCategory << matches;
            QTest::addRow("author per year, %s", over) << ChartKind::AuthorPerYear << matches;
        }
    }
    void countsAgreeWithTheView()
    {
        QFETCH(ChartKind, kind);
        QFETCH(bool, matches);
        // A query as the query window runs it: values bound, ordered, limited.
        const qm::ArticleSource source =
            matches ? qm::ArticleSource{QStringLiteral("Select * from v_qm_idx  where 1 = 1  AND  page > ?1 "
                                                       "order by pk_qm_idx limit 250"),
                                        {QStringLiteral("20")}}
                    : qm::ArticleSource{};
        // The same selection written out with its value, for counting on the view. Order and limit
        // have to match the statement above: pages 21 to 300 are 280 articles, of which the limit
        // keeps the first 250, so a count that lost the limit would show up as 280.
        const QString within = matches ? QStringLiteral("pk_qm_idx in (select pk_qm_idx from v_qm_idx where page > 20 "
                                                        "order by pk_qm_idx limit 250)")
                                       : QStringLiteral("1 = 1");
        const QString author = QStringLiteral("Bertram O'Brannagh");
        const qm::ArticleCounts counts = qm::countArticles(m_db, kind, source, author);
        const QString authorCondition = QStringLiteral("author_name = 'Bertram O''Brannagh'");
        QCOMPARE(counts.total, viewCount(kind == ChartKind::AuthorPerYear ? authorCondition : "1 = 1", within));
        QVERIFY(!counts.bars.empty());
        qint64 sum = 0;
        for (const qm::ChartBar& bar : counts.bars) {
            sum += bar.count;
            QString condition;
            // This bar pools several categories, so there is no single condition to count it by.
            // Its size is still checked, through the sum after the loop.
            if (bar.label == u"other") {
                QCOMPARE(kind, ChartKind::PerCategory);
                QVERIFY(bar.criteria.empty());
                continue;
            }
            if (bar.criteria.empty()) { // a year or a category the index does not know
                QVERIFY(bar.label == u"unknown" || bar.label == u"no category");
                condition = kind == ChartKind::PerCategory ? "category is null" : "year is null";
            } else {
                // The first criterion is the bar's own value, and its box is an index into
                // articleFields(), which gives the view's column. For the 1950 bar the condition
                // becomes year = '1950'.
                const qm::BarCriterion& c = bar.criteria.front();
                const QString column = qm::articleFields()[c.box].column;
                QCOMPARE(c.text, bar.label);
                condition = QStringLiteral("%1 = '%2'").arg(column, QString(c.text).replace("'", "''"));
            }
            // An author's bar carries the author as a second criterion, so that opening it selects
            // that author's articles and not the whole year's. A bar without a known year has no
            // criteria, but its count is still narrowed to the author.
            if (kind == ChartKind::AuthorPerYear) {
                condition += " and " + authorCondition;
                if (!bar.criteria.empty()) {
                    QCOMPARE(bar.criteria.size(), std::size_t(2));
                    QCOMPARE(bar.criteria[1].box, qm::CAuthorName);
                    QCOMPARE(bar.criteria[1].text, author);
                }
            }
            QVERIFY2(bar.count == viewCount(condition, within), qPrintable(bar.label));
        }
        // Together with the check of each bar this shows that no article is left out or counted in
        // two bars, and it is what covers "other".
        QCOMPARE(sum, counts.total);
        if (kind == ChartKind::PerCategory) {
            // 25 categories and "no category": the 20 largest, largest first, then "other".
            QCOMPARE(int(counts.bars.size()), qm::kLargestCategories + 1);
            QCOMPARE(counts.bars.back().label, QStringLiteral("other"));
            // The comparison stops before "other", which may well be larger than the bar in front
            // of it: over the whole index it pools six groups of 5 articles, 30 in all, and
            // follows a bar of 5.
            for (int i = 1; i < qm::kLargestCategories; ++i)
                QVERIFY(counts.bars[std::size_t(i - 1)].count >= counts.bars[std::size_t(i)].count);
        }
        if (kind == ChartKind::PerYear && !matches)
            QCOMPARE(counts.bars.back().label, QStringLiteral("unknown"));
    }

    void numbersAsCsv()
    {
        const qm::ArticleCounts counts = qm::countArticles(m_db, ChartKind::PerCategory, {});
        const QString path = m_dir.filePath(QStringLiteral("numbers.csv"));
        qm::saveCountsCsv(counts, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // a spreadsheet then reads it as UTF-8
        // The file ends with a line break, which would leave an empty last part. The byte order
        // mark is dropped by fromUtf8, so the heading below compares without it.
        const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One line for each bar, plus the heading and the total: 21 + 2 = 23 here.
        QCOMPARE(lines.size(), int(counts.bars.size()) + 2);
        QCOMPARE(lines[0], QStringLiteral("Category,Articles"));
        // The comma in the name forces the quotes, without which the line would read as three
        // fields. Category 3 has 34 articles, enough for a bar of its own, so its line cannot
        // vanish into "other".
        QVERIFY(lines.contains(QStringLiteral("\"Category 3, inks\",%1").arg(viewCount("category = 'Category 3, inks'"))));
        QCOMPARE(lines.last(), QStringLiteral("Total,300"));
        bool refused = false;
        try {
            // A directory cannot be opened as a file for writing, which makes the save fail on any
            // system; the error has to carry the path it was given.
            qm::saveCountsCsv(counts, m_dir.path());
        } catch (const qm::FileError& e) {
            refused = e.fileName() == m_dir.path();
        }
        QVERIFY(refused);
    }

    // QtTest calls this before each test function and each data row, and cleanup after it even
    // when a check has failed. So every test starts with no log, with no scripted answers or
    // recorded errors left over, and with new windows. The dialogs are set up before the windows,
    // and cleanup takes both down in reverse order.
    void init()
    {
        QFile::remove(QStringLiteral("SQL_Queries_QM.log"));
        m_dialogs = new ScriptedDialogs;
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
    }
    void cleanup()
    {
        qm::destroyWindows();
        delete m_dialogs;
        m_dialogs = nullptr;
    }

    // Whole index: the 1950 bar runs "Year 1950" in the query window, logged.
    void barOpensItsArticles()
    {
        Tqm_statistics* stats = qm::statisticsWindow();
        // The spy is connected before the window is opened, so that the chart drawn on opening
        // cannot slip past it.
        QSignalSpy drawn(stats, &Tqm_statistics::chartDrawn);
        QM_TRIGGER(QM_menu, "statistics");
        QVERIFY(stats->isVisible());
        QVERIFY(waitForChart(drawn));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(stats->counts().total, 300);
        // The chart takes the window's font.
        QCOMPARE(stats->CV_chart->chart()->titleFont().family(), stats->font().family());

        const auto& bars = stats->counts().bars;
        const auto bar1950 = std::find_if(bars.cbegin(), bars.cend(), [](const qm::ChartBar& b) { return b.label == "1950"; });
        QVERIFY(bar1950 != bars.cend());
        // A bar is named by its index in counts().bars, which is why the iterator is turned into a
        // distance.
        stats->barClicked(int(bar1950 - bars.cbegin()));
        QVERIFY(v_qm_idx_query_g->isVisible());
        QCOMPARE(v_qm_idx_query_g->E_year->text(), QStringLiteral("1950"));
        QCOMPARE(v_qm_idx_query_g->DBE_records_found->text(), QString::number(bar1950->count));
        const QStringList log = queryLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A single query fills three lines of the log, and the statement is the second. The same
        // number is expected again at the end, which shows that the bars without criteria ran
        // nothing.
        QCOMPARE(log.size(), 3);
        QVERIFY2(log[1].endsWith(QStringLiteral("where 1 = 1 AND year = '1950'")), qPrintable(log[1]));

        // "unknown" and "other" say why nothing opens; nothing is run.
        QCOMPARE(bars.back().label, QStringLiteral("unknown"));
        stats->barClicked(int(bars.size()) - 1);
        QVERIFY(stats->E_messages->text().contains(QStringLiteral("no query can select")));
        QCOMPARE(queryLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 3);
    }

    // Over the current matches: the chart counts them and follows a new query; a
    // bar's criterion is added to the query's own.
    void barWithinTheMatches()
    {
        Tv_qm_idx_query_g* q = v_qm_idx_query_g;
        QM_TRIGGER(QM_menu, "query_QMW_Index");
        q->Btn_EntQryClick();
        q->E_volume->setText(QStringLiteral("2"));
        q->Btn_ExecQryClick();
        // Volume 2 holds the articles with i % 3 = 1, 100 of the 300, so the chart's total cannot
        // be mistaken for that of the whole index.
        const qint64 volume2 = viewCount("volume = 2");
        QCOMPARE(q->DBE_records_found->text(), QString::number(volume2));

        Tqm_statistics* stats = qm::statisticsWindow();
        QM_TRIGGER(QM_menu, "statistics");
        QSignalSpy drawn(stats, &Tqm_statistics::chartDrawn);
        stats->CB_chart->setCurrentIndex(2);
        stats->CB_source->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which QComboBox keeps for a choice
        // made by the user, so the test emits it by hand.
        emit stats->CB_source->activated(1);
        QVERIFY(waitForChart(drawn));
        QCOMPARE(stats->counts().kind, ChartKind::PerCategory);
        QCOMPARE(stats->counts().total, volume2);

        // Taken as a copy, because the click below runs a new query and the window then replaces
        // its counts.
        const qm::ChartBar bar = stats->counts().bars.front();
        // Forgets the chart drawn above; otherwise the next waitForChart would return at once and
        // the old total would be compared.
        drawn.clear();
        stats->barClicked(0);
        QCOMPARE(q->E_volume->text(), QStringLiteral("2"));
        QCOMPARE(q->E_category->text(), bar.label);
        QCOMPARE(q->DBE_records_found->text(), QString::number(bar.count));
        // The new matches are charted again: the bar's articles alone.
        QVERIFY(waitForChart(drawn));
        QCOMPARE(stats->counts().total, bar.count);

        // The query window without matches (criteria being entered): said, not counted.
        q->Btn_EntQryClick();
        // Called directly, and checked without waiting: with no matches to count, the message and
        // the empty bars are there when the call returns.
        stats->recount();
        QVERIFY(stats->E_messages->text().contains(QStringLiteral("execute a query")));
        QVERIFY(stats->counts().bars.empty());
    }

    void authorChartAndSaving()
    {
        Tqm_statistics* stats = qm::statisticsWindow();
        QM_TRIGGER(QM_menu, "statistics");
        QSignalSpy drawn(stats, &Tqm_statistics::chartDrawn);
        stats->CB_chart->setCurrentIndex(3);
        stats->CB_author->setEditText(QStringLiteral("Dorian Dunmore"));
        emit stats->CB_author->activated(0);
        // Waits for a state and not for a signal, since opening the window draws a chart of its
        // own, and that signal could come first. The chart asked for is there once no count is
        // running and the counts are of the author kind.
        QTRY_VERIFY(!stats->counting() && stats->counts().kind == ChartKind::AuthorPerYear);
        QCOMPARE(stats->counts().total, viewCount("author_name = 'Dorian Dunmore'"));
        QVERIFY(stats->CB_author->findText(QStringLiteral("Bertram O'Brannagh")) >= 0);

        const QString png = m_dir.filePath(QStringLiteral("chart"));
        const QString svg = m_dir.filePath(QStringLiteral("chart.svg"));
        const QString csv = m_dir.filePath(QStringLiteral("numbers"));
        // One answer is queued for each save, in the order of the clicks below: a file name and
        // the chosen filter. The first and third names have no extension and get the one of their
        // filter, giving chart.png and numbers.csv. The second already ends in .svg, and that wins
        // over the PNG filter.
        m_dialogs->saves.push_back({png, QStringLiteral("PNG picture (*.png)")});
        m_dialogs->saves.push_back({svg, QStringLiteral("PNG picture (*.png)")});
        m_dialogs->saves.push_back({csv, QStringLiteral("CSV, comma-separated (*.csv)")});
        QM_CLICK(stats, "Btn_SaveChart");
        QM_CLICK(stats, "Btn_SaveChart");
        QM_CLICK(stats, "Btn_SaveNumbers");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const QImage picture(png + QStringLiteral(".png"));
        QVERIFY(!picture.isNull() && picture.width() > 100);
        QFile drawing(svg);
        QVERIFY(drawing.open(QIODevice::ReadOnly));
        const QByteArray svgText = drawing.readAll();
        // Finding the name in the file shows that the drawing keeps its text as text, and that it
        // is this author's chart.
        QVERIFY(svgText.contains("<svg") && svgText.contains("Dorian Dunmore"));
        QFile numbers(csv + QStringLiteral(".csv"));
        QVERIFY(numbers.open(QIODevice::ReadOnly));
        // The author has 75 articles, so the file must end with "Total,75" and a line break. The
        // 25 without a known year are part of that total.
        QVERIFY(numbers.readAll().endsWith(
            QStringLiteral("Total,%1\r\n").arg(viewCount("author_name = 'Dorian Dunmore'")).toUtf8()));
        // A picture that cannot be written is told, naming the file.
        m_dialogs->saves.push_back({m_dir.path() + QStringLiteral("/missing/chart.png"), QString()});
        // The answer queued above lies in a folder that does not exist, so the write has to fail.
        // The list of errors was empty until here, hence exactly one.
        QM_CLICK(stats, "Btn_SaveChart");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors[0].contains(QStringLiteral("missing/chart.png")));
    }
};

QTEST_MAIN(TstStatistics)
#include "tst_statistics.moc"
