#pragma once
#include <QString>

struct sqlite3;

// Text compared without regard to accents or letter case: compatibility
// decomposition, combining marks dropped, case folded. "Müller", "MULLER" and
// "muller" all fold to "muller"; "Zoë" to "zoe"; "Élan" to "elan".
namespace qm {

QString foldText(const QString& text);

// Registers on a connection qm_fold(text), NULL for NULL and otherwise the text
// folded as foldText folds it, and qm_fold_like(text, pattern), the same as
// qm_fold(text) like qm_fold(pattern) but without a folded value made per row.
// Returns the engine's result code.
int registerFoldFunction(sqlite3* db);

} // namespace qm
