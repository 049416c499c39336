/*
 * Both checks cover the same four columns: one refuses a single typed cell, the other walks the
 * visible rows and gathers their faults into one message. Each leaves the verdict on a value to
 * isCountingNumber and answers with text, where an empty string means no objection. They differ on
 * blanks: the cell check lets one pass in any of the four, the check of the whole set excuses it
 * only in Part.
 */
#include "importchecks.h"
#include "db/countwords.h"
#include "db/dataset.h"
#include "db/numberlimits.h"
#include <QStringList>

namespace qm {

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    // Digits beyond the 64-bit range fail here just as letters do.
    text.trimmed().toLongLong(&ok, 10);
    return ok;
}

QString gridFieldRefusal(const DataSet& set, int col, const QString& text)
{
    const QString name = set.field(col).name;
    const bool checked = name == QLatin1String("Volume") || name == QLatin1String("Issue")
                         || name == QLatin1String("Page") || name == QLatin1String("Part");
    // Left empty while a row is typed, a value is refused by the run's check.
    if (!checked || text.trimmed().isEmpty() || isCountingNumber(text))
        return {};
    const int line = set.fieldIndex(QStringLiteral("Line"));
    const QString lineText = line >= 0 ? set.fieldText(line).trimmed() : QString();
    QString row = set.state() == DataSet::State::Insert ? QStringLiteral("The new row")
                                                         : QStringLiteral("Row %1").arg(set.recNo() + 1);
    if (!lineText.isEmpty())
        row += QStringLiteral(" (Line %1)").arg(lineText.left(20));
    // The texts go into one arg call, which substitutes in a single pass, so a typed %1 appears as
    // typed.
    const QString shown = text.left(40);
    // "12a" gets this message; 0, -3 and 3000000000 parse as 64-bit integers and get the range
    // message below.
    if (!isWholeNumber(text))
        return QStringLiteral("%1: \"%2\" is not a valid integer value for the field %3 (%4).")
            .arg(row, shown, name, countingNumberRule());
    return QStringLiteral("%1: \"%2\" is out of range for the field %3: it must be %4.")
        .arg(row, shown, name, countingNumberRule());
}

QString wholeNumberFaults(const DataSet& set)
{
    struct Checked {
        const char* name;
        bool mayBeEmpty;
    };
    static const Checked checked[] = {{"Volume", false}, {"Issue", false}, {"Page", false}, {"Part", true}};
    const int line = set.fieldIndex(QStringLiteral("Line"));
    int cols[4];
    for (int i = 0; i < 4; ++i)
        cols[i] = set.fieldIndex(QLatin1String(checked[i].name));

    constexpr int kListed = 10;
    QStringList listed;
    int faulty = 0;
    for (int r = 0; r < set.rowCount(); ++r) {
        QStringList fields;
        for (int i = 0; i < 4; ++i) {
            const QString v = set.value(r, cols[i]);
            if ((checked[i].mayBeEmpty && v.trimmed().isEmpty()) || isCountingNumber(v))
                continue;
            fields << QStringLiteral("%1 \"%2\"").arg(QLatin1String(checked[i].name), v);
        }
        if (fields.isEmpty())
            continue;
        // Counting continues past the tenth row so that the closing line is right: 13 faulty rows
        // list 10 and leave 3 more.
        if (++faulty <= kListed)
            listed << QStringLiteral("row %1: %2").arg(set.value(r, line), fields.join(QStringLiteral(", ")));
    }
    if (faulty == 0)
        return {};
    QString text = QStringLiteral(
                       "Nothing was imported: the Volume, Issue and Page of every row must be whole "
                       "numbers from 1 to 2,147,483,647, and its Part empty or such a number. Correct these "
                       "rows in the grid:\n")
                   + listed.join(QLatin1Char('\n'));
    if (faulty > kListed)
        text += QStringLiteral("\nand %1.").arg(countOf(faulty - kListed, QStringLiteral("more row"),
                                                        QStringLiteral("more rows")));
    return text;
}

} // namespace qm
