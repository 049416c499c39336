#include "sheetcells.h"
#include "biffrecords.h"
#include "continuedtext.h"
#include "csvline.h"
#include <algorithm>
#include <string>

namespace xlsreader {
namespace {

const char* errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR!";
    }
}

// An RK value: a 30-bit integer or the high 30 bits of a double, either
// possibly to be divided by 100.
double rkValue(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100.0 : v;
}

constexpr std::size_t kMaxCells = std::size_t(65536) * kColumns; // rows are numbered in 16 bits

void needSize(const Record& r, std::size_t size)
{
    if (r.size < size)
        RecordCursor::damagedAt(r, "the record is too short");
}

} // namespace

const SheetCells::Cell* SheetCells::row(unsigned r) const
{
    const std::size_t at = std::size_t(r) * kColumns;
    return at < m_cells.size() ? &m_cells[at] : m_empty;
}

void SheetCells::put(unsigned row, unsigned column, const Cell& cell)
{
    m_lastRow = std::max(m_lastRow, row);
    if (column >= unsigned(kColumns))
        return;
    const std::size_t at = std::size_t(row) * kColumns + column;
    if (at >= m_cells.size())
        m_cells.resize(std::max(at + kColumns - column, std::min(m_cells.size() * 2, kMaxCells)));
    Cell& slot = m_cells[at];
    if (!slot.stored)
        slot = cell;
}

void SheetCells::putText(unsigned row, unsigned column, TextArena::Ref text, bool stored)
{
    Cell c;
    c.type = Cell::Text;
    c.text = text;
    c.stored = stored;
    put(row, column, c);
}

void SheetCells::putNumber(unsigned row, unsigned column, double value, NumberKind kind, bool stored)
{
    Cell c;
    c.type = Cell::Number;
    c.number = value;
    c.kind = kind;
    c.stored = stored;
    put(row, column, c);
}

void SheetCells::read(const std::vector<unsigned char>& stream, const WorkbookGlobals& globals, TextArena& arena)
{
    RecordCursor records(stream, globals.firstSheet);
    Record r;
    if (globals.firstSheet >= stream.size() || !records.next(r) || r.type != biff::Bof)
        throw ReadError(Damaged, "the workbook is damaged: its first worksheet does not begin at byte "
                                     + std::to_string(globals.firstSheet)
                                     + " of the workbook stream, where its sheet list puts it");
    m_cells.reserve(std::min(stream.size() / 8, kMaxCells));

    // A formula's text result comes in the STRING record after it (and its CONTINUE records).
    long pendingRow = -1;
    unsigned pendingColumn = 0;
    ContinuedText pendingText;
    auto finishPending = [&] {
        if (pendingRow >= 0 && !pendingText.empty()) {
            unsigned char head[3];
            if (pendingText.read(head, 3)) {
                const TextArena::Ref t = arena.start();
                Utf8Writer text(arena.bytes());
                if (pendingText.readChars(u16(head), head[2] & 1, text))
                    putText(unsigned(pendingRow), pendingColumn, arena.finish(t), true);
                else
                    arena.bytes().resize(t);
            } else {
                putText(unsigned(pendingRow), pendingColumn, arena.add(""), true);
            }
        }
        pendingRow = -1;
        pendingText.clear();
    };

    int depth = 1;
    std::uint16_t previous = 0;
    while (records.next(r)) {
        if (r.type == biff::Continue && previous == biff::String) {
            if (pendingRow >= 0)
                pendingText.add(r.body, r.size);
            continue;
        }
        if (r.type != biff::String && r.type != biff::SharedFormula && r.type != biff::Array && r.type != biff::Table)
            finishPending();
        previous = r.type;
        switch (r.type) {
        case biff::Bof: ++depth; break;
        case biff::Eof:
            if (--depth == 0)
                return;
            break;
        case biff::Number:
            needSize(r, 14);
            putNumber(u16(r.body), u16(r.body + 2), f64(r.body + 6), globals.formats.kindOfXf(u16(r.body + 4)), false);
            break;
        case biff::Rk:
            needSize(r, 10);
            putNumber(u16(r.body), u16(r.body + 2), rkValue(u32(r.body + 6)), globals.formats.kindOfXf(u16(r.body + 4)),
                      false);
            break;
        case biff::MulRk: {
            needSize(r, 6);
            const unsigned row = u16(r.body);
            unsigned column = u16(r.body + 2);
            for (std::size_t off = 4; off + 6 < r.size; off += 6, ++column)
                putNumber(row, column, rkValue(u32(r.body + off + 2)), globals.formats.kindOfXf(u16(r.body + off)),
                          false);
            break;
        }
        case biff::Label: {
            needSize(r, 6);
            std::string text;
            if (!recordString(r.body + 6, r.size - 6, text))
                RecordCursor::damagedAt(r, "its text runs past the end of the record");
            putText(u16(r.body), u16(r.body + 2), arena.add(text.c_str()), false);
            break;
        }
        case biff::LabelSst: {
            needSize(r, 10);
            const std::uint32_t index = u32(r.body + 6);
            if (index >= globals.strings.size())
                RecordCursor::damagedAt(r, "it refers to shared string " + std::to_string(index)
                                               + ", but the shared-string table holds "
                                               + std::to_string(globals.strings.size()));
            putText(u16(r.body), u16(r.body + 2), globals.strings.at(index), false);
            break;
        }
        case biff::BoolErr:
            needSize(r, 8);
            if (r.body[7] == 1)
                putText(u16(r.body), u16(r.body + 2), arena.add(errorText(r.body[6])), true);
            else
                putText(u16(r.body), u16(r.body + 2), arena.add(r.body[6] ? "1" : "0"), false);
            break;
        case biff::Formula: {
            if (r.size < 14)
                break;
            const unsigned row = u16(r.body), column = u16(r.body + 2);
            if (column >= unsigned(kColumns))
                break;
            if (u16(r.body + 12) != 0xFFFF) {
                putNumber(row, column, f64(r.body + 6), NumberKind::Plain, true);
                break;
            }
            switch (r.body[6]) {
            case 0:
                pendingRow = long(row);
                pendingColumn = column;
                break;
            case 1: putText(row, column, arena.add(r.body[8] ? "1" : "0"), true); break;
            case 2: putText(row, column, arena.add(errorText(r.body[8])), true); break;
            default: putText(row, column, arena.add(""), true); break;
            }
            break;
        }
        case biff::String:
            if (pendingRow >= 0) {
                pendingText.clear();
                if (r.size)
                    pendingText.add(r.body, r.size);
            }
            break;
        default: break;
        }
    }
    finishPending();
}

} // namespace xlsreader
