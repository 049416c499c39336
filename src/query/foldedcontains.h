#pragma once
#include <QString>

// A "contains" criterion compared without regard to accents or case. The column
// is folded by qm_fold (registered on the connection, db/textfold.h); the
// criterion is folded here, once, so the engine folds only the rows:
//   " qm_fold(title) like " followed by the value "%" + folded text + "%".
// LIKE's own wildcards in the criterion keep their meaning.
namespace qm {

// " qm_fold(title) like " for "title": the fragment written after the operator.
// column is one of the criteria's own column names (criterionDefs), never input.
QString foldedContainsFragment(const QString& column);
// The value bound (or, in the log, written as a literal) after the fragment.
QString foldedContainsValue(const QString& criterionText);

} // namespace qm
