#include "globals.h"
#include "biffrecords.h"
#include "utf8writer.h"
#include <cstdio>

namespace xlsreader {

bool recordString(const unsigned char* p, std::size_t size, std::string& out)
{
    if (size < 3)
        return false;
    const std::size_t count = u16(p);
    const unsigned char flags = p[2];
    std::size_t at = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    const std::size_t bytes = count * ((flags & 1) ? 2 : 1);
    if (at > size || size - at < bytes)
        return false;
    Utf8Writer text(out);
    if (flags & 1)
        text.utf16(p + at, count);
    else
        text.latin1(p + at, count);
    text.finish();
    return true;
}

namespace {

void checkBeginning(RecordCursor& records)
{
    Record r;
    if (!records.next(r))
        throw ReadError(NotBiff8, "not an Excel 97-2003 workbook: its workbook stream is empty");
    if (r.type == biff::Bof2 || r.type == biff::Bof3 || r.type == biff::Bof4)
        throw ReadError(NotBiff8, "not an Excel 97-2003 workbook: it is in an older Excel format (BIFF2 to BIFF4)");
    if (r.type != biff::Bof || r.size < 4)
        throw ReadError(NotBiff8,
                        "not an Excel 97-2003 workbook: its workbook stream does not begin with a BOF record");
    const std::uint16_t version = u16(r.body);
    if (version == 0x0500)
        throw ReadError(NotBiff8, "not an Excel 97-2003 workbook: it is in an older Excel format (BIFF5)");
    if (version != 0x0600) {
        char text[96];
        std::snprintf(text, sizeof text, "not an Excel 97-2003 workbook: its BOF record gives the version 0x%04X",
                      version);
        throw ReadError(NotBiff8, text);
    }
}

} // namespace

void readGlobals(const std::vector<unsigned char>& stream, TextArena& arena, WorkbookGlobals& globals)
{
    RecordCursor records(stream, 0);
    checkBeginning(records);
    bool haveSheet = false, haveStrings = false;
    Record r;
    while (records.next(r) && r.type != biff::Eof && r.type != biff::Bof) {
        switch (r.type) {
        case biff::FilePass:
            throw ReadError(Encrypted,
                            "the workbook is encrypted (saved with a password to open); "
                            "save it without a password first");
        case biff::Format: {
            std::string text;
            if (r.size >= 2 && recordString(r.body + 2, r.size - 2, text))
                globals.formats.addFormat(u16(r.body), text);
            break;
        }
        case biff::Xf: globals.formats.addXf(r.size >= 4 ? u16(r.body + 2) : 0); break;
        case biff::Sst: {
            ContinuedText table;
            table.add(r.body, r.size);
            while (records.peekType() == biff::Continue) {
                records.next(r);
                table.add(r.body, r.size);
            }
            if (!haveStrings)
                globals.strings.read(table, arena);
            haveStrings = true;
            break;
        }
        case biff::BoundSheet:
            if (r.size < 4)
                RecordCursor::damagedAt(r, "the record is too short");
            if (!haveSheet)
                globals.firstSheet = u32(r.body);
            haveSheet = true;
            break;
        default: break;
        }
    }
    if (!haveSheet)
        throw ReadError(Damaged, "the workbook has no worksheet");
}

} // namespace xlsreader
