// Accents and letter case: the folding itself, and "contains" criteria run in
// folded form on a small database beside the same criteria as they run today.
#include "support/fixturedb.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include "query/criteriaquery.h"
#include "query/foldedcontains.h"
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace qm;

namespace {

// Runs single-value SQL statements with the fold function registered, so that foldText, its SQL
// counterpart and the criteria built on them can be compared on the same texts. initTestCase
// writes one database, and each test that queries it opens its own read-only Db, so no test can
// change what another sees. Statements that cannot be prepared or give no row throw, which keeps a
// broken query from passing as an empty result. The constructor must register the function before
// scalar() is used, and the handle is borrowed from the connection, which has to be declared first
// because members are initialised in that order.
class Db {
public:
    explicit Db(const QString& path)
        : m_connection(path, QStringLiteral("fixture"), Connection::Access::ReadOnly), m_h(m_connection.handle())
    {
        if (registerFoldFunction(m_h) != SQLITE_OK)
            throw std::runtime_error("qm_fold not registered");
    }

    // The first column of the first row as text, the values bound as text; "<null>" for NULL.
    QString scalar(const QString& sql, const QStringList& params = {}) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_h));
        // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the bytes,
        // which is needed because v is gone at the end of each pass, before the statement is
        // stepped.
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray v = params.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        QString out;
        const int rc = sqlite3_step(st);
        // The value is copied into out before the statement is finalized, because SQLite's text
        // pointer does not outlive it. Writing NULL as "<null>" keeps it apart from an empty text.
        if (rc == SQLITE_ROW)
            out = sqlite3_column_type(st, 0) == SQLITE_NULL
                      ? QStringLiteral("<null>")
                      : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // Finalized before the check below, so a throw does not leave the statement open; rc keeps
        // the result of the step.
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(m_h));
        return out;
    }

private:
    Connection m_connection;
    sqlite3* m_h = nullptr;
};

} // namespace

class TestFoldedContains : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folding_data();
    void folding();
    void sqlFunction();
    void sqlFunctionAgreesInContext();
    void criteria_data();
    void criteria();
    void foldLikeIsLikeOnFoldedText_data();
    void foldLikeIsLikeOnFoldedText();
    void foldLikeNulls();

private:
    QTemporaryDir m_dir;
    QString m_db;
};

// The added rows come in contrasting forms: 'Müller' beside 'MULLER', 'Élan' beside 'élan', and
// 'STRAßE' with a letter that folds to two. The counts in criteria_data depend on these titles,
// notes and authors, so a changed row changes them too.
void TestFoldedContains::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QStringList rows = fixture::sampleRows();
    rows << "insert into authors values (4, 'Hans Müller', NULL)"
         << "insert into authors values (5, 'Zoë Élan', NULL)"
         << "insert into qm_idx values (7, 2, 4, 20, 1, 'Müller''s pens', NULL, 4, NULL)"
         << "insert into qm_idx values (8, 2, 4, 21, 1, 'MULLER AGAIN', NULL, 1, 'Zoë wrote in')"
         << "insert into qm_idx values (9, 2, 4, 22, 1, 'Zoë and the quill', NULL, 5, NULL)"
         << "insert into qm_idx values (10, 2, 4, 23, 1, 'Élan of the nib', NULL, 5, NULL)"
         << "insert into qm_idx values (11, 2, 4, 24, 1, 'An élan vital', NULL, 1, NULL)"
         << "insert into qm_idx values (12, 2, 4, 25, 1, 'STRAßE DER FEDERN', NULL, 1, NULL)";
    m_db = fixture::createDatabase(m_dir.path(), rows);
}

void TestFoldedContains::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("umlaut") << "Müller"
                            << "muller";
    QTest::newRow("diaeresis") << "Zoë"
                               << "zoe";
    QTest::newRow("capital acute") << "Élan"
                                   << "elan";
    // The accent is a separate combining character, U+0301, after a plain E. It must fold to the
    // same text as the single character É in the row above.
    QTest::newRow("decomposed input") << QString::fromUtf8("E\xcc\x81lan") << "elan";
    QTest::newRow("sharp s") << "Straße"
                             << "strasse";
    QTest::newRow("ligature") << QString::fromUtf8("\xef\xac\x81ne") << "fine";
    // Lowercasing U+0130 by the full Unicode rules gives an i followed by a combining dot, so the
    // mark has to be removed after the case change as well.
    QTest::newRow("dotted capital I") << QString::fromUtf8("\xc4\xb0stanbul") << "istanbul";
    QTest::newRow("black-letter capital") << QString::fromUtf8("\xe2\x84\x8c") << "h";
    QTest::newRow("Greek") << QString::fromUtf8("\xce\x86\xce\xa3\xce\xa4\xce\xa1\xce\x9f")
                           << QString::fromUtf8("\xce\xb1\xcf\x83\xcf\x84\xcf\x81\xce\xbf");
    // The percent sign and underscore must survive folding, since a folded pattern still needs
    // them as wildcards.
    QTest::newRow("ASCII") << "The Golden NIB, 100% safe_ish"
                           << "the golden nib, 100% safe_ish";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFoldedContains::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(foldText(text), folded);
    QCOMPARE(foldText(folded), folded); // folding twice changes nothing

    // The SQL function folds exactly as the criterion is folded.
    Db db(m_db);
    QCOMPARE(db.scalar("select qm_fold(?1)", {text}), folded);
}

// NULL must stay NULL instead of turning into an empty text, and a number is folded as its text.
// The one row counted at the end is the one with the note 'Zoë wrote in'.
void TestFoldedContains::sqlFunction()
{
    Db db(m_db);
    QCOMPARE(db.scalar("select qm_fold(null)"), "<null>");
    QCOMPARE(db.scalar("select qm_fold(12)"), "12");
    // Every row of every "contains" column goes through it without error, NULLs included.
    QCOMPARE(db.scalar("select count(*) from v_qm_idx where qm_fold(notes) like '%zoe%' "
                       "or qm_fold(periodicity) like '%x%' or qm_fold(date) like '%x%'"),
             "1");
}

// The SQL function folds most text character by character from a table; the
// whole text's folding must come out the same, marks after letters included.
void TestFoldedContains::sqlFunctionAgreesInContext()
{
    Db db(m_db);
    QString all;
    // Covers U+0080 to U+07FF, the characters that take two bytes in UTF-8. Each is followed by
    // "Ea" and a combining mark between U+0300 and U+036F: for U+0080 the remainder is 0x10, so
    // the mark is U+0310. Marks thus stand after a letter and directly before the next character
    // tested.
    for (char16_t c = 0x80; c < 0x800; ++c)
        all += QChar(c) + QStringLiteral("Ea") + QChar(char16_t(0x300 + c % 0x70));
    // The other texts go beyond the loop: stacked marks on one letter, a capital sharp s, which
    // takes three bytes, and a stray lead byte, which fromUtf8 turns into the replacement
    // character before the A.
    const QStringList texts{all, QStringLiteral("E\u0301LAN \u0399\u0308\u0301 \u01C4 \u1E9E \u0130"),
                            all + QChar(0x1E9E), QString::fromUtf8("\xc3") + "A"};
    for (const QString& text : texts)
        QCOMPARE(db.scalar("select qm_fold(?1)", {text}), foldText(text));
}

void TestFoldedContains::criteria_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("today");  // matches with the option off (today's statement)
    QTest::addColumn<int>("folded"); // matches with the option on

    // LIKE ignores case for ASCII only, so "muller" finds just 'MULLER AGAIN' today; folded, it
    // finds 'Müller''s pens' as well.
    QTest::newRow("muller finds Müller") << int(CTitle) << "muller" << 1 << 2;
    QTest::newRow("Zoe finds Zoë") << int(CTitle) << "Zoe" << 0 << 1;
    QTest::newRow("élan finds Élan") << int(CTitle) << "élan" << 1 << 2;
    // Today É matches only itself while LAN matches in either case, so 'Élan of the nib' is found
    // and 'An élan vital' is not.
    QTest::newRow("ÉLAN finds both") << int(CTitle) << "ÉLAN" << 1 << 2;
    QTest::newRow("strasse finds Straße") << int(CTitle) << "strasse" << 0 << 1;
    // The underscore stands for any one character, so it covers both u and ü and the two counts
    // are equal.
    QTest::newRow("wildcard keeps its meaning") << int(CTitle) << "m_ller" << 2 << 2;
    // Needs two things at once: Ü folded to match ü, and the apostrophe doubled when sqlLiteral
    // writes the pattern into the SQL.
    QTest::newRow("apostrophe") << int(CTitle) << "MÜLLER'S" << 0 << 1;
    QTest::newRow("author") << int(CAuthorName) << "zoe elan" << 0 << 2;
    QTest::newRow("notes") << int(CNotes) << "ZOE" << 0 << 1;
    QTest::newRow("ASCII alike either way") << int(CTitle) << "GOLDEN" << 1 << 1;
}

// Counts the same text three ways: through the plain statement, through the folded criterion with
// a bound pattern, and through it with the pattern as a literal. The folded statement is put
// together here from its parts, so foldedContainsCriterion is tested apart from
// buildCriteriaQuery.
void TestFoldedContains::criteria()
{
    QFETCH(int, criterion);
    QFETCH(QString, text);
    QFETCH(int, today);
    QFETCH(int, folded);

    Db db(m_db);
    CriteriaTexts texts;
    texts[criterion] = text;
    const QueryOperator op;
    const BuiltQuery plain = buildCriteriaQuery(op, texts, false).query;
    QCOMPARE(db.scalar(plain.boundCountStatement, plain.params), QString::number(today));

    const QString column = articleFields()[criterion].column;
    const QString pattern = '%' + text + '%';
    // The criterion brings its own leading space, so nothing is added after the connective.
    const QString where = op.clauseStart() + op.connective();
    QCOMPARE(foldedContainsCriterion(column, "?1"), " qm_fold_like(" + column + ", ?1)");
    QCOMPARE(db.scalar(countStatementPrefix() + where + foldedContainsCriterion(column, "?1"), {pattern}),
             QString::number(folded));
    // As the log writes it, with the value as a literal, it finds the same.
    QCOMPARE(db.scalar(countStatementPrefix() + where + foldedContainsCriterion(column, sqlLiteral(pattern))),
             QString::number(folded));
}

// qm_fold_like matches as LIKE does on the folded texts, wildcards included.
void TestFoldedContains::foldLikeIsLikeOnFoldedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");

    const QStringList texts{"Müller's pens", "MULLER", "", "Zoë", "ab", "aXbXc", "ßx", "100% safe_ish", "Ёлка"};
    // Chosen for the hard cases of wildcard matching: empty patterns, doubled percent signs, and
    // several percent signs that force a second try further along. "s_x" and "_sx" match "ßx" only
    // if the underscore counts folded characters, as the text is then "ssx". In "%\\_%" the
    // backslash is an ordinary character, because LIKE has no escape character unless ESCAPE names
    // one.
    const QStringList patterns{"%muller%", "%",   "",        "_",   "__",  "%_%",  "m_ller%", "%Ü%",  "a%b%c",
                               "a%c",      "%b",  "b%",      "%%x", "s_x", "%x",   "_sx",     "100%", "%\\_%",
                               "%_ish",    "ЁЛ%", "%ll%ll%", "zoe", "z_e", "z__e", "ab%",     "a",    "%c%c"};
    for (const QString& t : texts)
        for (const QString& p : patterns)
            QTest::addRow("%s | %s", qPrintable(t), qPrintable(p)) << t << p;
}

// SQLite's own LIKE on the two folded texts supplies the expected answer, so the table needs no
// results and a new text or pattern can simply be added.
void TestFoldedContains::foldLikeIsLikeOnFoldedText()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    Db db(m_db);
    QCOMPARE(db.scalar("select qm_fold_like(?1, ?2)", {text, pattern}),
             db.scalar("select qm_fold(?1) like qm_fold(?2)", {text, pattern}));
}

// NULL on either side gives NULL, as with LIKE, not 0. The number 12 is matched as the text "12",
// where the underscore takes the 2.
void TestFoldedContains::foldLikeNulls()
{
    Db db(m_db);
    QCOMPARE(db.scalar("select qm_fold_like(null, '%')"), "<null>");
    QCOMPARE(db.scalar("select qm_fold_like('a', null)"), "<null>");
    QCOMPARE(db.scalar("select qm_fold_like(12, '1_')"), "1");
}

QTEST_GUILESS_MAIN(TestFoldedContains)
#include "tst_foldedcontains.moc"
