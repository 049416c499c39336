#include "variantfinder.h"
#include "sqlite.h"
#include <QHash>
#include <algorithm>

namespace qm::variants {
namespace {

const QString kOwner = QStringLiteral("name_variants");

struct Prepared {
    QString key;          // letters and digits only
    QStringList words;    // folded words
    QString sortedWords;  // the words sorted, joined by blanks
    QString surname;      // authors: the word before a comma, else the last word
    QStringList given;    // authors: the other words, in order
    bool severalPersons = false;
};

Prepared prepare(const NameRow& row, Kind kind)
{
    Prepared p;
    p.key = nameKey(row.name);
    p.words = nameWords(row.name);
    QStringList sorted = p.words;
    sorted.sort();
    p.sortedWords = sorted.join(QLatin1Char(' '));
    if (kind != Kind::Author)
        return p;
    p.severalPersons = p.words.contains(QLatin1String("and")) || row.name.contains(QLatin1Char('&'));
    const qsizetype comma = row.name.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QStringList before = nameWords(row.name.left(comma));
        p.given = nameWords(row.name.mid(comma + 1));
        p.surname = before.join(QLatin1Char(' '));
    } else if (!p.words.isEmpty()) {
        p.surname = p.words.last();
        p.given = p.words.mid(0, p.words.size() - 1);
    }
    return p;
}

// Given names that may be the same person's: as many of them, each pair the same
// word or an initial and a name starting with it, at least one such initial.
bool initialsMatch(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    bool initial = false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString& x = a[i];
        const QString& y = b[i];
        if (x == y)
            continue;
        if (x.size() == 1 && y.size() > 1 && y.startsWith(x[0]))
            initial = true;
        else if (y.size() == 1 && x.size() > 1 && x.startsWith(y[0]))
            initial = true;
        else
            return false;
    }
    return initial;
}

// One letter changed, added or left out, or two neighbours swapped; not equal.
bool oneEditApart(const QString& a, const QString& b)
{
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    if (la == lb) {
        qsizetype first = -1;
        qsizetype differ = 0;
        for (qsizetype i = 0; i < la; ++i) {
            if (a[i] != b[i]) {
                if (first < 0)
                    first = i;
                ++differ;
            }
        }
        if (differ == 1)
            return true;
        return differ == 2 && first + 1 < la && a[first] == b[first + 1] && a[first + 1] == b[first];
    }
    if (std::abs(la - lb) != 1)
        return false;
    const QString& longer = la > lb ? a : b;
    const QString& shorter = la > lb ? b : a;
    qsizetype i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    return QStringView(shorter).mid(i) == QStringView(longer).mid(i + 1);
}

// The pair's place in the list: the surest reason first, then the names with most articles.
bool likelierFirst(const CandidatePair& x, const CandidatePair& y)
{
    if (x.reason != y.reason)
        return x.reason < y.reason;
    const qint64 ax = x.left.articles + x.right.articles;
    const qint64 ay = y.left.articles + y.right.articles;
    if (ax != ay)
        return ax > ay;
    if (x.left.name != y.left.name)
        return x.left.name < y.left.name;
    return x.right.name < y.right.name;
}

} // namespace

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::SameLetters: return QStringLiteral("the same letters");
    case Reason::WordOrder: return QStringLiteral("the same words in another order");
    case Reason::Initials: return QStringLiteral("initials against full given names");
    case Reason::OneLetter: return QStringLiteral("one letter apart");
    }
    return {};
}

std::vector<CandidatePair> findPairs(const std::vector<NameRow>& names, Kind kind,
                                     const std::set<std::pair<qint64, qint64>>& notSame)
{
    const int n = int(names.size());
    std::vector<Prepared> prepared;
    prepared.reserve(std::size_t(n));
    for (const NameRow& row : names)
        prepared.push_back(prepare(row, kind));

    QHash<quint64, Reason> found; // (first index << 32 | second index): the surest reason seen
    const auto offer = [&](int i, int j, Reason reason) {
        if (i == j)
            return;
        if (i > j)
            std::swap(i, j);
        const Prepared& a = prepared[std::size_t(i)];
        const Prepared& b = prepared[std::size_t(j)];
        // "A and B" is never taken for A, nor for B.
        if (a.severalPersons != b.severalPersons)
            return;
        const qint64 ka = names[std::size_t(i)].key;
        const qint64 kb = names[std::size_t(j)].key;
        if (notSame.count({std::min(ka, kb), std::max(ka, kb)}))
            return;
        const quint64 id = (quint64(i) << 32) | quint64(j);
        const auto it = found.find(id);
        if (it == found.end())
            found.insert(id, reason);
        else if (reason < *it)
            *it = reason;
    };
    // Every pair within each group of the same value.
    const auto pairsWithin = [&](const auto& valueOf, Reason reason, const auto& accept) {
        QHash<QString, std::vector<int>> groups;
        for (int i = 0; i < n; ++i) {
            const QString value = valueOf(i);
            if (!value.isEmpty())
                groups[value].push_back(i);
        }
        for (const std::vector<int>& g : std::as_const(groups))
            for (std::size_t x = 0; x < g.size(); ++x)
                for (std::size_t y = x + 1; y < g.size(); ++y)
                    if (accept(g[x], g[y]))
                        offer(g[x], g[y], reason);
    };
    const auto always = [](int, int) { return true; };

    pairsWithin([&](int i) { return prepared[std::size_t(i)].key; }, Reason::SameLetters, always);
    pairsWithin([&](int i) { return prepared[std::size_t(i)].sortedWords; }, Reason::WordOrder, always);
    if (kind == Kind::Author) {
        // An initial and its full name start alike: grouped by surname and the
        // first letter of each given name, only like shapes are compared.
        pairsWithin(
            [&](int i) {
                const Prepared& p = prepared[std::size_t(i)];
                if (p.surname.isEmpty() || p.given.isEmpty())
                    return QString();
                QString value = p.surname + QLatin1Char('|');
                for (const QString& g : p.given)
                    value += g[0];
                return value;
            },
            Reason::Initials,
            [&](int i, int j) { return initialsMatch(prepared[std::size_t(i)].given, prepared[std::size_t(j)].given); });
    }
    // A typing slip in one word of a name long enough for a slip to stand out:
    // names meet under the word itself and under each of its one-letter-shorter
    // forms (the other words as they are); the meetings are then checked.
    {
        QHash<QString, std::vector<int>> meetings;
        for (int i = 0; i < n; ++i) {
            const Prepared& p = prepared[std::size_t(i)];
            if (p.key.size() < kOneLetterMinimum)
                continue;
            for (qsizetype w = 0; w < p.words.size(); ++w) {
                const QString& word = p.words[w];
                if (word.size() < 2)
                    continue; // an initial differs by a whole word, not by a slip
                QStringList shape = p.words;
                shape[w] = QString();
                const QString head = QString::number(w) + QLatin1Char('|');
                const QString rest = shape.join(QLatin1Char(' '));
                meetings[head + word + QLatin1Char('|') + rest].push_back(i);
                for (qsizetype d = 0; d < word.size(); ++d) {
                    QString shorter = word;
                    shorter.remove(d, 1);
                    std::vector<int>& at = meetings[head + shorter + QLatin1Char('|') + rest];
                    if (at.empty() || at.back() != i) // "ll" gives the same shorter form twice
                        at.push_back(i);
                }
            }
        }
        for (const std::vector<int>& g : std::as_const(meetings)) {
            for (std::size_t x = 0; x < g.size(); ++x) {
                for (std::size_t y = x + 1; y < g.size(); ++y) {
                    const Prepared& a = prepared[std::size_t(g[x])];
                    const Prepared& b = prepared[std::size_t(g[y])];
                    if (a.words.size() != b.words.size())
                        continue;
                    int differing = 0;
                    bool slip = true;
                    for (qsizetype w = 0; w < a.words.size() && slip; ++w) {
                        if (a.words[w] == b.words[w])
                            continue;
                        ++differing;
                        slip = a.words[w].size() > 1 && b.words[w].size() > 1 && oneEditApart(a.words[w], b.words[w]);
                    }
                    if (slip && differing == 1)
                        offer(g[x], g[y], Reason::OneLetter);
                }
            }
        }
    }

    std::vector<CandidatePair> pairs;
    pairs.reserve(std::size_t(found.size()));
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const NameRow& a = names[std::size_t(it.key() >> 32)];
        const NameRow& b = names[std::size_t(it.key() & 0xffffffffu)];
        const bool aFirst = a.articles != b.articles ? a.articles > b.articles : a.key < b.key;
        pairs.push_back({aFirst ? a : b, aFirst ? b : a, *it});
    }
    std::sort(pairs.begin(), pairs.end(), likelierFirst);
    return pairs;
}

std::vector<NameRow> readNames(sqlite3* db, Kind kind)
{
    const KindTable& t = tableOf(kind);
    QHash<qint64, qint64> counts;
    {
        Statement st(db, QStringLiteral("select %1, count(*) from qm_idx group by %1").arg(t.reference), kOwner);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            counts.insert(sqlite3_column_int64(st.get(), 0), sqlite3_column_int64(st.get(), 1));
        if (rc != SQLITE_DONE)
            st.fail(rc);
    }
    std::vector<NameRow> names;
    Statement st(db, QStringLiteral("select %1, %2 from %3 order by %1").arg(t.key, t.name, t.table), kOwner);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(st.get(), 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const QString name = text ? QString::fromUtf8(text, sqlite3_column_bytes(st.get(), 1)) : QString();
        names.push_back({key, name, counts.value(key)});
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return names;
}

std::vector<CandidatePair> findPairs(sqlite3* db, Kind kind)
{
    return findPairs(readNames(db, kind), kind, distinctPairs(db, kind));
}

} // namespace qm::variants
