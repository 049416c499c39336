// The workbook reader: converts the first worksheet of an Excel 97-2003 workbook
// into the pipe-delimited text file, written to standard output.
//
//   qm_xlsreader <workbook> <decimal separator> [<address space> <cpu seconds> <output bytes>]
//
// It runs as a process of its own because the spreadsheet library is not safe on
// damaged files: it puts itself under the given memory, CPU and file-size limits
// before it opens the workbook, and the program, which also limits its time,
// turns any failure into an error naming the workbook. On failure it writes one
// line to standard error (the reason, without the file name) and exits non-zero.
#include "csvline.h"
#include "formulacells.h"
#include <algorithm>
#include <freexl.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The program tells a failed write of the text file (7) from a failed workbook.
enum ExitCode { Ok = 0, Usage = 2, Unreadable = 3, NotBiff8 = 4, Damaged = 5, NoMemory = 6, WriteFailed = 7, TooSlow = 8, TooMuchText = 9 };

[[noreturn]] void fail(ExitCode code, const std::string& reason)
{
    std::fputs(reason.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    _exit(code);
}

extern "C" void onCpuLimit(int)
{
    static const char text[] = "took too long to read: the workbook is damaged or not an Excel 97-2003 workbook\n";
    (void)!write(2, text, sizeof text - 1);
    _exit(TooSlow);
}

std::string openError(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return "the file cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "the workbook needs more memory than a workbook of its size may take; it is probably damaged";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "not an Excel 97-2003 workbook";
    default:
        return "not an Excel 97-2003 workbook, or a damaged one (reader error " + std::to_string(rc) + ")";
    }
}

class Output {
public:
    ~Output() = default;
    std::string buf;
    void flushIfFull()
    {
        if (buf.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        const char* p = buf.data();
        std::size_t left = buf.size();
        while (left) {
            const ssize_t n = write(1, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EFBIG)
                    fail(TooMuchText, "the workbook gives far more text than a workbook of its size may; it is probably damaged");
                fail(WriteFailed, std::string("cannot be written: ") + std::strerror(errno));
            }
            p += n;
            left -= std::size_t(n);
        }
        buf.clear();
    }
};

// One cell by the cell rules into the line; an empty or missing cell is empty.
void addCell(xlsreader::LineBuilder& line, const void* book, unsigned row, unsigned short col, bool mode1904,
             const std::string& sep)
{
    FreeXL_CellValue v;
    if (freexl_get_cell_value(book, row, col, &v) != FREEXL_OK) {
        line.cell(nullptr);
        return;
    }
    switch (v.type) {
    case FREEXL_CELL_INT:
        line.cell(std::to_string(v.value.int_value));
        return;
    case FREEXL_CELL_DOUBLE:
        line.cell(xlsreader::formatNumber(v.value.double_value, sep));
        return;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        line.cell(v.value.text_value);
        return;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        double serial;
        if (v.value.text_value && xlsreader::dateTextToSerial(v.value.text_value, mode1904, &serial))
            line.cell(xlsreader::formatNumber(serial, sep));
        else
            line.cell(v.value.text_value);
        return;
    }
    default:
        line.cell(nullptr);
        return;
    }
}

bool rowHoldsCell(const void* book, unsigned row, unsigned short columns)
{
    for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(book, row, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL)
            return true;
    }
    return false;
}

int convert(const char* path, const std::string& sep)
{
    const void* book = nullptr;
    const int rc = freexl_open(path, &book);
    // A failed open may still hand out a handle, and a successful one may not
    // (an older workbook declaring a Unicode code page).
    if (rc != FREEXL_OK || !book) {
        if (book)
            freexl_close(book);
        fail(rc == FREEXL_INSUFFICIENT_MEMORY ? NoMemory : rc == FREEXL_FILE_NOT_FOUND ? Unreadable : NotBiff8,
             rc == FREEXL_OK ? "not an Excel 97-2003 workbook (an older Excel format)" : openError(rc));
    }
    unsigned info = 0;
    if (freexl_get_info(book, FREEXL_BIFF_VERSION, &info) != FREEXL_OK || info != FREEXL_BIFF_VER_8) {
        freexl_close(book);
        if (info >= 2 && info <= 5)
            fail(NotBiff8, "not an Excel 97-2003 workbook: it is in an older Excel format (BIFF" + std::to_string(info) + ")");
        fail(NotBiff8, "not an Excel 97-2003 workbook");
    }
    if (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(book);
        fail(Unreadable, "the workbook is protected by a password");
    }
    const bool mode1904 = freexl_get_info(book, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK && info == FREEXL_BIFF_DATEMODE_1904;
    unsigned sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(book, 0) != FREEXL_OK) {
        freexl_close(book);
        fail(Damaged, "the workbook has no worksheet");
    }
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK) {
        freexl_close(book);
        fail(Damaged, "the first worksheet cannot be read");
    }
    // The last row that holds a cell (0 for an empty sheet); the declared
    // dimensions may reach past it.
    unsigned last = rows ? rows - 1 : 0;
    while (last > 0 && !rowHoldsCell(book, last, columns))
        --last;
    std::vector<xlsreader::StoredCell> stored = xlsreader::readFormulaCells(path, sep);
    std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    if (!stored.empty())
        last = std::max(last, stored.back().row);
    std::size_t next = 0;

    Output out;
    out.buf.reserve(1u << 21);
    for (unsigned row = 0; row <= last; ++row) {
        xlsreader::LineBuilder line(out.buf);
        line.begin(row);
        for (int c = 0; c < xlsreader::kColumns; ++c) {
            if (next < stored.size() && stored[next].row == row && stored[next].column == c)
                line.cell(stored[next++].text);
            else
                addCell(line, book, row, (unsigned short)c, mode1904, sep);
            // A second stored value for the same cell (a damaged file) is passed over.
            while (next < stored.size() && stored[next].row == row && stored[next].column <= c)
                ++next;
        }
        line.end();
        out.flushIfFull();
    }
    out.flush();
    // No freexl_close: the process ends here and freeing every cell would only cost time.
    return Ok;
}

bool limit(int resource, const char* text, rlim_t extra = 0)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!end || *end || value == 0)
        return false;
    const rlimit l{rlim_t(value), rlim_t(value) + extra};
    return setrlimit(resource, &l) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 6)
        fail(Usage, "usage: qm_xlsreader <workbook> <decimal separator> [<address space> <cpu seconds> <output bytes>]");
    std::signal(SIGXCPU, onCpuLimit);
    std::signal(SIGXFSZ, SIG_IGN); // a write past the size limit then fails with EFBIG
    if (argc == 6) {
        const rlimit noCore{0, 0};
        // The hard CPU limit a second later ends a reader that ignores the soft one.
        if (!limit(RLIMIT_AS, argv[3]) || !limit(RLIMIT_CPU, argv[4], 1) || !limit(RLIMIT_FSIZE, argv[5])
            || setrlimit(RLIMIT_CORE, &noCore) != 0)
            fail(Usage, "the reader's limits cannot be set");
    }
    try {
        return convert(argv[1], argv[2]);
    } catch (const std::bad_alloc&) {
        fail(NoMemory, "the workbook needs more memory than a workbook of its size may take; it is probably damaged");
    }
}
