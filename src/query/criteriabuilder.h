#pragma once
#include "db/viewfields.h"
#include <QString>
#include <QStringList>
#include <array>

// The query window's operator, the Issue normalisation and the statements' parts.
// No widgets here: the window copies its control texts in and out.
namespace qm {

// The operator in force, AND or OR, as a value; the window's captions and
// displays are drawn from it.
class QueryOperator {
public:
    bool orInForce() const { return m_or; }
    // AND -> OR gives " or "; OR -> AND gives " and " (lower case, unlike the
    // " AND " of window creation).
    void toggle()
    {
        m_or = !m_or;
        m_toggled = true;
    }
    // The connective written in front of every condition.
    QString connective() const;
    // The caption of the popup item Qry_Operator names the operator it switches
    // TO: "Query   (OR)" while AND is in force.
    QString popupCaption() const;
    // The text of E_operator2use and the caption of SB_or_and: "AND" or "OR".
    QString display() const;
    // " where 1 = 1 " while AND is in force, " where 1 <> 1 " while OR is: with no
    // criterion AND selects every article and OR none.
    QString clauseStart() const;

private:
    bool m_or = false;
    bool m_toggled = false;
};

// The Issue criterion's normalisation.
struct IssueNormalisation {
    QString issueText;     // what the Issue control holds afterwards; the clause compares it
    QString result;        // the text with its keywords blanked; "" when rejected
    bool rejected = false; // a character outside digits, "<", ">" and space was met
    QString rejectedChar;  // that character (for the debug message)
};
IssueNormalisation Parse_num_field(const QString& issueText);

// The criteria boxes' texts, in the order of articleFields().
using CriteriaTexts = std::array<QString, CriterionCount>;

inline QString countStatementPrefix()
{
    return QStringLiteral("Select count(*) as linhas from v_qm_idx ");
}
inline QString dataStatementPrefix()
{
    return QStringLiteral("Select * from v_qm_idx ");
}

// The statements of one execution, in the two renderings of WhereClause.
struct BuiltQuery {
    QString whereClause;
    QString countStatement;
    QString dataStatement;
    QString boundWhereClause;
    QString boundCountStatement;
    QString boundDataStatement;
    QStringList params;
    QStringList paramNames; // "the Issue box" for each value: whose value the engine refused
};

// The log's copy of a statement: every two adjacent blanks become one, in one
// pass without overlap (three blanks become two).
QString collapseDoubleBlanks(const QString& statement);

} // namespace qm
