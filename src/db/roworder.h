#pragma once
// An order over rows already in memory: the permutation that sorts a data set's
// rows by one or more of its fields, each ascending or descending.
#include <QCollator>
#include <vector>

namespace qm {

class RowTable;

// One key of an order: a field of the set and its direction.
struct SortKey {
    int field = -1;
    bool descending = false;
    bool operator==(const SortKey&) const = default;
};
using SortKeys = std::vector<SortKey>;

// How texts compare: the user's locale with numbers inside texts compared as
// numbers ("Issue 9" before "Issue 10"). The C locale's collation is plain code
// point order, which would put "Zoë" after "Zz": there the common collation of
// the language-neutral root is used instead.
QCollator sortCollator();

// Puts storedRows (stored row numbers of rows) in the order of keys. Integer fields
// compare as numbers, texts by sortCollator(); empty values come last whichever the
// direction; rows equal on every key keep their relative order.
void sortRows(const RowTable& rows, std::vector<int>& storedRows, const SortKeys& keys);

} // namespace qm
