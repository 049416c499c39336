/*
 * Composes the text that what() returns and keeps its parts for separate access.
 */
#include "errors.h"

namespace qm {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

// For record set "idx", code 5 and "locked" the text is "idx: database error 5: locked".
DatabaseError::DatabaseError(const QString& recordSet, int code, const QString& engineMessage)
    : Error(QStringLiteral("%1: database error %2: %3").arg(recordSet).arg(code).arg(engineMessage)),
      m_recordSet(recordSet), m_code(code), m_engineMessage(engineMessage)
{
}

FileError::FileError(const QString& fileName, const QString& reason)
    : Error(QStringLiteral("%1: %2").arg(fileName, reason)), m_fileName(fileName)
{
}

} // namespace qm
