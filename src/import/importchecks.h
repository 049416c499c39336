#pragma once
#include <QString>

namespace qm {

class DataSet;

// A value the index can hold as a number: an optional sign and digits, blanks around.
bool isWholeNumber(const QString& text);

// The grid's check of a typed value (DataSet::FieldCheck): Volume, Issue, Page and
// Part empty or a whole number from 1 to 2,147,483,647 (an empty one is the run's
// to refuse); the refusal names the row (and its Line) and the field.
QString gridFieldRefusal(const DataSet& set, int col, const QString& text);

// Checks every visible record of the import's data set before a run writes
// anything: Volume, Issue and Page must be whole numbers from 1 to 2,147,483,647,
// Part empty or such a number (a negative one is refused, not skipped). Returns the message naming the first ten faulty rows (by their Line)
// and their fields, and how many more there are; empty when every row is sound.
QString wholeNumberFaults(const DataSet& set);

} // namespace qm
