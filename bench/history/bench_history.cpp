// history.post_ratio: a Post of one index entry through a record set, recorded
// as one operation of the history, against the same write without the history
// (the same update in a transaction of its own on the C API), on a copy of the
// 180,000-article database, the two taking turns.
#include "benchutil.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

// Times one title update of entry 90000 in two ways on a private copy of the database: through the
// record set, and as a plain transaction on a second connection to the same file. The fastest of
// 40 alternating rounds counts for each. Exit code 2 means the copy could not be prepared, 1 an
// error or a ratio above 1.2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString db = qmbench::enterBenchDatabase();
    if (db.isEmpty())
        return 2;
    // enterBenchDatabase has made the database's folder the current one, so the copy lands beside
    // it.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("history-post"));
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/QM_idx.db");
    // QFile::copy does not overwrite, so a copy left by a failed run has to go first.
    QFile::remove(copy);
    if (!QFile::copy(db, copy)) {
        std::fprintf(stderr, "cannot copy the database\n");
        return 2;
    }
    // The copy takes over the source's permissions; a read-only source would otherwise make the
    // updates fail.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    constexpr int kRounds = 40;
    double post = 1e300, floor = 1e300;
    try {
        qm::RecordSet set(QStringLiteral("Sqlite3DS_qm_idx"));
        set.setFileName(copy);
        set.TableName = QStringLiteral("qm_idx");
        set.PrimaryKey = QStringLiteral("pk_qm_idx");
        set.AutoIncrementKey = true;
        set.HistoryWindow = QStringLiteral("QM index");
        set.HistoryNameFields = {QStringLiteral("title")};
        set.SQL = QStringLiteral("select * from qm_idx where pk_qm_idx = 90000");
        set.open();
        if (set.rowCount() != 1)
            throw std::runtime_error("no entry 90000");
        qm::Connection plain(copy, QStringLiteral("floor"));
        // Shared by both writers, so each write has a new text: round one posts "Posted title 1"
        // and "Plain title 2", round two starts at 3.
        int n = 0;
        for (int round = 0; round < kRounds; ++round) {
            post = std::min(post, qmbench::bestSeconds(1, [&] {
                set.setFieldText(QStringLiteral("title"), QStringLiteral("Posted title %1").arg(++n));
                set.ApplyUpdates();
            }));
            floor = std::min(floor, qmbench::bestSeconds(1, [&] {
                qm::Statement(plain.handle(), QStringLiteral("begin immediate"), QStringLiteral("floor")).run();
                qm::Statement upd(plain.handle(), QStringLiteral("update \"qm_idx\" set \"title\" = ?1 where "
                                                                 "\"pk_qm_idx\" = ?2"),
                                  QStringLiteral("floor"));
                upd.bindExactText(1, QStringLiteral("Plain title %1").arg(++n));
                upd.bindInt64(2, 90000);
                upd.run();
                qm::Statement(plain.handle(), QStringLiteral("commit"), QStringLiteral("floor")).run();
            }));
        }
        qm::Statement count(plain.handle(), QStringLiteral("select count(*) from qm_history"), QStringLiteral("bench"));
        // Exactly 40 rows are expected, one per Post; this holds only if the copied history was
        // empty and the plain updates add nothing to it.
        if (count.firstInt64() != kRounds)
            throw std::runtime_error("not every Post was recorded");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history benchmark failed: %s\n", e.what());
        return 1;
    }
    // The record set and the plain connection went out of scope with the try block, before their
    // file is removed.
    QFile::remove(copy);
    qmbench::info("history.post", post, "s");
    qmbench::info("history.post_floor", floor, "s");
    return qmbench::figure("history.post_ratio", post / floor, 1.2) ? 0 : 1;
}
