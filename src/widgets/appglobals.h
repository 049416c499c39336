#pragma once
#include <QString>

// Process-wide state shared by every window.
extern bool show_mess;    // debug switch: intermediate values in message boxes; false in every run
extern QString font_app;  // font face chosen in this run ("" until the first choice)
extern QString font_size; // its size as decimal text ("" until the first choice)

namespace qm {
// Why this copy of the program may not write the index (another copy holds it);
// empty while it may. Set once at start-up, before the windows are made.
QString readOnlyReason();
void setReadOnlyReason(const QString& reason);
inline bool indexReadOnly()
{
    return !readOnlyReason().isEmpty();
}
} // namespace qm
