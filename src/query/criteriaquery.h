#pragma once
#include "criteriabuilder.h"
#include <QString>
#include <QStringList>

// The query window's statements with ranges in the number boxes and, when asked
// for, "contains" criteria compared without accents or case. A plain number and
// every other criterion keep the statement buildQuery makes, character for
// character. No widgets here.
namespace qm {

struct CriteriaQuery {
    BuiltQuery query;          // what to run and log; empty when message is set
    QString message;           // a number box holding no condition: say so, run nothing
    int invalidCriterion = -1; // that box (CriterionIndex), -1 when all is well
    QStringList notes;         // number boxes whose text is compared as text (RangeCondition::note)
    bool ok() const { return message.isEmpty(); }
};

// texts[CIssue] must already be normalised (Parse_num_field), as for buildQuery.
// A range term follows the operator after one blank (" AND  (issue between ?2
// and ?3)"); a folded criterion reads " qm_fold_like(title, ?N)" with today's
// pattern as its value. Statements with folded criteria need the fold
// functions on the connection (registerFoldFunction).
CriteriaQuery buildCriteriaQuery(const QString& qryOperator, const QString& popupCaption, const CriteriaTexts& texts,
                                 bool ignoreAccents);

} // namespace qm
