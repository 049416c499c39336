// The workbook reader: converts the first worksheet of an Excel 97-2003 workbook
// into the pipe-delimited text file, written to standard output.
//
//   qm_xlsreader <workbook> <decimal separator> [<address space> <cpu seconds> <output bytes>]
//
// It runs as a process of its own, so that no workbook, however damaged, can
// harm the program: it puts itself under the given memory, CPU and file-size
// limits before it opens the workbook, and the program, which also limits its
// time, turns any failure into an error naming the workbook. On failure it
// writes one line to standard error (the reason, without the file name) and
// exits with one of the codes of exitcodes.h.
#include "exitcodes.h"
#include "mappedfile.h"
#include "readerror.h"
#include "workbook.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using xlsreader::ExitCode;

[[noreturn]] void fail(ExitCode code, const std::string& reason)
{
    std::fputs(reason.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    _exit(code);
}

// The limits given, for the messages that name them (0: none given).
unsigned long long g_addressSpace = 0, g_cpuSeconds = 0, g_outputBytes = 0;
char g_tooSlow[96] = "took too long to read\n";

extern "C" void onCpuLimit(int)
{
    (void)!write(2, g_tooSlow, std::strlen(g_tooSlow));
    _exit(xlsreader::TooSlow);
}

std::string mib(unsigned long long bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// Where the lines written so far are reported, one count a line, when the program
// asks for it (QM_XLSREADER_PROGRESS_FD names the descriptor); -1 otherwise.
int g_progressFd = -1;
unsigned long long g_lines = 0;

void reportProgress(const std::string& buf)
{
    for (const char* p = buf.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(buf.data() + buf.size() - p)))); ++p)
        ++g_lines;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%llu\n", g_lines);
    (void)!write(g_progressFd, text, std::size_t(n)); // a lost report only leaves the count behind
}

void writeOut(std::string& buf)
{
    if (g_progressFd >= 0)
        reportProgress(buf);
    const char* p = buf.data();
    std::size_t left = buf.size();
    while (left) {
        const ssize_t n = write(1, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EFBIG)
                fail(xlsreader::TooMuchText, "too large: its text file would pass " + mib(g_outputBytes));
            fail(xlsreader::WriteFailed, std::string("cannot be written: ") + std::strerror(errno));
        }
        p += n;
        left -= std::size_t(n);
    }
    buf.clear();
}

bool limit(int resource, const char* text, unsigned long long* value, rlim_t extra = 0)
{
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    if (!end || *end || *value == 0)
        return false;
    const rlimit l{rlim_t(*value), rlim_t(*value) + extra};
    return setrlimit(resource, &l) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 6)
        fail(xlsreader::Usage,
             "usage: qm_xlsreader <workbook> <decimal separator> [<address space> <cpu seconds> <output bytes>]");
    std::signal(SIGXCPU, onCpuLimit);
    std::signal(SIGXFSZ, SIG_IGN); // a write past the size limit then fails with EFBIG
    std::signal(SIGPIPE, SIG_IGN); // a program no longer reading the reports ends nothing
    if (const char* fd = std::getenv("QM_XLSREADER_PROGRESS_FD");
        fd && std::strcmp(fd, "3") == 0 && fcntl(3, F_GETFD) != -1)
        g_progressFd = 3;
    if (argc == 6) {
        const rlimit noCore{0, 0};
        // The hard CPU limit a second later ends a reader that ignores the soft one.
        if (!limit(RLIMIT_AS, argv[3], &g_addressSpace) || !limit(RLIMIT_CPU, argv[4], &g_cpuSeconds, 1)
            || !limit(RLIMIT_FSIZE, argv[5], &g_outputBytes) || setrlimit(RLIMIT_CORE, &noCore) != 0)
            fail(xlsreader::Usage, "the reader's limits cannot be set");
        std::snprintf(g_tooSlow, sizeof g_tooSlow, "took longer than %llu s of processor time to read\n", g_cpuSeconds);
    }
    try {
        const xlsreader::MappedFile file(argv[1]);
        std::string out;
        out.reserve(1u << 21);
        xlsreader::convertWorkbook(file.data(), file.size(), argv[2], out, writeOut);
        // No unmapping or freeing: the process ends here.
        _exit(xlsreader::Ok);
    } catch (const xlsreader::ReadError& e) {
        fail(e.code(), e.what());
    } catch (const std::bad_alloc&) {
        fail(xlsreader::NoMemory,
             g_addressSpace ? "too large: reading it would take more than " + mib(g_addressSpace) + " of memory"
                            : std::string("too large: reading it takes more memory than there is"));
    }
}
