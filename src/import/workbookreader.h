#pragma once
#include <QString>
#include <functional>

namespace qm {

// Converts the first worksheet of an Excel 97-2003 workbook into the pipe-delimited
// text file textFile, which is created or emptied first. The workbook is read by the
// helper program qm_xlsreader under memory, CPU, time and file-size limits, so no
// file can harm the program; every failure throws qm::Error or qm::FileError naming
// the file, and leaves the text file empty.
void convertWorkbook(const QString& workbook, const QString& textFile);

// Told, about ten times a second while the reader runs, how many lines it has
// written so far (the title line included); returns false to cancel.
using ConversionProgress = std::function<bool(qint64 lines)>;
// The same, reporting progress; false when cancelled: the reader is ended and the
// text file left empty.
bool convertWorkbook(const QString& workbook, const QString& textFile, const ConversionProgress& progress);

// The helper next to the program's executable, or the one of the build tree.
QString workbookReaderPath();

// A workbook larger than this is refused before it is read.
inline constexpr qint64 kMaxWorkbookBytes = qint64(128) << 20;

} // namespace qm
