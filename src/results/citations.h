#pragma once
// Matches as citations for reference managers: RIS, BibTeX and CSL-JSON, one
// magazine article per row of v_qm_idx.
#include <QHash>
#include <deque>
#include <QString>
#include <utility>
#include <vector>

namespace qm {

class DataSet;

// One person of an author entry: family and given names (and a suffix), or, when
// the entry cannot be taken apart with certainty, the whole text as one literal name.
struct PersonName {
    QString family;
    QString given;
    QString suffix;
    QString literal;
    bool isLiteral() const { return !literal.isEmpty(); }
    bool operator==(const PersonName&) const = default;
};

// The people of an author entry. "A and B", "A & B" and "A, B and C" give one name
// per person when every piece is a name of two words or more; "Last, First" (and
// "Last, First, Jr.") is family and given as written; "First Last" takes the
// surname with its particles ("de la Mare"). Anything else is one literal name.
std::vector<PersonName> citationNames(const QString& authors);

// The citation key of an article: the first author's family name in plain letters
// (accents dropped; "anon" without an author), the year when known, and the
// article's key in the index after a hyphen: "dunmore1951-1234". The index key
// makes it unique across the whole index and the same on every export.
QString citationKey(const QString& articleKey, const std::vector<PersonName>& names, const QString& year);
// The key's first part: the family name in plain lower-case letters, or "anon".
QString citationKeyStem(const std::vector<PersonName>& names);

// Year and month (1-12) of an issue from its date text and year, as references
// write them; 0 for what is not known.
std::pair<int, int> issueYearMonth(const QString& date, const QString& year);

// BibTeX's special characters escaped (\ { } $ & % # _ ^ ~), line breaks as blanks.
QString bibtexEscaped(const QString& text);

enum class CitationFormat { Ris, Bibtex, CslJson };

// Writes the citations of the set's rows, row by row, onto a text the caller
// sends to the file. The set must hold the fields of v_qm_idx.
class CitationWriter {
public:
    // magazine: the container title of every entry (left out when empty).
    // Throws Error when the set lacks one of the view's fields.
    CitationWriter(const DataSet& set, CitationFormat format, const QString& magazine);
    void begin(QString& out);
    void row(QString& out, int row);
    void end(QString& out);

private:
    enum Field { Key, Volume, Issue, Year, Date, Page, Category, Part, Author, Title, Notes, FieldCount };
    const DataSet& m_set;
    CitationFormat m_format;
    QString m_magazine;
    int m_fields[FieldCount];
    int m_written = 0;
    // Author entries and issue dates repeat across the index: each is taken apart,
    // and its lines written, once.
    struct Authors {
        QString text; // the entry as the index holds it
        std::vector<PersonName> names;
        QString keyStem;
        QString risLines;    // "AU  - Family, Given\r\n" per person
        QString bibtexNames; // "Family, Given and {Literal}"
    };
    struct IssueDate {
        int year = 0;
        int month = 0;
        QString risLines; // "PY  - 1951\r\nDA  - 1951/01//\r\n"
    };
    std::deque<Authors> m_authorList; // stays where it is as it grows
    QHash<QString, const Authors*> m_authors;
    // The author entries by their hash, to skip comparing with the entries a probe
    // passes over: most of a lookup's time went to those comparisons.
    QHash<std::size_t, const Authors*> m_authorsByHash;
    QString m_risMagazine; // the T2 line
    QHash<QString, IssueDate> m_dates;
    QString m_lastDate, m_lastYear;
    IssueDate m_lastIssueDate;
    const Authors& authorsOf(const QString& authors);
    const IssueDate& dateOf(const QString& date, const QString& year);
    // The key from the parts known; equal to citationKey() for the same article.
    static void appendKey(QString& out, const Authors& a, const QString& articleKey, int year);
    void ris(QString& out, int row);
    void bibtex(QString& out, int row);
    void cslJson(QString& out, int row);
};

} // namespace qm
