#pragma once
#include <QString>

// A "contains" criterion compared without regard to accents or case:
//   " qm_fold_like(title, " + the value + ")"
// where the value is today's pattern, "%" + criterion + "%", bound or, in the
// log, written as a literal. qm_fold_like (registered on the connection,
// db/textfold.h) folds both sides; LIKE's own wildcards keep their meaning.
namespace qm {

// The criterion after the operator, around valueSql ("?4" or "'%Müller%'").
// column is one of the criteria's own column names (articleFields), never input.
QString foldedContainsCriterion(const QString& column, const QString& valueSql);

} // namespace qm
