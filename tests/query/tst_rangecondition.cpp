// Range conditions in the number boxes: what each text becomes, the message for
// a text that is no condition, and the counts of the terms on a small database
// against the same conditions written by hand.
#include "support/fixturedb.h"
#include "query/criteriabuilder.h"
#include "query/rangecondition.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;
using Kind = RangeCondition::Kind;
// Makes the nested enum usable as a column type of a QTest data table, which stores its cells as
// meta-type values. It has to stand at global scope and before reading_data() and reading(), which
// add and fetch such a column.
Q_DECLARE_METATYPE(RangeCondition::Kind)

namespace {

// The window normalises the Issue box before anything reads it; the other boxes
// reach the reader as typed.
RangeCondition readBox(const QString& text, const QString& column)
{
    // Only the issue text passes through Parse_num_field, so for that box the tests see the
    // normalised text: "innot" is quoted back as "in not" and "12A" as "12a". For the other
    // columns the reader gets the blanks and capitals exactly as the table gives them.
    return RangeCondition::read(column == QLatin1String("issue") ? Parse_num_field(text).issueText : text, column);
}

// Counts the rows of the view that meet a condition. The condition is pasted in after "where", so
// it must be complete SQL; params holds one text for each placeholder in it and stays empty for
// conditions written by hand or with literals.
qint64 count(const QString& db, const QString& where, const QStringList& params = {})
{
    return fixture::countBound(db, "select count(*) from v_qm_idx where " + where, params);
}

// 200 more articles over issues 5 to 40 of volumes 3 to 5 (years 1952 to 1954),
// with some pages, parts and issues left empty.
QStringList rangeRows()
{
    // The generated rows come after the sample rows, so the counts cover both.
    QStringList rows = fixture::sampleRows();
    // The two statements must agree on which volume an issue belongs to. Here issue i lies in
    // volume 3 + (i - 5) / 12 with integer division, so issues 5 to 16 are volume 3, 17 to 28
    // volume 4 and 29 to 40 volume 5. The articles use the same rule with i % 36 in place of i -
    // 5: article 50 gives 14, hence issue 19 of volume 4. The divisors 23, 17 and 5 differ so that
    // empty issues, pages and parts mostly fall on different articles; the null conditions in
    // counts_data() need such rows.
    rows << "with recursive k(i) as (select 5 union all select i + 1 from k where i < 40) "
            "insert into cross_issue_date (volume, year, issue, date, periodicity) "
            "select 3 + (i - 5) / 12, 1952 + (i - 5) / 12, i, 'Issue ' || i, 'monthly' from k"
         << "with recursive k(i) as (select 1 union all select i + 1 from k where i < 200) "
            "insert into qm_idx (volume, issue, page, cod_category, title, part, cod_author, notes) "
            "select 3 + (i % 36) / 12, case when i % 23 = 0 then null else 5 + i % 36 end, "
            "case when i % 17 = 0 then null else 1 + (i * 7) % 150 end, 1 + i % 3, 'Article ' || i, "
            "case when i % 5 = 0 then null else i % 4 end, 1 + i % 3, null from k";
    return rows;
}

} // namespace

// Three of the tests check what is read from a text: reading() for plain texts and conditions,
// notANumber() for the note on odd plain text, notACondition() for refused text. renderings()
// checks the other forms of the SQL, and counts() runs the conditions on the database. QTest calls
// each slot ending in _data first and then runs the slot of the same name once for each row, so
// column names and types in the pair must match.
class TestRangeCondition : public QObject {
    Q_OBJECT
private slots:
    // Run once by QTest before the other slots. The database it makes is shared by the rows of
    // counts(), which only select from it.
    void initTestCase();
    void reading_data();
    void reading();
    void notANumber_data();
    void notANumber();
    void notACondition_data();
    void notACondition();
    void renderings();
    void counts_data();
    void counts();

private:
    // Owns the directory that holds the database and removes it when the test object is destroyed,
    // so it has to be a member and not a local of initTestCase().
    QTemporaryDir m_dir;
    QString m_db;
};

void TestRangeCondition::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // m_db is what count() hands to the fixture to reach the database. A failed QVERIFY above
    // returns before this line, leaving it empty.
    m_db = fixture::createDatabase(m_dir.path(), rangeRows());
}

void TestRangeCondition::reading_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");

    // A Plain row expects empty SQL and no values, because the reader produces no term of its own
    // for such text. A Condition row expects one value for each placeholder, in the order of the
    // question marks.
    const Kind P = Kind::Plain, C = Kind::Condition;
    QTest::newRow("plain number") << "issue"
                                  << "7" << P << "" << QStringList();
    QTest::newRow("plain with blanks") << "volume"
                                       << " 7 " << P << "" << QStringList();
    // The leading zeros do not make a condition of it; a lone number stays Plain however it is
    // written.
    QTest::newRow("plain with leading zeros") << "page"
                                              << "007" << P << "" << QStringList();
    QTest::newRow("another character") << "volume"
                                       << "12a" << P << "" << QStringList();
    QTest::newRow("issue another character") << "issue"
                                             << "12a" << P << "" << QStringList();
    QTest::newRow("blanks only") << "volume"
                                 << "   " << P << "" << QStringList();
    QTest::newRow("decimal point") << "year"
                                   << "1.5" << P << "" << QStringList();
    // A hyphen makes a range only between two numbers, as in "10-20" below. With nothing before it
    // the text is Plain, and notANumber_data() expects a note for it.
    QTest::newRow("minus sign") << "page"
                                << "-3" << P << "" << QStringList();
    QTest::newRow("equals sign") << "page"
                                 << "= 3" << P << "" << QStringList();
    // The text would be a condition in a number box. In the title box it is ordinary search text,
    // so the column decides before the words are looked at.
    QTest::newRow("not a number box") << "title"
                                      << "between 1 and 2" << P << "" << QStringList();
    // The column name becomes part of the SQL text, as the expected terms show, and cannot be
    // bound like a value. A name that is not one of the number boxes must therefore give Plain and
    // empty SQL, even with a text as well formed as "< 3".
    QTest::newRow("no such column") << "issue) or (1"
                                    << "< 3" << P << "" << QStringList();
    QTest::newRow("between") << "issue"
                             << "between 100 and 120" << C << "(issue between ? and ?)" << QStringList{"100", "120"};
    QTest::newRow("between capitals") << "year"
                                      << "Between 3 And 9" << C << "(year between ? and ?)" << QStringList{"3", "9"};
    // The page text reaches the reader unspaced, so the reader itself must split numbers from
    // words and ignore case. The next row sends the same text through the issue normaliser first
    // and must end in the same term.
    QTest::newRow("run together") << "page"
                                  << "7OR8" << C << "(page = ? or page = ?)" << QStringList{"7", "8"};
    QTest::newRow("issue run together") << "issue"
                                        << "7OR8" << C << "(issue = ? or issue = ?)" << QStringList{"7", "8"};
    // The null tests carry no number, so they add a term but no placeholder and no value.
    QTest::newRow("not null") << "part"
                              << "Not Null" << C << "(part is not null)" << QStringList();
    QTest::newRow("null") << "issue"
                          << "null" << C << "(issue is null)" << QStringList();
    QTest::newRow("less") << "volume"
                          << "< 4" << C << "(volume < ?)" << QStringList{"4"};
    QTest::newRow("greater unspaced") << "issue"
                                      << ">400" << C << "(issue > ?)" << QStringList{"400"};
    QTest::newRow("not equal") << "issue"
                               << "<>5" << C << "(issue <> ?)" << QStringList{"5"};
    QTest::newRow("and") << "issue"
                         << "> 100 and < 120" << C << "(issue > ? and issue < ?)" << QStringList{"100", "120"};
    QTest::newRow("or of three") << "issue"
                                 << "7 or 8 or 12" << C << "(issue = ? or issue = ? or issue = ?)"
                                 << QStringList{"7", "8", "12"};
    // The first "and" belongs to "between" and separates its bounds. Only after the second number
    // can a joining word start a new term, here the lone 400, which becomes an equality.
    QTest::newRow("between then or") << "issue"
                                     << "between 1 and 10 or 400" << C << "(issue between ? and ? or issue = ?)"
                                     << QStringList{"1", "10", "400"};
    // Two uses of "and" in one text: the first closes the range 1 to 10, the second joins the term
    // "> 0". Taking them the other way would leave "between" with a single bound.
    QTest::newRow("not between then and") << "page"
                                          << "not between 1 and 10 and > 0" << C
                                          << "(page not between ? and ? and page > ?)" << QStringList{"1", "10", "0"};
    QTest::newRow("between and between") << "page"
                                         << "between 1 and 5 and between 3 and 9" << C
                                         << "(page between ? and ? and page between ? and ?)"
                                         << QStringList{"1", "5", "3", "9"};
    // After "in" the numbers are separated by blanks alone, and each gets its own placeholder.
    // Without "in", two numbers side by side are refused; see "7 8" in notACondition_data().
    QTest::newRow("in") << "issue"
                        << "in 7 8 12" << C << "(issue in (?, ?, ?))" << QStringList{"7", "8", "12"};
    QTest::newRow("in then or") << "part"
                                << "in 7 8 or null" << C << "(part in (?, ?) or part is null)" << QStringList{"7", "8"};
    // Values stay text exactly as typed, zeros included. That they still compare as numbers in the
    // database is checked by "issue leading zeros" in counts_data().
    QTest::newRow("numbers as typed") << "volume"
                                      << "between 0012 and 13" << C << "(volume between ? and ?)"
                                      << QStringList{"0012", "13"};
    // Twenty-four digits do not fit a 64-bit integer. Since values are kept as text, the number
    // must come through unchanged, neither cut nor refused.
    QTest::newRow("number beyond 64 bits")
        << "page"
        << "< 123456789012345678901234" << C << "(page < ?)" << QStringList{"123456789012345678901234"};

    // As people type them.
    QTest::newRow("at least") << "issue"
                              << ">=3" << C << "(issue >= ?)" << QStringList{"3"};
    QTest::newRow("at most, spaced") << "volume"
                                     << "<= 5" << C << "(volume <= ?)" << QStringList{"5"};
    QTest::newRow("at least sign") << "page"
                                   << "\u2265 30" << C << "(page >= ?)" << QStringList{"30"};
    // A range by hyphen gives the same term as "between 10 and 20". The en dash and the word "to"
    // in the rows below are further spellings of it.
    QTest::newRow("hyphen range") << "issue"
                                  << "10-20" << C << "(issue between ? and ?)" << QStringList{"10", "20"};
    QTest::newRow("en dash range") << "year"
                                   << "1950\u20131951" << C << "(year between ? and ?)"
                                   << QStringList{"1950", "1951"};
    QTest::newRow("to range") << "page"
                              << "10 to 20" << C << "(page between ? and ?)" << QStringList{"10", "20"};
    QTest::newRow("issue to range, capitals") << "issue"
                                              << "10 TO 20" << C << "(issue between ? and ?)"
                                              << QStringList{"10", "20"};
    // The bounds are put in ascending order, because SQL's between finds nothing when the lower
    // bound comes second. The order must be numeric: compared as text, "20" sorts before "9" and
    // the pair would stay reversed.
    QTest::newRow("range the other way round") << "issue"
                                               << "20 - 9" << C << "(issue between ? and ?)"
                                               << QStringList{"9", "20"};
    // The upper bound has 20 digits, more than a 64-bit integer holds, so ordering the bounds must
    // not depend on such a conversion. The lower one keeps its leading zero.
    QTest::newRow("range of long numbers") << "page"
                                           << "0100-99999999999999999999" << C << "(page between ? and ?)"
                                           << QStringList{"0100", "99999999999999999999"};
    QTest::newRow("comma list") << "issue"
                                << "5,6,7" << C << "(issue in (?, ?, ?))" << QStringList{"5", "6", "7"};
    // Inside a comma list "and" adds one more number to the list. Read as a joining word it would
    // ask for an issue equal to 7 and also to 5 or 6, which no row can meet.
    QTest::newRow("list with and") << "issue"
                                   << "5, 6 and 7" << C << "(issue in (?, ?, ?))" << QStringList{"5", "6", "7"};
    QTest::newRow("list with comma and or") << "part"
                                            << "5, 6, or 7" << C << "(part in (?, ?, ?))"
                                            << QStringList{"5", "6", "7"};
    // Here "and" is followed by a sign, not a number, so it ends the list and joins a second term.
    // The values run on across both terms: 1 and 2 for the list, 3 for the comparison.
    QTest::newRow("list then a sign") << "issue"
                                      << "1,2 and >3" << C << "(issue in (?, ?) and issue > ?)"
                                      << QStringList{"1", "2", "3"};
    QTest::newRow("signs joined") << "issue"
                                  << ">=100 and <=120" << C << "(issue >= ? and issue <= ?)"
                                  << QStringList{"100", "120"};
    QTest::newRow("range or number") << "volume"
                                     << "1-5 or 9" << C << "(volume between ? and ? or volume = ?)"
                                     << QStringList{"1", "5", "9"};
}

void TestRangeCondition::reading()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);

    const RangeCondition r = readBox(text, column);
    QCOMPARE(r.kind(), kind);
    QCOMPARE(r.sql(), sql);
    QCOMPARE(r.values(), values);
    // A message belongs to refused text only. Neither Plain nor Condition may carry one, whatever
    // note() says about the same text.
    QVERIFY(r.message().isEmpty());
}

// Text that is neither a number nor a condition is still compared as typed
// (Plain), and says so; a number or a condition says nothing.
void TestRangeCondition::notANumber_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");

    QTest::newRow("letters") << "volume"
                             << "abc"
                             << "Volume: \"abc\" is not a number; it is compared as text";
    // The note quotes the text after normalising, so the capital typed in the Issue box comes back
    // in lower case.
    QTest::newRow("issue with a letter") << "issue"
                                         << "12A"
                                         << "Issue: \"12a\" is not a number; it is compared as text";
    // A single blank counts as text in the box and gets a note. Only the truly empty text, in the
    // row "empty" below, says nothing.
    QTest::newRow("blanks") << "volume"
                            << " "
                            << "Volume: \" \" is not a number; it is compared as text";
    QTest::newRow("decimal") << "year"
                             << "1.5"
                             << "Year: \"1.5\" is not a number; it is compared as text";
    QTest::newRow("minus") << "page"
                           << "-3"
                           << "Page: \"-3\" is not a number; it is compared as text";
    // An unfinished range or list written with punctuation falls back to Plain with a note. An
    // unfinished condition written with words, such as "7 or", is Invalid instead; see
    // notACondition_data().
    QTest::newRow("open range") << "page"
                                << "10-"
                                << "Page: \"10-\" is not a number; it is compared as text";
    QTest::newRow("trailing comma") << "part"
                                    << "5,6,"
                                    << "Part: \"5,6,\" is not a number; it is compared as text";
    // A range cannot be a member of a comma list, and the text as a whole falls back to Plain: no
    // part of it is used as a condition. "1-5 or 9" in reading_data() is the form that is read.
    QTest::newRow("range then list") << "issue"
                                     << "1-5, 9"
                                     << "Issue: \"1-5, 9\" is not a number; it is compared as text";
    QTest::newRow("number") << "volume"
                            << " 12 "
                            << "";
    QTest::newRow("condition") << "volume"
                               << "5,6"
                               << "";
    QTest::newRow("empty") << "volume"
                           << ""
                           << "";
    QTest::newRow("not a number box") << "title"
                                      << "abc"
                                      << "";
}

void TestRangeCondition::notANumber()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, note);

    const RangeCondition r = readBox(text, column);
    QCOMPARE(r.note(), note);
    // An empty note is expected both for Plain text such as " 12 " and for the condition "5,6", so
    // the kind is checked only where a note is due.
    if (!note.isEmpty()) {
        QCOMPARE(r.kind(), Kind::Plain);
        QVERIFY(r.message().isEmpty());
    }
}

// Each text here has a condition word, a comparison sign or two numbers side by side, but does not
// add up to a condition. That makes it Invalid and not Plain. The quoted column differs from the
// typed text only where the issue normaliser changes it.
void TestRangeCondition::notACondition_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("between one number") << "issue"
                                        << "between 3"
                                        << "between 3";
    QTest::newRow("sign and word") << "issue"
                                   << "< and"
                                   << "< and";
    QTest::newRow("two numbers") << "issue"
                                 << "7 8"
                                 << "7 8";
    QTest::newRow("two numbers, volume") << "volume"
                                         << "7 8"
                                         << "7 8";
    QTest::newRow("word alone") << "year"
                                << "and"
                                << "and";
    QTest::newRow("leading or") << "issue"
                                << "or 7"
                                << "or 7";
    QTest::newRow("trailing or") << "page"
                                 << "7 or"
                                 << "7 or";
    QTest::newRow("trailing and") << "page"
                                  << "7 and"
                                  << "7 and";
    QTest::newRow("empty in") << "issue"
                              << "in"
                              << "in";
    // The normaliser separates the two words before the reader sees them, so the message shows "in
    // not". The text is refused because "in" needs at least one number.
    QTest::newRow("in then word") << "issue"
                                  << "innot"
                                  << "in not";
    // In the accepted rows "not" stands before "between" or "null"; before a bare number it is
    // refused, and "<> 7" is the way to say it.
    QTest::newRow("not number") << "part"
                                << "not 7"
                                << "not 7";
    // Only "and" can separate the bounds of "between". With "or" the range has no upper bound,
    // although "1 or 2" would be a condition by itself.
    QTest::newRow("between or") << "issue"
                                << "between 1 or 2"
                                << "between 1 or 2";
    QTest::newRow("between missing low") << "issue"
                                         << "between and 3"
                                         << "between and 3";
    QTest::newRow("double sign") << "issue"
                                 << "<<3"
                                 << "<<3";
    // The blank splits the sign in two, and two signs in a row are no comparison. Written
    // together, "<>5" is read as not equal. The normaliser leaves the blank in place, as the
    // quoted text shows.
    QTest::newRow("spaced not-equal") << "issue"
                                      << "< >3"
                                      << "< >3";
    QTest::newRow("greater less") << "issue"
                                  << "><3"
                                  << "><3";
    // Both words are complete terms, but nothing joins them.
    QTest::newRow("null null") << "volume"
                               << "null null"
                               << "null null";
    QTest::newRow("not alone") << "volume"
                               << "not"
                               << "not";
    QTest::newRow("number then sign") << "page"
                                      << "7 < 8"
                                      << "7 < 8";
}

void TestRangeCondition::notACondition()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, quoted);

    const RangeCondition r = readBox(text, column);
    QCOMPARE(r.kind(), Kind::Invalid);
    // Refused text must not leave behind values from the part that was read before the error, such
    // as the 3 of "between 3".
    QVERIFY(r.values().isEmpty());
    const QString m = r.message();
    // The message has to name the box and quote the text, so that the user can tell which
    // criterion to correct. The next line checks that it also offers three working examples.
    QVERIFY2(m.startsWith("The " + RangeCondition::boxName(column) + " criterion \"" + quoted + "\""), qPrintable(m));
    QVERIFY(m.contains("\"between 100 and 120\"") && m.contains("\"> 400\"") && m.contains("\"7 or 8 or 12\""));
}

void TestRangeCondition::renderings()
{
    const RangeCondition r = readBox("Between 100 And 120 or 7", "issue");
    // The argument is the number of the first placeholder, which lets the term follow others in
    // one statement: starting at 3, the three values take ?3, ?4 and ?5.
    QCOMPARE(r.numberedSql(3), "(issue between ?3 and ?4 or issue = ?5)");
    // This form has the values written in as quoted text, so it needs no parameters.
    QCOMPARE(r.sqlWithLiterals(), "(issue between '100' and '120' or issue = '7')");
    QCOMPARE(RangeCondition::boxName("page"), "Page");
    for (const char* column : {"volume", "issue", "year", "part", "page"})
        QVERIFY(RangeCondition::appliesTo(column));
    // Column names are matched exactly: "Issue" with a capital is the caption of the box, not its
    // column, and is refused like the empty name.
    for (const char* column : {"title", "date", "periodicity", "Issue", ""})
        QVERIFY(!RangeCondition::appliesTo(column));
}

// The third column states the same condition in SQL written independently of the reader. A new row
// must match at least one article and miss at least one, or counts() fails on it.
void TestRangeCondition::counts_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("byHand");

    QTest::newRow("issue between") << "issue"
                                   << "between 10 and 20"
                                   << "issue >= 10 and issue <= 20";
    QTest::newRow("issue greater") << "issue"
                                   << "> 30"
                                   << "issue > 30";
    QTest::newRow("issue less") << "issue"
                                << "<8"
                                << "issue < 8";
    QTest::newRow("issue not equal") << "issue"
                                     << "<> 7"
                                     << "issue != 7";
    // Articles with an empty issue are found by neither side, since a comparison with null is not
    // true in SQL, negated or not. The hand-written form therefore needs no extra null test.
    QTest::newRow("issue not between") << "issue"
                                       << "not between 10 and 30"
                                       << "(issue < 10 or issue > 30)";
    QTest::newRow("issue run together") << "issue"
                                        << "7OR8"
                                        << "issue in (7, 8)";
    QTest::newRow("issue in") << "issue"
                              << "in 7 8 12"
                              << "issue in (7, 8, 12)";
    QTest::newRow("issue and") << "issue"
                               << "> 10 and < 20"
                               << "issue between 11 and 19";
    QTest::newRow("issue between or") << "issue"
                                      << "between 1 and 10 or 40"
                                      << "issue <= 10 or issue = 40";
    // SQL binds "and" more tightly than "or", so this means 7, or else 8 and above 9 at once. The
    // second half can never hold, which leaves issue 7. Grouped from left to right it would find
    // nothing.
    QTest::newRow("issue and before or") << "issue"
                                         << "7 or 8 and > 9"
                                         << "issue = 7";
    QTest::newRow("issue null") << "issue"
                                << "null"
                                << "issue is null";
    QTest::newRow("issue not null") << "issue"
                                    << "Not Null"
                                    << "issue is not null";
    // Shows that the bounds compare as numbers although they are passed as text. As text, "7"
    // sorts after "0009" and would fall outside the range.
    QTest::newRow("issue leading zeros") << "issue"
                                         << "between 007 and 0009"
                                         << "issue in (7, 8, 9)";
    QTest::newRow("volume between") << "volume"
                                    << "between 2 and 3"
                                    << "volume in (2, 3)";
    QTest::newRow("volume not equal") << "volume"
                                      << "<> 1"
                                      << "volume != 1";
    QTest::newRow("volume or") << "volume"
                               << "1 or 5"
                               << "volume in (1, 5)";
    QTest::newRow("year between") << "year"
                                  << "between 1950 and 1952"
                                  << "year >= 1950 and year <= 1952";
    QTest::newRow("year greater") << "year"
                                  << "> 1951"
                                  << "year > 1951";
    QTest::newRow("year null") << "year"
                               << "null"
                               << "year is null";
    QTest::newRow("part null") << "part"
                               << "null"
                               << "part is null";
    QTest::newRow("part in") << "part"
                             << "in 1 3"
                             << "part in (1, 3)";
    // Empty parts need the second term, because "< 2" is not true for null. Of the generated rows
    // this finds parts 0 and 1 and the empty ones.
    QTest::newRow("part less or null") << "part"
                                       << "< 2 or null"
                                       << "part < 2 or part is null";
    QTest::newRow("page between") << "page"
                                  << "between 100 and 120"
                                  << "page >= 100 and page <= 120";
    QTest::newRow("page either end") << "page"
                                     << "> 140 or < 5"
                                     << "page > 140 or page < 5";
    // Page 12 occurs in the generated rows, for example for article 23: 1 + (23 * 7) % 150 is 12.
    // The second term thus has something to leave out.
    QTest::newRow("page not null and") << "page"
                                       << "not null and <> 12"
                                       << "page is not null and page != 12";
    QTest::newRow("issue at least") << "issue"
                                    << ">=30"
                                    << "issue >= 30";
    QTest::newRow("page at most") << "page"
                                  << "<= 20"
                                  << "page <= 20";
    QTest::newRow("issue hyphen range") << "issue"
                                        << "10-20"
                                        << "issue >= 10 and issue <= 20";
    QTest::newRow("year en dash range") << "year"
                                        << "1952\u20131953"
                                        << "year in (1952, 1953)";
    // Unless the bounds were swapped, this would count nothing.
    QTest::newRow("page to range, reversed") << "page"
                                             << "120 to 100"
                                             << "page >= 100 and page <= 120";
    QTest::newRow("issue comma list") << "issue"
                                      << "5, 6 and 7"
                                      << "issue in (5, 6, 7)";
    QTest::newRow("volume list") << "volume"
                                 << "1,5"
                                 << "volume in (1, 5)";
}

void TestRangeCondition::counts()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, byHand);

    const RangeCondition r = readBox(text, column);
    QCOMPARE(r.kind(), Kind::Condition);
    const qint64 expected = count(m_db, byHand);
    // Two sides that both find nothing, or both find everything, would agree without proving
    // anything. This check and the next rule that out for each row.
    QVERIFY2(expected > 0, "each condition of the table finds something");
    QVERIFY2(expected < count(m_db, "1 = 1"), "and leaves something out");
    // The three forms of the term must find the same rows: numbered placeholders from 1, plain
    // question marks with the same values, and literals without values.
    QCOMPARE(count(m_db, r.numberedSql(1), r.values()), expected);
    QCOMPARE(count(m_db, r.sql(), r.values()), expected);
    QCOMPARE(count(m_db, r.sqlWithLiterals()), expected); // the logged statement finds the same
}

// The tests need no window, so a main without the GUI application is enough. The moc include after
// it is required because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRangeCondition)
#include "tst_rangecondition.moc"
