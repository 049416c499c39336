#pragma once
#include <QString>

namespace qm {

class DataSet;

// A value the index can hold as a number: an optional sign and digits, blanks around.
bool isWholeNumber(const QString& text);

// Checks every visible record of the import's data set before a run writes
// anything: Volume, Issue and Page must be whole numbers, Part empty or a whole
// number. Returns the message naming the first ten faulty rows (by their Line)
// and their fields, and how many more there are; empty when every row is sound.
QString wholeNumberFaults(const DataSet& set);

} // namespace qm
