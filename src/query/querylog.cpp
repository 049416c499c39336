#include "querylog.h"
#include "db/databaseerror.h"
#include <QLocale>

namespace qm {

QString QueryLog::dateLine(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::LongFormat) + QStringLiteral("  ")
           + QStringLiteral("-*").repeated(64);
}

QueryLog::QueryLog() : m_file(fileName()) {}

QueryLog::~QueryLog()
{
    if (m_file.isOpen())
        m_file.close();
}

void QueryLog::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        fail();
}

void QueryLog::writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        fail();
}

void QueryLog::close()
{
    if (!m_file.isOpen())
        return;
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        fail();
}

void QueryLog::fail()
{
    const QString reason = m_file.errorString();
    m_file.close();
    throw FileError(fileName(), QStringLiteral("cannot write the query log (%1)").arg(reason));
}

} // namespace qm
