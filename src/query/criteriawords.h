#pragma once
#include "criteriabuilder.h"
#include <QString>

namespace qm {

// The criteria of a query in words, for the heading of a printed list and the
// title of an exported page: "Volume is 3 and title contains “ink”"; "All articles"
// when there is no criterion.
QString criteriaInWords(const QString& qryOperator, const CriteriaTexts& texts);

} // namespace qm
