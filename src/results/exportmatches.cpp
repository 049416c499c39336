#include "exportmatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bytes gathered in large pieces before they go to the file. Writers ask for room
// for the most a value can become and move the end past what they wrote.
class Output {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;

    Output(QSaveFile& file, const QString& fileName) : m_file(file), m_fileName(fileName), m_buf(kChunk) {}
    char* room(std::size_t n)
    {
        if (m_buf.size() - m_used < n) {
            flush();
            if (m_buf.size() < n)
                m_buf.resize(n);
        }
        return m_buf.data() + m_used;
    }
    void advance(char* to) { m_used = std::size_t(to - m_buf.data()); }
    void put(const char* p, std::size_t n)
    {
        char* w = room(n);
        std::memcpy(w, p, n);
        m_used += n;
    }
    template <std::size_t N>
    void put(const char (&literal)[N])
    {
        put(literal, N - 1);
    }
    void put(QByteArrayView s) { put(s.data(), std::size_t(s.size())); }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    // The file is unbuffered: a short write shows here. Through QSaveFile's own
    // buffer a short write (a full disk) went unnoticed and the shortened file was
    // committed. Writing the rest again makes the system say why it stopped.
    void flush()
    {
        for (std::size_t done = 0; done < m_used;) {
            const qint64 n = m_file.write(m_buf.data() + done, qint64(m_used - done));
            if (n <= 0)
                throw FileError(m_fileName, m_file.errorString());
            done += std::size_t(n);
        }
        m_used = 0;
    }

private:
    QSaveFile& m_file;
    QString m_fileName;
    std::vector<char> m_buf;
    std::size_t m_used = 0;
};

using ByteTable = std::array<bool, 256>;

constexpr ByteTable tableOf(std::string_view chars)
{
    ByteTable t{};
    for (const char c : chars)
        t[static_cast<unsigned char>(c)] = true;
    return t;
}

constexpr ByteTable kCsvSpecial = tableOf(",\"\r\n");
constexpr ByteTable kHtmlSpecial = tableOf("&<>\"'\r\n");

bool hasAny(QByteArrayView s, const ByteTable& table)
{
    for (const char c : s)
        if (table[static_cast<unsigned char>(c)])
            return true;
    return false;
}

// Whether a word of 8 bytes holds the byte c (the classic zero-byte test on x ^ c).
inline bool wordHas(std::uint64_t x, unsigned char c)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t y = x ^ (kOnes * c);
    return ((y - kOnes) & ~y & (kOnes << 7)) != 0;
}

// Exports spend most of their time looking for these bytes: 16 or 8 at a time.
bool hasCsvSpecial(const char* p, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, comma), _mm_cmpeq_epi8(x, quote)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        if (_mm_movemask_epi8(hit))
            return true;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (wordHas(x, ',') || wordHas(x, '"') || wordHas(x, '\r') || wordHas(x, '\n'))
            return true;
    }
    for (; i < n; ++i)
        if (kCsvSpecial[static_cast<unsigned char>(p[i])])
            return true;
    return false;
}

// Copies n bytes; most values are a few bytes long, where a call to memcpy costs
// more than the copy. Overlapping word copies stay within [p, p + n).
inline void copyValue(char* w, const char* p, std::size_t n)
{
    if (n >= 16) {
        std::memcpy(w, p, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        std::memcpy(w, &a, 8);
        std::memcpy(w + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        std::memcpy(w, &a, 4);
        std::memcpy(w + n - 4, &b, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            w[i] = p[i];
    }
}

// A value copied as it is unless it holds a comma, quote or line break: then quoted.
void putCsv(Output& out, QByteArrayView s)
{
    const std::size_t n = std::size_t(s.size());
    const char* p = s.data();
    if (!hasCsvSpecial(p, n)) {
        out.put(p, n);
        return;
    }
    char* w = out.room(2 * n + 2);
    *w++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '"')
            *w++ = '"';
        *w++ = p[i];
    }
    *w++ = '"';
    out.advance(w);
}

void putHtml(Output& out, QByteArrayView s)
{
    if (!hasAny(s, kHtmlSpecial)) {
        out.put(s);
        return;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        switch (s[i]) {
        case '&': out.put("&amp;"); break;
        case '<': out.put("&lt;"); break;
        case '>': out.put("&gt;"); break;
        case '"': out.put("&quot;"); break;
        case '\'': out.put("&#39;"); break;
        case '\r':
            if (i + 1 < s.size() && s[i + 1] == '\n')
                break; // CR LF: one line break
            out.put("<br>");
            break;
        case '\n': out.put("<br>"); break;
        default: out.put(s[i]);
        }
    }
}

void putHtml(Output& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    putHtml(out, QByteArrayView(utf8));
}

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

    if (csv) {
        out.put("\xEF\xBB\xBF");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                out.put(',');
            const QByteArray t = columns[c].title.toUtf8();
            putCsv(out, QByteArrayView(t));
        }
        out.put("\r\n");
    } else {
        out.put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
        putHtml(out, title);
        out.put(
            "</title>\n<style>\ntable { border-collapse: collapse; }\n"
            "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }\n"
            "</style>\n</head>\n<body>\n<h1>");
        putHtml(out, title);
        out.put("</h1>\n<table>\n<thead>\n<tr>");
        for (const ExportColumn& c : columns) {
            out.put("<th>");
            putHtml(out, c.title);
            out.put("</th>");
        }
        out.put("</tr>\n</thead>\n<tbody>\n");
    }
    std::vector<QByteArrayView> cells(fields.size());
    for (int r = 0; r < rows; ++r) {
        set.cellsUtf8(r, fields.data(), int(fields.size()), cells.data());
        if (csv) {
            // A row's values lie back to back: one look over the stretch that holds
            // them finds most rows with nothing to quote, whose values are then
            // copied as they are.
            const char* first = nullptr;
            const char* end = nullptr;
            std::size_t bytes = 0;
            for (const QByteArrayView& v : cells) {
                if (!v.isEmpty()) {
                    first = first ? std::min(first, v.data()) : v.data();
                    end = std::max(end, v.data() + v.size());
                    bytes += std::size_t(v.size());
                }
            }
            if (!first || !hasCsvSpecial(first, std::size_t(end - first))) {
                char* w = out.room(bytes + fields.size() + 2);
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    if (c)
                        *w++ = ',';
                    const QByteArrayView& v = cells[c];
                    copyValue(w, v.data(), std::size_t(v.size()));
                    w += v.size();
                }
                *w++ = '\r';
                *w++ = '\n';
                out.advance(w);
            } else {
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    if (c)
                        out.put(',');
                    putCsv(out, cells[c]);
                }
                out.put("\r\n");
            }
        } else {
            out.put("<tr>");
            for (const QByteArrayView& v : cells) {
                out.put("<td>");
                putHtml(out, v);
                out.put("</td>");
            }
            out.put("</tr>\n");
        }
        if (progress && (r + 1) % kProgressEvery == 0 && !progress(r + 1, rows)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!csv)
        out.put("</tbody>\n</table>\n</body>\n</html>\n");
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
