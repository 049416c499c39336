// Name variants: the pairs the finder offers (and the near misses it must not),
// the merge in one transaction and its refusals, the lookup of a known variant,
// and the pairs remembered as two names.
#include "db/history.h"
#include "db/namevariants.h"
#include "db/variantfinder.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "support/fixturedb.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace qm::variants;

namespace {

// Builds the finder's input from bare names. Keys count from 1 in list order and article counts
// fall from 10, so names[0] becomes key 1 with 10 articles and names[1] key 2 with 9. Tests rely
// on both: the keys to mark a pair as distinct, the counts to decide which name stands left.
std::vector<NameRow> rows(const QStringList& names)
{
    std::vector<NameRow> out;
    for (int i = 0; i < names.size(); ++i)
        out.push_back({i + 1, names[i], qint64(10 - i)});
    return out;
}

// The reason the finder gives for the pair, or -1 when it does not offer it.
int reasonFor(const std::vector<CandidatePair>& pairs, const QString& a, const QString& b)
{
    // The pair is looked for both ways round, since the finder decides which name stands left and
    // the callers do not know it.
    for (const CandidatePair& p : pairs)
        if ((p.left.name == a && p.right.name == b) || (p.left.name == b && p.right.name == a))
            return int(p.reason);
    return -1;
}

QString scalar(const QString& db, const QString& sql)
{
    return fixture::scalar(db, sql);
}

} // namespace

// Each test function starts from the small index that init() writes, so a merge made in one of
// them does not reach the next. The finder tests that pass their rows directly do not touch that
// database.
class TestNameVariants : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void init();
    void nameKeyIgnoresAccentsCasePunctuationAndSpacing();
    void findsEachKindOfVariant_data();
    void findsEachKindOfVariant();
    void listsSurestReasonFirst();
    void skipsPairsRememberedAsDistinct();
    void mergeMovesArticlesAndRemembersSpelling();
    void mergeIsRefusedWhole_data();
    void mergeIsRefusedWhole();
    void mergeFailingMidwayChangesNothing();
    void mergeCarriesEarlierVariantsAlong();
    void mergeIsOneOperationOfTheHistory();
    void lookupFindsKeptNameOnlyForKnownVariant();
    void removedVariantIsNoLongerFound();
    void notTheSameIsRememberedInTheDatabase();
};

void TestNameVariants::init()
{
    // One temporary folder serves the whole run, so the database of the previous test function has
    // to go before a new one is made under the same name.
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath(QStringLiteral("QM_idx.db")));
    // Author 1 has one article (1), author 2 has two (2 and 3) and author 3 has one (4). Only
    // article 2 is filed under category 2. The counts expected after a merge follow from this: 1 +
    // 2 = 3 articles for author 1, and all 4 for category 1.
    m_db = fixture::createDatabase(m_dir.path(),
                                   {
                                       "insert into authors values (1, 'Elspeth J. Dunmore', 'Kept')",
                                       "insert into authors values (2, 'E. J. Dunmore', 'Early issues')",
                                       "insert into authors values (3, 'Agnes Ashdown', NULL)",
                                       "insert into categories values (1, 'Fountain pens', NULL)",
                                       "insert into categories values (2, 'Fountain-Pens', NULL)",
                                       "insert into qm_idx values (1, 1, 1, 3, 1, 'One', NULL, 1, NULL)",
                                       "insert into qm_idx values (2, 1, 1, 4, 2, 'Two', NULL, 2, NULL)",
                                       "insert into qm_idx values (3, 1, 1, 5, 1, 'Three', NULL, 2, NULL)",
                                       "insert into qm_idx values (4, 1, 1, 6, 1, 'Four', NULL, 3, NULL)",
                                   });
    // As every database made before the variants: their first write makes the tables.
    fixture::exec(m_db, "drop table name_variants; drop table name_distinct");
}

void TestNameVariants::nameKeyIgnoresAccentsCasePunctuationAndSpacing()
{
    // The key joins all words into one string: accents are folded, case lowered, and blanks,
    // apostrophe and full stop dropped, so the double blank leaves no trace.
    QCOMPARE(nameKey(QStringLiteral("Élspeth  O'Dunmore.")), QStringLiteral("elspethodunmore"));
    QCOMPARE(nameKey(QStringLiteral("elspeth odunmore")), nameKey(QStringLiteral("ELSPETH O DUNMORE ")));
    // Words are split at blanks, commas and full stops, so "E.J." gives two initials. A hyphen or
    // an apostrophe does not split: it vanishes inside its word, as the next check shows.
    QCOMPARE(nameWords(QStringLiteral("Dunmore, E.J.")), (QStringList{"dunmore", "e", "j"}));
    QCOMPARE(nameWords(QStringLiteral("Saint-Aubrel O'Fallow")), (QStringList{"saintaubrel", "ofallow"}));
}

void TestNameVariants::findsEachKindOfVariant_data()
{
    // The reason travels as an int so that one column can hold both the enum values and the -1
    // that reasonFor() returns for a pair not offered.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("reason"); // -1: never paired
    const auto row = [](const char* tag, const char* a, const char* b, int reason) {
        QTest::newRow(tag) << QString::fromUtf8(a) << QString::fromUtf8(b) << reason;
    };
    // Both sides reduce to the key "elspethdunmore".
    row("accents, case, spacing", "Élspeth Dunmore ", "elspeth  dunmore", int(Reason::SameLetters));
    row("punctuation", "Mac-Quill, Ambrose", "MacQuill Ambrose", int(Reason::SameLetters));
    // The keys differ here ("dunmoreelspeth" against "elspethdunmore"); the pair is found because
    // both names have the same words in another order.
    row("word order", "Dunmore, Elspeth", "Elspeth Dunmore", int(Reason::WordOrder));
    // "e" stands for "elspeth" while "j" and "dunmore" agree as they are. The next row asks for
    // the same when the surname comes first.
    row("initials", "E. J. Dunmore", "Elspeth J. Dunmore", int(Reason::Initials));
    row("initials, surname first", "Dunmore, E. J.", "Elspeth J. Dunmore", int(Reason::Initials));
    row("letter changed", "Florian Fairweather", "Florian Fairwether", int(Reason::OneLetter));
    // "wo" became "ow": two positions differ, yet swapped neighbours count as a single slip.
    row("letters swapped", "Quentin Rookwood", "Quentin Rookowod", int(Reason::OneLetter));
    row("letter added", "Thea Yardley", "Thea Yardleye", int(Reason::OneLetter));
    // Near misses.
    row("short names a letter apart", "Al Roe", "Al Rae", -1);
    // Only one letter differs, but it is a whole initial, and A. and B. speak for two persons. The
    // one-letter rule must not catch this.
    row("another middle initial", "Silas A. Ormsby", "Silas B. Ormsby", -1);
    row("different initial", "F. Dunmore", "Elspeth Dunmore", -1);
    // An initial may stand for a written name, not for one that is absent: "j" has no partner on
    // the left.
    row("initial for a missing name", "Elspeth Dunmore", "Elspeth J. Dunmore", -1);
    // "Jessop" and "Jossup" differ in e/o and in o/u, one more than the one-letter reason allows.
    row("two letters apart", "Verity Jessop", "Verity Jossup", -1);
    // An entry naming two persons is not a spelling of either of them, whether they are joined by
    // "and" or, in the next row, by "&".
    row("one of two persons", "Agnes Ashdown and Silas Ormsby", "Agnes Ashdown", -1);
    row("persons against a slip of one", "Agnes Ashdown & Silas Ormsby", "Agnes Ashdwn", -1);
}

void TestNameVariants::findsEachKindOfVariant()
{
    // The pair under test gets keys 1 and 3, with a bystander after each, so the two names are not
    // neighbours in the input.
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, reason);
    // Among other names, so that a pair is found in a crowd, not just alone.
    const auto pairs = findPairs(rows({a, QStringLiteral("Zelda Zoller"), b, QStringLiteral("Oswin Underhill")}),
                                 Kind::Author, {});
    QCOMPARE(reasonFor(pairs, a, b), reason);
    // The bystanders must stay unpaired too, or a finder that offers everything would pass the
    // rows that expect a reason.
    QCOMPARE(reasonFor(pairs, QStringLiteral("Zelda Zoller"), QStringLiteral("Oswin Underhill")), -1);
}

void TestNameVariants::listsSurestReasonFirst()
{
    // The counts run 10, 9, 8, 7, 6. The two Yardley spellings differ in one letter, "Dunmore,
    // Elspeth" and "Elspeth Dunmore" in word order, and "Elspeth Dunmore" and "ELSPETH DUNMORE" in
    // case alone.
    const auto pairs = findPairs(rows({"Thea Yardley", "Thea Yardlee", "Dunmore, Elspeth", "Elspeth Dunmore",
                                       "ELSPETH DUNMORE"}),
                                 Kind::Author, {});
    // At least three, not exactly three: "Dunmore, Elspeth" may also be paired with the name in
    // capitals.
    QVERIFY(pairs.size() >= 3);
    // The comparison uses the order of the Reason values, so reordering that enum changes the
    // order of the list and what this test means.
    for (std::size_t i = 1; i < pairs.size(); ++i)
        QVERIFY(pairs[i - 1].reason <= pairs[i].reason);
    QCOMPARE(pairs.front().reason, Reason::SameLetters);
    QCOMPARE(pairs.back().reason, Reason::OneLetter);
    // The name with more articles stands left: the likelier one to keep.
    for (const CandidatePair& p : pairs)
        QVERIFY(p.left.articles >= p.right.articles);
}

void TestNameVariants::skipsPairsRememberedAsDistinct()
{
    // rows() gives these two names the keys 1 and 2, which is the pair passed as distinct below.
    // The first call shows that the pair is offered when nothing is remembered.
    const auto names = rows({"Thea Yardley", "Thea Yardlee"});
    QCOMPARE(findPairs(names, Kind::Author, {}).size(), std::size_t(1));
    QVERIFY(findPairs(names, Kind::Author, {{1, 2}}).empty());
}

void TestNameVariants::mergeMovesArticlesAndRemembersSpelling()
{
    {
        // The connection lives only in this block, so it is closed before the checks read the file
        // by its path.
        qm::Connection db(m_db, QStringLiteral("test"));
        merge(db, Kind::Author, 1, 2);
    }
    // Author 1 had one article and takes over the two of author 2.
    QCOMPARE(scalar(m_db, "select count(*) from qm_idx where cod_author = 1"), QStringLiteral("3"));
    QCOMPARE(scalar(m_db, "select count(*) from authors where pk_authors = 2"), QStringLiteral("0"));
    // The removed author's row lives on as a variant: its spelling as written, the key that
    // lookups compare, the code of the kept name, and its notes, which would otherwise be lost
    // with the row.
    QCOMPARE(scalar(m_db, "select variant || '|' || variant_key || '|' || cod_kept || '|' || notes from "
                          "name_variants where kind = 'author'"),
             QStringLiteral("E. J. Dunmore|ejdunmore|1|Early issues"));
    // The Find box's index follows: the articles are found under the kept name.
    QCOMPARE(scalar(m_db, "select count(*) from qm_search where qm_search match 'author_name: elspeth'"),
             QStringLiteral("3"));
    {
        qm::Connection db(m_db, QStringLiteral("test"));
        merge(db, Kind::Category, 1, 2);
    }
    // Article 2 was the only one under category 2. The author's variant from the first merge
    // stays, so the next check has to filter by kind.
    QCOMPARE(scalar(m_db, "select count(*) from qm_idx where cod_category = 1"), QStringLiteral("4"));
    QCOMPARE(scalar(m_db, "select cod_kept from name_variants where kind = 'category'"), QStringLiteral("1"));
}

// One undo brings back both names, every article as it was filed and the
// variants as they were (none); a redo makes the merge again.
void TestNameVariants::mergeIsOneOperationOfTheHistory()
{
    // Whole dumps are compared, so a change that undo or redo leaves behind in any dumped table
    // shows up, not just one in the moved articles.
    const QString before = fixture::dumpIndexTables(m_db);
    {
        qm::Connection db(m_db, QStringLiteral("test"));
        merge(db, Kind::Author, 1, 2);
    }
    // Taken as the state that redo has to reach again.
    const QString merged = fixture::dumpIndexTables(m_db);
    const QString variants = QStringLiteral("select count(*) from name_variants");
    qint64 op = 0;
    {
        // A read-only connection is enough to ask what can be undone. It is closed before undo(),
        // which is given the path and not this connection.
        qm::Connection db(m_db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
        const auto last = qm::history::undoCandidate(db.handle());
        QVERIFY(last);
        QCOMPARE(last->window, QStringLiteral("Name variants"));
        // The figure counts the articles that moved, the two of author 2, not the three the kept
        // name has afterwards.
        QCOMPARE(last->summary, QStringLiteral("Merge in Authors: E. J. Dunmore \u2192 Elspeth J. Dunmore (2 articles)"));
        op = last->id;
    }
    qm::history::undo(m_db, op);
    QCOMPARE(fixture::dumpIndexTables(m_db), before);
    // Undo empties the variants table but leaves it in place: the count would fail on a missing
    // table.
    QCOMPARE(scalar(m_db, variants), QStringLiteral("0"));
    // The search index has to follow the undo as well: only article 1 is under Elspeth again.
    QCOMPARE(scalar(m_db, "select count(*) from qm_search where qm_search match 'author_name: elspeth'"),
             QStringLiteral("1"));
    qm::history::redo(m_db, op);
    QCOMPARE(fixture::dumpIndexTables(m_db), merged);
    QCOMPARE(scalar(m_db, variants), QStringLiteral("1"));
}

void TestNameVariants::mergeIsRefusedWhole_data()
{
    QTest::addColumn<qint64>("keep");
    QTest::addColumn<qint64>("merged");
    QTest::addColumn<QString>("message");
    // The authors have codes 1 to 3, so 9 and 8 stand for rows that have gone. The message has to
    // name the code that is missing, on whichever side it is.
    QTest::newRow("into itself") << qint64(1) << qint64(1) << "cannot be merged into itself";
    QTest::newRow("kept name removed meanwhile") << qint64(9) << qint64(2) << "code 9 was removed meanwhile";
    QTest::newRow("merged name removed meanwhile") << qint64(1) << qint64(8) << "code 8 was removed meanwhile";
}

void TestNameVariants::mergeIsRefusedWhole()
{
    QFETCH(qint64, keep);
    QFETCH(qint64, merged);
    QFETCH(QString, message);
    qm::Connection db(m_db, QStringLiteral("test"));
    try {
        merge(db, Kind::Author, keep, merged);
        QFAIL("the merge was not refused");
    } catch (const qm::Error& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // sqlite3_get_autocommit() gives zero while a transaction is open, so a refusal that forgot
    // its rollback is caught here.
    QVERIFY(sqlite3_get_autocommit(db.handle())); // no transaction left open
    // The four articles in order with their first authors: 1, then 2 twice, then 3.
    QCOMPARE(scalar(m_db, "select group_concat(cod_author) from qm_idx"), QStringLiteral("1,2,2,3"));
    QCOMPARE(scalar(m_db, "select count(*) from authors"), QStringLiteral("3"));
    // init() dropped the table, so finding it here would mean that a refused merge had left its
    // preparations behind.
    QCOMPARE(scalar(m_db, "select count(*) from sqlite_master where name = 'name_variants'"), QStringLiteral("0"));
}

void TestNameVariants::mergeFailingMidwayChangesNothing()
{
    // The row's delete is refused after the articles moved: all of it is rolled back.
    fixture::exec(m_db, "create trigger no_delete before delete on authors begin select raise(abort, 'kept'); end");
    qm::Connection db(m_db, QStringLiteral("test"));
    // The trigger's abort comes up as a DatabaseError, unlike the refusals above, which are
    // checked as qm::Error by their message.
    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, merge(db, Kind::Author, 1, 2));
    QVERIFY(sqlite3_get_autocommit(db.handle()));
    QCOMPARE(scalar(m_db, "select group_concat(cod_author) from qm_idx"), QStringLiteral("1,2,2,3"));
    // SQLite undoes table creation with the rest of a transaction, so even the table made for this
    // first merge has to be gone.
    QCOMPARE(scalar(m_db, "select count(*) from sqlite_master where name = 'name_variants'"), QStringLiteral("0"));
}

void TestNameVariants::mergeCarriesEarlierVariantsAlong()
{
    qm::Connection db(m_db, QStringLiteral("test"));
    merge(db, Kind::Author, 2, 3); // Agnes Ashdown becomes a spelling of "E. J. Dunmore" ...
    merge(db, Kind::Author, 1, 2); // ... which then goes into Elspeth J. Dunmore
    // The first merge points Agnes at author 2. The second removes author 2, so it has to turn
    // that variant to author 1 besides adding its own. Otherwise the older spelling would point at
    // a row that no longer exists.
    QCOMPARE(scalar(m_db, "select group_concat(cod_kept) from name_variants"), QStringLiteral("1,1"));
    const auto kept = keptNameOf(db.handle(), Kind::Author, QStringLiteral("agnes ashdown"));
    QVERIFY(kept);
    QCOMPARE(kept->name, QStringLiteral("Elspeth J. Dunmore"));
}

void TestNameVariants::lookupFindsKeptNameOnlyForKnownVariant()
{
    qm::Connection db(m_db, QStringLiteral("test"));
    // No table yet: nothing is a variant, and nothing is written.
    QVERIFY(!keptNameOf(db.handle(), Kind::Author, QStringLiteral("E. J. Dunmore")));
    // The lookup must not create the tables as a side effect; that is left to the first write.
    QVERIFY(!exists(db.handle()));
    merge(db, Kind::Author, 1, 2);
    // All four reduce to the key "ejdunmore", the one stored by the merge.
    for (const char* typed : {"E. J. Dunmore", "e j dunmore", "E.J. DUNMORE", "É. J. Dunmore"}) {
        const auto kept = keptNameOf(db.handle(), Kind::Author, QString::fromUtf8(typed));
        QVERIFY2(kept, typed);
        QCOMPARE(kept->key, qint64(1));
        QCOMPARE(kept->name, QStringLiteral("Elspeth J. Dunmore"));
    }
    // "jdunmore" is another key: a spelling has to match as a whole, not just resemble a variant.
    QVERIFY(!keptNameOf(db.handle(), Kind::Author, QStringLiteral("J. Dunmore")));
    // Variants belong to their kind, so an author's spelling means nothing among the categories.
    QVERIFY(!keptNameOf(db.handle(), Kind::Category, QStringLiteral("E. J. Dunmore")));
    // The lookup object has to agree with keptNameOf(). Agnes Ashdown is a live author and no
    // variant, so she is not found.
    const Lookup lookup(db.handle(), Kind::Author);
    QCOMPARE(lookup.find(QStringLiteral("e.j. dunmore"))->name, QStringLiteral("Elspeth J. Dunmore"));
    QVERIFY(!lookup.find(QStringLiteral("Agnes Ashdown")));
    // A kept row deleted since: the spelling stands for nothing.
    fixture::exec(m_db, "delete from authors where pk_authors = 1");
    QVERIFY(!keptNameOf(db.handle(), Kind::Author, QStringLiteral("E. J. Dunmore")));
}

void TestNameVariants::removedVariantIsNoLongerFound()
{
    qm::Connection db(m_db, QStringLiteral("test"));
    merge(db, Kind::Author, 1, 2);
    const std::vector<Variant> list = variantsOf(db.handle(), Kind::Author);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].spelling, QStringLiteral("E. J. Dunmore"));
    // Removal goes by the id of the variant itself, not by the code of the kept author.
    removeVariant(db, list[0].id);
    QVERIFY(variantsOf(db.handle(), Kind::Author).empty());
    QVERIFY(!keptNameOf(db.handle(), Kind::Author, QStringLiteral("E. J. Dunmore")));
}

void TestNameVariants::notTheSameIsRememberedInTheDatabase()
{
    fixture::exec(m_db, "insert into authors values (4, 'Agnes Ashdowne', NULL)");
    {
        // init() dropped the table of distinct pairs and this connection cannot write, so the
        // search has to manage without the table.
        qm::Connection db(m_db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
        QCOMPARE(reasonFor(findPairs(db.handle(), Kind::Author), "Agnes Ashdown", "Agnes Ashdowne"),
                 int(Reason::OneLetter));
    }
    {
        qm::Connection db(m_db, QStringLiteral("test"));
        // The pair is given as 4, 3 and then as 3, 4. It is stored with the lower code first, so
        // both calls come to the same single row, read back below as "1:3,4".
        rememberDistinct(db, Kind::Author, 4, 3);
        rememberDistinct(db, Kind::Author, 3, 4); // once is enough
    }
    QCOMPARE(scalar(m_db, "select count(*) || ':' || cod_first || ',' || cod_second from name_distinct"),
             QStringLiteral("1:3,4"));
    qm::Connection db(m_db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
    // This overload reads names, article counts and remembered pairs from the database. Elspeth J.
    // Dunmore is paired by initials with E. J. Dunmore, which makes 1 + 2 = 3 articles in the
    // check below.
    const auto pairs = findPairs(db.handle(), Kind::Author);
    QCOMPARE(reasonFor(pairs, "Agnes Ashdown", "Agnes Ashdowne"), -1);
    // The counts come with the names.
    for (const CandidatePair& p : pairs)
        if (p.left.name == QLatin1String("Elspeth J. Dunmore"))
            QCOMPARE(p.left.articles + p.right.articles, qint64(3));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestNameVariants)
#include "tst_namevariants.moc"
