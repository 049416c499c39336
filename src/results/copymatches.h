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

// The magazine's title in a reference when the settings file names none.
QString defaultMagazineTitle();

// One row of v_qm_idx as a bibliography entry in the Chicago style for a journal
// article, on one line:
//   Dunmore, Elspeth J. "The curious inkwell". The Quillmaker 2, no. 13 (January 1951): 38.
// The first author is written surname first; quotes inside the title become single
// ones. The month (or season) and year come from the issue's date text and year
// when they know them; a piece without a value is left out with its label.
QString referenceOf(const DataSet& set, int row, const QString& magazine = defaultMagazineTitle());

// The given rows (visible rows of the set), one reference a line, in the given order.
QString referencesOf(const DataSet& set, const std::vector<int>& rows, const QString& magazine);

// "Elspeth J. Dunmore" as "Dunmore, Elspeth J."; the first of two or more authors
// only ("Inchbald, Agnes, and Kestrel Wickersham"); a name with a comma stays as written.
QString authorSurnameFirst(const QString& names);
// Whether an author entry joins names with " and " or " & " (any case).
bool namesSeveral(QStringView names);

// "January 1951" from the issue's date text and year: a month or season named in
// the date (or a yyyy-mm date) with the year; the year alone; "" when neither is known.
QString issueMonthAndYear(const QString& date, const QString& year);

} // namespace qm
