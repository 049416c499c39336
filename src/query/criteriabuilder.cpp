/*
 * Turns the operator's state into SQL and caption text, and prepares the Issue text before the
 * statement is built. The Issue text is lowered and trimmed, checked on a copy with its keywords
 * blanked, and only then respaced for the clause.
 */
#include "criteriabuilder.h"
#include "frfuncstr.h"

namespace qm {

QString QueryOperator::connective() const
{
    // A toggle back to AND leaves m_toggled set, so the connective stays lower case from then on.
    if (m_or)
        return QStringLiteral(" or ");
    return m_toggled ? QStringLiteral(" and ") : QStringLiteral(" AND ");
}

QString QueryOperator::popupCaption() const
{
    return m_or ? QStringLiteral("Query   (AND)") : QStringLiteral("Query   (OR)");
}

QString QueryOperator::display() const
{
    return m_or ? QStringLiteral("OR") : QStringLiteral("AND");
}

QString QueryOperator::clauseStart() const
{
    // Each condition brings its own connective, so the first needs a term in front of it: false
    // changes nothing under or, true nothing under and.
    return m_or ? QStringLiteral(" where 1 <> 1 ") : QStringLiteral(" where 1 = 1 ");
}

namespace {

// Only A to Z are lowered; blanks are every character up to the space,
// control characters included, as the Issue text was always trimmed.
QString lowerTrimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    QString out = s.mid(b, e - b);
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

} // namespace

IssueNormalisation Parse_num_field(const QString& issueText)
{
    IssueNormalisation n;
    n.issueText = lowerTrimmed(issueText);

    static const char* const keywords[] = {"and", "between", "or", "in", "not", "null"};
    // The check runs on a copy: "3and5" becomes "3 5" and passes, while a letter outside the
    // keywords, or an inner tab, is rejected.
    QString temp_str = n.issueText;
    for (const char* k : keywords)
        temp_str = frReplaceStr(temp_str, QLatin1String(k), QStringLiteral(" "));

    static const QString accepted = QStringLiteral("1234567890<> ");
    for (const QChar char_in_str : std::as_const(temp_str)) {
        if (InStr(accepted, QString(char_in_str), 1) == 0) {
            n.rejected = true;
            n.rejectedChar = QString(char_in_str);
            return n; // the text keeps its lower-cased, trimmed form
        }
    }

    n.result = temp_str;
    for (const char* k : keywords) {
        const QString word = QLatin1String(k);
        // Blanks go around each keyword even where some stand already: "3and5" gives "3 and 5", "3
        // and 5" gives two blanks on either side.
        n.issueText = frReplaceStr(n.issueText, word, QLatin1Char(' ') + word + QLatin1Char(' '));
    }
    return n;
}

QString collapseDoubleBlanks(const QString& statement)
{
    return frReplaceStr(statement, QStringLiteral("  "), QStringLiteral(" "));
}

} // namespace qm
