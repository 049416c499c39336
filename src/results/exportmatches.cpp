#include "exportmatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

namespace qm {

QStringList exportFilters()
{
    return {QStringLiteral("CSV, comma-separated (*.csv)"), QStringLiteral("Web page (*.html *.htm)")};
}

ExportFormat exportFormatOf(const QString& fileName, const QString& selectedFilter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv")
        return ExportFormat::Csv;
    if (suffix == u"html" || suffix == u"htm")
        return ExportFormat::Html;
    return selectedFilter.contains(QStringLiteral("*.htm")) ? ExportFormat::Html : ExportFormat::Csv;
}

namespace {

// A value as it is unless it holds a comma, quote or line break: then quoted,
// its quotes doubled.
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\r'))
        && !s.contains(QLatin1Char('\n')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

// The text goes to the file in pieces of about a mebibyte. The file is
// unbuffered so that a short write shows here: through QSaveFile's own buffer a
// short write (a full disk) went unnoticed and the shortened file was committed.
// Writing the rest again makes the system say why it stopped.
class Output {
public:
    Output(QSaveFile& file, const QString& fileName) : m_file(file), m_fileName(fileName) {}
    void put(const QString& text)
    {
        m_pending += text.toUtf8();
        if (m_pending.size() >= kPiece)
            flush();
    }
    void flush()
    {
        for (qsizetype done = 0; done < m_pending.size();) {
            const qint64 n = m_file.write(m_pending.constData() + done, m_pending.size() - done);
            if (n <= 0)
                throw FileError(m_fileName, m_file.errorString());
            done += n;
        }
        m_pending.clear();
    }

private:
    static constexpr qsizetype kPiece = qsizetype(1) << 20;
    QSaveFile& m_file;
    QString m_fileName;
    QByteArray m_pending;
};

} // namespace

bool exportMatches(const DataSet& set, const std::vector<ExportColumn>& columns, ExportFormat format,
                   const QString& fileName, const QString& title, const ExportProgress& progress)
{
    std::vector<int> fields;
    for (const ExportColumn& c : columns) {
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

    QString line;
    if (csv) {
        line = QChar(0xFEFF);
        for (std::size_t c = 0; c < columns.size(); ++c)
            line += (c ? QStringLiteral(",") : QString()) + csvField(columns[c].title);
        out.put(line + QStringLiteral("\r\n"));
    } else {
        line = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + htmlText(title)
               + QStringLiteral("</title>\n<style>\ntable { border-collapse: collapse; }\n"
                                "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; "
                                "vertical-align: top; }\n"
                                "</style>\n</head>\n<body>\n<h1>")
               + htmlText(title) + QStringLiteral("</h1>\n<table>\n<thead>\n<tr>");
        for (const ExportColumn& c : columns)
            line += QStringLiteral("<th>") + htmlText(c.title) + QStringLiteral("</th>");
        out.put(line + QStringLiteral("</tr>\n</thead>\n<tbody>\n"));
    }
    for (int r = 0; r < rows; ++r) {
        line.clear();
        if (csv) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                if (c)
                    line += QLatin1Char(',');
                line += csvField(set.value(r, fields[c]));
            }
            line += QLatin1String("\r\n");
        } else {
            line += QLatin1String("<tr>");
            for (const int f : fields)
                line += QLatin1String("<td>") + htmlText(set.value(r, f)) + QLatin1String("</td>");
            line += QLatin1String("</tr>\n");
        }
        out.put(line);
        if (progress && (r + 1) % kProgressEvery == 0 && !progress(r + 1, rows)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!csv)
        out.put(QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n"));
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
