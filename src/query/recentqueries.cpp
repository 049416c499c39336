/*
 * Keeps the list of recent searches in QSettings, newest first, and words each one for display.
 * Each entry is a compact JSON text under its own numbered key; load() turns the entries back into
 * queries and skips what it cannot read. remember() loads the list, lets added() place the new
 * query, and rewrites the whole group. Empty boxes are left out when writing, and reading takes a
 * missing key as an empty box.
 */
#include "recentqueries.h"
#include "quicksearch.h"
#include "rangecondition.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <optional>

namespace qm {

namespace {

constexpr qsizetype kShownChars = 40;

QString shown(const QString& text)
{
    const QString s = text.simplified();
    // The ellipsis counts towards the limit: 39 characters and the mark make 40.
    return s.size() > kShownChars ? s.left(kShownChars - 1) + QChar(0x2026) : s;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + shown(text) + QLatin1Char('"');
}

QString describeNumber(const QString& label, const QString& column, const QString& text)
{
    // Read again only to choose the wording; the text shown is the user's own, not the SQL.
    const RangeCondition r = RangeCondition::read(text, column);
    const QString s = shown(text);
    // A condition holds at least one token, so s is not empty and at(0) below is valid.
    if (r.isCondition()) {
        // "Year between 1950 and 1955", "Issue > 400"; "Issue is 7 or 8", "Part is null"
        const bool needsIs =
            s.at(0).isDigit() || s.startsWith(QLatin1String("null")) || s.startsWith(QLatin1String("not null"));
        return label + (needsIs ? QStringLiteral(" is ") : QStringLiteral(" ")) + s;
    }
    const QString core = text.trimmed();
    // A whole number appears bare and uncut, as in "Year is 1951"; other text is quoted and
    // shortened. The empty text has to be ruled out first, since the loop would leave it true.
    bool whole = !core.isEmpty();
    for (QChar c : core)
        whole = whole && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return label + QStringLiteral(" is ") + (whole ? core : quoted(text));
}

QString keyOf(int index)
{
    // Keys count from 1: index 0 is "Query1".
    return QStringLiteral("Query%1").arg(index + 1);
}

QString toText(const RecentQuery& q)
{
    QJsonObject o;
    o.insert(QStringLiteral("operator"), q.orInForce ? QStringLiteral("OR") : QStringLiteral("AND"));
    if (!q.find.isEmpty())
        o.insert(QStringLiteral("find"), q.find);
    // Box texts are stored under their column names, beside "operator" and "find", so no column
    // may take either name. texts and articleFields() must run in the same order.
    for (int i = 0; i < CriterionCount; ++i)
        if (!q.texts[i].isEmpty())
            o.insert(articleFields()[i].column, q.texts[i]);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Anything unexpected (a hand-edited or damaged file) makes the entry unreadable.
std::optional<RecentQuery> fromText(const QVariant& stored)
{
    // A key that does not exist gives an invalid QVariant and ends here as well, which is how
    // load() passes over unused places.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    RecentQuery q;
    const QJsonValue op = o.value(QStringLiteral("operator"));
    // The operator is required: a missing one is undefined, equals neither word, and the entry is
    // refused.
    if (op == QJsonValue(QStringLiteral("OR")))
        q.orInForce = true;
    else if (op != QJsonValue(QStringLiteral("AND")))
        return std::nullopt;
    if (const QJsonValue find = o.value(QStringLiteral("find")); !find.isUndefined()) {
        if (!find.isString())
            return std::nullopt;
        q.find = find.toString();
    }
    for (int i = 0; i < CriterionCount; ++i) {
        const QJsonValue v = o.value(articleFields()[i].column);
        if (v.isUndefined())
            continue;
        // One value of the wrong type drops the whole entry, since a query missing one of its
        // criteria would be a different search.
        if (!v.isString())
            return std::nullopt;
        q.texts[i] = v.toString();
    }
    if (!q.hasCriteria())
        return std::nullopt;
    return q;
}

} // namespace

bool RecentQuery::hasCriteria() const
{
    // The operator alone is no criterion, but a text of blanks is, as only emptiness is tested.
    if (!find.isEmpty())
        return true;
    for (const QString& t : texts)
        if (!t.isEmpty())
            return true;
    return false;
}

QString RecentQuery::description() const
{
    // A Find text takes precedence: any box texts beside it are not described.
    if (!find.isEmpty())
        return QuickSearch::describe(shown(find));
    QStringList parts;
    for (int i = 0; i < CriterionCount; ++i) {
        const QString& text = texts[i];
        if (text.isEmpty())
            continue;
        const FieldDesign& field = articleFields()[i];
        parts << (field.kind == FieldDesign::Kind::Number ? describeNumber(field.name(), field.column, text)
                                                          : field.name() + QStringLiteral(" contains ") + quoted(text));
    }
    QString out = parts.join(orInForce ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    // With one criterion the operator shows nowhere, yet it is part of the query.
    if (parts.size() == 1 && orInForce)
        out += QStringLiteral(" (OR)");
    return out;
}

namespace RecentQueries {

QList<RecentQuery> load(QSettings& settings)
{
    QList<RecentQuery> out;
    settings.beginGroup(group());
    for (int i = 0; i < kMaximum; ++i) {
        const std::optional<RecentQuery> q = fromText(settings.value(keyOf(i)));
        // An unreadable entry leaves no gap and does not stop the later ones; of equal entries the
        // first, and so the newest, stays.
        if (q && !out.contains(*q))
            out.append(*q);
    }
    settings.endGroup();
    return out;
}

QList<RecentQuery> added(QList<RecentQuery> list, const RecentQuery& query)
{
    if (!query.hasCriteria())
        return list;
    // A Find search still being typed takes the place of its earlier state
    // ("inkw", then "inkwell"): one entry per search, not one per pause.
    if (!query.find.isEmpty() && !list.isEmpty() && !list.first().find.isEmpty()
        && (query.find.startsWith(list.first().find) || list.first().find.startsWith(query.find)))
        list.removeFirst();
    // A repeated query moves to the front: adding B to A, B, C gives B, A, C. The oldest drop off
    // the end.
    list.removeAll(query);
    list.prepend(query);
    while (list.size() > kMaximum)
        list.removeLast();
    return list;
}

bool remember(QSettings& settings, const RecentQuery& query)
{
    // Nothing to store counts as success and leaves the settings untouched.
    if (!query.hasCriteria())
        return true;
    // load() opens and closes the group itself, so it has to run before beginGroup(); inside it,
    // the group would be nested and nothing found.
    const QList<RecentQuery> list = added(load(settings), query);
    settings.beginGroup(group());
    settings.remove(QString()); // the whole group: entries no longer listed go too
    for (int i = 0; i < list.size(); ++i)
        settings.setValue(keyOf(i), toText(list.at(i)));
    settings.endGroup();
    // Writes are held back until sync(), so a failure to write shows in status() only after it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace RecentQueries

} // namespace qm
