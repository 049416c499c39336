#include "quicksearch.h"
#include "db/whereclause.h"
#include <QRegularExpression>

namespace qm {

namespace {

// A field the user may name before a colon, and its column in the index.
QString columnOfField(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("title"))
        return QStringLiteral("title");
    if (n == QLatin1String("author"))
        return QStringLiteral("author_name");
    if (n == QLatin1String("category"))
        return QStringLiteral("category");
    if (n == QLatin1String("notes"))
        return QStringLiteral("notes");
    return {};
}

// Only letters and digits make words in the index; "*" or "--" alone find nothing.
bool holdsWord(const QString& text)
{
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A string of the full-text syntax: whatever it holds is words, never operators.
QString quotedForIndex(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) {}

    std::vector<QuickSearchTerm> read()
    {
        qsizetype i = 0;
        // A quote never closed is taken out of the text as it is met.
        while (i < m_text.size()) {
            const qsizetype n = m_text.size();
            if (m_text.at(i).isSpace()) {
                ++i;
                continue;
            }
            bool excluded = false;
            if (m_text.at(i) == QLatin1Char('-') && i + 1 < n && !m_text.at(i + 1).isSpace()) {
                excluded = true;
                ++i;
            }
            if (m_text.at(i) == QLatin1Char('"')) {
                i = readPhrase(i, excluded, QString());
                continue;
            }
            qsizetype end = i;
            while (end < n && !m_text.at(end).isSpace() && m_text.at(end) != QLatin1Char('"'))
                ++end;
            const QString word = m_text.mid(i, end - i);
            const qsizetype colon = word.indexOf(QLatin1Char(':'));
            const QString column = colon > 0 ? columnOfField(word.left(colon)) : QString();
            if (!column.isEmpty() && colon + 1 == word.size() && end < n && m_text.at(end) == QLatin1Char('"')) {
                i = readPhrase(end, excluded, column); // title:"golden nib"
                continue;
            }
            if (!column.isEmpty() && colon + 1 < word.size())
                addWord(word.mid(colon + 1), excluded, column, end);
            else
            // A colon that names no field separates words.
            {
                const QStringList parts = word.split(QLatin1Char(':'), Qt::SkipEmptyParts);
                for (qsizetype p = 0; p < parts.size(); ++p)
                    addWord(parts.at(p), excluded, {}, p + 1 == parts.size() ? end : -1);
            }
            i = end;
        }
        return std::move(m_terms);
    }

private:
    // From the quote at i; a quote never closed leaves the rest to be read as words.
    qsizetype readPhrase(qsizetype i, bool excluded, const QString& column)
    {
        const qsizetype close = m_text.indexOf(QLatin1Char('"'), i + 1);
        if (close < 0) {
            m_text.remove(i, 1);
            return i;
        }
        const QString phrase = m_text.mid(i + 1, close - i - 1).simplified();
        if (holdsWord(phrase)) {
            QuickSearchTerm t;
            t.kind = QuickSearchTerm::Kind::Phrase;
            t.text = phrase;
            t.column = column;
            t.excluded = excluded;
            m_terms.push_back(t);
        }
        return close + 1;
    }

    void addWord(const QString& word, bool excluded, const QString& column, qsizetype end)
    {
        if (!holdsWord(word))
            return;
        QuickSearchTerm t;
        t.text = word;
        t.column = column;
        t.excluded = excluded;
        static const QRegularExpression volumeIssue(QStringLiteral("^([0-9]+)/([0-9]+)$"));
        const QRegularExpressionMatch m = column.isEmpty() ? volumeIssue.match(word) : QRegularExpressionMatch();
        if (m.hasMatch()) {
            t.kind = QuickSearchTerm::Kind::VolumeIssue;
            t.text = m.captured(1);
            t.issue = m.captured(2);
        } else if (column.isEmpty() && allDigits(word)) {
            t.kind = QuickSearchTerm::Kind::Number;
        } else {
            // Still being typed: the last word, with nothing after it.
            t.prefix = !excluded && end == m_text.size();
        }
        m_terms.push_back(t);
    }

    QString m_text;
    std::vector<QuickSearchTerm> m_terms;
};

QString indexExpression(const QuickSearchTerm& t)
{
    QString e = quotedForIndex(t.text);
    if (t.prefix)
        e += QStringLiteral(" *");
    if (!t.column.isEmpty())
        e = t.column + QStringLiteral(" : ") + e;
    return e;
}

bool isText(const QuickSearchTerm& t)
{
    return t.kind == QuickSearchTerm::Kind::Word || t.kind == QuickSearchTerm::Kind::Phrase;
}

} // namespace

QString quickSearchRanking()
{
    return QStringLiteral("bm25(10.0, 6.0, 3.0, 2.0, 1.0, 1.0)");
}

// The index sorts its matches itself when the order is its rank column, the
// ranking chosen by a constraint on it: only keys and relevance are sorted, and
// the articles are read as the rows are fetched. Ordered by bm25() the whole
// joined rows were sorted first (11 ms against 6 for the first 100 rows of
// "merriwether ink" on 180,000 articles). Equal relevance comes in the order the
// index reads its matches, its rowid: the same every time.
QString quickSearchRankClause()
{
    return QStringLiteral(" and qm_search.rank match '") + quickSearchRanking() + QLatin1Char('\'');
}

QString quickSearchOrder()
{
    return QStringLiteral(" order by qm_search.rank");
}

std::vector<QuickSearchTerm> QuickSearch::requiredWords() const
{
    std::vector<QuickSearchTerm> words;
    for (const QuickSearchTerm& t : terms)
        if (t.kind == QuickSearchTerm::Kind::Word && !t.excluded)
            words.push_back(t);
    return words;
}

QString QuickSearch::describe(const QString& text)
{
    return QStringLiteral("Find: ") + text.simplified();
}

QuickSearch parseQuickSearch(const QString& text)
{
    QuickSearch out;
    out.terms = Reader(text).read();
    if (out.terms.empty())
        return out;

    QStringList required, excluded;
    std::vector<Criterion> numbers;
    for (const QuickSearchTerm& t : out.terms) {
        if (isText(t)) {
            (t.excluded ? excluded : required) << indexExpression(t);
            continue;
        }
        const QString head = t.excluded ? QStringLiteral(" and not ") : QStringLiteral(" and ");
        if (t.kind == QuickSearchTerm::Kind::Number)
            numbers.push_back({head,
                               QStringLiteral("(v.volume = ? or v.issue = ? or v.year = ? or v.page = ?)"),
                               Criterion::Match::Term,
                               {t.text, t.text, t.text, t.text}});
        else
            numbers.push_back(
                {head, QStringLiteral("(v.volume = ? and v.issue = ?)"), Criterion::Match::Term, {t.text, t.issue}});
    }
    const QString without = excluded.size() == 1
                                ? excluded.first()
                                : QStringLiteral("(") + excluded.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    std::vector<Criterion> criteria;
    QString from;
    QString order;
    QString countFrom;
    if (!required.isEmpty()) {
        out.match = required.join(QStringLiteral(" AND "));
        if (!excluded.isEmpty())
            out.match = QLatin1Char('(') + out.match + QStringLiteral(") NOT ") + without;
        from = QStringLiteral("qm_search join v_qm_idx v on v.pk_qm_idx = qm_search.rowid");
        // Without numbers the index counts alone.
        countFrom = numbers.empty() ? QStringLiteral("qm_search") : from;
        criteria.push_back({QString(), QStringLiteral("qm_search match ?"), Criterion::Match::Term, {out.match}});
        order = quickSearchOrder();
    } else {
        from = QStringLiteral("v_qm_idx v");
        countFrom = from;
        criteria.push_back({QString(), QStringLiteral("1 = 1"), Criterion::Match::Term, {}});
        if (!excluded.isEmpty()) {
            out.match = without;
            criteria.push_back({QStringLiteral(" and "),
                                QStringLiteral("v.pk_qm_idx not in (select rowid from qm_search where qm_search "
                                               "match ?)"),
                                Criterion::Match::Term,
                                {out.match}});
        }
        order = QStringLiteral(" order by v.pk_qm_idx");
    }
    criteria.insert(criteria.end(), numbers.begin(), numbers.end());
    const WhereClause where = buildWhereClause(QStringLiteral(" where "), criteria);
    BuiltQuery& q = out.query;
    q.whereClause = where.literal;
    q.boundWhereClause = where.bound;
    q.params = where.params;
    for (qsizetype i = 0; i < q.params.size(); ++i)
        q.paramNames << QStringLiteral("the Find box");
    const QString countHead = QStringLiteral("Select count(*) as linhas from ") + countFrom;
    const QString dataHead = QStringLiteral("Select v.* from ") + from;
    q.countStatement = countHead + q.whereClause;
    q.boundCountStatement = countHead + q.boundWhereClause;
    const QString rank = required.isEmpty() ? QString() : quickSearchRankClause();
    q.dataStatement = dataHead + q.whereClause + rank + order;
    q.boundDataStatement = dataHead + q.boundWhereClause + rank + order;
    return out;
}

} // namespace qm
