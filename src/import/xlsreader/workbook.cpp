/*
 * Loads the workbook stream into memory, reads its global records, then the cells, and only then
 * writes the rows in order. The cells carry offsets into the shared text arena, so the arena must
 * outlive the loop.
 */
#include "workbook.h"
#include "cellformats.h"
#include "compoundfile.h"
#include "csvline.h"
#include "globals.h"
#include "readerror.h"
#include "sheetcells.h"
#include "textarena.h"
#include <vector>

namespace xlsreader {

void convertWorkbook(const unsigned char* file, std::size_t size, const std::string& decimalSeparator, std::string& out,
                     const std::function<void(std::string&)>& flush)
{
    const CompoundFile document(file, size);
    std::vector<unsigned char> stream;
    // Excel 5 named the stream "Book"; its BOF record tells the version.
    if (!document.readStream("Workbook", stream) && !document.readStream("Book", stream))
        throw ReadError(NotBiff8, "not an Excel 97-2003 workbook: a compound document without a workbook stream");

    TextArena arena;
    arena.reserve(stream.size());
    WorkbookGlobals globals;
    readGlobals(stream, arena, globals);
    SheetCells sheet;
    sheet.read(stream, globals, arena);

    // The last row is included, so row 0 yields a line even when lastRow() is 0.
    for (unsigned row = 0; row <= sheet.lastRow(); ++row) {
        const SheetCells::Cell* cells = sheet.row(row);
        LineBuilder line(out);
        line.begin(row);
        for (int c = 0; c < kColumns; ++c) {
            const SheetCells::Cell& cell = cells[c];
            // Every column makes one call, null when it has neither text nor number, so later
            // cells keep their column.
            if (cell.type == SheetCells::Cell::Text)
                line.cell(arena.at(cell.text));
            else if (cell.type == SheetCells::Cell::Number)
                line.cell(numberCellText(cell.number, cell.kind, decimalSeparator));
            else
                line.cell(nullptr);
        }
        line.end();
        // Tested after end(), so flush receives complete lines.
        if (out.size() >= (1u << 20))
            flush(out);
    }
    flush(out);
}

} // namespace xlsreader
