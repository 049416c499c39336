#include "importchecks.h"
#include "db/countwords.h"
#include "db/dataset.h"
#include <QStringList>

namespace qm {

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok, 10);
    return ok;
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
            if ((checked[i].mayBeEmpty && v.trimmed().isEmpty()) || isWholeNumber(v))
                continue;
            fields << QStringLiteral("%1 \"%2\"").arg(QLatin1String(checked[i].name), v);
        }
        if (fields.isEmpty())
            continue;
        if (++faulty <= kListed)
            listed << QStringLiteral("row %1: %2").arg(set.value(r, line), fields.join(QStringLiteral(", ")));
    }
    if (faulty == 0)
        return {};
    QString text = QStringLiteral(
                       "Nothing was imported: the Volume, Issue and Page of every row must be whole "
                       "numbers, and its Part empty or a whole number. Correct these rows in the grid:\n")
                   + listed.join(QLatin1Char('\n'));
    if (faulty > kListed)
        text += QStringLiteral("\nand %1.").arg(countOf(faulty - kListed, QStringLiteral("more row"),
                                                        QStringLiteral("more rows")));
    return text;
}

} // namespace qm
