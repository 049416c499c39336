/*
 * Turns a number box's text into a parenthesised SQL term, or settles that it is compared as it
 * stands or not run. read() first deals with other columns, plain numbers and blanks, then cuts
 * the text left by Parse_num_field into tokens and hands them to a recursive-descent parser. The
 * parser fills two lists in step: pieces of SQL, where an empty piece marks a value, and the
 * values themselves. The functions that give out SQL share render(), which walks the pieces and
 * fills each mark, so empty pieces and values must agree in number and order.
 */
#include "rangecondition.h"
#include "criteriabuilder.h"
#include <utility>

namespace qm {

namespace {

// Bad stands for a character or word outside the grammar. No parser rule accepts it, so one such
// token makes the whole parse fail.
enum class Tok { Number, Less, Greater, NotEqual, LessEq, GreaterEq, Between, And, Or, In, Not, Null, To, Dash, Comma, Bad };

// The parser takes text only from Number tokens; for the others the kind alone decides, and the
// SQL signs are written by the parser itself.
struct Token {
    Tok kind;
    QString text;
};

bool isBlank(QChar c)
{
    // Control characters such as tab and line feed count as blanks too; a no-break space (0xA0)
    // does not.
    return c.unicode() <= 0x20;
}

bool isWholeNumber(QStringView s)
{
    if (s.isEmpty())
        return false;
    // ASCII digits only: QChar::isDigit() would also let through the digits of other scripts.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The result is a view into the caller's text, so it must not outlive it.
QStringView trimmedBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// The comparison is case-sensitive, so words must arrive in lower case; tokenise() collects only
// runs of a to z.
Tok keyword(QStringView w)
{
    if (w == u"between")
        return Tok::Between;
    if (w == u"and")
        return Tok::And;
    if (w == u"or")
        return Tok::Or;
    if (w == u"in")
        return Tok::In;
    if (w == u"not")
        return Tok::Not;
    if (w == u"null")
        return Tok::Null;
    if (w == u"to")
        return Tok::To;
    return Tok::Bad;
}

// Hyphen, the Unicode hyphens and dashes, and the minus sign: "10-20", "1950–1951".
bool isDash(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212;
}

// The normalised text is words padded with blanks, digits and the two signs; a
// text the normalisation left alone may also hold ">=", "<=", dashes and commas.
QList<Token> tokenise(const QString& s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (isBlank(c)) {
            // Blanks make no token but do end a number or word: "1 2" is two numbers, "12" is one.
            ++i;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            // The ASCII test above guarantees that this loop takes at least one character; a digit
            // of another script would leave j at i and the outer loop would never advance.
            qsizetype j = i;
            while (j < n && s.at(j) >= QLatin1Char('0') && s.at(j) <= QLatin1Char('9'))
                ++j;
            out.append({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if ((c == QLatin1Char('<') || c == QLatin1Char('>')) && i + 1 < n && s.at(i + 1) == QLatin1Char('=')) {
            // The two-character signs have to be tried before the single "<" and ">", or ">=3"
            // would give Greater followed by a Bad "=".
            out.append({c == QLatin1Char('<') ? Tok::LessEq : Tok::GreaterEq, QString(c) + QLatin1Char('=')});
            i += 2;
        } else if (c == QChar(0x2264) || c == QChar(0x2265)) { // ≤ ≥
            out.append({c == QChar(0x2264) ? Tok::LessEq : Tok::GreaterEq, QString(c)});
            ++i;
        } else if (isDash(c)) {
            out.append({Tok::Dash, QString(c)});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.append({Tok::Comma, QString(c)});
            ++i;
        } else if (c == QLatin1Char('<')) {
            if (i + 1 < n && s.at(i + 1) == QLatin1Char('>')) {
                out.append({Tok::NotEqual, QStringLiteral("<>")});
                i += 2;
            } else {
                out.append({Tok::Less, QStringLiteral("<")});
                ++i;
            }
        } else if (c == QLatin1Char('>')) {
            out.append({Tok::Greater, QStringLiteral(">")});
            ++i;
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            qsizetype j = i;
            while (j < n && s.at(j) >= QLatin1Char('a') && s.at(j) <= QLatin1Char('z'))
                ++j;
            const QString word = s.mid(i, j - i);
            out.append({keyword(word), word});
            i = j;
        } else {
            out.append({Tok::Bad, QString(c)});
            ++i;
        }
    }
    return out;
}

// or-list of and-lists of comparisons; "and" binds tighter, as in SQL, so the
// term is written flat. Pieces: SQL text, "" for each value.
class Parser {
public:
    Parser(QList<Token> tokens, const QString& column) : m_t(std::move(tokens)), m_col(column) {}

    bool parse(QStringList& pieces, QStringList& values)
    {
        m_pieces = &pieces;
        m_values = &values;
        add(QStringLiteral("("));
        // Tokens left over are a failure: in "5 6" the first number makes a complete comparison,
        // but the 6 belongs to nothing. On failure both lists keep what was written so far, and
        // the caller has to clear them.
        if (!orList() || m_at != m_t.size())
            return false;
        add(QStringLiteral(")"));
        return true;
    }

private:
    bool orList()
    {
        if (!andList())
            return false;
        while (accept(Tok::Or)) {
            add(QStringLiteral(" or "));
            if (!andList())
                return false;
        }
        return true;
    }

    bool andList()
    {
        if (!comparison())
            return false;
        while (accept(Tok::And)) {
            add(QStringLiteral(" and "));
            if (!comparison())
                return false;
        }
        return true;
    }

    bool comparison()
    {
        // A number followed by a dash, "to" or a comma has to be recognised before the lone number
        // below, which would take "10-20" as "= 10" and leave the rest unread.
        if (peek(Tok::Number) && (peekAt(1, Tok::Dash) || peekAt(1, Tok::To)))
            return span();
        if (peek(Tok::Number) && peekAt(1, Tok::Comma))
            return list();
        if (peek(Tok::Number))
            return compareWith(QStringLiteral(" = "));
        if (accept(Tok::LessEq))
            return compareWith(QStringLiteral(" <= "));
        if (accept(Tok::GreaterEq))
            return compareWith(QStringLiteral(" >= "));
        if (accept(Tok::Less))
            return compareWith(QStringLiteral(" < "));
        if (accept(Tok::Greater))
            return compareWith(QStringLiteral(" > "));
        if (accept(Tok::NotEqual))
            return compareWith(QStringLiteral(" <> "));
        if (accept(Tok::Null)) {
            add(m_col + QStringLiteral(" is null"));
            return true;
        }
        if (accept(Tok::Between)) {
            add(m_col + QStringLiteral(" between "));
            return betweenBounds();
        }
        if (accept(Tok::Not)) {
            if (accept(Tok::Null)) {
                add(m_col + QStringLiteral(" is not null"));
                return true;
            }
            if (accept(Tok::Between)) {
                add(m_col + QStringLiteral(" not between "));
                return betweenBounds();
            }
            return false;
        }
        // Here the numbers stand side by side with no comma token between them: "in 5 6" gives "in
        // (?, ?)". At least one is required.
        if (accept(Tok::In)) {
            add(m_col + QStringLiteral(" in ("));
            if (!value())
                return false;
            while (peek(Tok::Number)) {
                add(QStringLiteral(", "));
                value();
            }
            add(QStringLiteral(")"));
            return true;
        }
        return false;
    }

    // "10-20", "1950–1951", "10 to 20": the between of the two, the lower first.
    bool span()
    {
        QString low = m_t.at(m_at).text;
        // Steps over the first number and the dash or "to", both already seen by comparison().
        m_at += 2;
        if (!peek(Tok::Number))
            return false;
        QString high = m_t.at(m_at++).text;
        // SQL's between matches nothing when its lower bound is the greater, so "20-10" is turned
        // into between 10 and 20.
        if (numberLess(high, low))
            std::swap(low, high);
        add(m_col + QStringLiteral(" between "));
        addValue(low);
        add(QStringLiteral(" and "));
        addValue(high);
        return true;
    }

    // "5,6,7", "5, 6 and 7", "5, 6, or 7": one in-list. An "and"/"or" followed by a
    // number that starts no range of its own ends the list; any other is the
    // connective of the and-list or or-list.
    bool list()
    {
        // "5, 6 and 7" takes 5, then 6 after the comma, then 7 through lastMember(), giving "in
        // (?, ?, ?)". In "5, 6 or 10-20" the "or" is left unread for orList(), giving "in (?, ?)
        // or ... between ? and ?".
        add(m_col + QStringLiteral(" in ("));
        value();
        while (true) {
            if (accept(Tok::Comma)) {
                if (peek(Tok::Number)) {
                    add(QStringLiteral(", "));
                    value();
                    continue;
                }
                // After a comma something must follow, so "5," fails here, while "5, 6, or 7" goes
                // on to its last member.
                if (!lastMember())
                    return false;
                break;
            }
            // Without a comma the last member is optional, so the result is ignored; when it is
            // false no token has been consumed.
            lastMember();
            break;
        }
        add(QStringLiteral(")"));
        return true;
    }

    bool lastMember()
    {
        // Looks two tokens past the connective before consuming anything. A number followed by a
        // comma starts a list of its own: "5, 6 or 7, 8" becomes two in-lists joined by "or".
        const bool word = peek(Tok::And) || peek(Tok::Or);
        if (!word || !peekAt(1, Tok::Number) || peekAt(2, Tok::Dash) || peekAt(2, Tok::To) || peekAt(2, Tok::Comma))
            return false;
        ++m_at;
        add(QStringLiteral(", "));
        return value();
    }

    // Digit strings compared as the numbers they are, however long.
    static bool numberLess(const QString& a, const QString& b)
    {
        // Leading zeros are dropped, but one digit is kept so that "000" becomes "0". The longer
        // string is then the greater number, and equal lengths compare digit by digit: "007" is
        // less than "12" because "7" is shorter. No conversion means no overflow.
        const auto digits = [](const QString& s) {
            qsizetype i = 0;
            while (i + 1 < s.size() && s.at(i) == QLatin1Char('0'))
                ++i;
            return QStringView(s).mid(i);
        };
        const QStringView x = digits(a), y = digits(b);
        return x.size() != y.size() ? x.size() < y.size() : x.compare(y) < 0;
    }

    bool compareWith(const QString& sign)
    {
        add(m_col + sign);
        return value();
    }

    // The "and" of "between N and M" belongs to the between, not to the and-list.
    bool betweenBounds()
    {
        if (!value() || !accept(Tok::And))
            return false;
        // Unlike in span(), the bounds stay in the order typed.
        add(QStringLiteral(" and "));
        return value();
    }

    bool value()
    {
        // Fails without writing anything, though the caller has usually written its SQL already.
        if (!peek(Tok::Number))
            return false;
        addValue(m_t.at(m_at++).text);
        return true;
    }

    void addValue(const QString& number)
    {
        // The only place that adds a value or an empty piece, always both together; render()
        // counts on that pairing, and add() must never be given an empty string.
        m_values->append(number);
        m_pieces->append(QString());
    }

    bool peek(Tok k) const { return peekAt(0, k); }
    bool peekAt(qsizetype ahead, Tok k) const
    {
        // The bounds test makes looking past the last token simply false.
        return m_at + ahead < m_t.size() && m_t.at(m_at + ahead).kind == k;
    }
    bool accept(Tok k)
    {
        if (!peek(k))
            return false;
        ++m_at;
        return true;
    }
    void add(const QString& sql) { m_pieces->append(sql); }

    const QList<Token> m_t;
    const QString m_col;
    qsizetype m_at = 0;
    QStringList* m_pieces = nullptr;
    QStringList* m_values = nullptr;
};

} // namespace

namespace {

// An exact, case-sensitive match on the column; the pointer is into the table that articleFields()
// returns.
const FieldDesign* numberField(const QString& column)
{
    for (const FieldDesign& f : articleFields())
        if (f.kind == FieldDesign::Kind::Number && f.column == column)
            return &f;
    return nullptr;
}

} // namespace

bool RangeCondition::appliesTo(const QString& column)
{
    return numberField(column) != nullptr;
}

QString RangeCondition::boxName(const QString& column)
{
    const FieldDesign* f = numberField(column);
    return f ? f->name() : column;
}

RangeCondition RangeCondition::read(const QString& text, const QString& column)
{
    RangeCondition r;
    const QStringView core = trimmedBlanks(text);
    // Surrounding blanks do not matter here: " 12 " is Plain and gets no note.
    if (!appliesTo(column) || isWholeNumber(core))
        return r; // not a number box, or a plain number: as always
    if (core.isEmpty()) {
        // Blanks only: no Issue criterion once normalised, a comparison with blanks elsewhere.
        if (!text.isEmpty())
            r.m_note = notANumberNote(text, column);
        return r;
    }

    // The Issue normalisation decides what is made of condition words only, and
    // spaces the words out; it changes nothing more in a text it already left.
    // A text it leaves (lower-cased and trimmed only) may still be written as
    // people write ranges and lists: ">=3", "10-20", "5, 6 and 7".
    const IssueNormalisation n = Parse_num_field(text);
    // The parse is tried before n.rejected is looked at, so a text the normalisation turned down
    // can still become a condition.
    Parser parser(tokenise(n.issueText), column);
    if (parser.parse(r.m_pieces, r.m_values)) {
        r.m_kind = Kind::Condition;
        return r;
    }
    // A failed parse leaves its beginnings behind: "between 5" has already written "(", the column
    // with "between" and one value.
    r.m_pieces.clear();
    r.m_values.clear();
    if (n.rejected) {
        r.m_note = notANumberNote(text, column);
        return r;
    }
    r.m_kind = Kind::Invalid;
    // The two-argument arg() replaces both markers in one pass, so a "%1" typed by the user is not
    // taken for a marker.
    r.m_message = QStringLiteral(
                      "The %1 criterion \"%2\" is not a condition that can be run. "
                      "Write for example \"between 100 and 120\", \"> 400\" or \"7 or 8 or 12\".")
                      .arg(boxName(column), text.simplified());
    return r;
}

QString RangeCondition::notANumberNote(const QString& text, const QString& column)
{
    return QStringLiteral("%1: \"%2\" is not a number; it is compared as text").arg(boxName(column), text);
}

// A template defined here rather than in the header, which works because its callers are all in
// this file. The slot receives the value's index from 0; without pieces the result is empty.
template <typename Slot>
QString RangeCondition::render(Slot slot) const
{
    QString out;
    int v = 0;
    for (const QString& piece : m_pieces)
        out += piece.isEmpty() ? slot(v++) : piece;
    return out;
}

QString RangeCondition::sql() const
{
    return render([](int) { return QStringLiteral("?"); });
}

QString RangeCondition::numberedSql(int firstIndex) const
{
    // With firstIndex 3, "between 10 and 20" gives "?3" and "?4"; the next free number is
    // firstIndex plus the count of values.
    return render([firstIndex](int v) { return QLatin1Char('?') + QString::number(firstIndex + v); });
}

QString RangeCondition::sqlWithLiterals() const
{
    return render([this](int v) { return sqlLiteral(m_values.at(v)); });
}

} // namespace qm
