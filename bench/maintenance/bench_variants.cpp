// Name variants on the 180,000-article database (9,000 authors): finding every
// candidate pair, and merging an author of 500 articles. The sample's names are
// unique and unlike one another, so a copy of it gets 300 planted variants (one
// of each kind in turn) and five authors of 500 articles each to merge.
#include "benchutil.h"
#include "core/errors.h"
#include "db/namevariants.h"
#include "db/sqlite.h"
#include "db/variantfinder.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

using qm::variants::Kind;

void exec(sqlite3* db, const QString& sql)
{
    qm::Statement st(db, sql, QStringLiteral("bench"));
    st.run();
}

// The variant of kind k (0 to 3) of a name "First [M.] Last".
QString plantedVariant(const QString& name, int k)
{
    // Needs at least two words, as case 2 indexes words[0] after the last is taken, and a last
    // word of three letters or more for the default case. The examples below start from "Ann B.
    // Walker".
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString last = words.takeLast();
    switch (k) {
    // "  ANN B. WALKER.": case, leading blanks and a full stop differ, the words do not.
    case 0: return QStringLiteral("  ") + name.toUpper() + QStringLiteral(".");
    // "Walker, Ann B."
    case 1: return last + QStringLiteral(", ") + words.join(QLatin1Char(' '));
    // Only the first word is cut to an initial: "A. B. Walker".
    case 2: words[0] = words[0].left(1) + QLatin1Char('.'); return words.join(QLatin1Char(' ')) + QLatin1Char(' ') + last;
    default: {
        QString slip = last;
        // The third letter is doubled: "Walker" becomes "Wallker".
        slip.insert(2, slip.at(2));
        return words.join(QLatin1Char(' ')) + QLatin1Char(' ') + slip;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString source = qmbench::enterBenchDatabase();
    if (source.isEmpty())
        return 2;
    try {
        bool ok = true;
        {
            // The unplanted sample's own pairs, printed as a baseline for the count after
            // planting. The block closes this connection before the file is copied.
            qm::Connection sample(source, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
            const std::size_t pairs = qm::variants::findPairs(sample.handle(), Kind::Author).size();
            std::printf("variants.sample_pairs: %zu\n", pairs);
        }

        // Declared before the connection to the copy, so that the connection closes before the
        // folder is removed.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("QM_idx.db"));
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "cannot copy the benchmark database\n");
            return 2;
        }
        qm::Connection db(copy, QStringLiteral("bench"));
        sqlite3* h = db.handle();
        // One transaction holds all the plants; otherwise each insert and update would commit on
        // its own.
        exec(h, QStringLiteral("begin"));
        // Plants: a variant of every 29th author, three of its articles moved to it.
        {
            // The names are read out first, so that the inserts into authors do not run while the
            // select is still stepping over that table.
            std::vector<std::pair<qint64, QString>> originals;
            qm::Statement names(h, QStringLiteral("select pk_authors, author_name from authors where pk_authors % 29 = 1 "
                                                  "and author_name not like '% and %' order by pk_authors limit 300"),
                                QStringLiteral("bench"));
            while (names.step() == SQLITE_ROW)
                originals.push_back({sqlite3_column_int64(names.get(), 0),
                                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 1)))});
            for (std::size_t i = 0; i < originals.size(); ++i) {
                qm::Statement add(h, QStringLiteral("insert into authors values (NULL, ?1, NULL)"), QStringLiteral("bench"));
                // The kinds take turns, 75 of each when all 300 names are found.
                add.bindText(1, plantedVariant(originals[i].second, int(i % 4)));
                add.run();
                // last_insert_rowid() is the variant just added, so this must follow its insert
                // with no other insert between on this connection. An author with fewer than three
                // articles loses them all.
                qm::Statement move(h,
                                   QStringLiteral("update qm_idx set cod_author = last_insert_rowid() where pk_qm_idx in "
                                                  "(select pk_qm_idx from qm_idx where cod_author = ?1 limit 3)"),
                                   QStringLiteral("bench"));
                move.bindInt64(1, originals[i].first);
                move.run();
            }
        }
        // Five authors of 500 articles each, to be merged.
        std::vector<qint64> toMerge;
        for (int k = 0; k < 5; ++k) {
            qm::Statement add(h, QStringLiteral("insert into authors values (NULL, ?1, 'to merge')"), QStringLiteral("bench"));
            add.bindText(1, QStringLiteral("Merged Author %1").arg(k));
            add.run();
            const qint64 key = sqlite3_last_insert_rowid(h);
            // Author k takes articles whose key leaves k + 1 when divided by 7. The remainders 1
            // to 5 do not overlap, so no author takes articles from one filled before. Articles of
            // author 1, the other party in the merges below, stay where they are.
            qm::Statement move(h,
                               QStringLiteral("update qm_idx set cod_author = ?1 where pk_qm_idx in (select pk_qm_idx "
                                              "from qm_idx where pk_qm_idx % 7 = ?2 and cod_author > 1 limit 500)"),
                               QStringLiteral("bench"));
            move.bindInt64(1, key);
            move.bindInt64(2, k + 1);
            move.run();
            toMerge.push_back(key);
        }
        // Must come before the timed search, whose separate connections see only committed rows.
        exec(h, QStringLiteral("commit"));

        std::size_t found = 0;
        // Each of the three runs opens its own connection, so the time includes opening it and no
        // run starts with SQLite's page cache filled by the last.
        const double findSeconds = qmbench::bestSeconds(3, [&] {
            qm::Connection reader(copy, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
            found = qm::variants::findPairs(reader.handle(), Kind::Author).size();
        });
        std::printf("variants.planted_pairs: %zu\n", found);
        ok &= qmbench::figure("variants.find_seconds", findSeconds, 2);

        double bestMs = 1e300;
        // A merge changes the data and cannot be repeated on the same author, so the best time is
        // taken over five authors, each merged once.
        for (const qint64 merged : toMerge) {
            qm::Statement n(h, QStringLiteral("select count(*) from qm_idx where cod_author = ?1"), QStringLiteral("bench"));
            n.bindInt64(1, merged);
            // Checked outside the timing, so that every measured merge starts from the same amount
            // of work.
            if (n.firstInt64() != 500) {
                std::fprintf(stderr, "author %lld does not hold 500 articles\n", static_cast<long long>(merged));
                return 2;
            }
            const double s = qmbench::bestSeconds(1, [&] { qm::variants::merge(db, Kind::Author, 1, merged); });
            bestMs = std::min(bestMs, s * 1000);
        }
        ok &= qmbench::figure("variants.merge_ms", bestMs, 200);
        // 1 means a figure missed its bound; 2 is kept for a run that could not be measured.
        return ok ? 0 : 1;
    } catch (const qm::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
