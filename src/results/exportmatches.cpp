#include "exportmatches.h"
#include "citations.h"
#include "core/errors.h"
#include "db/dataset.h"
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>
#include <vector>

namespace qm {

QStringList exportFilters()
{
    return {QStringLiteral("CSV, comma-separated (*.csv)"), QStringLiteral("Web page (*.html *.htm)"),
            QStringLiteral("RIS citations (*.ris)"), QStringLiteral("BibTeX citations (*.bib)"),
            QStringLiteral("CSL-JSON citations (*.json)")};
}

ExportFormat exportFormatOf(const QString& fileName, const QString& selectedFilter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv")
        return ExportFormat::Csv;
    if (suffix == u"html" || suffix == u"htm")
        return ExportFormat::Html;
    if (suffix == u"ris")
        return ExportFormat::Ris;
    if (suffix == u"bib")
        return ExportFormat::Bibtex;
    if (suffix == u"json")
        return ExportFormat::CslJson;
    if (selectedFilter.contains(QStringLiteral("*.htm")))
        return ExportFormat::Html;
    if (selectedFilter.contains(QStringLiteral("*.ris")))
        return ExportFormat::Ris;
    if (selectedFilter.contains(QStringLiteral("*.bib")))
        return ExportFormat::Bibtex;
    if (selectedFilter.contains(QStringLiteral("*.json")))
        return ExportFormat::CslJson;
    return ExportFormat::Csv;
}

QString exportSuffixOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv: break;
    case ExportFormat::Html: return QStringLiteral(".html");
    case ExportFormat::Ris: return QStringLiteral(".ris");
    case ExportFormat::Bibtex: return QStringLiteral(".bib");
    case ExportFormat::CslJson: return QStringLiteral(".json");
    }
    return QStringLiteral(".csv");
}

namespace {

// A value as it is unless it holds a comma, quote or line break: then quoted,
// its quotes doubled. The bytes are UTF-8, whose multi-byte characters never
// hold these ASCII bytes.
void appendCsv(Utf8Text& line, QByteArrayView s)
{
    const bool plain = std::none_of(s.begin(), s.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        line += s;
        return;
    }
    line += '"';
    for (const char c : s) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// Every text escaped; a line break (CR LF, CR or LF) becomes <br>.
QString htmlText(const QString& s)
{
    QString out = s.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// The text goes to the file in pieces of some 32,000 bytes. The file is
// unbuffered so that a short write shows here: through QSaveFile's own buffer a
// short write (a full disk) went unnoticed and the shortened file was committed.
// Writing the rest again makes the system say why it stopped.
class Output {
public:
    Output(QSaveFile& file, const QString& fileName) : m_file(file), m_fileName(fileName) {}
    // The UTF-8 text the next piece gathers; put() sends it on once it is large.
    Utf8Text& text() { return m_text; }
    void put()
    {
        if (m_text.size() >= kPiece)
            flush();
    }
    void flush()
    {
        for (qsizetype done = 0; done < m_text.size();) {
            const qint64 n = m_file.write(m_text.data() + done, m_text.size() - done);
            if (n <= 0)
                throw FileError(m_fileName, m_file.errorString());
            done += n;
        }
        m_text.clear(); // keeps its room for the next piece
    }

private:
    static constexpr qsizetype kPiece = qsizetype(1) << 15;
    QSaveFile& m_file;
    QString m_fileName;
    Utf8Text m_text;
};

} // namespace

bool exportMatches(const DataSet& set, const std::vector<ExportColumn>& columns, ExportFormat format,
                   const QString& fileName, const QString& title, const ExportProgress& progress,
                   const QString& magazine)
{
    std::optional<CitationWriter> citations;
    if (format == ExportFormat::Ris || format == ExportFormat::Bibtex || format == ExportFormat::CslJson)
        citations.emplace(set,
                          format == ExportFormat::Ris      ? CitationFormat::Ris
                          : format == ExportFormat::Bibtex ? CitationFormat::Bibtex
                                                           : CitationFormat::CslJson,
                          magazine);
    std::vector<int> fields;
    for (const ExportColumn& c : (citations ? std::vector<ExportColumn>{} : columns)) {
        const int f = set.fieldIndex(c.field);
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), c.field));
        fields.push_back(f);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(fileName, file.errorString());
    Output out(file, fileName);
    const bool csv = format == ExportFormat::Csv;
    const int rows = set.rowCount();
    constexpr int kProgressEvery = 4096;

    Utf8Text& text = out.text();
    // Rows are written from the bytes the set holds: a value decoded and encoded
    // again took most of an export's time.
    std::vector<QByteArrayView> cells(fields.size());
    if (citations) {
        citations->begin(text);
    } else if (csv) {
        text += "\xEF\xBB\xBF";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                text += ',';
            appendCsv(text, columns[c].title.toUtf8());
        }
        text += "\r\n";
    } else {
        QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + htmlText(title)
                + QStringLiteral("</title>\n<style>\ntable { border-collapse: collapse; }\n"
                                 "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; "
                                 "vertical-align: top; }\n"
                                 "</style>\n</head>\n<body>\n<h1>")
                + htmlText(title) + QStringLiteral("</h1>\n<table>\n<thead>\n<tr>");
        for (const ExportColumn& c : columns)
            head += QStringLiteral("<th>") + htmlText(c.title) + QStringLiteral("</th>");
        head += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
        text += head.toUtf8();
    }
    for (int r = 0; r < rows; ++r) {
        if (citations) {
            citations->row(text, r);
        } else if (csv) {
            set.rowUtf8(r, fields.data(), int(fields.size()), cells.data());
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c)
                    text += ',';
                appendCsv(text, cells[c]);
            }
            text += "\r\n";
        } else {
            text += "<tr>";
            for (const int f : fields) {
                text += "<td>";
                text += htmlText(set.value(r, f)).toUtf8();
                text += "</td>";
            }
            text += "</tr>\n";
        }
        out.put();
        if (progress && (r + 1) % kProgressEvery == 0 && !progress(r + 1, rows)) {
            file.cancelWriting();
            return false;
        }
    }
    if (citations)
        citations->end(text);
    else if (!csv)
        text += "</tbody>\n</table>\n</body>\n</html>\n";
    out.flush();
    if (progress && !progress(rows, rows)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw FileError(fileName, file.errorString());
    return true;
}

} // namespace qm
