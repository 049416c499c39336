/*
 * Turns a damaged record into a ReadError whose text gives the record's name, type number and byte
 * offset, followed by the caller's description of the damage.
 */
#include "biffrecords.h"
#include <cstdio>

namespace xlsreader {
namespace {

const char* recordName(std::uint16_t type)
{
    switch (type) {
    case biff::Formula: return "FORMULA";
    case biff::Eof: return "EOF";
    case biff::DateMode: return "DATEMODE";
    case biff::Continue: return "CONTINUE";
    case biff::BoundSheet: return "BOUNDSHEET";
    case biff::MulRk: return "MULRK";
    case biff::Xf: return "XF";
    case biff::Sst: return "SST";
    case biff::LabelSst: return "LABELSST";
    case biff::Number: return "NUMBER";
    case biff::Label: return "LABEL";
    case biff::BoolErr: return "BOOLERR";
    case biff::String: return "STRING";
    case biff::Rk: return "RK";
    case biff::Format: return "FORMAT";
    case biff::Bof: return "BOF";
    // Worded to follow "at record " in the message; the hex number printed after it still
    // identifies the type.
    default: return "of unknown type";
    }
}

} // namespace

void RecordCursor::damagedAt(const Record& r, const std::string& what)
{
    // The longest text, with the default name and a 20-digit offset, takes 77 bytes with its null;
    // snprintf would cut anything longer.
    char where[96];
    std::snprintf(where, sizeof where, "%s (0x%04X) at byte %zu of the workbook stream", recordName(r.type), r.type,
                  r.offset);
    throw ReadError(Damaged, std::string("the workbook is damaged at record ") + where + ": " + what);
}

} // namespace xlsreader
