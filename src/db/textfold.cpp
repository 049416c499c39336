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
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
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
void qmFold(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    thread_local std::string buffer;
    if (foldShortUtf8(text, bytes, buffer)) {
        sqlite3_result_text(ctx, buffer.data(), int(buffer.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = foldText(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes)).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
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
    return sqlite3_create_function_v2(db, "qm_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, qmFold, nullptr, nullptr, nullptr);
}

} // namespace qm
