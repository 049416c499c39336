#include "roworder.h"
#include "dataset.h"
#include <QLocale>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace qm {

QCollator sortCollator()
{
    QLocale locale;
    // English collates exactly as the root does.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    return collator;
}

namespace {

// Per position, a rank: equal values share one and a smaller one sorts first.
// Ranks 0 .. count-1 are values; count is the empty value, after all of them.
struct Ranks {
    std::vector<std::uint32_t> rank;
    std::uint32_t count = 0;
};

bool parseInteger(std::string_view s, qint64& out)
{
    std::size_t i = 0;
    const bool negative = !s.empty() && (s[0] == '-' || s[0] == '+');
    if (negative)
        i = 1;
    if (i == s.size() || s.size() - i > 18)
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const unsigned d = unsigned(s[i]) - '0';
        if (d > 9)
            return false;
        v = v * 10 + qint64(d);
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

// Dense ranks, from offset on, of the texts at the given positions. The collation
// key of each distinct text is made once: making keys costs more than sorting them,
// and an index repeats its titles, authors and categories many times over.
std::uint32_t rankTexts(const std::vector<std::string_view>& cells, const std::vector<std::uint32_t>& positions,
                        std::uint32_t offset, std::vector<std::uint32_t>& rank)
{
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(positions.size());
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> idOf(positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j) {
        const std::string_view text = cells[positions[j]];
        const auto [it, added] = ids.try_emplace(text, std::uint32_t(distinct.size()));
        if (added)
            distinct.push_back(text);
        idOf[j] = it->second;
    }
    const QCollator collator = sortCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (const std::string_view text : distinct)
        keys.push_back(collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    std::vector<std::uint32_t> byKey(distinct.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> denseOf(distinct.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0)
            ++r;
        denseOf[byKey[i]] = r;
    }
    for (std::size_t j = 0; j < positions.size(); ++j)
        rank[positions[j]] = offset + denseOf[idOf[j]];
    return distinct.empty() ? 0 : r + 1;
}

Ranks rankField(const DataSet& set, const std::vector<int>& rows, int field)
{
    const std::size_t n = rows.size();
    std::vector<std::string_view> cells(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QByteArrayView v = set.storedUtf8(rows[i], field);
        cells[i] = std::string_view(v.data(), std::size_t(v.size()));
    }
    Ranks out;
    out.rank.resize(n);
    std::vector<std::uint32_t> empty;
    std::vector<std::uint32_t> texts;   // positions collated as texts
    if (set.field(field).type == FieldDef::Type::Integer) {
        // Numbers first, by value; a value that is not a whole number after them, as a text.
        std::vector<qint64> numbers(n);
        std::vector<std::uint32_t> numeric;
        numeric.reserve(n);
        qint64 lo = std::numeric_limits<qint64>::max();
        qint64 hi = std::numeric_limits<qint64>::min();
        for (std::size_t i = 0; i < n; ++i) {
            if (cells[i].empty()) {
                empty.push_back(std::uint32_t(i));
            } else if (parseInteger(cells[i], numbers[i])) {
                numeric.push_back(std::uint32_t(i));
                lo = std::min(lo, numbers[i]);
                hi = std::max(hi, numbers[i]);
            } else {
                texts.push_back(std::uint32_t(i));
            }
        }
        if (!numeric.empty() && std::uint64_t(hi) - std::uint64_t(lo) < n + (std::uint64_t(1) << 20)) {
            // A narrow range (years, issues, pages): the offset from the least is a rank.
            for (const std::uint32_t i : numeric)
                out.rank[i] = std::uint32_t(numbers[i] - lo);
            out.count = std::uint32_t(hi - lo) + 1;
        } else if (!numeric.empty()) {
            std::vector<qint64> values;
            values.reserve(numeric.size());
            for (const std::uint32_t i : numeric)
                values.push_back(numbers[i]);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            for (const std::uint32_t i : numeric)
                out.rank[i] = std::uint32_t(std::lower_bound(values.begin(), values.end(), numbers[i]) - values.begin());
            out.count = std::uint32_t(values.size());
        }
    } else {
        texts.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            (cells[i].empty() ? empty : texts).push_back(std::uint32_t(i));
    }
    if (!texts.empty())
        out.count += rankTexts(cells, texts, out.count, out.rank);
    for (const std::uint32_t i : empty)
        out.rank[i] = out.count;
    return out;
}

// LSD radix sort of bits-wide values.
void radixSort(std::vector<std::uint64_t>& values, int bits)
{
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigit;
    std::vector<std::uint64_t> scratch(values.size());
    std::vector<std::size_t> start(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(start.begin(), start.end(), 0);
        for (const std::uint64_t v : values)
            ++start[(v >> shift) & (kBuckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& s : start)
            sum += std::exchange(s, sum);
        for (const std::uint64_t v : values)
            scratch[start[(v >> shift) & (kBuckets - 1)]++] = v;
        values.swap(scratch);
    }
}

} // namespace

void sortRows(const DataSet& set, std::vector<int>& storedRows, const SortKeys& keys)
{
    const std::size_t n = storedRows.size();
    if (keys.empty() || n < 2)
        return;
    std::vector<Ranks> ranks;
    ranks.reserve(keys.size());
    int bits = std::bit_width(n - 1);
    for (const SortKey& key : keys) {
        Ranks r = rankField(set, storedRows, key.field);
        if (key.descending)
            for (std::uint32_t& v : r.rank)
                if (v < r.count)
                    v = r.count - 1 - v;
        bits += std::bit_width(r.count);
        ranks.push_back(std::move(r));
    }
    std::vector<int> sorted(n);
    if (bits <= 64) {
        // Every key and the position packed into one number: sorting the numbers
        // sorts the rows, and the position keeps equal rows in their order.
        const int positionBits = std::bit_width(n - 1);
        std::vector<std::uint64_t> packed(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            for (const Ranks& r : ranks)
                v = (v << std::bit_width(r.count)) | r.rank[i];
            packed[i] = (v << positionBits) | i;
        }
        radixSort(packed, bits);
        const std::uint64_t mask = (std::uint64_t(1) << positionBits) - 1;
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = storedRows[packed[i] & mask];
    } else {
        std::vector<std::uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const Ranks& r : ranks)
                if (r.rank[a] != r.rank[b])
                    return r.rank[a] < r.rank[b];
            return false;
        });
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = storedRows[order[i]];
    }
    storedRows.swap(sorted);
}

} // namespace qm
