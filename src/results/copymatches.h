#pragma once
// Texts of matches for the clipboard.
#include "exportmatches.h"
#include <QString>
#include <vector>

namespace qm {

class DataSet;

// The given rows of the set (row numbers among its visible rows) as tab-separated
// lines under a header line of the column titles, each line ending in "\n". A tab
// or line break inside a value becomes a space, so that every row stays one line.
QString tabSeparatedRows(const DataSet& set, const std::vector<ExportColumn>& columns, const std::vector<int>& rows);

// One row of v_qm_idx as a one-line reference:
// "Title — Author, vol. V no. I (Year), p. P, part N". A piece without a value is
// left out with its label.
QString referenceOf(const DataSet& set, int row);

} // namespace qm
