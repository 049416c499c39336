#include "mappedfile.h"
#include "readerror.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlsreader {
namespace {

[[noreturn]] void cannotOpen(int error)
{
    throw ReadError(Unreadable, std::string("the file cannot be opened: ") + std::strerror(error));
}

} // namespace

MappedFile::MappedFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        cannotOpen(error);
    }
    if (st.st_size > 0) {
        void* p = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            const int error = errno;
            close(fd);
            cannotOpen(error);
        }
        m_data = static_cast<const unsigned char*>(p);
        m_size = std::size_t(st.st_size);
    }
    close(fd);
}

MappedFile::~MappedFile()
{
    if (m_data)
        munmap(const_cast<unsigned char*>(m_data), m_size);
}

} // namespace xlsreader
