/*
 * Holds the storage behind the process-wide settings; the read-only reason is reached only through
 * its two accessors.
 */
#include "appglobals.h"

bool show_mess = false;
QString font_app;
QString font_size;

namespace {
QString g_readOnlyReason;
}

namespace qm {

QString readOnlyReason()
{
    return g_readOnlyReason;
}

void setReadOnlyReason(const QString& reason)
{
    g_readOnlyReason = reason;
}

} // namespace qm
