// Recent queries: kept newest first and distinct in the settings file, read back
// after a restart, damaged entries skipped, and each described in words.
#include "query/recentqueries.h"
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

namespace {

// Builds a query from just the criteria a test names; the other texts stay empty. The order of the
// pairs does not matter, since each text is stored under its index.
RecentQuery query(const QList<QPair<CriterionIndex, QString>>& given, bool orInForce = false)
{
    RecentQuery q;
    for (const auto& [index, text] : given)
        q.texts[index] = text;
    q.orInForce = orInForce;
    return q;
}

} // namespace

// The tests write queries with remember() and check what load() returns from the same settings
// file. Each test starts with an empty directory, so none depends on what another stored.
class TestRecentQueries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void survivesRestart();
    void newestFirstAndDistinct();
    void keepsTwenty();
    void skipsUnreadableEntries();
    void damagedFile();
    void withoutCriteriaNotKept();
    void findKeptOncePerSearch();
    void description_data();
    void description();

private:
    QString iniPath() const { return m_dir->filePath("QM_Indexes.ini"); }
    // A pointer, so that init() can replace the directory before each test; the assignment
    // destroys the previous one together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecentQueries::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecentQueries::survivesRestart()
{
    // Collects characters with a meaning in an ini file or in JSON: quotes, a line break, comma,
    // semicolon, equals sign, brackets, percent and backslash, besides a letter outside ASCII. The
    // blanks in the issue and volume texts must also come back unchanged.
    const RecentQuery awkward = query({{CTitle, "My grandfather's \"inkwell\",\nsecond line; a=b [x] %_ \\ Zoë"},
                                       {CIssue, " between  100  and  120"},
                                       {CVolume, " "}},
                                      true);
    const RecentQuery simple = query({{CYear, "1950"}});
    {
        // The inner block ends the life of this object, and its destructor writes pending changes
        // to the file. The second object below then stands for the next start of the program.
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("Settings/Font", "Serif"); // the window's other values stay
        QVERIFY(RecentQueries::remember(ini, awkward));
        QVERIFY(RecentQueries::remember(ini, simple));
    }
    QSettings again(iniPath(), QSettings::IniFormat);
    QCOMPARE(RecentQueries::load(again), (QList<RecentQuery>{simple, awkward}));
    QCOMPARE(again.value("Settings/Font").toString(), "Serif");
}

void TestRecentQueries::newestFirstAndDistinct()
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    const RecentQuery a = query({{CTitle, "nib"}});
    const RecentQuery b = query({{CTitle, "nib"}}, true); // another operator: another query
    const RecentQuery c = query({{CTitle, "nib "}});      // another text
    // After a, b and c the list is c, b, a. Remembering a again moves it to the front instead of
    // adding a second copy, which gives a, c, b.
    for (const RecentQuery& q : {a, b, c, a})
        RecentQueries::remember(ini, q);
    QCOMPARE(RecentQueries::load(ini), (QList<RecentQuery>{a, c, b}));
}

void TestRecentQueries::keepsTwenty()
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    for (int i = 1; i <= 25; ++i)
        RecentQueries::remember(ini, query({{CPage, QString::number(i)}}));
    const QList<RecentQuery> list = RecentQueries::load(ini);
    QCOMPARE(list.size(), RecentQueries::kMaximum);
    QCOMPARE(list.first().texts[CPage], "25");
    // Of pages 1 to 25 the oldest five are dropped, so the last entry left is 6.
    QCOMPARE(list.last().texts[CPage], "6");
}

void TestRecentQueries::skipsUnreadableEntries()
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only entries 4 and 9 are usable. The others are not JSON, name an unknown operator, hold a
    // number where text belongs, are binary, split into a list at the commas, have no criterion,
    // or are an array and not an object. The unknown key "colour" in entry 9 is ignored without
    // losing its notes text.
    f.write(
        "[RecentQueries]\n"
        "Query1=not json at all\n"
        "Query2=\"{\\\"operator\\\":\\\"XOR\\\",\\\"title\\\":\\\"a\\\"}\"\n"
        "Query3=\"{\\\"operator\\\":\\\"AND\\\",\\\"title\\\":12}\"\n"
        "Query4=\"{\\\"operator\\\":\\\"OR\\\",\\\"title\\\":\\\"quill\\\",\\\"page\\\":\\\"12\\\"}\"\n"
        "Query5=@ByteArray(\\0\\x1\\x2)\n"
        "Query6=a, b, c\n"
        "Query7=\"{\\\"operator\\\":\\\"AND\\\"}\"\n"
        "Query8=\"[1, 2]\"\n"
        "Query9=\"{\\\"operator\\\":\\\"AND\\\",\\\"notes\\\":\\\"ok\\\",\\\"colour\\\":\\\"red\\\"}\"\n");
    // Closing writes the buffered text out before QSettings reads the file.
    f.close();

    QSettings ini(iniPath(), QSettings::IniFormat);
    const RecentQuery quill = query({{CTitle, "quill"}, {CPage, "12"}}, true);
    const RecentQuery notes = query({{CNotes, "ok"}});
    QCOMPARE(RecentQueries::load(ini), (QList<RecentQuery>{quill, notes}));

    // Remembering goes on from the readable entries; the damaged ones are gone.
    const RecentQuery next = query({{CYear, "1951"}});
    QVERIFY(RecentQueries::remember(ini, next));
    QCOMPARE(RecentQueries::load(ini), (QList<RecentQuery>{next, quill, notes}));
}

void TestRecentQueries::damagedFile()
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes come from a formula, so each run sees the same damage. As 131 is odd, every 256
    // steps pass through all byte values once, zero and line breaks included.
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + 7) % 256);
    f.write("[RecentQueries\nQuery1=\"{\\\"oper" + junk);
    f.close();
    QSettings ini(iniPath(), QSettings::IniFormat);
    QVERIFY(RecentQueries::load(ini).isEmpty());
}

void TestRecentQueries::withoutCriteriaNotKept()
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    // An operator without any criterion is no query. Leaving it out is not a failure, so
    // remember() still returns true.
    QVERIFY(RecentQueries::remember(ini, query({}, true)));
    QVERIFY(RecentQueries::load(ini).isEmpty());
}

// The Find box's searches: stored with their text, described "Find: …", and a
// search typed with pauses kept once, as it ended.
void TestRecentQueries::findKeptOncePerSearch()
{
    const auto find = [](const QString& text) {
        RecentQuery q;
        q.find = text;
        return q;
    };
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        // A search replaces the newest entry when one text is the beginning of the other. "ink"
        // grows to "inkwell golden" and shrinks to "inkwell gol", all one entry; "nib" shares no
        // beginning with it and starts a new one.
        for (const char* typed : {"ink", "inkwell", "inkwell golden", "inkwell gol", "nib"})
            QVERIFY(RecentQueries::remember(ini, find(typed)));
        QVERIFY(RecentQueries::remember(ini, query({{CTitle, "nib"}})));
        // "nibs" extends "nib", but the title query was remembered in between. Only the newest
        // entry is replaced, so both stay in the list.
        QVERIFY(RecentQueries::remember(ini, find("nibs")));
    }
    QSettings again(iniPath(), QSettings::IniFormat);
    const QList<RecentQuery> list = RecentQueries::load(again);
    QCOMPARE(list, (QList<RecentQuery>{find("nibs"), query({{CTitle, "nib"}}), find("nib"), find("inkwell gol")}));
    QCOMPARE(list.first().description(), "Find: nibs");
}

void TestRecentQueries::description_data()
{
    QTest::addColumn<RecentQuery>("query");
    QTest::addColumn<QString>("words");

    // The year comes first although the title is given first: the words follow a fixed order of
    // the criteria.
    QTest::newRow("title and year range") << query({{CTitle, "inkwell"}, {CYear, "between 1950 and 1955"}})
                                          << "Year between 1950 and 1955 AND Title contains \"inkwell\"";
    QTest::newRow("normalised issue, OR")
        << query({{CIssue, " between  100  and  120"}, {CAuthorName, "Ashdown"}}, true)
        << "Issue between 100 and 120 OR Author contains \"Ashdown\"";
    QTest::newRow("plain numbers") << query({{CVolume, " 12 "}, {CPage, "30"}}) << "Volume is 12 AND Page is 30";
    QTest::newRow("number with a letter") << query({{CVolume, "12a"}}) << "Volume is \"12a\"";
    // "is" is put before a number, "null" or "not null" so that the words read as a sentence.
    // Conditions that begin with "between" or a sign go without it.
    QTest::newRow("conditions starting with a number or null")
        << query({{CIssue, "7 or 8"}, {CPart, "null"}, {CPage, "not null"}})
        << "Issue is 7 or 8 AND Part is null AND Page is not null";
    QTest::newRow("signs") << query({{CIssue, "> 400"}}) << "Issue > 400";
    // With a single criterion no joining word shows the operator, so OR is added at the end.
    QTest::newRow("one criterion under OR")
        << query({{CNotes, "drawings"}}, true) << "Notes contains \"drawings\" (OR)";
    // The line break becomes a blank and the text is cut to 39 characters plus the ellipsis, 40 in
    // all.
    QTest::newRow("two lines, long") << query(
        {{CTitle, "The golden nib\nand the silver inkwell of the old scriptorium"}})
                                     << QString("Title contains \"The golden nib and the silver inkwell o")
                                            + QChar(0x2026) + "\"";
}

void TestRecentQueries::description()
{
    // The fetched variable hides the helper function query() inside this test.
    QFETCH(RecentQuery, query);
    QFETCH(QString, words);
    QCOMPARE(query.description(), words);
}

QTEST_GUILESS_MAIN(TestRecentQueries)
#include "tst_recentqueries.moc"
