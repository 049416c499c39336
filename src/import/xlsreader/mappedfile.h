#pragma once
// A file mapped read-only: no copy of it is made.
#include <cstddef>
#include <string>

namespace xlsreader {

class MappedFile {
public:
    // Throws ReadError (Unreadable) with the system's reason when the file cannot be read.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace xlsreader
