/*
 * Turns rows of a data set into clipboard text, either as a tab-separated table or as bibliography
 * entries. Both paths look fields up by name, throw Error when the set lacks one, and pass values
 * through oneLine() so that a stored line break can't split a row. referencesOf() calls
 * referenceOf() for each row, which takes the name from authorSurnameFirst() and the date from
 * issueMonthAndYear() and joins the pieces that have a value.
 */
#include "copymatches.h"
#include "core/errors.h"
#include "db/dataset.h"
#include <QRegularExpression>

namespace qm {

namespace {

// Swaps one character for one, so the length stays the same and a CR LF pair becomes two spaces.
QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s;
}

} // namespace

QString tabSeparatedRows(const DataSet& set, const std::vector<ExportColumn>& columns, const std::vector<int>& rows)
{
    // Field indexes are found once, before any row is read, so an unknown field throws early and
    // the row loop needs no lookups by name.
    std::vector<int> fields;
    QStringList line;
    for (const ExportColumn& c : columns) {
        const int f = set.fieldIndex(c.field);
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), c.field));
        fields.push_back(f);
        line << oneLine(c.title);
    }
    QString text = line.join(u'\t') + u'\n';
    for (const int r : rows) {
        line.clear();
        for (const int f : fields)
            line << oneLine(set.value(r, f));
        text += line.join(u'\t') + u'\n';
    }
    return text;
}

QString defaultMagazineTitle()
{
    return QStringLiteral("The Quillmaker");
}

bool namesSeveral(QStringView names)
{
    // The spaces around the joining word keep a name such as "Anderson" from matching.
    return names.contains(u" & ") || names.contains(u" and ", Qt::CaseInsensitive);
}

QString authorSurnameFirst(const QString& names)
{
    // simplified() leaves single spaces between words, which the joiner pattern and the split
    // below rely on.
    const QString all = names.simplified();
    if (all.isEmpty() || all.contains(u','))
        return all;
    // Several authors: "A and B", "A & B"; only the first is turned.
    static const QRegularExpression joiner(QStringLiteral(" (and|&) "), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = namesSeveral(all) ? joiner.match(all) : QRegularExpressionMatch();
    const QString first = m.hasMatch() ? all.left(m.capturedStart()) : all;
    // rest keeps its leading space and the joining word, as in " and Kestrel Wickersham", so only
    // a comma has to go before it at the end.
    const QString rest = m.hasMatch() ? all.mid(m.capturedStart()) : QString();

    QStringList words = first.split(u' ');
    QString suffix;
    static const QStringList suffixes{"jr", "jr.", "sr", "sr.", "ii", "iii", "iv"};
    // The suffix is set aside so that it isn't taken for the surname: "John Smith Jr." becomes
    // "Smith, John, Jr."
    if (words.size() > 2 && suffixes.contains(words.last().toLower()))
        suffix = words.takeLast();
    if (words.size() < 2)
        return all;
    // The surname takes the lower-case particles before it ("de la Mare", "van Inkel")
    // and the capitalised ones that are plainly particles ("Van Inkel", "De Witt").
    static const QStringList particles{"van", "von", "de", "der", "den", "del", "della", "di", "da",
                                       "du",  "la",  "le", "ter", "ten", "st.", "dos", "das"};
    qsizetype surname = words.size() - 1;
    // Stopping at 1 leaves at least one word as the given name. In "Walter de la Mare" surname
    // goes from 3 to 1, which gives "de la Mare, Walter".
    while (surname > 1 && particles.contains(words.at(surname - 1).toLower()))
        --surname;
    QString out = words.mid(surname).join(u' ') + QStringLiteral(", ") + words.mid(0, surname).join(u' ');
    if (!suffix.isEmpty())
        out += QStringLiteral(", ") + suffix;
    if (!rest.isEmpty())
        out += u',' + rest;
    return out;
}

QString issueMonthAndYear(const QString& date, const QString& year)
{
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    static const char* const kSeasons[] = {"Spring", "Summer", "Autumn", "Fall", "Winter"};
    QString when;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    // The first word recognised wins, so "May-June 1951" gives May.
    for (auto it = word.globalMatch(date); it.hasNext() && when.isEmpty();) {
        const QString w = it.next().captured();
        // Three letters are enough to tell the months apart ("Sept" gives September), while "Ma"
        // would fit both March and May.
        if (w.size() < 3)
            continue;
        for (const char* month : kMonths)
            if (QLatin1String(month).startsWith(w, Qt::CaseInsensitive))
                when = QLatin1String(month);
        for (const char* season : kSeasons)
            if (QLatin1String(season).compare(w, Qt::CaseInsensitive) == 0)
                when = QLatin1String(season);
    }
    static const QRegularExpression isoDate(QStringLiteral("\\b(\\d{4})-(\\d{1,2})\\b"));
    const QRegularExpressionMatch iso = isoDate.match(date);
    // Only used when no month or season was named. "1951-01" gives January; "1951-52" fails the
    // range check and gives no month.
    if (when.isEmpty() && iso.hasMatch()) {
        const int m = iso.captured(2).toInt();
        if (m >= 1 && m <= 12)
            when = QLatin1String(kMonths[m - 1]);
    }
    QString y = year.trimmed();
    bool whole = false;
    y.toLongLong(&whole);
    // An empty year, or one that is no whole number such as "1951?", is replaced by the first
    // four-digit number standing alone in the date.
    if (!whole) {
        static const QRegularExpression fourDigits(QStringLiteral("\\b(\\d{4})\\b"));
        const QRegularExpressionMatch m = fourDigits.match(date);
        y = m.hasMatch() ? m.captured(1) : QString();
    }
    // Without a year the result is empty, even if a month was found.
    if (y.isEmpty())
        return {};
    return when.isEmpty() ? y : when + u' ' + y;
}

QString referenceOf(const DataSet& set, int row, const QString& magazine)
{
    const auto value = [&](const char* field) {
        const int f = set.fieldIndex(QLatin1String(field));
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), QLatin1String(field)));
        return oneLine(set.value(row, f)).simplified();
    };
    const auto endsSentence = [](const QString& s) {
        return s.endsWith(u'.') || s.endsWith(u'?') || s.endsWith(u'!');
    };
    QStringList pieces;
    if (const QString author = authorSurnameFirst(value("author_name")); !author.isEmpty())
        pieces << (endsSentence(author) ? author : author + u'.');
    if (QString title = value("title"); !title.isEmpty()) {
        title.replace(u'"', u'\'');
        // A title that already ends in a stop, question mark or exclamation mark gets no second
        // stop before the closing quote.
        pieces << u'"' + title + (endsSentence(title) ? QStringLiteral("\"") : QStringLiteral("\"."));
    }
    // Each separator depends on whether something precedes it: with neither magazine nor volume
    // the source starts as "no. 13 (January 1951): 38".
    QString source = magazine.simplified();
    if (const QString v = value("volume"); !v.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + v;
    if (const QString i = value("issue"); !i.isEmpty())
        source += (source.isEmpty() ? QStringLiteral("no. ") : QStringLiteral(", no. ")) + i;
    if (const QString when = issueMonthAndYear(value("date"), value("year")); !when.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' + when + u')';
    if (const QString p = value("page"); !p.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(": ")) + p;
    if (!source.isEmpty())
        pieces << source + u'.';
    return pieces.join(u' ');
}

QString referencesOf(const DataSet& set, const std::vector<int>& rows, const QString& magazine)
{
    QStringList lines;
    for (const int r : rows)
        lines << referenceOf(set, r, magazine);
    // Unlike tabSeparatedRows(), this puts no line break after the last line, and no rows give an
    // empty text.
    return lines.join(u'\n');
}

} // namespace qm
