#pragma once
// The cells of columns A to H of the first worksheet, read from its records, and
// the last row that holds a cell in any column.
//
// A cell's value comes from its cell record (NUMBER, RK, MULRK, LABEL, LABELSST,
// BOOLERR), or from a FORMULA's stored result (with its STRING record for a text
// result) or a BOOLERR error. Where a damaged file gives one cell twice, the
// first stored result wins over any cell record, and otherwise the last record.
#include "cellformats.h"
#include "globals.h"
#include "textarena.h"
#include <cstdint>
#include <vector>

namespace xlsreader {

class SheetCells {
public:
    struct Cell {
        double number = 0;
        TextArena::Ref text = 0;
        enum Type : std::uint8_t { Empty, Number, Text } type = Empty;
        NumberKind kind = NumberKind::Plain;
        bool stored = false; // a formula's stored result or an error value
    };

    // Throws ReadError for damaged records.
    void read(const std::vector<unsigned char>& stream, const WorkbookGlobals& globals, TextArena& arena);
    // The last row holding a cell; 0 when the sheet holds none.
    unsigned lastRow() const { return m_lastRow; }
    // The eight cells of a row (empty ones past the rows read).
    const Cell* row(unsigned r) const;

private:
    void put(unsigned row, unsigned column, const Cell& cell);
    void putText(unsigned row, unsigned column, TextArena::Ref text, bool stored);
    void putNumber(unsigned row, unsigned column, double value, NumberKind kind, bool stored);

    std::vector<Cell> m_cells; // kColumns per row
    unsigned m_lastRow = 0;
    Cell m_empty[8];
};

} // namespace xlsreader
