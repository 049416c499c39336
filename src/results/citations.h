#pragma once
// Matches as citations for reference managers: RIS, BibTeX and CSL-JSON, one
// magazine article per row of v_qm_idx.
#include "utf8text.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <deque>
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

// Writes the citations of the set's rows, row by row, onto UTF-8 text the caller
// sends to the file. The set must hold the fields of v_qm_idx.
class CitationWriter {
public:
    // magazine: the container title of every entry (left out when empty).
    // Throws Error when the set lacks one of the view's fields.
    CitationWriter(const DataSet& set, CitationFormat format, const QString& magazine);
    void begin(Utf8Text& out);
    void row(Utf8Text& out, int row);
    void end(Utf8Text& out);

private:
    enum Field { Key, Volume, Issue, Year, Date, Page, Category, Part, Author, Title, Notes, FieldCount };
    const DataSet& m_set;
    CitationFormat m_format;
    QString m_magazine;
    int m_fields[FieldCount];
    QByteArrayView m_cells[FieldCount]; // the row being written, as the set holds it
    int m_written = 0;
    QString m_line; // a BibTeX or CSL-JSON entry before it is encoded
    // Author entries and issue dates repeat across the index: each is taken apart,
    // and its lines written, once.
    struct Authors {
        std::vector<PersonName> names;
        QString keyStem;
        QByteArray keyStemUtf8;
        QByteArray risLines; // "AU  - Family, Given\r\n" per person
        QString bibtexNames; // "Family, Given and {Literal}"
    };
    struct IssueDate {
        int year = 0;
        int month = 0;
        QByteArray risLines; // "PY  - 1951\r\nDA  - 1951/01//\r\n"
    };
    // What is made once per distinct text (an author entry, an issue's year and
    // date), found again by the text's bytes as the row holds them.
    template <typename T>
    class TextCache {
    public:
        const T* find(QByteArrayView text) const
        {
            // By the hash alone first: comparing the text with every entry a probe
            // passes over took most of a lookup's time.
            if (const auto it = m_byHash.constFind(qHash(text)); it != m_byHash.cend() && (*it)->first == text)
                return &(*it)->second;
            const auto it = m_shared.constFind(QByteArray::fromRawData(text.data(), text.size()));
            return it == m_shared.cend() ? nullptr : &(*it)->second;
        }
        const T& insert(QByteArrayView text, T value)
        {
            const auto& kept = m_items.emplace_back(text.toByteArray(), std::move(value));
            const std::size_t hash = qHash(text);
            if (m_byHash.contains(hash))
                m_shared.insert(kept.first, &kept);
            else
                m_byHash.insert(hash, &kept);
            return kept.second;
        }

    private:
        std::deque<std::pair<QByteArray, T>> m_items; // stay where they are as they grow
        QHash<std::size_t, const std::pair<QByteArray, T>*> m_byHash;
        QHash<QByteArray, const std::pair<QByteArray, T>*> m_shared; // texts whose hash another has
    };
    TextCache<Authors> m_authors;
    TextCache<IssueDate> m_dates;
    QByteArray m_dateKey; // year, unit separator, date: the row's issue
    QByteArray m_lastDateKey;
    const IssueDate* m_lastDate = nullptr;
    QByteArray m_risMagazine; // the T2 line
    const Authors& authorsOf(QByteArrayView authors);
    const IssueDate& dateOf(QByteArrayView date, QByteArrayView year);
    QString value(Field f) const { return QString::fromUtf8(m_cells[f]); }
    // The key from the parts known; equal to citationKey() for the same article.
    static void appendKey(QString& out, const Authors& a, const QString& articleKey, int year);
    void ris(Utf8Text& out);
    void bibtex(QString& out);
    void cslJson(QString& out);
};

} // namespace qm
