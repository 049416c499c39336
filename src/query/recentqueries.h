#pragma once
#include "criteriabuilder.h"
#include <QList>
#include <QString>

class QSettings;

// The last executed queries, kept in the settings file so that they survive a
// restart: the eleven criteria texts and the operator, newest first, each
// described in words for a menu. No widgets here.
namespace qm {

struct RecentQuery {
    CriteriaTexts texts; // as the criteria boxes held them when the query ran
    bool orInForce = false;
    QString find = {}; // the Find box's words, when the matches came from it (the criteria are then empty)

    bool operator==(const RecentQuery&) const = default;
    bool hasCriteria() const;
    // e.g. Title contains "inkwell" AND Year between 1950 and 1955; Find: muller inkwell
    QString description() const;
};

namespace RecentQueries {

constexpr int kMaximum = 20;
inline QString group()
{
    return QStringLiteral("RecentQueries");
}

// The stored queries, newest first. An entry that cannot be read is left out.
QList<RecentQuery> load(QSettings& settings);
// The list with the query put first, an equal one further down and the oldest
// beyond kMaximum dropped. A Find search replaces the newest entry when that was
// the same search while it was typed (one text the start of the other). A query
// without criteria is not kept: there is nothing to bring back.
QList<RecentQuery> added(QList<RecentQuery> list, const RecentQuery& query);
// The stored list with the query added, written back. A Find search replaces the newest entry
// when that was the same search while it was typed (one text the start of the
// other). A query without criteria is not kept: there is nothing to bring back.
// Returns false when the settings file could not be written (the list then
// lives on only until the program ends).
bool remember(QSettings& settings, const RecentQuery& query);

} // namespace RecentQueries

} // namespace qm
