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

// Most titles and names are plain ASCII: those need no Unicode tables at all.
void qmFold(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    thread_local std::string buffer;
    buffer.assign(text, std::size_t(bytes));
    bool ascii = true;
    for (char& c : buffer) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    if (ascii) {
        sqlite3_result_text(ctx, buffer.data(), bytes, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = foldText(QString::fromUtf8(text, bytes)).toUtf8();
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
