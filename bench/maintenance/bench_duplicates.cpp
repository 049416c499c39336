// Duplicate articles over the whole 180,000-article index, on a copy of it with
// a few hundred planted near-duplicates (a typing slip, a leading "The", the
// punctuation, a missing part, a reprint in another issue):
//   duplicates.scan_seconds: "Find duplicate articles…" from start to the list;
//   duplicates.scan_block_ms: the longest the window could not answer meanwhile
//     (best of the rounds, as every timing here: the machine's other work is not the scan's).
// The pairs found and the planted ones among them are printed.
#include "benchutil.h"
#include "heartbeat.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "maintenance/tqm_duplicates.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QSet>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kPlanted = 300;

// The second entry of a planted pair: the first's title with one kind of slip.
QString slipped(const QString& title, int kind)
{
    switch (kind % 5) {
    case 0: return title.left(title.size() / 2) + title.mid(title.size() / 2 + 1); // a letter dropped
    case 1: return title.startsWith(QLatin1String("The ")) ? title.mid(4) : QStringLiteral("The ") + title;
    case 2: return title + QStringLiteral("!");
    case 3: return title.toUpper();
    default: return title; // a reprint, in the next issue
    }
}

// Plants kPlanted pairs; returns them as (older key, newer key).
QSet<QPair<qint64, qint64>> plant(const QString& path)
{
    qm::Connection c(path, QStringLiteral("plant"));
    sqlite3* db = c.handle();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const qint64 count = qm::Statement(db, QStringLiteral("select max(pk_qm_idx) from qm_idx"), QStringLiteral("plant"))
                             .firstInt64();
    qm::Statement pick(db,
                       QStringLiteral("select volume, issue, page, cod_category, title, cod_author from qm_idx "
                                      "where pk_qm_idx = ?1"),
                       QStringLiteral("plant"));
    qm::Statement add(db, QStringLiteral("insert into qm_idx values (NULL, ?1, ?2, ?3, ?4, ?5, NULL, ?6, NULL)"),
                      QStringLiteral("plant"));
    QSet<QPair<qint64, qint64>> planted;
    for (int k = 0; k < kPlanted; ++k) {
        const qint64 key = 1 + (count - 1) * k / kPlanted;
        sqlite3_reset(pick.get());
        pick.bindInt64(1, key);
        if (pick.step() != SQLITE_ROW)
            continue;
        sqlite3_stmt* s = pick.get();
        const QString title = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
        sqlite3_reset(add.get());
        add.bindInt64(1, sqlite3_column_int64(s, 0));
        add.bindInt64(2, sqlite3_column_int64(s, 1) + (k % 5 == 4 ? 1 : 0));
        add.bindInt64(3, sqlite3_column_int64(s, 2));
        add.bindInt64(4, sqlite3_column_int64(s, 3));
        add.bindText(5, slipped(title, k));
        add.bindInt64(6, sqlite3_column_int64(s, 5));
        add.run();
        planted.insert({key, sqlite3_last_insert_rowid(db)});
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    return planted;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString source = qmbench::enterBenchDatabase();
    if (source.isEmpty())
        return 2;
    // A copy of its own: the plants never reach the other benchmarks' database.
    const QString dir = QDir::currentPath() + QStringLiteral("/duplicates");
    QDir().mkpath(dir);
    const QString copy = dir + QStringLiteral("/QM_idx.db");
    QFile::remove(copy);
    if (!QFile::copy(source, copy)) {
        std::fprintf(stderr, "cannot copy the benchmark database\n");
        return 2;
    }
    QDir::setCurrent(dir);

    try {
        const QSet<QPair<qint64, qint64>> planted = plant(copy);
        QMdiArea area;
        area.resize(1200, 800);
        qm_duplicates = new Tqm_duplicates;
        area.addSubWindow(qm_duplicates);
        qm_duplicates->hide();
        area.show();

        double seconds = 1e300;
        double blockMs = 1e300;
        for (int round = 0; round < 3; ++round) {
            qmbench::Heartbeat heartbeat;
            heartbeat.start();
            const double s = qmbench::bestSeconds(1, [] {
                if (!qm_duplicates->findDuplicates())
                    throw qm::Error(QStringLiteral("the scan was cancelled"));
            });
            const double b = heartbeat.stopMs();
            std::printf("# round %d: %.3f s, block %.1f ms\n", round, s, b);
            blockMs = std::min(blockMs, b);
            seconds = std::min(seconds, s);
        }
        int found = 0;
        int alike = 0;
        for (const qm::duplicates::Pair& p : qm_duplicates->pairs()) {
            found += planted.contains({p.left, p.right}) ? 1 : 0;
            alike += p.reason == qm::duplicates::Reason::Alike ? 1 : 0;
        }
        std::printf("# duplicates.pairs = %d (%d alike in one issue, %d possible reprints; planted %d, found %d)\n",
                    int(qm_duplicates->pairs().size()), alike, int(qm_duplicates->pairs().size()) - alike,
                    int(planted.size()), found);
        bool ok = qmbench::figure("duplicates.scan_seconds", seconds, 5.0);
        ok = qmbench::figure("duplicates.scan_block_ms", blockMs, 50.0) && ok;
        ok = qmbench::figure("duplicates.planted_missed", double(planted.size() - found), 0.05 * planted.size()) && ok;
        delete qm_duplicates;
        qm_duplicates = nullptr;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duplicates benchmark failed: %s\n", e.what());
        return 1;
    }
}
