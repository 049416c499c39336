#include "citations.h"
#include "copymatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include "db/textfold.h"
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <tuple>

namespace qm {

namespace {

bool isSuffix(const QString& word)
{
    static const QStringList suffixes{"jr", "jr.", "sr", "sr.", "ii", "iii", "iv"};
    return suffixes.contains(word.toLower());
}

// One person's name as written "First Last" (or one word): turned by the same rule
// as a copied reference, so both agree on where the surname starts.
PersonName personOf(const QString& name)
{
    PersonName p;
    if (!name.contains(u' ')) {
        p.family = name;
        return p;
    }
    const QStringList parts = authorSurnameFirst(name).split(QStringLiteral(", "));
    p.family = parts.value(0);
    p.given = parts.value(1);
    p.suffix = parts.value(2);
    return p;
}

int wordCount(const QString& s)
{
    return int(s.split(u' ', Qt::SkipEmptyParts).size());
}

QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return s;
}

} // namespace

std::vector<PersonName> citationNames(const QString& authors)
{
    const QString all = authors.simplified();
    if (all.isEmpty())
        return {};
    const auto literal = [&all] {
        PersonName p;
        p.literal = all;
        return std::vector<PersonName>{p};
    };
    static const QRegularExpression joiner(QStringLiteral(" (?:and|&) "), QRegularExpression::CaseInsensitiveOption);
    const QStringList pieces = all.split(joiner);
    if (pieces.size() == 1) {
        QStringList parts = all.split(u',');
        for (QString& part : parts)
            part = part.trimmed();
        if (parts.size() == 1)
            return {personOf(all)};
        if (parts.contains(QString()))
            return literal();
        if (parts.size() == 2 && isSuffix(parts[1]) && wordCount(parts[0]) >= 2) {
            PersonName p = personOf(parts[0]);
            p.suffix = parts[1];
            return {p};
        }
        // "Last, First" and "Last, First, Jr."
        if (parts.size() == 2 || (parts.size() == 3 && isSuffix(parts[2])))
            return {PersonName{parts[0], parts[1], parts.value(2), {}}};
        return literal();
    }
    // "A, B and C" (an Oxford comma allowed): sure only when every piece is a name
    // of two words or more, so "Dunmore, Elspeth and Kestrel Wickersham" stays whole.
    QStringList people;
    for (int i = 0; i < pieces.size(); ++i) {
        QStringList list = pieces[i].split(u',');
        if (i == pieces.size() - 1 && list.size() > 1)
            return literal();
        if (i < pieces.size() - 1 && list.size() > 1 && list.last().trimmed().isEmpty())
            list.removeLast();
        for (const QString& person : list)
            people << person.trimmed();
    }
    std::vector<PersonName> out;
    for (const QString& person : people) {
        if (wordCount(person) < 2)
            return literal();
        out.push_back(personOf(person));
    }
    return out;
}

QString citationKeyStem(const std::vector<PersonName>& names)
{
    QString stem;
    if (!names.empty()) {
        const PersonName& first = names.front();
        const QString folded = foldText(first.isLiteral() ? first.literal.section(u' ', -1) : first.family);
        for (const QChar c : folded)
            if (c >= u'a' && c <= u'z')
                stem += c;
    }
    return stem.isEmpty() ? QStringLiteral("anon") : stem;
}

QString citationKey(const QString& articleKey, const std::vector<PersonName>& names, const QString& year)
{
    QString digits;
    for (const QChar c : year)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    return citationKeyStem(names) + digits + u'-' + articleKey.trimmed();
}

std::pair<int, int> issueYearMonth(const QString& date, const QString& year)
{
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const QString when = issueMonthAndYear(date, year);
    if (when.isEmpty())
        return {0, 0};
    const int y = when.section(u' ', -1).toInt();
    int month = 0;
    const QString first = when.section(u' ', 0, 0);
    for (int m = 0; m < 12; ++m)
        if (first == QLatin1String(kMonths[m]))
            month = m + 1;
    return {y, y > 0 ? month : 0};
}

QString bibtexEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\textbackslash{}"); break;
        case '{':
        case '}':
        case '$':
        case '&':
        case '%':
        case '#':
        case '_':
            out += u'\\';
            out += c;
            break;
        case '^': out += QLatin1String("\\^{}"); break;
        case '~': out += QLatin1String("\\~{}"); break;
        case '\r':
        case '\n':
        case '\t': out += u' '; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

void appendJsonString(QString& out, const QString& s)
{
    out += u'"';
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

// ", \"name\": \"value\"" when the value is not empty.
void appendJsonMember(QString& out, const char* name, const QString& value)
{
    if (value.isEmpty())
        return;
    out += QLatin1String(",\n    \"");
    out += QLatin1String(name);
    out += QLatin1String("\": ");
    appendJsonString(out, value);
}

// A tag line; a line break inside the value becomes a blank (RIS values are one line).
void appendRis(QString& out, const char* tag, const QString& value)
{
    if (value.isEmpty())
        return;
    out += QLatin1String(tag);
    out += QLatin1String("  - ");
    if (value.contains(u'\n') || value.contains(u'\r') || value.contains(u'\t'))
        out += oneLine(value);
    else
        out += value;
    out += QLatin1String("\r\n");
}

void appendNumber(QString& out, long long n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out += QLatin1StringView(digits, end - digits);
}

void appendBibtex(QString& out, const char* name, const QString& value)
{
    if (value.isEmpty())
        return;
    out += QLatin1String(",\n  ");
    out += QLatin1String(name);
    out += QLatin1String(" = {");
    out += value;
    out += u'}';
}

// "Family, Given" (with ", Suffix") as RIS and BibTeX write a person; BibTeX puts
// the suffix between family and given names.
QString nameText(const PersonName& p, bool bibtex)
{
    if (p.isLiteral())
        return bibtex ? u'{' + bibtexEscaped(p.literal) + u'}' : p.literal;
    const QString family = bibtex ? bibtexEscaped(p.family) : p.family;
    const QString given = bibtex ? bibtexEscaped(p.given) : p.given;
    const QString suffix = bibtex ? bibtexEscaped(p.suffix) : p.suffix;
    if (given.isEmpty())
        return family;
    if (suffix.isEmpty())
        return family + QStringLiteral(", ") + given;
    return bibtex ? family + QStringLiteral(", ") + suffix + QStringLiteral(", ") + given
                  : family + QStringLiteral(", ") + given + QStringLiteral(", ") + suffix;
}

// The notes a citation carries: the part, then the article's notes.
QString noteOf(const QString& part, const QString& notes)
{
    QString n = part.isEmpty() ? QString() : QStringLiteral("Part ") + part;
    if (!notes.isEmpty())
        n += (n.isEmpty() ? QString() : QStringLiteral(". ")) + notes;
    return n;
}

} // namespace

CitationWriter::CitationWriter(const DataSet& set, CitationFormat format, const QString& magazine)
    : m_set(set), m_format(format), m_magazine(magazine.simplified())
{
    appendRis(m_risMagazine, "T2", m_magazine);
    static const char* const kNames[FieldCount] = {"pk_qm_idx", "volume",      "issue", "year",  "date",  "page",
                                                   "category",  "part",        "author_name", "title", "notes"};
    for (int f = 0; f < FieldCount; ++f) {
        m_fields[f] = set.fieldIndex(QLatin1String(kNames[f]));
        if (m_fields[f] < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), QLatin1String(kNames[f])));
    }
}

const CitationWriter::Authors& CitationWriter::authorsOf(const QString& authors)
{
    const std::size_t hash = qHash(authors);
    if (const auto known = m_authorsByHash.constFind(hash); known != m_authorsByHash.cend()) {
        const Authors* a = *known;
        if (a->text == authors)
            return *a;
    }
    const Authors*& known = m_authors[authors];
    if (!known) {
        Authors a{authors, citationNames(authors), {}, {}, {}};
        a.keyStem = citationKeyStem(a.names);
        for (const PersonName& p : a.names) {
            appendRis(a.risLines, "AU", nameText(p, false));
            if (!a.bibtexNames.isEmpty())
                a.bibtexNames += QLatin1String(" and ");
            a.bibtexNames += nameText(p, true);
        }
        m_authorList.push_back(std::move(a));
        known = &m_authorList.back();
    }
    m_authorsByHash.insert(hash, known);
    return *known;
}

const CitationWriter::IssueDate& CitationWriter::dateOf(const QString& date, const QString& year)
{
    // Rows come mostly issue by issue: the last issue's date is asked for again.
    if (date == m_lastDate && year == m_lastYear)
        return m_lastIssueDate;
    const QString key = year + u'\x1f' + date;
    auto it = m_dates.find(key);
    if (it == m_dates.end()) {
        IssueDate d;
        std::tie(d.year, d.month) = issueYearMonth(date, year);
        if (d.year) {
            appendRis(d.risLines, "PY", QString::number(d.year));
            if (d.month)
                appendRis(d.risLines, "DA",
                          QStringLiteral("%1/%2//")
                              .arg(d.year, 4, 10, QLatin1Char('0'))
                              .arg(d.month, 2, 10, QLatin1Char('0')));
        }
        it = m_dates.insert(key, d);
    }
    m_lastDate = date;
    m_lastYear = year;
    m_lastIssueDate = *it;
    return m_lastIssueDate;
}

void CitationWriter::appendKey(QString& out, const Authors& a, const QString& articleKey, int year)
{
    out += a.keyStem;
    if (year > 0)
        appendNumber(out, year);
    out += u'-';
    out += articleKey.trimmed();
}

void CitationWriter::begin(QString& out)
{
    m_written = 0;
    if (m_format == CitationFormat::CslJson)
        out += u'[';
}

void CitationWriter::end(QString& out)
{
    if (m_format == CitationFormat::CslJson)
        out += m_written ? QLatin1String("\n]\n") : QLatin1String("]\n");
}

void CitationWriter::row(QString& out, int row)
{
    switch (m_format) {
    case CitationFormat::Ris: ris(out, row); break;
    case CitationFormat::Bibtex: bibtex(out, row); break;
    case CitationFormat::CslJson: cslJson(out, row); break;
    }
    ++m_written;
}

void CitationWriter::ris(QString& out, int row)
{
    const auto v = [&](Field f) { return m_set.value(row, m_fields[f]); };
    const Authors& authors = authorsOf(v(Author));
    const IssueDate& date = dateOf(v(Date), v(Year));
    out += QLatin1String("TY  - MGZN\r\nID  - ");
    appendKey(out, authors, v(Key), date.year);
    out += QLatin1String("\r\n");
    out += authors.risLines;
    appendRis(out, "TI", v(Title));
    out += m_risMagazine;
    appendRis(out, "VL", v(Volume));
    appendRis(out, "IS", v(Issue));
    appendRis(out, "SP", v(Page));
    out += date.risLines;
    appendRis(out, "KW", v(Category));
    const QString part = v(Part);
    const QString notes = v(Notes);
    appendRis(out, "N1", part.isEmpty() && notes.isEmpty() ? QString() : noteOf(part, notes.simplified()));
    out += QLatin1String("ER  - \r\n\r\n");
}

void CitationWriter::bibtex(QString& out, int row)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto v = [&](Field f) { return m_set.value(row, m_fields[f]); };
    const Authors& authors = authorsOf(v(Author));
    const IssueDate& date = dateOf(v(Date), v(Year));
    const int y = date.year;
    const int month = date.month;
    if (m_written)
        out += u'\n';
    out += QLatin1String("@article{");
    appendKey(out, authors, v(Key), y);
    appendBibtex(out, "author", authors.bibtexNames);
    appendBibtex(out, "title", bibtexEscaped(v(Title).simplified()));
    appendBibtex(out, "journal", bibtexEscaped(m_magazine));
    appendBibtex(out, "volume", bibtexEscaped(v(Volume)));
    appendBibtex(out, "number", bibtexEscaped(v(Issue)));
    appendBibtex(out, "pages", bibtexEscaped(v(Page)));
    if (y) {
        appendBibtex(out, "year", QString::number(y));
        if (month) {
            out += QLatin1String(",\n  month = ");
            out += QLatin1String(kMonths[month - 1]);
        }
    }
    appendBibtex(out, "keywords", bibtexEscaped(v(Category).simplified()));
    appendBibtex(out, "note", bibtexEscaped(noteOf(v(Part), v(Notes).simplified())));
    out += QLatin1String("\n}\n");
}

void CitationWriter::cslJson(QString& out, int row)
{
    const auto v = [&](Field f) { return m_set.value(row, m_fields[f]); };
    const Authors& authors = authorsOf(v(Author));
    const std::vector<PersonName>& names = authors.names;
    const IssueDate& date = dateOf(v(Date), v(Year));
    const int y = date.year;
    const int month = date.month;
    QString key;
    appendKey(key, authors, v(Key), y);
    out += m_written ? QLatin1String(",\n  {\n    \"id\": ") : QLatin1String("\n  {\n    \"id\": ");
    appendJsonString(out, key);
    appendJsonMember(out, "citation-key", key);
    out += QLatin1String(",\n    \"type\": \"article-magazine\"");
    appendJsonMember(out, "title", v(Title));
    if (!names.empty()) {
        out += QLatin1String(",\n    \"author\": [");
        for (std::size_t i = 0; i < names.size(); ++i) {
            const PersonName& p = names[i];
            out += i ? QLatin1String(", {") : QLatin1String("{");
            if (p.isLiteral()) {
                out += QLatin1String("\"literal\": ");
                appendJsonString(out, p.literal);
            } else {
                out += QLatin1String("\"family\": ");
                appendJsonString(out, p.family);
                if (!p.given.isEmpty()) {
                    out += QLatin1String(", \"given\": ");
                    appendJsonString(out, p.given);
                }
                if (!p.suffix.isEmpty()) {
                    out += QLatin1String(", \"suffix\": ");
                    appendJsonString(out, p.suffix);
                }
            }
            out += u'}';
        }
        out += u']';
    }
    appendJsonMember(out, "container-title", m_magazine);
    appendJsonMember(out, "volume", v(Volume));
    appendJsonMember(out, "issue", v(Issue));
    appendJsonMember(out, "page", v(Page));
    appendJsonMember(out, "part", v(Part));
    if (y) {
        out += QLatin1String(",\n    \"issued\": {\"date-parts\": [[");
        out += QString::number(y);
        if (month)
            out += u',' + QString::number(month);
        out += QLatin1String("]]}");
    }
    appendJsonMember(out, "keyword", v(Category));
    appendJsonMember(out, "note", v(Notes));
    out += QLatin1String("\n  }");
}

} // namespace qm
