#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace qm {

// What a publishing run wrote.
struct PublishSummary {
    qint64 articles = 0;
    int pages = 0;   // HTML pages
    int files = 0;   // every file of the site
    qint64 bytes = 0; // the whole folder
    int changed = 0; // files new or different from the site replaced
    int removed = 0; // files of the site replaced that are gone
};

// Told how far a run is (files written of all); false stops it. Called on the
// thread that runs publishSite.
using PublishProgress = std::function<bool(int done, int total)>;

// Throws Error when folder can not take a site: it holds files, and they are not
// a site this program published (which it would replace). An empty or missing
// folder is fine.
void checkSiteFolder(const QString& folder);

// Writes the site of the index at databasePath into folder: into a sibling
// "<folder>.part" first, put in the folder's place only when whole. Unchanged
// files keep the time of the file they replace, so a copy to a host sends only
// what changed. nullopt when progress stopped it (the folder as it was);
// throws Error (the folder as it was) on any failure. Reads the database on a
// read-only connection of its own, inside one read transaction.
std::optional<PublishSummary> publishSite(const QString& databasePath, const QString& folder,
                                          const PublishProgress& progress = {});

} // namespace qm
