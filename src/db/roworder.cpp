#include "roworder.h"
#include "rowtable.h"
#include <QLocale>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <numeric>
#include <string_view>
#include <thread>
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

// The collation keys of texts. Making them is the costliest part of sorting by a text
// of which the rows hold many different values: many of them are shared out among
// threads, each with a collator of its own (one collator is not for two threads).
std::vector<QCollatorSortKey> collationKeys(const std::vector<std::string_view>& texts)
{
    const auto keysOf = [&texts](std::size_t from, std::size_t to) {
        const QCollator collator = sortCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            keys.push_back(collator.sortKey(QString::fromUtf8(texts[i].data(), qsizetype(texts[i].size()))));
        return keys;
    };
    constexpr std::size_t kPerThread = 20000;
    const std::size_t threads =
        std::min<std::size_t>({texts.size() / kPerThread, std::thread::hardware_concurrency(), 4});
    if (threads < 2)
        return keysOf(0, texts.size());
    std::vector<std::vector<QCollatorSortKey>> parts(threads);
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back([&, t] {
            try {
                parts[t] = keysOf(texts.size() * t / threads, texts.size() * (t + 1) / threads);
            } catch (...) {
                errors[t] = std::current_exception();
            }
        });
    try {
        parts[0] = keysOf(0, texts.size() / threads);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (std::thread& w : workers)
        w.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    std::vector<QCollatorSortKey> keys = std::move(parts[0]);
    keys.reserve(texts.size());
    for (std::size_t t = 1; t < threads; ++t)
        for (QCollatorSortKey& k : parts[t])
            keys.push_back(std::move(k));
    return keys;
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
    const std::vector<QCollatorSortKey> keys = collationKeys(distinct);
    std::vector<std::uint32_t> byKey(distinct.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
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

// The values of one key, read row by row, then ranked. Integer fields rank numbers
// first, by value, and a value that is not a whole number after them, as a text.
class KeyColumn {
public:
    KeyColumn(bool integer, std::size_t n) : m_integer(integer), m_n(n)
    {
        m_ranks.rank.resize(n);
        if (integer) {
            m_numeric.resize(n);
        } else {
            m_cells.resize(n);
            m_texts.reserve(n);
        }
    }

    void read(std::uint32_t i, std::string_view cell)
    {
        if (cell.empty()) {
            m_empty.push_back(i);
            return;
        }
        qint64 v = 0;
        if (m_integer && parseInteger(cell, v)) {
            m_numeric[i] = 1;
            m_lo = std::min(m_lo, v);
            m_hi = std::max(m_hi, v);
            // Values of 32 bits wait in the ranks, mapped so that their order holds.
            if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
                m_ranks.rank[i] = std::uint32_t(qint32(v)) ^ 0x80000000u;
            else
                m_wide.emplace_back(i, v);
            ++m_numericCount;
            return;
        }
        if (m_cells.empty())
            m_cells.resize(m_n);
        m_cells[i] = cell;
        m_texts.push_back(i);
    }

    Ranks ranks()
    {
        Ranks& out = m_ranks;
        if (m_numericCount && m_wide.empty() && std::uint64_t(m_hi - m_lo) < m_n + (std::uint64_t(1) << 20)) {
            // A narrow range (years, issues, pages): the offset from the least is a rank.
            const std::uint32_t lo = std::uint32_t(qint32(m_lo)) ^ 0x80000000u;
            for (std::size_t i = 0; i < m_n; ++i)
                if (m_numeric[i])
                    out.rank[i] -= lo;
            out.count = std::uint32_t(m_hi - m_lo) + 1;
        } else if (m_numericCount) {
            std::vector<qint64> number(m_n);
            for (std::size_t i = 0; i < m_n; ++i)
                if (m_numeric[i])
                    number[i] = qint32(out.rank[i] ^ 0x80000000u);
            for (const auto& [i, v] : m_wide)
                number[i] = v;
            std::vector<qint64> values;
            values.reserve(m_numericCount);
            for (std::size_t i = 0; i < m_n; ++i)
                if (m_numeric[i])
                    values.push_back(number[i]);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            for (std::size_t i = 0; i < m_n; ++i)
                if (m_numeric[i])
                    out.rank[i] =
                        std::uint32_t(std::lower_bound(values.begin(), values.end(), number[i]) - values.begin());
            out.count = std::uint32_t(values.size());
        }
        if (!m_texts.empty())
            out.count += rankTexts(m_cells, m_texts, out.count, out.rank);
        for (const std::uint32_t i : m_empty)
            out.rank[i] = out.count;
        return std::move(out);
    }

private:
    bool m_integer;
    std::size_t m_n;
    Ranks m_ranks;
    std::vector<std::uint8_t> m_numeric;
    std::size_t m_numericCount = 0;
    qint64 m_lo = std::numeric_limits<qint64>::max();
    qint64 m_hi = std::numeric_limits<qint64>::min();
    std::vector<std::pair<std::uint32_t, qint64>> m_wide; // numbers beyond 32 bits
    std::vector<std::string_view> m_cells;                // positions of texts only
    std::vector<std::uint32_t> m_texts;
    std::vector<std::uint32_t> m_empty;
};

// One stable counting-sort pass of positions by a digit of their ranks: the digit
// (rank >> shift) & (buckets - 1). The histogram does not depend on the order, so it
// reads the ranks in sequence.
void countingPass(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch,
                  const std::vector<std::uint32_t>& rank, int shift, std::uint32_t buckets)
{
    const std::uint32_t mask = buckets - 1;
    std::vector<std::uint32_t> start(std::size_t(buckets) + 1, 0);
    for (const std::uint32_t v : rank)
        ++start[((v >> shift) & mask) + 1];
    for (std::uint32_t b = 0; b < buckets; ++b) {
        if (start[b + 1] == order.size())
            return; // one digit everywhere: the order stays
        start[b + 1] += start[b];
    }
    for (const std::uint32_t p : order)
        scratch[start[(rank[p] >> shift) & mask]++] = p;
    order.swap(scratch);
}

} // namespace

void sortRows(const RowTable& rows, std::vector<int>& storedRows, const SortKeys& keys)
{
    const std::size_t n = storedRows.size();
    if (keys.empty() || n < 2)
        return;
    // Every key's values read in one pass over the rows: a row's cells share memory,
    // and reading them key by key would fetch it once per key.
    std::vector<KeyColumn> columns;
    columns.reserve(keys.size());
    for (const SortKey& key : keys)
        columns.emplace_back(rows.fields()[std::size_t(key.field)].type == FieldDef::Type::Integer, n);
    std::vector<int> fields;
    for (const SortKey& key : keys)
        fields.push_back(key.field);
    std::vector<QByteArrayView> cells(keys.size());
    for (std::size_t i = 0; i < n; ++i) {
        rows.cellsUtf8(storedRows[i], fields.data(), int(fields.size()), cells.data());
        for (std::size_t k = 0; k < keys.size(); ++k)
            columns[k].read(std::uint32_t(i), std::string_view(cells[k].data(), std::size_t(cells[k].size())));
    }
    std::vector<Ranks> ranks;
    ranks.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        ranks.push_back(columns[k].ranks());
        if (keys[k].descending)
            for (std::uint32_t& v : ranks.back().rank)
                if (v < ranks.back().count)
                    v = ranks.back().count - 1 - v;
    }
    columns.clear();
    // Rows often come in the order asked for already (a query in issue order sorted
    // by year, issue and page): one look tells.
    bool inOrder = true;
    for (std::size_t i = 1; i < n && inOrder; ++i) {
        for (const Ranks& r : ranks) {
            if (r.rank[i - 1] != r.rank[i]) {
                inOrder = r.rank[i - 1] < r.rank[i];
                break;
            }
        }
    }
    if (inOrder)
        return;
    // Least significant key first, each pass stable: the classic LSD radix sort
    // with a key's rank as a digit (two digits of 16 bits when it has more values).
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::uint32_t> scratch(n);
    for (std::size_t k = keys.size(); k-- > 0;) {
        const Ranks& r = ranks[k];
        const int bits = std::bit_width(r.count);
        if (bits <= 16) {
            countingPass(order, scratch, r.rank, 0, std::uint32_t(1) << bits);
        } else {
            countingPass(order, scratch, r.rank, 0, 1u << 16);
            countingPass(order, scratch, r.rank, 16, std::uint32_t(1) << (bits - 16));
        }
    }
    std::vector<int> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = storedRows[order[i]];
    storedRows.swap(sorted);
}

} // namespace qm
