/*
 * Builds the Find box's index only when the database has none, on a connection opened here and
 * lent by reference both to the worker and to the cancel callback.
 */
#include "searchindexbuild.h"
#include "db/searchindex.h"
#include "db/sqlite.h"
#include "widgets/backgroundwork.h"

namespace qm {

SearchIndexBuild buildSearchIndex(QWidget* parent, const QString& path)
{
    Connection connection(path, QStringLiteral("the search index"));
    if (searchindex::exists(connection.handle()))
        return SearchIndexBuild::AlreadyThere;

    // Stays false unless the build reports success, and is read only after runInBackground.
    bool built = false;
    runInBackground(parent,
                    {QStringLiteral("Building the search index of every article for the Find box…"),
                     QStringLiteral("Progress_SearchIndex"), 300, [&connection] { connection.interrupt(); }},
                    [&](const WorkProgress& progress) { built = searchindex::build(connection.handle(), progress); });
    return built ? SearchIndexBuild::Built : SearchIndexBuild::Cancelled;
}

} // namespace qm
