/*
 * Joins the current directory and the fixed file name with a slash.
 */
#include "dbpath.h"
#include <QDir>

namespace qm {

QString databasePath()
{
    return QDir::currentPath() + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
}

} // namespace qm
