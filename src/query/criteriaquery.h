#pragma once
#include "criteriabuilder.h"
#include <QString>
#include <QStringList>

// The query window's one builder: its criteria become the count and the data
// statements over v_qm_idx. Plain criteria go through buildWhereClause; by
// field kind, a number box may hold a range and, when asked for, a "contains"
// criterion is compared without accents or case. No widgets here.
namespace qm {

struct CriteriaQuery {
    BuiltQuery query;          // what to run and log; empty when message is set
    QString message;           // a number box holding no condition: say so, run nothing
    int invalidCriterion = -1; // that box (CriterionIndex), -1 when all is well
    QStringList notes;         // number boxes whose text is compared as text (RangeCondition::note)
    bool ok() const { return message.isEmpty(); }
};

// texts[CIssue] must already be normalised (Parse_num_field). A text is a
// criterion when it has at least one character, blanks included. A range term
// follows the operator after one blank (" AND  (issue between ?2 and ?3)"); a
// folded criterion reads " qm_fold_like(title, ?N)" with the "contains" pattern
// as its value. Statements with folded criteria need the fold functions on the
// connection (registerFoldFunction).
//
// authorKeptName: the name the typed author is a known variant of (empty: none,
// and the statement is as ever). Then the Author(s) criterion also takes the
// articles filed under that name: " AND ( author_name like ?N or author_name = ?M)".
CriteriaQuery buildCriteriaQuery(const QueryOperator& op, const CriteriaTexts& texts, bool ignoreAccents,
                                 const QString& authorKeptName = {});

} // namespace qm
