#pragma once
#include <QString>

// The statements of the import run, character for character as the index's
// maintainers wrote them (their blanks and tabs mean nothing to the engine).
namespace qm::importsql {

extern const QString kDropStaging;
extern const QString kCreateStaging;
extern const QString kStageRecord; // the staging insert, its eleven values bound
extern const QString kAddAuthors;
extern const QString kAddCategories;
extern const QString kAddArticles; // a missing part and an empty part count as the same part
// The positions of the rows of ?1 (a JSON array of [volume, issue, page, part,
// title]) that an entry of the index already holds, by the article insert's test.
extern const QString kRowsInIndex;

} // namespace qm::importsql
