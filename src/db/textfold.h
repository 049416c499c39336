#pragma once
#include <QString>

struct sqlite3;

// Text compared without regard to accents or letter case: compatibility
// decomposition, combining marks dropped, case folded. "Müller", "MULLER" and
// "muller" all fold to "muller"; "Zoë" to "zoe"; "Élan" to "elan".
namespace qm {

QString foldText(const QString& text);

// Registers qm_fold(text) on a connection: NULL stays NULL, anything else is
// read as text and folded as foldText does. Returns the engine's result code.
int registerFoldFunction(sqlite3* db);

} // namespace qm
