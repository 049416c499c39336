// Sorting and exporting the 180,000 matches of v_qm_idx, each against a floor
// measured in the same run: the sort against std::stable_sort over keys made
// beforehand, the export against writing the same bytes with one write loop, the
// RIS citations against the CSV export of the same matches.
#include "benchutil.h"
#include "db/viewfields.h"
#include "db/recordset.h"
#include "db/roworder.h"
#include "results/exportmatches.h"
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <functional>
#include <memory>
#include <numeric>

namespace {

std::unique_ptr<qm::RecordSet> openMatches(const QString& db, const QString& sql)
{
    auto rs = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_v_qm_idx"));
    rs->setFileName(db);
    rs->setDeclaredFields(qm::viewFields());
    rs->SQL = sql;
    rs->open();
    return rs;
}

struct Pair {
    double measured = 1e300;
    double floor = 1e300;
    double ratio() const { return measured / floor; }
};

// Best times of the measured work and its floor, in rounds of a few runs of each so
// that both see the same load on a shared machine, each with warm caches.
// prepare runs untimed before each measured run.
Pair inTurns(int rounds, const std::function<void()>& prepare, const std::function<void()>& measured,
             const std::function<void()>& floor)
{
    Pair p;
    for (int i = 0; i < rounds; ++i) {
        for (int j = 0; j < 3; ++j) {
            prepare();
            p.measured = std::min(p.measured, qmbench::bestSeconds(1, measured));
        }
        p.floor = std::min(p.floor, qmbench::bestSeconds(3, floor));
    }
    return p;
}

// The set sorted by keys from the query's order, against the floor.
Pair sortTimes(qm::RecordSet& set, const qm::SortKeys& keys, const std::function<void()>& floor)
{
    return inTurns(
        8, [&] { set.setSortKeys({}); }, [&] { set.setSortKeys(keys); }, floor);
}

// std::stable_sort of row numbers by collation keys made beforehand.
std::function<void()> titleFloor(const qm::DataSet& set, int field)
{
    const QCollator collator = qm::sortCollator();
    auto keys = std::make_shared<std::vector<QCollatorSortKey>>();
    keys->reserve(std::size_t(set.rowCount()));
    for (int r = 0; r < set.rowCount(); ++r)
        keys->push_back(collator.sortKey(set.value(r, field)));
    auto rows = std::make_shared<std::vector<int>>(keys->size());
    return [keys, rows] {
        std::iota(rows->begin(), rows->end(), 0);
        std::stable_sort(rows->begin(), rows->end(), [&](int a, int b) { return (*keys)[a].compare((*keys)[b]) < 0; });
    };
}

// std::stable_sort of row numbers by three integers read beforehand.
std::function<void()> integerFloor(const qm::DataSet& set, const std::vector<int>& fields)
{
    struct Key {
        long long v[3];
    };
    auto keys = std::make_shared<std::vector<Key>>(std::size_t(set.rowCount()));
    for (int r = 0; r < set.rowCount(); ++r)
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            const long long v = set.value(r, fields[k]).toLongLong(&ok);
            (*keys)[r].v[k] = ok ? v : std::numeric_limits<long long>::max();
        }
    auto rows = std::make_shared<std::vector<int>>(keys->size());
    return [keys, rows] {
        std::iota(rows->begin(), rows->end(), 0);
        std::stable_sort(rows->begin(), rows->end(), [&](int a, int b) {
            const Key& x = (*keys)[a];
            const Key& y = (*keys)[b];
            return std::lexicographical_compare(x.v, x.v + 3, y.v, y.v + 3);
        });
    };
}

// The bytes of the export written again, a line at a time, through the same kind of file.
std::function<void()> writeFloor(const QString& exported, const QString& path)
{
    QFile in(exported);
    if (!in.open(QIODevice::ReadOnly))
        std::exit(2);
    const QByteArray all = in.readAll();
    auto lines = std::make_shared<std::vector<QByteArray>>();
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype end = all.indexOf("\r\n", at);
        const qsizetype next = end < 0 ? all.size() : end + 2;
        lines->push_back(all.mid(at, next - at));
        at = next;
    }
    return [lines, path] {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            std::exit(2);
        for (const QByteArray& line : *lines)
            out.write(line);
        if (!out.commit())
            std::exit(2);
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString db = QString::fromLocal8Bit(qgetenv("QM_BENCH_DB"));
    auto set = openMatches(db, QStringLiteral("select * from v_qm_idx order by pk_qm_idx"));
    if (set->rowCount() != 180000) {
        std::fprintf(stderr, "expected 180000 matches, found %d\n", set->rowCount());
        return 2;
    }
    bool ok = true;

    const int title = set->fieldIndex(QStringLiteral("title"));
    // Floors read their keys in the query's order, as the sort starts from it.
    const Pair titleSort = sortTimes(*set, {{title, false}}, titleFloor(*set, title));
    qmbench::info("results.sort_title_ms", titleSort.measured * 1000, "ms");
    qmbench::info("results.sort_title_floor_ms", titleSort.floor * 1000, "ms");
    ok &= qmbench::figure("results.sort_ratio", titleSort.ratio(), 2.0);

    const std::vector<int> ints{set->fieldIndex(QStringLiteral("year")), set->fieldIndex(QStringLiteral("issue")),
                                set->fieldIndex(QStringLiteral("page"))};
    set->setSortKeys({});
    const Pair intSort =
        sortTimes(*set, {{ints[0], false}, {ints[1], false}, {ints[2], false}}, integerFloor(*set, ints));
    qmbench::info("results.sort_int3_ms", intSort.measured * 1000, "ms");
    qmbench::info("results.sort_int3_floor_ms", intSort.floor * 1000, "ms");
    ok &= qmbench::figure("results.sort_int3_ratio", intSort.ratio(), 2.0);

    set->setSortKeys({});
    const std::vector<qm::ExportColumn> columns{{QStringLiteral("VOLUME"), QStringLiteral("volume")},
                                                {QStringLiteral("ISSUE"), QStringLiteral("issue")},
                                                {QStringLiteral("PAGE"), QStringLiteral("page")},
                                                {QStringLiteral("YEAR"), QStringLiteral("year")},
                                                {QStringLiteral("DATE"), QStringLiteral("date")},
                                                {QStringLiteral("AUTHOR NAME"), QStringLiteral("author_name")},
                                                {QStringLiteral("CATEGORY"), QStringLiteral("category")},
                                                {QStringLiteral("PERIODICITY"), QStringLiteral("periodicity")},
                                                {QStringLiteral("TITLE"), QStringLiteral("title")},
                                                {QStringLiteral("PART"), QStringLiteral("part")},
                                                {QStringLiteral("NOTES"), QStringLiteral("notes")}};
    const QString csv = QStringLiteral("bench_matches.csv");
    const auto exportCsv = [&] {
        if (!qm::exportMatches(*set, columns, qm::ExportFormat::Csv, csv))
            std::exit(2);
    };
    exportCsv();
    const Pair exportTimes = inTurns(
        4, [] {}, exportCsv, writeFloor(csv, QStringLiteral("bench_matches_floor.csv")));
    qmbench::info("results.export_csv_bytes", double(QFile(csv).size()), "bytes");
    qmbench::info("results.export_csv_ms", exportTimes.measured * 1000, "ms");
    qmbench::info("results.export_csv_floor_ms", exportTimes.floor * 1000, "ms");
    ok &= qmbench::figure("results.export_csv_ratio", exportTimes.ratio(), 3.0);
    // Citations of the same matches against the CSV export of them: RIS does the
    // most per row (a tag line per value, names taken apart, a key per article).
    const QString ris = QStringLiteral("bench_matches.ris");
    const auto exportRis = [&] {
        if (!qm::exportMatches(*set, {}, qm::ExportFormat::Ris, ris, {}, {}, QStringLiteral("The Quillmaker")))
            std::exit(2);
    };
    exportRis();
    const Pair risTimes = inTurns(4, [] {}, exportRis, exportCsv);
    qmbench::info("results.export_ris_bytes", double(QFile(ris).size()), "bytes");
    qmbench::info("results.export_ris_ms", risTimes.measured * 1000, "ms");
    qmbench::info("results.export_ris_csv_ms", risTimes.floor * 1000, "ms");
    ok &= qmbench::figure("results.export_ris_ratio", risTimes.ratio(), 2.0);
    QFile::remove(ris);
    QFile::remove(csv);
    QFile::remove(QStringLiteral("bench_matches_floor.csv"));

    // Titles all different (the sample repeats its titles, a real index far less):
    // every row needs a collation key of its own. Reported, not bounded.
    set = openMatches(
        db, QStringLiteral("select pk_qm_idx, volume, issue, year, date, page, category, part, author_name, "
                           "title || ' ' || pk_qm_idx as title, notes, periodicity from v_qm_idx order by pk_qm_idx"));
    const Pair distinct = sortTimes(*set, {{title, false}}, titleFloor(*set, title));
    // The keys of so many titles are made on several threads: the order must still hold.
    const QCollator collator = qm::sortCollator();
    for (int r = 1; r < set->rowCount(); ++r) {
        if (collator.compare(set->value(r - 1, title), set->value(r, title)) > 0) {
            std::fprintf(stderr, "titles out of order at row %d\n", r);
            return 2;
        }
    }
    qmbench::info("results.sort_distinct_title_ms", distinct.measured * 1000, "ms");
    qmbench::info("results.sort_distinct_title_ratio", distinct.ratio(), "");
    return ok ? 0 : 1;
}
