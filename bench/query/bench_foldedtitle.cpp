// A title criterion compared without accents or case against the same criterion
// as the window runs it today (title like), both as count statements on one
// connection, which isolates the cost of the comparison. The bound is taken on a
// copy of the index where one title in ten carries accented letters; the sample
// as it is (plain ASCII) is shown beside it.
#include "benchutil.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include "query/criteriabuilder.h"
#include "query/foldedcontains.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <memory>
#include <sqlite3.h>

namespace {

struct Db {
    qm::Connection connection;
    sqlite3* h = connection.handle();
    explicit Db(const QString& path) : connection(path, QStringLiteral("floor"))
    {
        if (qm::registerFoldFunction(h) != SQLITE_OK)
            throw std::runtime_error("cannot register the fold function");
    }
    void exec(const char* sql) const
    {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
    }
    qint64 count(const QString& sql, const QString& value) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8(), v = value.toUtf8();
        if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
};

struct Measured {
    double plainSeconds, foldedSeconds;
    qint64 plainCount, foldedCount;
};

// Plain and folded take turns, so that a busy moment of the machine falls on both alike.
Measured measure(const Db& db, const QString& criterion)
{
    const QString start = qm::QueryOperator().clauseStart() + QStringLiteral(" AND ");
    const QString plain = qm::countStatementPrefix() + start + QStringLiteral(" title like ?1");
    const QString folded = qm::countStatementPrefix() + start + qm::foldedContainsCriterion("title", "?1");
    const QString plainValue = QLatin1Char('%') + criterion + QLatin1Char('%');
    const QString& foldedValue = plainValue;
    Measured m{1e300, 1e300, 0, 0};
    for (int i = 0; i < 7; ++i) {
        m.plainSeconds =
            std::min(m.plainSeconds, qmbench::bestSeconds(1, [&] { m.plainCount = db.count(plain, plainValue); }));
        m.foldedSeconds =
            std::min(m.foldedSeconds, qmbench::bestSeconds(1, [&] { m.foldedCount = db.count(folded, foldedValue); }));
    }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbPath = qEnvironmentVariable("QM_BENCH_DB");
    if (dbPath.isEmpty() || !QFileInfo::exists(dbPath)) {
        std::fprintf(stderr, "QM_BENCH_DB does not name the benchmark database\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("QM_idx.db"));
    if (!dir.isValid() || !QFile::copy(dbPath, copy)) {
        std::fprintf(stderr, "cannot copy the benchmark database\n");
        return 2;
    }
    bool ok = true;
    try {
        Db db(copy);
        const Measured ascii = measure(db, QStringLiteral("inkwell"));
        qmbench::info("query.folded_title_ascii_ratio", ascii.foldedSeconds / ascii.plainSeconds, "x");
        ok &= ascii.plainCount > 0 && ascii.plainCount == ascii.foldedCount;

        // One title in ten gets accents and capitals: é for e, Ü for u, the last word upper case.
        db.exec("update qm_idx set title = replace(replace(title, 'e', 'é'), 'u', 'Ü') where pk_qm_idx % 10 = 0");
        db.exec("update qm_idx set title = title || ' MÜLLER' where pk_qm_idx % 20 = 0");
        const Measured accented = measure(db, QStringLiteral("inkwell"));
        std::printf("# plain like finds %lld, folded %lld of 180,000 titles\n", accented.plainCount,
                    accented.foldedCount);
        ok &= accented.foldedCount == ascii.foldedCount && accented.plainCount < accented.foldedCount;
        qmbench::info("query.folded_title_plain_seconds", accented.plainSeconds, "s");
        qmbench::info("query.folded_title_folded_seconds", accented.foldedSeconds, "s");
        ok &= qmbench::figure("query.folded_title_ratio", accented.foldedSeconds / accented.plainSeconds, 3.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
