#pragma once
#include <QString>

class QWidget;

namespace qm {

// Builds the search index of the database at path (qm::searchindex::build) on
// a worker thread with a connection of its own, while the window goes on
// answering: the busy cursor at once and, when it takes longer than a moment,
// a progress dialog whose Cancel stops the build and leaves the database as it
// was. Errors throw, as DatabaseError, once the worker has ended.
enum class SearchIndexBuild { Built, AlreadyThere, Cancelled };
SearchIndexBuild buildSearchIndex(QWidget* parent, const QString& path);

} // namespace qm
