// Duplicate articles: the folded title, the rules of a pair, the scan of an index
// with planted near-duplicates (its recall and precision stated), and the writes
// that settle a pair.
#include "db/duplicates.h"
#include "db/history.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "support/fixturedb.h"
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace qm::duplicates;

namespace {

Entry entry(qint64 key, qint64 volume, qint64 issue, qint64 page, const QString& part, qint64 author,
            const QString& title)
{
    return {key, volume, issue, page, part, author, foldTitle(title)};
}

struct Planted {
    QString base;  // the article
    QString other; // its second entry
    int issue;     // the second entry's issue (the base is in issue 1, vol. 1)
    QString part;  // the second entry's part (the base has none)
    int author;    // the second entry's author (the base's is 1)
};

// Each pair's first entry is in vol. 1, issue 1, by author 1, page 10 + k; the
// second as given, on the same page.
const Planted kPlanted[] = {
    // a typing slip
    {"Restoring a lever-filler pen", "Restoring a lever-filer pen", 1, {}, 1},
    {"The care of celluloid barrels", "The care of celuloid barrels", 1, {}, 1},
    {"Sharpening a broad italic nib", "Sharpening a braod italic nib", 1, {}, 1},
    {"Iron gall inks through the ages", "Iron gall inks thorugh the ages", 1, {}, 1},
    {"Sac replacement for beginners", "Sac replacemnt for beginners", 1, {}, 1},
    // a leading article added or dropped
    {"Golden nibs of Paris", "The golden nibs of Paris", 1, {}, 1},
    {"A history of the steel pen", "History of the steel pen", 1, {}, 1},
    {"An inkwell from Bohemia", "Inkwell from Bohemia", 1, {}, 1},
    {"The quill cutters of Leeds", "Quill cutters of Leeds", 1, {}, 1},
    // punctuation, case and blanks
    {"Pens, inks & papers: a primer", "Pens inks and papers a primer", 1, {}, 1},
    {"Nib grinding - step by step", "Nib  grinding: step-by-step", 1, {}, 1},
    {"THE INKWELL CHRONICLES", "The inkwell chronicles", 1, {}, 1},
    {"Blotters, blotting and blots", "Blotters; blotting... and blots!", 1, {}, 1},
    {"What's in a name? Pen brands", "Whats in a name - pen brands", 1, {}, 1},
    // an accent
    {"Café society and its pens", "Cafe society and its pens", 1, {}, 1},
    {"The señor's writing box", "The senor's writing box", 1, {}, 1},
    {"Müller's ink recipes", "Muller's ink recipes", 1, {}, 1},
    {"Crème de la crème of nibs", "Creme de la creme of nibs", 1, {}, 1},
    // the part number missing on one side
    {"Collecting desk sets", "Collecting desk sets", 1, QStringLiteral("2"), 1},
    {"The pen trade in Birmingham", "The pen trade in Birmingham", 1, QStringLiteral("1"), 1},
    {"Vacuum fillers explained", "Vacuum fillers explained", 1, QStringLiteral("3"), 1},
    // two slips together
    {"The Sheaffer snorkel, a history", "Sheaffer snorkel - a histroy", 1, {}, 1},
    {"Mending a cracked cap lip", "Mending a craked cap-lip", 1, {}, 1},
    // reprints: the same title and author in another issue
    {"How to hold a dip pen", "How to hold a dip pen", 2, {}, 1},
    {"Letters from a calligrapher", "Letters from a calligrapher.", 3, {}, 1},
    {"The perfect ink bottle", "Perfect ink bottle", 4, {}, 1},
    {"Penmanship at school", "Penmanship at School", 2, {}, 1},
    {"Old advertising blotters", "Old advertising blotters", 3, {}, 1},
    {"A day at the pen show", "Day at the pen show", 4, {}, 1},
    {"Flexible nibs and how to use them", "Flexible nibs and how to use them", 2, {}, 1},
    {"Ink sample swatches", "Ink sample swatches", 3, {}, 1},
    {"Copperplate for everyone", "Copperplate for everyone", 4, {}, 1},
    // the author entered under a known variant of the name (another author row)
    {"Repairing a piston filler", "Repairing a piston filler", 1, {}, 4},
};

// Entries that must not pair with anything, each (volume 1, issue 1 unless said,
// page, part, author, title).
struct Lone {
    int issue;
    int page;
    QString part;
    int author;
    QString title;
};
const Lone kLone[] = {
    // different articles with similar short titles in one issue
    {1, 60, {}, 2, "Letters"},
    {1, 61, {}, 2, "Letter"},
    {1, 62, {}, 2, "Pen notes"},
    {1, 63, {}, 2, "Ink notes"},
    {1, 64, {}, 2, "Nibs I"},
    {1, 65, {}, 2, "Nibs II"},
    {1, 66, {}, 2, "Sac tips"},
    {1, 67, {}, 2, "Sac trips"},
    // a part 1 and a part 2, in one issue and in two
    {1, 70, "1", 2, "The great pen makers of America"},
    {1, 71, "2", 2, "The great pen makers of America"},
    {2, 5, "1", 2, "A fountain pen odyssey"},
    {3, 5, "2", 2, "A fountain pen odyssey"},
    // numbers tell articles apart
    {1, 72, {}, 2, "Pen show round-up 1953"},
    {1, 73, {}, 2, "Pen show round-up 1954"},
    // the same title by other authors
    {1, 74, {}, 2, "Choosing your first fountain pen"},
    {1, 75, {}, 3, "Choosing your first fountain pen"},
    {2, 76, {}, 3, "Restoring a lever-filler pen"},
    // alike long titles that are two articles
    {1, 77, {}, 2, "Collecting fountain pens in France"},
    {1, 78, {}, 2, "Collecting fountain pens in Spain"},
    // a regular column: the same title in issue after issue
    {1, 79, {}, 3, "Editor's notes"},
    {2, 79, {}, 3, "Editor's notes"},
    {3, 79, {}, 3, "Editor's notes"},
    {4, 79, {}, 3, "Editor's notes"},
};

QString quoted(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString insert(int key, int issue, int page, const QString& part, int author, const QString& title)
{
    return QStringLiteral("insert into qm_idx values (%1, 1, %2, %3, 1, %4, %5, %6, NULL)")
        .arg(key)
        .arg(issue)
        .arg(page)
        .arg(quoted(title), part.isEmpty() ? QStringLiteral("NULL") : part)
        .arg(author);
}

} // namespace

class TestDuplicates : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void foldedTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folded");
        QTest::newRow("article, case, punctuation") << "The Golden Nib!" << "goldennib";
        QTest::newRow("a") << "A history: of pens" << "historyofpens";
        QTest::newRow("an") << "An inkwell" << "inkwell";
        QTest::newRow("article alone stays") << "The" << "the";
        QTest::newRow("article inside stays") << "Pens of the past" << "pensofthepast";
        QTest::newRow("word starting like one") << "Theory of nibs" << "theoryofnibs";
        QTest::newRow("accents") << "Café Müller" << "cafemuller";
        QTest::newRow("leading blanks and quotes") << "  \"The\" quill" << "quill";
        QTest::newRow("empty") << "" << "";
    }
    void foldedTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, folded);
        QCOMPARE(foldTitle(title), folded);
    }

    void likeness_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("same") << "abcdefghij" << "abcdefghij" << 1.0;
        QTest::newRow("one slip in twenty") << "abcdefghijklmnopqrst" << "abcdefghijklmnopqrsx" << 0.95;
        QTest::newRow("one dropped") << "abcdefghijklmnopqrst" << "abcdefghijklmnopqrs" << 0.95;
        QTest::newRow("too far, cut short") << "abcdefghij" << "abcdexxxxx" << 0.0;
        QTest::newRow("lengths too far apart") << "abcdefghijklmnopqrst" << "abcdefghij" << 0.0;
    }
    void likeness()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, expected);
        QCOMPARE(similarity(a, b, kAlike), expected);
        QCOMPARE(similarity(b, a, kAlike), expected);
    }

    // The rules between two entries, one case a row.
    void rules_data()
    {
        QTest::addColumn<QString>("otherTitle");
        QTest::addColumn<int>("issue");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("author");
        QTest::addColumn<int>("reason"); // -1: no pair
        const QString t = QStringLiteral("Restoring a lever-filler pen");
        QTest::newRow("same") << t << 1 << 10 << "" << 1 << int(Reason::Alike);
        QTest::newRow("slip, other page") << "Restoring a lever-filer pen" << 1 << 30 << "" << 1 << int(Reason::Alike);
        QTest::newRow("other author") << t << 1 << 10 << "" << 2 << -1;
        QTest::newRow("part missing on one side") << t << 1 << 10 << "2" << 1 << int(Reason::Alike);
        QTest::newRow("other issue: reprint") << t << 2 << 10 << "" << 1 << int(Reason::Reprint);
        QTest::newRow("other issue, slip: no") << "Restoring a lever-filer pen" << 2 << 10 << "" << 1 << -1;
        QTest::newRow("unlike") << "Restoring a piston filler" << 1 << 10 << "" << 1 << -1;
    }
    void rules()
    {
        QFETCH(QString, otherTitle);
        QFETCH(int, issue);
        QFETCH(int, page);
        QFETCH(QString, part);
        QFETCH(int, author);
        QFETCH(int, reason);
        const Entry a = entry(1, 1, 1, 10, {}, 1, QStringLiteral("Restoring a lever-filler pen"));
        const Entry b = entry(2, 1, issue, page, part, author, otherTitle);
        Reason got = Reason::Alike;
        const double likeness = pairLikeness(a, b, &got);
        QCOMPARE(likeness > 0 ? int(got) : -1, reason);
        // Parts 1 and 2 of one article are never a pair, whatever else agrees.
        Entry a1 = a, b2 = b;
        a1.part = QStringLiteral("1");
        b2.part = QStringLiteral("2");
        QCOMPARE(pairLikeness(a1, b2, &got), 0.0);
    }

    // Planted near-duplicates next to entries that must not pair: the scan's
    // recall (planted pairs found) and precision (listed pairs that are planted).
    void plantedDuplicates()
    {
        QStringList rows = {
            "insert into authors values (1, 'Agnes Ashdown', NULL)",
            "insert into authors values (2, 'Bertram Brannagh', NULL)",
            "insert into authors values (3, 'Cordelia Carrow', NULL)",
            "insert into authors values (4, 'A. Ashdown', NULL)",
            // "A. Ashdown" was merged into Agnes Ashdown, then typed in again.
            "insert into name_variants (kind, variant, variant_key, cod_kept) values ('author', 'A. Ashdown', "
            "'aashdown', 1)",
            "insert into categories values (1, 'Fountain pens', NULL)",
        };
        QSet<QPair<qint64, qint64>> planted;
        int key = 1;
        int k = 0;
        for (const Planted& p : kPlanted) {
            const int a = key++;
            const int b = key++;
            rows << insert(a, 1, 10 + k, {}, 1, p.base) << insert(b, p.issue, 10 + k, p.part, p.author, p.other);
            planted.insert({a, b});
            ++k;
        }
        for (const Lone& l : kLone)
            rows << insert(key++, l.issue, l.page, l.part, l.author, l.title);
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(dir.path(), rows);

        qm::Connection connection(db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
        const std::vector<Pair> pairs = findPairs(connection.handle());
        int real = 0;
        QStringList wrong;
        for (const Pair& p : pairs) {
            if (planted.contains({p.left, p.right}))
                ++real;
            else
                wrong << QStringLiteral("%1 / %2").arg(p.leftFields.value(5), p.rightFields.value(5));
        }
        const double recall = double(real) / double(planted.size());
        const double precision = pairs.empty() ? 0.0 : double(real) / double(pairs.size());
        qInfo("planted pairs: %d, listed: %d, real among them: %d; recall %.1f %%, precision %.1f %%",
              int(planted.size()), int(pairs.size()), real, recall * 100, precision * 100);
        QVERIFY2(recall >= 0.95, qPrintable(QString::number(recall)));
        QVERIFY2(precision >= 0.90, qPrintable(wrong.join(QStringLiteral("; "))));

        // Alike ones first, most alike first; then the reprints, told apart.
        for (std::size_t i = 1; i < pairs.size(); ++i) {
            QVERIFY(pairs[i - 1].reason <= pairs[i].reason);
            if (pairs[i - 1].reason == pairs[i].reason)
                QVERIFY(pairs[i - 1].likeness >= pairs[i].likeness);
        }
        QVERIFY(pairs.front().reason == Reason::Alike && pairs.back().reason == Reason::Reprint);
        // Each side's fields, as the window shows them.
        const Pair& first = pairs.front();
        QCOMPARE(first.leftFields.size(), pairFieldNames().size());
        QCOMPARE(first.leftFields.value(4), QStringLiteral("Agnes Ashdown"));
        QCOMPARE(first.leftFields.value(6), QStringLiteral("Fountain pens"));
    }

    // A pair kept is never listed again; a deleted entry takes its kept pairs
    // along, in one write; a second delete of it says so and changes nothing.
    void keepAndDelete()
    {
        QTemporaryDir dir;
        const QString db = fixture::createDatabase(
            dir.path(), {"insert into authors values (1, 'Agnes Ashdown', NULL)",
                         insert(1, 1, 3, {}, 1, "The golden nib of Paris"), insert(2, 1, 3, {}, 1, "Golden nib of Paris"),
                         insert(3, 1, 9, {}, 1, "The golden nibs of Paris"), insert(4, 1, 12, {}, 1, "Something else")});
        auto scan = [&db] {
            qm::Connection c(db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
            QStringList out;
            for (const Pair& p : findPairs(c.handle()))
                out << QStringLiteral("%1-%2").arg(p.left).arg(p.right);
            return out;
        };
        QCOMPARE(scan(), (QStringList{"1-2", "1-3", "2-3"}));
        qm::Connection rw(db, QStringLiteral("test"));
        keepBoth(rw, 3, 1);
        keepBoth(rw, 1, 3); // twice: still one row
        QCOMPARE(scan(), (QStringList{"1-2", "2-3"}));
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx_not_duplicates"), QStringLiteral("1"));
        deleteEntry(rw, 1);
        QCOMPARE(scan(), (QStringList{"2-3"}));
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx where pk_qm_idx = 1"), QStringLiteral("0"));
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx_not_duplicates"), QStringLiteral("0"));
        QVERIFY_THROWS_EXCEPTION(qm::Error, deleteEntry(rw, 1));
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx"), QStringLiteral("3"));
        // The delete is one operation of the history: undone, the entry is back.
        const auto last = qm::history::undoCandidate(rw.handle());
        QVERIFY(last);
        QCOMPARE(last->summary, QStringLiteral("Delete in Duplicate articles: 1/1 p. 3 The golden nib of Paris"));
        qm::history::undo(db, last->id);
        QCOMPARE(fixture::scalar(db, "select title from qm_idx where pk_qm_idx = 1"),
                 QStringLiteral("The golden nib of Paris"));
    }

    // A scan told to stop gives nothing; a database it cannot read throws.
    void stopAndFailure()
    {
        QTemporaryDir dir;
        QStringList rows = {"insert into authors values (1, 'Agnes Ashdown', NULL)"};
        for (int i = 1; i <= 5000; ++i)
            rows << insert(i, 1 + i / 50, i, {}, 1, QStringLiteral("Article %1").arg(i));
        const QString db = fixture::createDatabase(dir.path(), rows);
        qm::Connection c(db, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
        int calls = 0;
        QVERIFY(findPairs(c.handle(), [&](qint64, qint64) { return ++calls < 1; }).empty());
        QVERIFY(calls >= 1);
        // A file that is no index.
        const QString other = dir.path() + QStringLiteral("/other.db");
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(other.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "create table t (x)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        qm::Connection broken(other, QStringLiteral("test"), qm::Connection::Access::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, findPairs(broken.handle()));
    }
};

QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
