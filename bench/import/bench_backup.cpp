// The backup before an import, on a copy of the 180,000-article database:
//   import.backup_ratio: backupDatabase (SQLite's online backup into a new file,
//     the pruning of older copies) against copying the same file with cp.
#include "benchutil.h"
#include "db/backup.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString db = qEnvironmentVariable("QM_BENCH_DB");
    if (db.isEmpty() || !QFileInfo::exists(db)) {
        std::fprintf(stderr, "QM_BENCH_DB does not name the benchmark database\n");
        return 2;
    }
    try {
        // A folder of its own, so the copies it makes and prunes are only its own.
        QDir folder(QFileInfo(db).absolutePath() + QStringLiteral("/backup-run"));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        const QString database = folder.filePath(QStringLiteral("QM_idx.db"));
        if (!QFile::copy(db, database))
            throw std::runtime_error("cannot copy the database");
        const QString cpTarget = folder.filePath(QStringLiteral("cp-copy.db"));

        QDateTime stamp = QDateTime::currentDateTime();
        // Interleaved, best of seven each, so that both meet the same disk: the
        // write-back of an earlier benchmark's files slows whichever runs under it.
        double floor = 1e300, backup = 1e300;
        for (int i = 0; i < 7; ++i) {
            floor = std::min(floor, qmbench::bestSeconds(1, [&] {
                                 QFile::remove(cpTarget);
                                 if (QProcess::execute(QStringLiteral("cp"), {database, cpTarget}) != 0)
                                     throw std::runtime_error("cp failed");
                             }));
            backup = std::min(backup, qmbench::bestSeconds(1, [&] {
                                  stamp = stamp.addSecs(1);
                                  const QString copy = qm::backupDatabase(database, stamp);
                                  if (QFileInfo(copy).size() != QFileInfo(database).size())
                                      throw std::runtime_error("the copy is not the size of the database");
                              }));
        }
        folder.removeRecursively();
        qmbench::info("import.backup_cp", floor, "s");
        qmbench::info("import.backup", backup, "s");
        return qmbench::figure("import.backup_ratio", backup / floor, 4.0) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup benchmark failed: %s\n", e.what());
        return 1;
    }
}
