#pragma once
// A workbook the reader refuses: the exit code and the reason, one line without
// the file name (the program puts the name in front).
#include "exitcodes.h"
#include <stdexcept>
#include <string>

namespace xlsreader {

class ReadError : public std::runtime_error {
public:
    ReadError(ExitCode code, const std::string& reason) : std::runtime_error(reason), m_code(code) {}
    ExitCode code() const { return m_code; }

private:
    ExitCode m_code;
};

} // namespace xlsreader
