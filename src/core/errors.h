#pragma once
#include <QString>
#include <stdexcept>

namespace qm {

// Base of every error the program reports to the user; what() is the text shown.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// An error of the database engine, naming the record set it happened in.
class DatabaseError : public Error {
public:
    DatabaseError(const QString& recordSet, int code, const QString& engineMessage);
    QString recordSet() const { return m_recordSet; }
    int code() const { return m_code; }
    QString engineMessage() const { return m_engineMessage; }

private:
    QString m_recordSet;
    int m_code;
    QString m_engineMessage;
};

// A file that cannot be read or written, named with the reason.
class FileError : public Error {
public:
    FileError(const QString& fileName, const QString& reason);
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// A text that should hold a number and does not.
class ConversionError : public Error {
public:
    using Error::Error;
};

} // namespace qm
