#pragma once
#include <QString>

namespace qm {

// The database lives in the current working directory, read anew at every call,
// so a window that points its record sets at the file when shown follows a change
// of directory made during the run.
QString databasePath();

inline constexpr const char* kDatabaseFileName = "QM_idx.db";

} // namespace qm
