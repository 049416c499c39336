// Sorting and exporting the 180,000 matches of v_qm_idx, each against a floor
// measured in the same run: the sort against std::stable_sort over keys made
// beforehand, the export against writing the same bytes with one write loop.
#include "benchutil.h"
#include "db/recordset.h"
#include "db/roworder.h"
#include "query/exportmatches.h"
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace {

std::unique_ptr<qm::RecordSet> openMatches(const QString& db, const QString& sql)
{
    auto rs = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_v_qm_idx"));
    rs->setFileName(db);
    using FT = qm::FieldDef::Type;
    rs->setDeclaredFields({
        {QStringLiteral("pk_qm_idx"), FT::Integer, 0},
        {QStringLiteral("volume"), FT::Integer, 0},
        {QStringLiteral("issue"), FT::Integer, 0},
        {QStringLiteral("year"), FT::Integer, 0},
        {QStringLiteral("date"), FT::Text, 255},
        {QStringLiteral("page"), FT::Integer, 0},
        {QStringLiteral("category"), FT::Text, 60},
        {QStringLiteral("part"), FT::Integer, 0},
        {QStringLiteral("author_name"), FT::Text, 60},
        {QStringLiteral("title"), FT::Text, 100},
        {QStringLiteral("notes"), FT::Text, 150},
        {QStringLiteral("periodicity"), FT::Text, 255},
    });
    rs->SQL = sql;
    rs->open();
    return rs;
}

// The set sorted by keys, best of runs, starting each time from the query's order.
double sortSeconds(qm::RecordSet& set, const qm::SortKeys& keys)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        set.setSortKeys({});
        best = std::min(best, qmbench::bestSeconds(1, [&] { set.setSortKeys(keys); }));
    }
    return best;
}

// std::stable_sort of row numbers by collation keys made beforehand.
double titleFloor(const qm::DataSet& set, int field)
{
    const QCollator collator = qm::sortCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(set.rowCount()));
    for (int r = 0; r < set.rowCount(); ++r)
        keys.push_back(collator.sortKey(set.value(r, field)));
    std::vector<int> rows(keys.size());
    return qmbench::bestSeconds(5, [&] {
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    });
}

// std::stable_sort of row numbers by three integers read beforehand.
double integerFloor(const qm::DataSet& set, const std::vector<int>& fields)
{
    struct Key { long long v[3]; };
    std::vector<Key> keys(std::size_t(set.rowCount()));
    for (int r = 0; r < set.rowCount(); ++r)
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            const long long v = set.value(r, fields[k]).toLongLong(&ok);
            keys[r].v[k] = ok ? v : std::numeric_limits<long long>::max();
        }
    std::vector<int> rows(keys.size());
    return qmbench::bestSeconds(5, [&] {
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return std::lexicographical_compare(keys[a].v, keys[a].v + 3, keys[b].v, keys[b].v + 3);
        });
    });
}

// The bytes of the export written again, a line at a time, through the same kind of file.
double writeFloor(const QString& exported, const QString& path)
{
    QFile in(exported);
    if (!in.open(QIODevice::ReadOnly))
        std::exit(2);
    const QByteArray all = in.readAll();
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype end = all.indexOf("\r\n", at);
        const qsizetype next = end < 0 ? all.size() : end + 2;
        lines.push_back(all.mid(at, next - at));
        at = next;
    }
    return qmbench::bestSeconds(5, [&] {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            std::exit(2);
        for (const QByteArray& line : lines)
            out.write(line);
        if (!out.commit())
            std::exit(2);
    });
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
    const double titleSort = sortSeconds(*set, {{title, false}});
    const double titleBase = titleFloor(*set, title);
    qmbench::info("results.sort_title_ms", titleSort * 1000, "ms");
    qmbench::info("results.sort_title_floor_ms", titleBase * 1000, "ms");
    ok &= qmbench::figure("results.sort_ratio", titleSort / titleBase, 2.0);

    const std::vector<int> ints{set->fieldIndex(QStringLiteral("year")), set->fieldIndex(QStringLiteral("issue")),
                                set->fieldIndex(QStringLiteral("page"))};
    const double intSort = sortSeconds(*set, {{ints[0], false}, {ints[1], false}, {ints[2], false}});
    const double intBase = integerFloor(*set, ints);
    qmbench::info("results.sort_int3_ms", intSort * 1000, "ms");
    qmbench::info("results.sort_int3_floor_ms", intBase * 1000, "ms");
    ok &= qmbench::figure("results.sort_int3_ratio", intSort / intBase, 2.0);

    set->setSortKeys({});
    const std::vector<qm::ExportColumn> columns{
        {QStringLiteral("VOLUME"), QStringLiteral("volume")}, {QStringLiteral("ISSUE"), QStringLiteral("issue")},
        {QStringLiteral("PAGE"), QStringLiteral("page")}, {QStringLiteral("YEAR"), QStringLiteral("year")},
        {QStringLiteral("DATE"), QStringLiteral("date")}, {QStringLiteral("AUTHOR NAME"), QStringLiteral("author_name")},
        {QStringLiteral("CATEGORY"), QStringLiteral("category")}, {QStringLiteral("PERIODICITY"), QStringLiteral("periodicity")},
        {QStringLiteral("TITLE"), QStringLiteral("title")}, {QStringLiteral("PART"), QStringLiteral("part")},
        {QStringLiteral("NOTES"), QStringLiteral("notes")}};
    const QString csv = QStringLiteral("bench_matches.csv");
    const double exportTime = qmbench::bestSeconds(5, [&] {
        if (!qm::exportMatches(*set, columns, qm::ExportFormat::Csv, csv))
            std::exit(2);
    });
    const double writeTime = writeFloor(csv, QStringLiteral("bench_matches_floor.csv"));
    qmbench::info("results.export_csv_bytes", double(QFile(csv).size()), "bytes");
    qmbench::info("results.export_csv_ms", exportTime * 1000, "ms");
    qmbench::info("results.export_csv_floor_ms", writeTime * 1000, "ms");
    ok &= qmbench::figure("results.export_csv_ratio", exportTime / writeTime, 1.5);
    QFile::remove(csv);
    QFile::remove(QStringLiteral("bench_matches_floor.csv"));

    // Titles all different (the sample repeats its titles, a real index far less):
    // every row needs a collation key of its own. Reported, not bounded.
    set = openMatches(db, QStringLiteral("select pk_qm_idx, volume, issue, year, date, page, category, part, author_name, "
                                         "title || ' ' || pk_qm_idx as title, notes, periodicity from v_qm_idx order by pk_qm_idx"));
    const double distinctSort = sortSeconds(*set, {{title, false}});
    const double distinctBase = titleFloor(*set, title);
    qmbench::info("results.sort_distinct_title_ms", distinctSort * 1000, "ms");
    qmbench::info("results.sort_distinct_title_ratio", distinctSort / distinctBase, "");
    return ok ? 0 : 1;
}
