#pragma once
#include "db/whereclause.h"
#include <QString>
#include <QStringList>
#include <array>

// Turns the query window's criteria into its two statements over v_qm_idx.
// No widgets here: the window copies its control texts in and out.
namespace qm {

// Captions of the popup item Qry_Operator: each names the operator it switches TO,
// so "Query   (OR)" means AND is in force.
inline QString popupSwitchToOr()
{
    return QStringLiteral("Query   (OR)");
}
inline QString popupSwitchToAnd()
{
    return QStringLiteral("Query   (AND)");
}

// The operator in force lives in four places that the toggle keeps in step.
struct QueryOperator {
    QString QryOperator;   // connective written in front of every condition
    QString popupCaption;  // caption of Qry_Operator
    QString display;       // text of E_operator2use
    QString buttonCaption; // caption of SB_or_and

    static QueryOperator atCreation();
    // AND -> OR gives " or "; OR -> AND gives " and " (lower case, unlike the
    // " AND " of window creation). A caption that is neither changes nothing.
    void toggle();
    bool operator==(const QueryOperator&) const = default;
};

// " where 1 = 1 " while AND is in force, " where 1 <> 1 " while OR is: with no
// criterion AND selects every article and OR none.
QString clauseStart(const QString& popupCaption);

// The Issue criterion's normalisation.
struct IssueNormalisation {
    QString issueText;     // what the Issue control holds afterwards; the clause compares it
    QString result;        // the text with its keywords blanked; "" when rejected
    bool rejected = false; // a character outside digits, "<", ">" and space was met
    QString rejectedChar;  // that character (for the debug message)
};
IssueNormalisation Parse_num_field(const QString& issueText);

// The eleven criteria, in the fixed order the clause takes them.
enum CriterionIndex {
    CVolume,
    CIssue,
    CYear,
    CPart,
    CPeriodicity,
    CPage,
    CAuthorName,
    CCategory,
    CDate,
    CTitle,
    CNotes,
    CriterionCount
};
struct CriterionDef {
    const char* column;   // column of v_qm_idx
    const char* fragment; // " volume = ", " title like ", ...
    bool pattern;         // a "contains" pattern rather than an equality literal
};
const std::array<CriterionDef, CriterionCount>& criterionDefs();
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
};

// texts[CIssue] must already be normalised (Parse_num_field). A text is a
// criterion when it has at least one character, blanks included.
BuiltQuery buildQuery(const QString& qryOperator, const QString& popupCaption, const CriteriaTexts& texts);

// The log's copy of a statement: every two adjacent blanks become one, in one
// pass without overlap (three blanks become two).
QString collapseDoubleBlanks(const QString& statement);

} // namespace qm
