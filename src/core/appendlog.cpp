/*
 * Appends UTF-8 lines to a file and turns a failed open, write or flush into a FileError, thrown
 * by fail() after it closes the file.
 */
#include "appendlog.h"
#include "errors.h"
#include <QLocale>

namespace qm {

QString logTimeStamp(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::LongFormat);
}

AppendLog::AppendLog(const QString& fileName, Wording wording, Flush flush)
    : m_file(fileName), m_wording(std::move(wording)), m_flush(flush)
{
}

AppendLog::~AppendLog()
{
    // Unlike close(), nothing is thrown from here: an exception leaving a destructor would end the
    // program.
    if (m_file.isOpen())
        m_file.close();
}

void AppendLog::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        fail(m_wording.cannotOpen);
}

void AppendLog::writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (m_file.write(bytes) != bytes.size()) {
        // A write whose buffer could not be emptied (a full disk) fails without
        // the system's reason ("Unknown error"); flushing again records it.
        m_file.flush();
        fail(m_wording.cannotWrite);
    }
    if (m_flush == Flush::EachLine && !m_file.flush())
        fail(m_wording.cannotWrite);
}

void AppendLog::close()
{
    if (!m_file.isOpen())
        return;
    // Lines can still sit in QFile's buffer, above all with Flush::OnClose, so a full disk may
    // show only at this flush.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        fail(m_wording.cannotWrite);
}

void AppendLog::fail(const QString& wording)
{
    // Read before close(), which resets the error string.
    const QString reason = m_file.errorString();
    m_file.close();
    throw FileError(m_file.fileName(), wording.arg(reason));
}

} // namespace qm
