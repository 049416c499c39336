// The window's statements with ranges and folded criteria: unchanged wherever
// neither applies, one term per range and qm_fold per folded criterion where
// they do, placeholders numbered across both, and the same count from the
// statement that runs and the one the log shows.
#include "plainquery.h"
#include "support/fixturedb.h"
#include "query/criteriaquery.h"
#include <QTemporaryDir>
#include <QtTest>

// Checks buildCriteriaQuery in three ways: against plainQuery where the two must agree, against
// clauses written out in full, and by counting rows in a small database that initTestCase builds
// once. Tables that vary the operator give it as a number of toggles. Range and kept-name queries
// are counted twice, with their values bound and with them written into the SQL, and both counts
// must match. A refused query must name its box and leave its statements empty. The metatype
// declaration lets CriteriaTexts be a column of the data tables, so it has to come before them.
Q_DECLARE_METATYPE(qm::CriteriaTexts)

using namespace qm;

namespace {

// Sets only the boxes given, and a box given twice keeps the later text. The issue alone goes
// through Parse_num_field first, so the builders receive its issueText; " 2 " for the part arrives
// with its blanks.
CriteriaTexts criteria(const QList<QPair<CriterionIndex, QString>>& given)
{
    CriteriaTexts t;
    for (const auto& [index, text] : given)
        t[index] = index == CIssue ? Parse_num_field(text).issueText : text;
    return t;
}

// Reaches the operator by toggling a fresh one: 0 toggles give AND with " where 1 = 1 ", 1 gives
// OR with " where 1 <> 1 ", and 2 return to AND by way of OR, which shows whether anything of OR
// is left behind.
QueryOperator afterToggles(int toggles)
{
    QueryOperator op;
    for (int i = 0; i < toggles; ++i)
        op.toggle();
    return op;
}

// An empty params list is how the tests run the logged statement, whose values already stand in
// the SQL.
qint64 count(const QString& db, const QString& sql, const QStringList& params)
{
    return fixture::countBound(db, sql, params);
}

} // namespace

class TestCriteriaQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsToday_data();
    void sameAsToday();
    void rangesAndFolding_data();
    void rangesAndFolding();
    void notACondition();
    void authorVariantAlsoFindsKeptName_data();
    void authorVariantAlsoFindsKeptName();
    void nulRefused_data();
    void nulRefused();

private:
    // Deletes the directory with the test object, so the path in m_db is good only while this
    // member lives.
    QTemporaryDir m_dir;
    QString m_db;
};

// Qt Test calls this once before the other tests, which then share the database. The added
// article, 'Zoë''s INKWELL' (the doubled apostrophe is one apostrophe in SQL), is there for
// "MULLER" with "zoe" to find when accents are ignored.
void TestCriteriaQuery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QStringList rows = fixture::sampleRows();
    rows << "insert into authors values (4, 'Hans Müller', NULL)"
         << "insert into qm_idx values (7, 2, 4, 20, 1, 'Zoë''s INKWELL', NULL, 4, NULL)";
    m_db = fixture::createDatabase(m_dir.path(), rows);
}

void TestCriteriaQuery::sameAsToday_data()
{
    QTest::addColumn<int>("toggles");
    QTest::addColumn<CriteriaTexts>("texts");

    QTest::newRow("nothing, AND") << 0 << criteria({});
    QTest::newRow("nothing, OR") << 1 << criteria({});
    QTest::newRow("plain numbers") << 0 << criteria({{CVolume, "12"}, {CIssue, " 7 "}, {CYear, "1950"}, {CPage, "30"}});
    QTest::newRow("plain numbers, and after OR") << 2 << criteria({{CPart, " 2 "}, {CIssue, "3"}});
    // "12a", "ABC" and "1.5" are neither ranges nor errors: they must stay ordinary criteria,
    // compared as plainQuery compares them.
    QTest::newRow("other characters") << 1 << criteria({{CVolume, "12a"}, {CIssue, "ABC"}, {CPage, "1.5"}});
    QTest::newRow("blanks") << 0 << criteria({{CVolume, " "}, {CYear, "  "}});
    // An apostrophe, a line break and a percent sign are the characters most likely to come out
    // differently once a value is written as a literal or wrapped in a pattern.
    QTest::newRow("text criteria") << 1
                                   << criteria({{CPeriodicity, "month"},
                                                {CAuthorName, "O'Brannagh"},
                                                {CCategory, "ink"},
                                                {CDate, "1950"},
                                                {CTitle, "golden\nnib"},
                                                {CNotes, "100%"}});
}

// The expected side is computed by plainQuery from the same operator and texts, and whole strings
// are compared, so even a changed blank fails.
void TestCriteriaQuery::sameAsToday()
{
    QFETCH(int, toggles);
    QFETCH(CriteriaTexts, texts);
    const QueryOperator op = afterToggles(toggles);
    const BuiltQuery today = plainQuery(op, texts);
    const CriteriaQuery now = buildCriteriaQuery(op, texts, false);
    QVERIFY(now.ok());
    QCOMPARE(now.query.whereClause, today.whereClause);
    QCOMPARE(now.query.countStatement, today.countStatement);
    QCOMPARE(now.query.dataStatement, today.dataStatement);
    QCOMPARE(now.query.boundCountStatement, today.boundCountStatement);
    QCOMPARE(now.query.boundDataStatement, today.boundDataStatement);
    QCOMPARE(now.query.params, today.params);
}

void TestCriteriaQuery::rangesAndFolding_data()
{
    QTest::addColumn<int>("toggles");
    QTest::addColumn<CriteriaTexts>("texts");
    QTest::addColumn<bool>("ignoreAccents");
    QTest::addColumn<QString>("clause");      // as the log shows it
    QTest::addColumn<QString>("boundClause"); // as it runs
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<qint64>("matches");

    QTest::newRow("issue range") << 0 << criteria({{CIssue, "between 1 and 2"}}) << false
                                 << " where 1 = 1  AND  (issue between '1' and '2')"
                                 << " where 1 = 1  AND  (issue between ?1 and ?2)" << QStringList{"1", "2"}
                                 << qint64(3);
    // One range can use several placeholders, so numbering must go on from the values bound so
    // far, not from the count of boxes: volume takes ?1, "1OR2" takes ?2 and ?3, and the title
    // gets ?4. The title's value stays "%inkwéll%" as typed, since the folding is left to
    // qm_fold_like.
    QTest::newRow("plain, range and folded, numbered across")
        << 0 << criteria({{CVolume, "1"}, {CIssue, "1OR2"}, {CTitle, "inkwéll"}}) << true
        << " where 1 = 1  AND  volume = '1' AND  (issue = '1' or issue = '2') AND  qm_fold_like(title, '%inkwéll%')"
        << " where 1 = 1  AND  volume = ?1 AND  (issue = ?2 or issue = ?3) AND  qm_fold_like(title, ?4)"
        << QStringList{"1", "1", "2", "%inkwéll%"} << qint64(2);
    // The OR clause starts from a condition that is false, so it adds no rows of its own; starting
    // from 1 = 1 would match every article. The parentheses keep a range together as one term
    // between the connectives.
    QTest::newRow("OR with a range") << 1 << criteria({{CVolume, "2"}, {CPage, "< 4"}}) << false
                                     << " where 1 <> 1  or  volume = '2' or  (page < '4')"
                                     << " where 1 <> 1  or  volume = ?1 or  (page < ?2)" << QStringList{"2", "4"}
                                     << qint64(5);
    QTest::newRow("folded author and title")
        << 0 << criteria({{CAuthorName, "MULLER"}, {CTitle, "zoe"}}) << true
        << " where 1 = 1  AND  qm_fold_like(author_name, '%MULLER%') AND  qm_fold_like(title, '%zoe%')"
        << " where 1 = 1  AND  qm_fold_like(author_name, ?1) AND  qm_fold_like(title, ?2)"
        << QStringList{"%MULLER%", "%zoe%"} << qint64(1);
    // SQLite's LIKE ignores case for ASCII letters only, so "zoe" does not match "Zoë" and the
    // count is 0. The row above finds that title through qm_fold_like.
    QTest::newRow("accents off: as today")
        << 0 << criteria({{CTitle, "zoe"}}) << false << " where 1 = 1  AND  title like '%zoe%'"
        << " where 1 = 1  AND  title like ?1" << QStringList{"%zoe%"} << qint64(0);
    // Null tests carry no value, so they take no placeholder: the logged and the bound clause are
    // identical and params is empty. "Not Null" also shows that the words are read in any letter
    // case.
    QTest::newRow("year not null, part null")
        << 0 << criteria({{CYear, "Not Null"}, {CPart, "null"}}) << false
        << " where 1 = 1  AND  (year is not null) AND  (part is null)"
        << " where 1 = 1  AND  (year is not null) AND  (part is null)" << QStringList{} << qint64(5);
}

void TestCriteriaQuery::rangesAndFolding()
{
    QFETCH(int, toggles);
    QFETCH(CriteriaTexts, texts);
    QFETCH(bool, ignoreAccents);
    QFETCH(QString, clause);
    QFETCH(QString, boundClause);
    QFETCH(QStringList, params);
    QFETCH(qint64, matches);

    const QueryOperator op = afterToggles(toggles);
    const CriteriaQuery c = buildCriteriaQuery(op, texts, ignoreAccents);
    QVERIFY(c.ok());
    QCOMPARE(c.invalidCriterion, -1);
    QCOMPARE(c.query.whereClause, clause);
    QCOMPARE(c.query.boundWhereClause, boundClause);
    QCOMPARE(c.query.params, params);
    QCOMPARE(c.query.countStatement, countStatementPrefix() + clause);
    QCOMPARE(c.query.dataStatement, dataStatementPrefix() + clause);
    QCOMPARE(c.query.boundDataStatement, dataStatementPrefix() + boundClause);
    // Running both forms shows more than comparing strings: a wrongly numbered placeholder or a
    // badly written literal would change one count or fail outright.
    QCOMPARE(count(m_db, c.query.boundCountStatement, c.query.params), matches);
    QCOMPARE(count(m_db, c.query.countStatement, {}), matches);
}

void TestCriteriaQuery::notACondition()
{
    const QueryOperator op;
    // The first box in clause order that holds no condition is named; nothing is to run.
    const CriteriaQuery c =
        buildCriteriaQuery(op, criteria({{CTitle, "nib"}, {CPage, "7 8"}, {CYear, "between 1950"}}), true);
    QVERIFY(!c.ok());
    // "7 8" in the page box is no condition either, and it is given before the year here. The year
    // is still the one named, because criteria() stores texts by index and the order of the list
    // is lost.
    QCOMPARE(c.invalidCriterion, int(CYear));
    QVERIFY2(c.message.startsWith("The Year criterion \"between 1950\""), qPrintable(c.message));
    // The title alone would be a good criterion, yet no partial statement may remain: run by
    // mistake, it would search with fewer conditions than were typed.
    QVERIFY(c.query.countStatement.isEmpty() && c.query.boundDataStatement.isEmpty() && c.query.params.isEmpty());
}

void TestCriteriaQuery::authorVariantAlsoFindsKeptName_data()
{
    QTest::addColumn<int>("toggles");
    QTest::addColumn<bool>("ignoreAccents");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<qint64>("plainMatches"); // without the kept name
    // "A. Ashdown" was merged into "Agnes Ashdown" (articles 1 and 5): the kept name is
    // asked for beside the pattern, in parentheses so that AND and OR bind as typed.
    QTest::newRow("and") << 0 << false
                         << " where 1 = 1  AND  (author_name like '%A. Ashdown%' or author_name = 'Agnes Ashdown') "
                            "AND  title like '%Steam%'"
                         << qint64(1) << qint64(0);
    // The plain query finds the one Steam title. The kept name adds articles 1 and 5, one of which
    // is that same title, as the "and" row shows, so the count is 2 and not 3.
    QTest::newRow("or") << 1 << false
                        << " where 1 <> 1  or  (author_name like '%A. Ashdown%' or author_name = 'Agnes Ashdown') "
                           "or  title like '%Steam%'"
                        << qint64(2) << qint64(1);
    // Only the typed pattern goes through qm_fold_like. The kept name is the exact stored name, so
    // it is compared with = even when accents are ignored.
    QTest::newRow("accents ignored")
        << 0 << true
        << " where 1 = 1  AND  (qm_fold_like(author_name, '%A. Ashdown%') or author_name = 'Agnes Ashdown') AND  "
           "qm_fold_like(title, '%Steam%')"
        << qint64(1) << qint64(0);
}

void TestCriteriaQuery::authorVariantAlsoFindsKeptName()
{
    QFETCH(int, toggles);
    QFETCH(bool, ignoreAccents);
    QFETCH(QString, clause);
    QFETCH(qint64, matches);
    QFETCH(qint64, plainMatches);
    const CriteriaTexts texts = criteria({{CAuthorName, "A. Ashdown"}, {CTitle, "Steam"}});
    const CriteriaQuery c = buildCriteriaQuery(afterToggles(toggles), texts, ignoreAccents, "Agnes Ashdown");
    QVERIFY(c.ok());
    QCOMPARE(c.query.whereClause, clause);
    // The values are the author pattern, the kept name and the title pattern, in placeholder
    // order, so the kept name is at index 1 and pushes the title to ?3.
    QCOMPARE(c.query.params.size(), 3);
    QCOMPARE(c.query.params[1], QStringLiteral("Agnes Ashdown")); // bound, never pasted into the SQL
    QVERIFY(!c.query.boundWhereClause.contains(QLatin1String("Agnes")));
    // Names and values are parallel lists, so the kept name needs an entry in both.
    QCOMPARE(c.query.paramNames.size(), 3);
    QCOMPARE(count(m_db, c.query.boundCountStatement, c.query.params), matches);
    QCOMPARE(count(m_db, c.query.countStatement, {}), matches);
    // Without a kept name the statement is the plain one.
    const CriteriaQuery plain = buildCriteriaQuery(afterToggles(toggles), texts, ignoreAccents);
    QVERIFY(!plain.query.whereClause.contains(QLatin1String(" or author_name = ")));
    QCOMPARE(count(m_db, plain.query.boundCountStatement, plain.query.params), plainMatches);
}

void TestCriteriaQuery::nulRefused_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("name");
    // A number box would otherwise read "5" and drop the NUL; a text box's LIKE would stop at it.
    QTest::newRow("issue") << int(CIssue) << "Issue";
    QTest::newRow("volume") << int(CVolume) << "Volume";
    QTest::newRow("title") << int(CTitle) << "Title";
}

void TestCriteriaQuery::nulRefused()
{
    QFETCH(int, box);
    QFETCH(QString, name);
    CriteriaTexts texts;
    // Set directly and not through criteria(), so Parse_num_field cannot alter the issue text
    // before the builder sees it. A QString carries its length, so the NUL stays in as a second
    // character.
    texts[box] = QStringLiteral("5") + QChar(0);
    const CriteriaQuery c = buildCriteriaQuery(QueryOperator{}, texts, false);
    QVERIFY(!c.ok());
    // The box number serves both as index into the texts and as the expected invalidCriterion, so
    // the two must keep the same numbering.
    QCOMPARE(c.invalidCriterion, box);
    QVERIFY2(c.message.startsWith(QStringLiteral("The %1 criterion holds a NUL").arg(name)), qPrintable(c.message));
    QVERIFY(c.query.boundCountStatement.isEmpty() && c.query.params.isEmpty());
}

QTEST_GUILESS_MAIN(TestCriteriaQuery)
#include "tst_criteriaquery.moc"
