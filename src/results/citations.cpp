/*
 * Turns the rows of a record set into RIS, BibTeX or CSL-JSON entries. The free functions at the
 * top take an author entry apart into names, build the citation key and read year and month from
 * an issue's date. CitationWriter uses them through caches, so an author entry or issue date that
 * comes back is not parsed again. A caller runs begin(), then row() for each record, then end();
 * row() loads the cells that the format's own method then reads. The count of rows written decides
 * the separators between entries.
 */
#include "citations.h"
#include "copymatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include "db/textfold.h"
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <tuple>

namespace qm {

namespace {

// The word is put in lower case before the lookup, so "Jr.", "JR" and "jr" count alike.
bool isSuffix(const QString& word)
{
    static const QStringList suffixes{"jr", "jr.", "sr", "sr.", "ii", "iii", "iv"};
    return suffixes.contains(word.toLower());
}

// One person's name as written "First Last" (or one word): turned by the same rule
// as a copied reference, so both agree on where the surname starts.
PersonName personOf(const QString& name)
{
    // A single word is a family name without a given name.
    PersonName p;
    if (!name.contains(u' ')) {
        p.family = name;
        return p;
    }
    // The helper returns the parts joined by a comma and a blank; value() gives an empty string
    // for a part that is absent, so a name without a suffix needs no special case.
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

} // namespace

std::vector<PersonName> citationNames(const QString& authors)
{
    // Leaves single blanks between words, which the joiner pattern below relies on.
    const QString all = authors.simplified();
    if (all.isEmpty())
        return {};
    // The way out for an entry that cannot be split with certainty: the whole text as one name,
    // dropping what was parsed so far.
    const auto literal = [&all] {
        PersonName p;
        p.literal = all;
        return std::vector<PersonName>{p};
    };
    static const QRegularExpression joiner(QStringLiteral(" (?:and|&) "), QRegularExpression::CaseInsensitiveOption);
    // Most entries name one person: the expression is asked only when it can match.
    const QStringList pieces = namesSeveral(all) ? all.split(joiner) : QStringList{all};
    if (pieces.size() == 1) {
        QStringList parts = all.split(u',');
        for (QString& part : parts)
            part = part.trimmed();
        if (parts.size() == 1)
            return {personOf(all)};
        // An empty part, as in "Dunmore," or "Dunmore,, Elspeth", makes the split doubtful.
        if (parts.contains(QString()))
            return literal();
        // Has to come before the general two-part rule, which would take the suffix for a given
        // name. "Elspeth Dunmore, Jr." gives family "Dunmore", given "Elspeth" and suffix "Jr.".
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
        // A comma after the last "and", as in "Ann Lee and Bob Ray, Cy Fox", fits no known
        // pattern.
        if (i == pieces.size() - 1 && list.size() > 1)
            return literal();
        // "Ann Lee, Bob Ray, and Cy Fox" is cut at "and" into "Ann Lee, Bob Ray," and "Cy Fox";
        // the comma left at the end of the first piece yields an empty last element, which is
        // removed here.
        if (i < pieces.size() - 1 && list.size() > 1 && list.last().trimmed().isEmpty())
            list.removeLast();
        for (const QString& person : list)
            people << person.trimmed();
    }
    std::vector<PersonName> out;
    for (const QString& person : people) {
        // An empty element counts as zero words and so ends up here as well.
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
        // For a literal name the last word stands in for the surname.
        const QString folded = foldText(first.isLiteral() ? first.literal.section(u' ', -1) : first.family);
        for (const QChar c : folded)
            if (c >= u'a' && c <= u'z')
                stem += c;
    }
    // Reached without a name and also when folding leaves no letter from a to z, so a key does not
    // start with the year or the hyphen.
    return stem.isEmpty() ? QStringLiteral("anon") : stem;
}

QString citationKey(const QString& articleKey, const std::vector<PersonName>& names, const QString& year)
{
    // Only ASCII digits are taken, since isDigit() alone also accepts the digits of other scripts.
    // Stem "dunmore", year "1951" and article key "1234" give "dunmore1951-1234".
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
    // The last word is the year and the first the month: "March 1951" gives {1951, 3}. A lone
    // "1951" is both first and last word, matches no month name and gives {1951, 0}. A last word
    // that is no number makes the year 0.
    const int y = when.section(u' ', -1).toInt();
    int month = 0;
    const QString first = when.section(u' ', 0, 0);
    for (int m = 0; m < 12; ++m)
        if (first == QLatin1String(kMonths[m]))
            month = m + 1;
    // A month without a year is dropped, so callers may test the year alone before writing a date.
    return {y, y > 0 ? month : 0};
}

QString bibtexEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    // One pass over the input, so the backslashes and braces added are not escaped in turn, as
    // they would be by one replacement after another. "R&D_1" becomes "R\&D\_1".
    for (const QChar c : text) {
        switch (c.unicode()) {
        // A doubled backslash would be a line break in LaTeX, hence the command.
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
        // In LaTeX \^ and \~ put an accent on what follows; the empty braces give them nothing to
        // sit on, so the sign itself is printed.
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
    // The comma comes first, so a member must already stand before this one in the object.
    out += QLatin1String(",\n    \"");
    out += QLatin1String(name);
    out += QLatin1String("\": ");
    appendJsonString(out, value);
}

// A tag line; a line break or tab inside the value becomes a blank (RIS values
// are one line). The bytes are UTF-8, whose multi-byte characters hold no such byte.
template <typename Text>
void appendRis(Text& out, const char* tag, QByteArrayView value)
{
    if (value.isEmpty())
        return;
    out += tag;
    out += "  - ";
    // An offset rather than a pointer, because appending may move the buffer; data() is asked for
    // after the value is in.
    const qsizetype at = out.size();
    out += value;
    for (char* c = out.data() + at; c != out.data() + out.size(); ++c)
        if (*c == '\n' || *c == '\r' || *c == '\t')
            *c = ' ';
    out += "\r\n";
}

void appendNumber(QString& out, long long n)
{
    // Room enough for the longest value, 20 characters with its sign. to_chars() writes no
    // terminating zero, so the length comes from the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out += QLatin1StringView(digits, end - digits);
}

void appendNumber(Utf8Text& out, long long n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out += QByteArrayView(digits, end - digits);
}

// The value goes in as it is, so the caller must have escaped it already. Escaping here would
// spoil the author list, which holds braces meant for BibTeX.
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
    // The braces make BibTeX take the text as one name instead of splitting it at its commas and
    // at "and".
    if (p.isLiteral())
        return bibtex ? u'{' + bibtexEscaped(p.literal) + u'}' : p.literal;
    const QString family = bibtex ? bibtexEscaped(p.family) : p.family;
    const QString given = bibtex ? bibtexEscaped(p.given) : p.given;
    const QString suffix = bibtex ? bibtexEscaped(p.suffix) : p.suffix;
    if (given.isEmpty())
        return family;
    if (suffix.isEmpty())
        return family + QStringLiteral(", ") + given;
    // With all three parts BibTeX gets "Dunmore, Jr., Elspeth" and RIS gets "Dunmore, Elspeth,
    // Jr.".
    return bibtex ? family + QStringLiteral(", ") + suffix + QStringLiteral(", ") + given
                  : family + QStringLiteral(", ") + given + QStringLiteral(", ") + suffix;
}

// The notes a citation carries: the part, then the article's notes.
QString noteOf(const QString& part, const QString& notes)
{
    // Part "2" with notes "With maps" gives "Part 2. With maps"; either one alone stands without
    // the full stop between them.
    QString n = part.isEmpty() ? QString() : QStringLiteral("Part ") + part;
    if (!notes.isEmpty())
        n += (n.isEmpty() ? QString() : QStringLiteral(". ")) + notes;
    return n;
}

// The N1 line: noteOf(part, notes.simplified()). Notes in plain ASCII are
// simplified here; others (which may hold Unicode blanks) as text.
void appendRisNote(Utf8Text& out, QByteArrayView part, QByteArrayView notes)
{
    if (part.isEmpty() && notes.isEmpty())
        return;
    // A byte from 0x80 up belongs to a character outside ASCII, which may be a blank that the byte
    // loop below would not recognise.
    if (std::any_of(notes.begin(), notes.end(), [](char c) { return uchar(c) >= 0x80; })) {
        appendRis(out, "N1", noteOf(QString::fromUtf8(part), QString::fromUtf8(notes).simplified()).toUtf8());
        return;
    }
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // Remembered so that the tag can be taken back if no text follows it.
    const qsizetype lineStart = out.size();
    out += "N1  - ";
    const qsizetype textStart = out.size();
    if (!part.isEmpty()) {
        out += "Part ";
        out += part;
    }
    bool gap = false, any = false;
    for (const char c : notes) {
        if (blank(c)) {
            // A run of blanks is only noted, and written as one blank when the next character
            // comes. Leading blanks are not noted and trailing ones are not written, so "  a  b "
            // becomes "a b".
            gap = any;
            continue;
        }
        if (!any)
            out += part.isEmpty() ? "" : ". ";
        else if (gap)
            out += ' ';
        any = true;
        gap = false;
        out += c;
    }
    if (out.size() == textStart) { // notes of blanks only, and no part
        out.resize(lineStart);
        return;
    }
    // The notes have lost their line breaks in the loop above, but the part was copied as it was
    // and may still hold some.
    for (char* c = out.data() + textStart; c != out.data() + out.size(); ++c)
        if (*c == '\n' || *c == '\r' || *c == '\t')
            *c = ' ';
    out += "\r\n";
}

} // namespace

// Keeps a reference to the set, which must outlive the writer. The field positions are looked up
// here once, so a missing field is reported before a row is written.
CitationWriter::CitationWriter(const DataSet& set, CitationFormat format, const QString& magazine)
    : m_set(set), m_format(format), m_magazine(magazine.simplified())
{
    appendRis(m_risMagazine, "T2", m_magazine.toUtf8());
    // The order must match the enum Field, because the same index picks the name here and the cell
    // later; a new field has to be added at the same place in both.
    static const char* const kNames[FieldCount] = {"pk_qm_idx", "volume",      "issue", "year",  "date",  "page",
                                                   "category",  "part",        "author_name", "title", "notes"};
    for (int f = 0; f < FieldCount; ++f) {
        m_fields[f] = set.fieldIndex(QLatin1String(kNames[f]));
        if (m_fields[f] < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), QLatin1String(kNames[f])));
    }
}

const CitationWriter::Authors& CitationWriter::authorsOf(QByteArrayView authors)
{
    if (const Authors* known = m_authors.find(authors))
        return *known;
    // An empty author entry has no names: its key stem is "anon", and its RIS and BibTeX author
    // texts stay empty, so those formats get no author line.
    Authors a{citationNames(QString::fromUtf8(authors)), {}, {}, {}, {}};
    a.keyStem = citationKeyStem(a.names);
    a.keyStemUtf8 = a.keyStem.toUtf8();
    for (const PersonName& p : a.names) {
        appendRis(a.risLines, "AU", nameText(p, false).toUtf8());
        if (!a.bibtexNames.isEmpty())
            a.bibtexNames += QLatin1String(" and ");
        a.bibtexNames += nameText(p, true);
    }
    // The cache keeps its entries where they are as it grows, so the reference returned stays good
    // while later entries are added.
    return m_authors.insert(authors, std::move(a));
}

const CitationWriter::IssueDate& CitationWriter::dateOf(QByteArrayView date, QByteArrayView year)
{
    m_dateKey.resize(0); // keeps its room
    m_dateKey += year;
    // The separator keeps different pairs apart: without it year "1" with date "23" and year "12"
    // with date "3" would make the same key.
    m_dateKey += '\x1f';
    m_dateKey += date;
    // Rows come mostly issue by issue: the last issue's date is asked for again.
    if (m_lastDate && m_dateKey == m_lastDateKey)
        return *m_lastDate;
    const IssueDate* known = m_dates.find(m_dateKey);
    if (!known) {
        IssueDate d;
        std::tie(d.year, d.month) = issueYearMonth(QString::fromUtf8(date), QString::fromUtf8(year));
        // Without a year the RIS lines stay empty, and the entry has neither PY nor DA.
        if (d.year) {
            d.risLines = "PY  - " + QByteArray::number(d.year) + "\r\n";
            // Year 1951 and month 3 give "DA  - 1951/03//", with the day left open.
            if (d.month)
                d.risLines += QStringLiteral("DA  - %1/%2//\r\n")
                                  .arg(d.year, 4, 10, QLatin1Char('0'))
                                  .arg(d.month, 2, 10, QLatin1Char('0'))
                                  .toUtf8();
        }
        known = &m_dates.insert(m_dateKey, std::move(d));
    }
    // Must follow the insert, which still reads m_dateKey.
    m_lastDateKey.swap(m_dateKey); // no copy: the key is built afresh for the next row
    m_lastDate = known;
    return *known;
}

void CitationWriter::appendKey(QString& out, const Authors& a, const QString& articleKey, int year)
{
    out += a.keyStem;
    // Year 0 means not known, and the hyphen then follows the stem directly: "dunmore-1234".
    if (year > 0)
        appendNumber(out, year);
    out += u'-';
    out += articleKey.trimmed();
}

void CitationWriter::begin(Utf8Text& out)
{
    // Starts the count afresh, so that the first entry gets no separator in front of it.
    m_written = 0;
    if (m_format == CitationFormat::CslJson)
        out += '[';
}

void CitationWriter::end(Utf8Text& out)
{
    if (m_format == CitationFormat::CslJson)
        out += m_written ? "\n]\n" : "]\n";
}

void CitationWriter::row(Utf8Text& out, int row)
{
    // Fills m_cells, from which the format methods below read; they depend on this call having
    // been made for the row.
    m_set.rowUtf8(row, m_fields, FieldCount, m_cells);
    if (m_format == CitationFormat::Ris) {
        // Written from the bytes as they are: RIS asks nothing of a value but its line breaks.
        ris(out);
    } else {
        m_line.resize(0);
        if (m_format == CitationFormat::Bibtex)
            bibtex(m_line);
        else
            cslJson(m_line);
        out += m_line.toUtf8();
    }
    // Counted after the entry is written, because the format methods take zero to mean that theirs
    // is the first.
    ++m_written;
}

void CitationWriter::ris(Utf8Text& out)
{
    const Authors& authors = authorsOf(m_cells[Author]);
    const IssueDate& date = dateOf(m_cells[Date], m_cells[Year]);
    // An RIS record opens with TY and closes with ER. The key after ID is put together from bytes
    // here, in the same form as appendKey() gives the other formats.
    out += "TY  - MGZN\r\nID  - ";
    out += authors.keyStemUtf8;
    if (date.year > 0)
        appendNumber(out, date.year);
    out += '-';
    out += m_cells[Key].trimmed();
    out += "\r\n";
    out += authors.risLines;
    appendRis(out, "TI", m_cells[Title]);
    out += m_risMagazine;
    appendRis(out, "VL", m_cells[Volume]);
    appendRis(out, "IS", m_cells[Issue]);
    appendRis(out, "SP", m_cells[Page]);
    out += date.risLines;
    appendRis(out, "KW", m_cells[Category]);
    appendRisNote(out, m_cells[Part], m_cells[Notes]);
    out += "ER  - \r\n\r\n";
}

void CitationWriter::bibtex(QString& out)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto v = [&](Field f) { return value(f); };
    const Authors& authors = authorsOf(m_cells[Author]);
    const IssueDate& date = dateOf(m_cells[Date], m_cells[Year]);
    const int y = date.year;
    const int month = date.month;
    // Puts an empty line between entries but none before the first.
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
            // The month is written without braces because jan to dec are macros that BibTeX styles
            // define; in braces it would be plain text. Month 3 gives "mar".
            out += QLatin1String(",\n  month = ");
            out += QLatin1String(kMonths[month - 1]);
        }
    }
    appendBibtex(out, "keywords", bibtexEscaped(v(Category).simplified()));
    appendBibtex(out, "note", bibtexEscaped(noteOf(v(Part), v(Notes).simplified())));
    out += QLatin1String("\n}\n");
}

void CitationWriter::cslJson(QString& out)
{
    const auto v = [&](Field f) { return value(f); };
    const Authors& authors = authorsOf(m_cells[Author]);
    const std::vector<PersonName>& names = authors.names;
    const IssueDate& date = dateOf(m_cells[Date], m_cells[Year]);
    const int y = date.year;
    const int month = date.month;
    QString key;
    appendKey(key, authors, v(Key), y);
    // The comma belongs to the entry that follows, so the last one has none after it. "id" is
    // written by hand as the first member, since appendJsonMember() would put a comma before it.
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
            // A literal name stands alone in its object; a parsed one has the family name and then
            // whichever of given name and suffix is not empty.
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
        // The date is a list of dates, each a list of numbers: [[1951,3]] with a month, [[1951]]
        // without.
        out += QLatin1String(",\n    \"issued\": {\"date-parts\": [[");
        out += QString::number(y);
        if (month)
            out += u',' + QString::number(month);
        out += QLatin1String("]]}");
    }
    appendJsonMember(out, "keyword", v(Category));
    // The part has a member of its own above, so the note holds the article's notes alone, where
    // RIS and BibTeX join the two.
    appendJsonMember(out, "note", v(Notes));
    // No line break follows here: the next entry or end() begins with one.
    out += QLatin1String("\n  }");
}

} // namespace qm
