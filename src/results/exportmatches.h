#pragma once
// Export of a data set's visible rows, in their current order, to a file.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qm {

class DataSet;

// A column of the export: its title in the header and the set's field it shows.
struct ExportColumn {
    QString title;
    QString field;
};

// Ris, Bibtex and CslJson write citations for reference managers (citations.h).
enum class ExportFormat { Csv, Html, Ris, Bibtex, CslJson };

// The save dialog's filters, CSV first.
QStringList exportFilters();
// The format a save dialog's answer asks for: a typed suffix (.csv, .html, .htm,
// .ris, .bib, .json) wins over the filter chosen.
ExportFormat exportFormatOf(const QString& fileName, const QString& selectedFilter);
// The suffix a name without one is given: ".csv", ".html", ".ris", ".bib", ".json".
QString exportSuffixOf(ExportFormat format);

// Told the rows written so far and the total every few thousand rows; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Writes the set's visible rows in their order to fileName:
// - CSV: UTF-8 with a byte-order mark, lines ending in CR LF, a header line of the
//   column titles, fields with a comma, quote, CR or LF quoted with quotes doubled;
// - HTML: one UTF-8 page titled title, a table of the same columns, every text escaped;
// - RIS, BibTeX, CSL-JSON: one UTF-8 magazine-article citation per row, from the
//   set's fields of v_qm_idx (columns are not used), magazine as the container title.
// Values are written as stored. The rows go to a temporary file in the target's
// folder that replaces the target only when complete: a failure or a cancel leaves
// an earlier file as it was. Returns false when cancelled; throws FileError naming
// the file and the reason when it cannot be written, Error for an unknown field.
bool exportMatches(const DataSet& set, const std::vector<ExportColumn>& columns, ExportFormat format,
                   const QString& fileName, const QString& title = {}, const ExportProgress& progress = {},
                   const QString& magazine = {});

} // namespace qm
