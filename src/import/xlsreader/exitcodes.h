#pragma once
// The workbook reader's exit codes, read by the program that starts it: one list
// for both sides of the process boundary. Plain C++, no Qt.

namespace xlsreader {

enum ExitCode : int {
    Ok = 0,
    Usage = 2,       // wrong arguments, or the limits cannot be set
    Unreadable = 3,  // the workbook cannot be opened
    NotBiff8 = 4,    // not an Excel 97-2003 workbook (another format, or an older Excel one)
    Damaged = 5,     // a damaged container or record
    NoMemory = 6,    // the memory limit was reached
    WriteFailed = 7, // the text file cannot be written (the program names the text file)
    TooSlow = 8,     // the processor-time limit was reached
    TooMuchText = 9, // the text file would pass its size limit
    Encrypted = 10,  // the workbook is encrypted
};

} // namespace xlsreader
