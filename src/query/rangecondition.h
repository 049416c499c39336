#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A number box's text read as a condition on its column: "between 100 and 120",
// "> 400", "7 or 8", "not null", and as people write them: ">=3", "10-20",
// "1950–1951", "10 to 20", "5,6,7", "5, 6 and 7"... Only the signs and words of a fixed list
// become SQL; every number is a value bound to a placeholder. No widgets here.
namespace qm {

class RangeCondition {
public:
    enum class Kind {
        Plain,     // a whole number, or text with another character: compared as it always was
        Condition, // one parenthesised term with a placeholder per number
        Invalid,   // made of condition words and numbers, but no condition: not to be run
    };

    Kind kind() const { return m_kind; }
    bool isCondition() const { return m_kind == Kind::Condition; }
    bool isInvalid() const { return m_kind == Kind::Invalid; }

    // The term with one "?" per value, e.g. "(issue between ? and ?)".
    QString sql() const;
    // The same numbered from firstIndex on ("?3", "?4"...), to sit among the
    // other criteria's numbered placeholders.
    QString numberedSql(int firstIndex) const;
    // The same with each value as an SQL string literal, as the log shows statements.
    QString sqlWithLiterals() const;
    // The numbers, in placeholder order, as typed (digits only). Bound as text,
    // they compare as numbers against the integer columns of the view.
    const QStringList& values() const { return m_values; }
    // For Invalid: names the box, quotes the text and gives three examples.
    const QString& message() const { return m_message; }
    // For Plain text that is no whole number ("abc", "12a", blanks): it is still
    // compared, and finds nothing in a number column; this says so, naming the box.
    const QString& note() const { return m_note; }

    // text: the box's text (for the Issue box, as its normalisation left it);
    // column: the view's column ("issue", "volume", "year", "part", "page");
    // any other column reads as Plain, so no other name is ever written into SQL.
    static RangeCondition read(const QString& text, const QString& column);

    // The boxes read this way: the number fields of articleFields().
    static bool appliesTo(const QString& column);
    // "Issue" for "issue": the box's name in messages, as its label names it.
    static QString boxName(const QString& column);

    // 'Volume: "abc" is not a number; it is compared as text'
    static QString notANumberNote(const QString& text, const QString& column);

private:
    template <typename Slot>
    QString render(Slot slot) const;

    Kind m_kind = Kind::Plain;
    QStringList m_pieces; // SQL text; an empty piece stands for the next value
    QStringList m_values;
    QString m_message;
    QString m_note;
};

} // namespace qm
