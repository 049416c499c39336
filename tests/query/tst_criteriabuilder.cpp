// The criteria builder as a table: clauses, the Issue normalisation, InStr,
// the operator toggles, and hostile criteria run against a small database.
#include "plainquery.h"
#include "support/fixturedb.h"
#include "query/criteriaquery.h"
#include "query/frfuncstr.h"
#include <QTemporaryDir>
#include <QtTest>

// Feeds tables of typed criteria to the query builder and its string helpers, and compares the
// text that comes back character for character. Most cases go through the small helpers below,
// which choose the operator, fill the slots and build the query. The clause and hostile cases then
// also run the statements on one scratch database, made once before the first case and shared by
// every row. For this reason no case may change the data, and the hostile cases end by counting
// the table's rows.
Q_DECLARE_METATYPE(qm::CriteriaTexts)

using namespace qm;

namespace {

// The number of toggles matters, not just the resulting operator: 0 and 2 both mean AND, but a
// fresh operator writes " AND " and a toggled one " and ".
QueryOperator afterToggles(int toggles)
{
    QueryOperator op;
    for (int i = 0; i < toggles; ++i)
        op.toggle();
    return op;
}

// "volume=12;page=30" -> texts in their slots (a value may hold anything but ';').
CriteriaTexts criteria(const QList<QPair<CriterionIndex, QString>>& given)
{
    CriteriaTexts t;
    // Slots not named keep an empty text, which adds no condition. If an index is given twice, the
    // later text wins.
    for (const auto& [index, text] : given)
        t[index] = text;
    return t;
}

// Goes through buildCriteriaQuery, with its last argument false for every case here.
// issueNormalisation uses plainQuery instead, which hands the texts to buildWhereClause as they
// are.
BuiltQuery build(int toggles, const CriteriaTexts& texts)
{
    return buildCriteriaQuery(afterToggles(toggles), texts, false).query;
}

// The bound rendering with every ?N put back as its literal.
QString withLiterals(const BuiltQuery& q, const QString& boundText)
{
    QString s = boundText;
    // Placeholders count from 1 and the list from 0, hence i - 1. Upwards, the eleven-criteria row
    // would go wrong: replacing ?1 first turns "notes like ?11" into "notes like '1'1". A value
    // must not hold a lower placeholder such as ?1 itself, or a later pass would replace it too;
    // the clause rows hold none.
    for (qsizetype i = q.params.size(); i >= 1; --i) // ?11 before ?1
        s.replace(QLatin1Char('?') + QString::number(i), sqlLiteral(q.params.at(i - 1)));
    return s;
}

} // namespace

// Qt Test runs the private slots as cases and calls each one once per row of the slot with the
// same name plus _data, so the two names must stay in step.
class TestCriteriaBuilder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clause_data();
    void clause();
    void issueNormalisation_data();
    void issueNormalisation();
    void inStr_data();
    void inStr();
    void replaceAll_data();
    void replaceAll();
    void toggles();
    void hostileCriteria_data();
    void hostileCriteria();

private:
    // Owns the scratch folder and removes it when the test object goes, so the database lasts
    // through all the cases.
    QTemporaryDir m_dir;
    QString m_db;
};

void TestCriteriaBuilder::initTestCase()
{
    // A failure here makes Qt Test skip the cases, so none of them runs without a database.
    QVERIFY(m_dir.isValid());
    m_db = fixture::createDatabase(m_dir.path(), fixture::sampleRows());
}

void TestCriteriaBuilder::clause_data()
{
    QTest::addColumn<int>("toggles");
    // CriteriaTexts can be a column because it is declared as a metatype at file scope; addColumn
    // and QFETCH need that.
    QTest::addColumn<CriteriaTexts>("texts");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<qint64>("matches"); // on the sample rows

    // With no criteria the start alone decides: 1 = 1 lets all six sample rows through, 1 <> 1
    // none. The doubled blanks in later rows are expected: the start ends with a blank, the
    // connective has one on both sides, and the field's fragment begins with one.
    QTest::newRow("AND, nothing") << 0 << criteria({}) << " where 1 = 1 " << qint64(6);
    QTest::newRow("OR, nothing") << 1 << criteria({}) << " where 1 <> 1 " << qint64(0);
    QTest::newRow("AND, volume 12") << 0 << criteria({{CVolume, "12"}}) << " where 1 = 1  AND  volume = '12'"
                                    << qint64(0);
    QTest::newRow("AND, volume 12 page 30") << 0 << criteria({{CVolume, "12"}, {CPage, "30"}})
                                            << " where 1 = 1  AND  volume = '12' AND  page = '30'" << qint64(0);
    QTest::newRow("AND back from OR, year 1990")
        << 2 << criteria({{CYear, "1990"}}) << " where 1 = 1  and  year = '1990'" << qint64(0);
    // Volume 12 matches nothing by itself, as the row above shows, so the one match comes from
    // issue 3.
    QTest::newRow("OR, volume 12 issue 3") << 1 << criteria({{CVolume, "12"}, {CIssue, "3"}})
                                           << " where 1 <> 1  or  volume = '12' or  issue = '3'" << qint64(1);
    QTest::newRow("AND, title steam") << 0 << criteria({{CTitle, "steam"}}) << " where 1 = 1  AND  title like '%steam%'"
                                      << qint64(1);
    // The quoted '2' has to equal a stored number. That depends on the column's affinity
    // converting the text before the comparison; otherwise the count would be 0.
    QTest::newRow("literal 2 equals integer 2") << 0 << criteria({{CVolume, "2"}, {CIssue, "4"}})
                                                << " where 1 = 1  AND  volume = '2' AND  issue = '4'" << qint64(2);
    // Just an empty text means "no criterion". A blank is neither trimmed nor dropped, so it
    // narrows the search to nothing.
    QTest::newRow("one blank is a criterion")
        << 0 << criteria({{CVolume, " "}}) << " where 1 = 1  AND  volume = ' '" << qint64(0);
    // Given in the reverse of the expected order, to show that the slot decides the place in the
    // clause. With eleven parameters this is also the row with two-digit placeholders.
    QTest::newRow("fixed order whatever was typed")
        << 1
        << criteria({{CNotes, "n"},
                     {CTitle, "t"},
                     {CDate, "d"},
                     {CCategory, "c"},
                     {CAuthorName, "a"},
                     {CPage, "6"},
                     {CPeriodicity, "p"},
                     {CPart, "4"},
                     {CYear, "3"},
                     {CIssue, "2"},
                     {CVolume, "1"}})
        << " where 1 <> 1  or  volume = '1' or  issue = '2' or  year = '3' or  part = '4' or  periodicity like '%p%'"
           " or  page = '6' or  author_name like '%a%' or  category like '%c%' or  date like '%d%'"
           " or  title like '%t%' or  notes like '%n%'"
        << qint64(6);
    // The quote is doubled in the literal text alone; the bound parameter carries it once, and
    // both must find the same two rows.
    QTest::newRow("apostrophe doubled") << 0 << criteria({{CTitle, "grandfather's"}})
                                        << " where 1 = 1  AND  title like '%grandfather''s%'" << qint64(2);
    QTest::newRow("two-line title") << 0 << criteria({{CTitle, "golden\nnib"}})
                                    << " where 1 = 1  AND  title like '%golden\nnib%'" << qint64(0);
    QTest::newRow("case-insensitive like")
        << 0 << criteria({{CAuthorName, "AGNES"}}) << " where 1 = 1  AND  author_name like '%AGNES%'" << qint64(2);
}

void TestCriteriaBuilder::clause()
{
    QFETCH(int, toggles);
    QFETCH(CriteriaTexts, texts);
    QFETCH(QString, clause);
    QFETCH(qint64, matches);

    const BuiltQuery q = build(toggles, texts);
    QCOMPARE(q.whereClause, clause);
    // The prefix ends with a blank and the clause starts with one, so the full statement has two
    // there.
    QCOMPARE(q.countStatement, "Select count(*) as linhas from v_qm_idx " + clause);
    QCOMPARE(q.dataStatement, "Select * from v_qm_idx " + clause);
    // The statement the engine runs is the same text, values aside.
    QVERIFY(!q.boundWhereClause.contains(QLatin1Char('\'')));
    // Putting the values back must give the literal statement exactly, so the two renderings can
    // not drift apart in order, spacing or number of conditions.
    QCOMPARE(withLiterals(q, q.boundCountStatement), q.countStatement);
    QCOMPARE(withLiterals(q, q.boundDataStatement), q.dataStatement);
    // Both renderings find the same rows (type affinity treats a bound text as a literal).
    QCOMPARE(fixture::countBound(m_db, q.boundCountStatement, q.params), matches);
    // scalar gives its value as text, so the expected count is turned into text as well.
    QCOMPARE(fixture::scalar(m_db, q.countStatement), QString::number(matches));
}

void TestCriteriaBuilder::issueNormalisation_data()
{
    // issueText is the normalised text, and result is what remains once each keyword, with its
    // padding, has become one blank. For "7OR8": lowered to "7or8", padded to "7 or 8", reduced to
    // "7 8". When a character is rejected, result is empty and issueText stays lowered but
    // unpadded.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("issueText");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("rejectedChar");

    QTest::newRow("blank 7 blank") << " 7 "
                                   << "7"
                                   << "7"
                                   << "";
    QTest::newRow("7OR8") << "7OR8"
                          << "7 or 8"
                          << "7 8"
                          << "";
    // Trimming comes before padding, so the outer blanks stay: " not ", the typed blank and " null
    // " join to three blanks in the middle. In result each keyword leaves one blank, which makes
    // three in all.
    QTest::newRow("Not Null") << "Not Null"
                              << " not   null "
                              << "   "
                              << "";
    QTest::newRow("12a rejected") << "12a"
                                  << "12a"
                                  << ""
                                  << "a";
    QTest::newRow("Between 3 And 9") << "Between 3 And 9"
                                     << " between  3  and  9"
                                     << "  3   9"
                                     << "";
    // The rejected character is reported as "a", not "A", because lowering comes before the check.
    QTest::newRow("ABC only lowered") << "ABC"
                                      << "abc"
                                      << ""
                                      << "a";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("spaces only emptied") << "    "
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("control characters are blanks") << "\t5\r\n"
                                                   << "5"
                                                   << "5"
                                                   << "";
    QTest::newRow("comparison signs") << "<>7"
                                      << "<>7"
                                      << "<>7"
                                      << "";
    QTest::newRow("equals sign rejected") << "= 7"
                                          << "= 7"
                                          << ""
                                          << "=";
    QTest::newRow("keywords inside words") << "5IN6"
                                           << "5 in 6"
                                           << "5 6"
                                           << "";
    QTest::newRow("rewrite order and before or") << "orand"
                                                 << " or  and "
                                                 << "  "
                                                 << "";
    // The "in" inside "point" counts as a keyword, but the letters around it do not pass, so "p"
    // is reported and the text comes back without padding.
    QTest::newRow("keyword then rejected rest") << "point"
                                                << "point"
                                                << ""
                                                << "p";
    // A full Unicode lowering would give "ä" here, in both the text and the rejected character.
    QTest::newRow("only A-Z lowered") << "7 Ä"
                                      << "7 Ä"
                                      << ""
                                      << "Ä";
    QTest::newRow("quote rejected") << "7' or '1"
                                    << "7' or '1"
                                    << ""
                                    << "'";
}

void TestCriteriaBuilder::issueNormalisation()
{
    QFETCH(QString, typed);
    QFETCH(QString, issueText);
    QFETCH(QString, result);
    QFETCH(QString, rejectedChar);

    const IssueNormalisation n = Parse_num_field(typed);
    QCOMPARE(n.issueText, issueText);
    QCOMPARE(n.result, result);
    QCOMPARE(n.rejected, !rejectedChar.isEmpty());
    QCOMPARE(n.rejectedChar, rejectedChar);

    // The clause compares the normalised text; an emptied Issue adds no condition.
    CriteriaTexts t;
    t[CIssue] = n.issueText;
    // Rejected texts are compared too: "12a" gives issue = '12a', and the quotes in "7' or '1" are
    // doubled by sqlLiteral. Refusing such a text is therefore not the clause builder's part.
    const BuiltQuery q = plainQuery(QueryOperator(), t);
    QCOMPARE(q.whereClause,
             issueText.isEmpty() ? QString(" where 1 = 1 ") : " where 1 = 1  AND  issue = " + sqlLiteral(issueText));
}

// Positions count from 1, and 0 means not found. An occurrence other than 1 gives 0 even where
// there is one: the second "b" of "abcabc" is at 5, yet the row expects 0.
void TestCriteriaBuilder::inStr_data()
{
    QTest::addColumn<QString>("iStr");
    QTest::addColumn<QString>("iSubStr");
    QTest::addColumn<int>("oCurr");
    QTest::addColumn<int>("position");

    const QString accepted = "1234567890<> ";
    QTest::newRow("digit 5") << accepted << "5" << 1 << 5;
    // Ten digits and the two signs come first, so the blank is the 13th character.
    QTest::newRow("space last") << accepted << " " << 1 << 13;
    QTest::newRow("absent") << accepted << "a" << 1 << 0;
    QTest::newRow("longer than string") << "abc"
                                        << "abcd" << 1 << 0;
    QTest::newRow("occurrence 2 served as none") << "abcabc"
                                                 << "b" << 2 << 0;
    QTest::newRow("occurrence 0") << "abc"
                                  << "b" << 0 << 0;
    // An empty search text is found at 1, unless the searched string is empty too; then the answer
    // is 0.
    QTest::newRow("empty in non-empty") << "abc"
                                        << "" << 1 << 1;
    QTest::newRow("empty in empty") << ""
                                    << "" << 1 << 0;
    QTest::newRow("case-sensitive") << "abc"
                                    << "B" << 1 << 0;
    QTest::newRow("first of several") << "abcabc"
                                      << "ca" << 1 << 3;
    QTest::newRow("at the end") << "abc"
                                << "bc" << 1 << 2;
    QTest::newRow("cut short at the end") << "abc"
                                          << "cd" << 1 << 0;
}

void TestCriteriaBuilder::inStr()
{
    QFETCH(QString, iStr);
    QFETCH(QString, iSubStr);
    QFETCH(int, oCurr);
    QFETCH(int, position);
    QCOMPARE(InStr(iStr, iSubStr, oCurr), position);
}

void TestCriteriaBuilder::replaceAll_data()
{
    QTest::addColumn<QString>("S");
    QTest::addColumn<QString>("Srch");
    QTest::addColumn<QString>("Replace");
    QTest::addColumn<QString>("result");

    QTest::newRow("every occurrence") << "a-b-c"
                                      << "-"
                                      << "+"
                                      << "a+b+c";
    // The search goes on after the match: the first two letters become "x" and the single "a" left
    // is too short to match.
    QTest::newRow("no overlap") << "aaa"
                                << "aa"
                                << "x"
                                << "xa";
    // If the replacement were searched again, each "b" would bring in another and the loop would
    // not end.
    QTest::newRow("replacement not searched again") << "ab"
                                                    << "b"
                                                    << "bb"
                                                    << "abb";
    QTest::newRow("case-sensitive") << "AND and"
                                    << "and"
                                    << "&"
                                    << "AND &";
    QTest::newRow("absent") << "abc"
                            << "x"
                            << "y"
                            << "abc";
    QTest::newRow("empty search finds nothing") << "abc"
                                                << ""
                                                << "y"
                                                << "abc";
    QTest::newRow("empty source") << ""
                                  << "a"
                                  << "b"
                                  << "";
}

void TestCriteriaBuilder::replaceAll()
{
    QFETCH(QString, S);
    QFETCH(QString, Srch);
    QFETCH(QString, Replace);
    QFETCH(QString, result);
    QCOMPARE(frReplaceStr(S, Srch, Replace), result);
}

void TestCriteriaBuilder::toggles()
{
    // Connective, popup caption, E_operator2use, SB_or_and.
    const auto drawn = [](const QueryOperator& op) {
        return QStringList{op.connective(), op.popupCaption(), op.display(), op.display()};
    };
    const QueryOperator and0;
    // The popup caption names the operator a toggle would switch to, not the one in force. The
    // extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(drawn(and0), (QStringList{" AND ", "Query   (OR)", "AND", "AND"}));
    QCOMPARE(and0.clauseStart(), " where 1 = 1 ");

    QueryOperator op = and0;
    op.toggle();
    QCOMPARE(drawn(op), (QStringList{" or ", "Query   (AND)", "OR", "OR"}));
    QCOMPARE(op.clauseStart(), " where 1 <> 1 ");

    op.toggle();
    // A second toggle does not restore the first state: the connective is now lower case, and from
    // here on toggling alternates between " or " and " and ".
    QCOMPARE(drawn(op), (QStringList{" and ", "Query   (OR)", "AND", "AND"}));
    QCOMPARE(op.clauseStart(), " where 1 = 1 ");

    op.toggle();
    QCOMPARE(drawn(op), (QStringList{" or ", "Query   (AND)", "OR", "OR"}));

    // The start follows the operator in force.
    QCOMPARE(build(1, CriteriaTexts{}).whereClause, " where 1 <> 1 ");

    // The log copy collapses adjacent double blanks in one pass.
    QCOMPARE(collapseDoubleBlanks("a  b   c    d"), "a b  c  d");
}

void TestCriteriaBuilder::hostileCriteria_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("matches");

    QTest::newRow("quote breaking out") << int(CTitle) << "' or 1=1 --" << qint64(0);
    QTest::newRow("quote in equality") << int(CVolume) << "1' or '1'='1" << qint64(0);
    QTest::newRow("double quotes") << int(CTitle) << "\"Silver Wren\"" << qint64(1);
    QTest::newRow("percent keeps its like meaning") << int(CTitle) << "100%" << qint64(1);
    // Wrapped, this becomes "%%%", which matches any note that is not null. LIKE on a null is not
    // true, so three of the six rows are left out.
    QTest::newRow("lone percent") << int(CNotes) << "%" << qint64(3);
    QTest::newRow("underscore keeps its like meaning") << int(CNotes) << "also_the" << qint64(1);
    QTest::newRow("semicolon and a second statement") << int(CCategory) << "x'; drop table qm_idx; --" << qint64(0);
    QTest::newRow("SQL keywords") << int(CAuthorName) << "union select * from authors" << qint64(0);
    QTest::newRow("line breaks") << int(CNotes) << "With\r\ndrawings" << qint64(0);
    QTest::newRow("non-ASCII") << int(CAuthorName) << "Brannagh ÄÖü ñ 漢字" << qint64(0);
    QTest::newRow("10,000 characters") << int(CTitle) << QString(10000, QLatin1Char('x')) << qint64(0);
    // sqlLiteral doubles each quote, so with the two percent signs and the enclosing quotes the
    // literal is 20,004 characters long. The bound value has 10,002.
    QTest::newRow("10,000 quotes") << int(CDate) << QString(10000, QLatin1Char('\'')) << qint64(0);
    QTest::newRow("placeholder text") << int(CTitle) << "?1 ?2" << qint64(0);
}

void TestCriteriaBuilder::hostileCriteria()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(qint64, matches);

    CriteriaTexts t;
    t[index] = text;
    const FieldDesign& def = articleFields()[index];
    // The percent signs belong to the value, not to the statement, so the bound clause has a bare
    // ?1 for both kinds of match.
    const QString value = def.match() == Criterion::Match::Contains ? "%" + text + "%" : text;
    for (int toggles : {0, 1}) {
        const QueryOperator op = afterToggles(toggles);
        const BuiltQuery q = build(toggles, t);
        // Structure unchanged: one condition with one placeholder; the text is only a value.
        QCOMPARE(q.boundWhereClause, op.clauseStart() + op.connective() + def.fragment() + "?1");
        QCOMPARE(q.params, QStringList{value});
        QCOMPARE(q.whereClause, op.clauseStart() + op.connective() + def.fragment() + sqlLiteral(value));
        // No count can be -1, so a value never filled in can not pass for a result.
        qint64 n = -1;
        try {
            n = fixture::countBound(m_db, q.boundCountStatement, q.params);
        } catch (const std::exception& e) {
            // QFAIL leaves the function, so the row ends here with the database's own message
            // instead of an exception passing through Qt Test.
            QFAIL(e.what());
        }
        // Under OR the condition widens an always-false start: the same matches.
        QCOMPARE(n, matches);
    }
    // Counted after each row on the table itself: had the "drop table" text been run as a
    // statement, this would fail.
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_idx"), QString("6"));
}

// The cases need no window, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestCriteriaBuilder)
#include "tst_criteriabuilder.moc"
