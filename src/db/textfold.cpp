#include "textfold.h"
#include <sqlite3.h>
#include <string>

namespace qm {

namespace {

bool isMark(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

QString decomposedWithoutMarks(const QString& text)
{
    QString d = text.normalized(QString::NormalizationForm_KD);
    d.removeIf(isMark);
    return d;
}

// toCaseFolded folds one letter to one letter; the sharp s, the one such letter
// of the Latin alphabets left by the decomposition, folds to two as a reader expects.
QString foldedCase(const QString& s)
{
    QString out = s.toCaseFolded();
    out.replace(QChar(0x00DF), QLatin1String("ss"));
    return out;
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void lowerAscii(QString& s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
}

// The folded form of every character written in two UTF-8 bytes (U+0080 to
// U+07FF: the accented Latin letters, combining marks, Greek, Cyrillic...).
// Decomposition, mark removal and simple case folding all work character by
// character, so a text of such characters folds to the concatenation of their
// folded forms; a text with any other character takes the full road.
class TwoByteFolds {
public:
    TwoByteFolds()
    {
        for (char32_t c = 0x80; c < 0x800; ++c)
            m_folded[c - 0x80] = foldText(QString(QChar(char16_t(c)))).toStdString();
    }
    const std::string& operator[](char32_t c) const { return m_folded[c - 0x80]; }

private:
    std::string m_folded[0x800 - 0x80];
};

// Folds UTF-8 text into out; false for a character of three or four bytes, or a
// byte sequence that is not UTF-8.
bool foldShortUtf8(const unsigned char* t, int bytes, std::string& out)
{
    static const TwoByteFolds folds;
    out.clear();
    for (int i = 0; i < bytes; ++i) {
        const unsigned char b = t[i];
        if (b < 0x80) {
            out += (b >= 'A' && b <= 'Z') ? char(b + ('a' - 'A')) : char(b);
        } else if ((b & 0xE0) == 0xC0 && b >= 0xC2 && i + 1 < bytes && (t[i + 1] & 0xC0) == 0x80) {
            out += folds[char32_t((b & 0x1F) << 6 | (t[i + 1] & 0x3F))];
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Titles and names are nearly all ASCII and Latin letters: those need no
// Unicode tables at run time.
void foldUtf8(const unsigned char* text, int bytes, std::string& out)
{
    if (foldShortUtf8(text, bytes, out))
        return;
    const QByteArray folded = foldText(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes)).toUtf8();
    out.assign(folded.constData(), std::size_t(folded.size()));
}

const unsigned char* nextChar(const unsigned char* s, const unsigned char* end)
{
    ++s;
    while (s < end && (*s & 0xC0) == 0x80)
        ++s;
    return s;
}

// LIKE without an escape character on two folded texts, where case no longer
// matters: "%" any run of characters, "_" one character, anything else itself.
// On a mismatch the last "%" takes one more character (linear for the usual
// "%word%").
bool likeMatch(const unsigned char* p, const unsigned char* pEnd, const unsigned char* s, const unsigned char* sEnd)
{
    const unsigned char* starP = nullptr;
    const unsigned char* starS = nullptr;
    while (s < sEnd) {
        if (p < pEnd && *p == '%') {
            while (p < pEnd && *p == '%')
                ++p;
            if (p == pEnd)
                return true;
            starP = p;
            starS = s;
        } else if (p < pEnd && *p == '_') {
            ++p;
            s = nextChar(s, sEnd);
        } else if (p < pEnd && *p == *s) {
            ++p;
            ++s;
        } else if (starP) {
            p = starP;
            s = starS = nextChar(starS, sEnd);
        } else {
            return false;
        }
    }
    while (p < pEnd && *p == '%')
        ++p;
    return p == pEnd;
}

const unsigned char* textOf(sqlite3_value* v, int& bytes)
{
    const unsigned char* t = sqlite3_value_text(v);
    bytes = sqlite3_value_bytes(v);
    return t;
}

void qmFold(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int bytes = 0;
    const unsigned char* text = textOf(argv[0], bytes);
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    thread_local std::string buffer;
    foldUtf8(text, bytes, buffer);
    sqlite3_result_text(ctx, buffer.data(), int(buffer.size()), SQLITE_TRANSIENT);
}

// qm_fold_like(text, pattern) is qm_fold(text) like qm_fold(pattern), in one
// call that makes no value per row: the folded pattern is kept for the
// statement, the folded text lives in a buffer of the thread.
void qmFoldLike(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int textBytes = 0, patternBytes = 0;
    const unsigned char* text = textOf(argv[0], textBytes);
    const unsigned char* pattern = textOf(argv[1], patternBytes);
    if (!text || !pattern) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    thread_local std::string patternBuffer;
    const auto* foldedPattern = static_cast<const std::string*>(sqlite3_get_auxdata(ctx, 1));
    if (!foldedPattern) {
        foldUtf8(pattern, patternBytes, patternBuffer);
        foldedPattern = &patternBuffer;
        // The engine may drop its copy at once: this call uses the buffer.
        sqlite3_set_auxdata(ctx, 1, new std::string(patternBuffer),
                            [](void* p) { delete static_cast<std::string*>(p); });
    }
    thread_local std::string foldedText;
    foldUtf8(text, textBytes, foldedText);
    const auto* p = reinterpret_cast<const unsigned char*>(foldedPattern->data());
    const auto* s = reinterpret_cast<const unsigned char*>(foldedText.data());
    sqlite3_result_int(ctx, likeMatch(p, p + foldedPattern->size(), s, s + foldedText.size()) ? 1 : 0);
}

} // namespace

QString foldText(const QString& text)
{
    QString out = text;
    if (isAscii(out)) {
        lowerAscii(out);
        return out;
    }
    out = foldedCase(decomposedWithoutMarks(out));
    // Folding can itself yield letters that decompose (and decomposition
    // capitals, as in U+210C): a second round settles both.
    if (!isAscii(out))
        out = foldedCase(decomposedWithoutMarks(out));
    return out;
}

int registerFoldFunction(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const int rc = sqlite3_create_function_v2(db, "qm_fold", 1, flags, nullptr, qmFold, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, "qm_fold_like", 2, flags, nullptr, qmFoldLike, nullptr, nullptr, nullptr);
}

} // namespace qm
