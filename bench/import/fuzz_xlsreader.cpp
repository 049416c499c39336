// Fuzzing of the workbook reader, in-process under the address and
// undefined-behaviour sanitizers: the sample workbooks, mutated at random
// (deterministically, from a fixed seed), are converted until the time is up.
// Every input must convert or be refused with a ReadError; a crash, a sanitizer
// report, another exception or an input that takes more than 10 s ends the run
// and leaves the input in fuzz-failure.xls.
//
//   fuzz_xlsreader <folder of .xls files> [seconds]   (or QM_FUZZ_SECONDS)
#include "readerror.h"
#include "workbook.h"
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<unsigned char> g_input;

void saveInput()
{
    const int fd = open("fuzz-failure.xls", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!write(fd, g_input.data(), g_input.size());
        close(fd);
    }
}

extern "C" void onAlarm(int)
{
    static const char text[] = "an input took more than 10 s: saved as fuzz-failure.xls\n";
    saveInput();
    (void)!write(2, text, sizeof text - 1);
    _exit(1);
}

extern "C" void onCrash(int sig)
{
    saveInput();
    signal(sig, SIG_DFL);
    raise(sig);
}

struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return n ? std::size_t(next() % n) : 0; }
};

void mutate(std::vector<unsigned char>& b, Random& rng)
{
    static const std::uint32_t interesting[] = {0,       1,          2,          0x7F,      0x80,   0xFF,
                                                0x100,   0x1FFF,     0x2020,     0x7FFF,    0x8000, 0xFFFF,
                                                0x10000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    const int count = 1 + int(rng.below(8));
    for (int i = 0; i < count && !b.empty(); ++i) {
        // Mostly inside the workbook stream, which the sample files keep between
        // the header and the tables at their end.
        const std::size_t at =
            rng.below(4) && b.size() > 2048 ? 512 + rng.below(b.size() * 3 / 4 - 512) : rng.below(b.size());
        switch (rng.below(7)) {
        case 0: b[at] ^= std::uint8_t(1u << rng.below(8)); break;
        case 1: b[at] = std::uint8_t(rng.next()); break;
        case 2: { // a 16- or 32-bit field set to a boundary value
            const std::uint32_t v = interesting[rng.below(std::size(interesting))];
            for (std::size_t k = 0; k < (rng.below(2) ? 2u : 4u) && at + k < b.size(); ++k)
                b[at + k] = std::uint8_t(v >> (8 * k));
            break;
        }
        case 3: // cut short
            b.resize(at + 1);
            break;
        case 4: { // a stretch copied over another
            const std::size_t from = rng.below(b.size()), len = 1 + rng.below(64);
            for (std::size_t k = 0; k < len && from + k < b.size() && at + k < b.size(); ++k)
                b[at + k] = b[from + k];
            break;
        }
        case 5: // bytes put in, shifting the rest
            b.insert(b.begin() + std::ptrdiff_t(at), 1 + rng.below(8), std::uint8_t(rng.next()));
            break;
        default: // bytes taken out
            b.erase(b.begin() + std::ptrdiff_t(at),
                    b.begin() + std::ptrdiff_t(std::min(b.size(), at + 1 + rng.below(8))));
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_xlsreader <folder of .xls files> [seconds]\n");
        return 2;
    }
    double seconds = 60;
    if (argc > 2)
        seconds = std::atof(argv[2]);
    else if (const char* s = std::getenv("QM_FUZZ_SECONDS"))
        seconds = std::atof(s);
    std::vector<std::vector<unsigned char>> seeds;
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1]))
        if (e.is_regular_file() && e.path().extension() == ".xls") {
            std::ifstream f(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    if (seeds.empty()) {
        std::fprintf(stderr, "no .xls files in %s\n", argv[1]);
        return 2;
    }
    signal(SIGALRM, onAlarm);
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        signal(sig, onCrash);

    Random rng{20261216};
    std::string out;
    long runs = 0, converted = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < seconds) {
        g_input = seeds[rng.below(seeds.size())];
        if (runs % 16 != 0) // now and then a seed as it is
            mutate(g_input, rng);
        alarm(10);
        try {
            out.clear();
            xlsreader::convertWorkbook(g_input.data(), g_input.size(), ",", out, [](std::string& s) { s.clear(); });
            ++converted;
        } catch (const xlsreader::ReadError&) {
        } catch (const std::exception& e) {
            saveInput();
            std::fprintf(stderr, "an input threw %s: saved as fuzz-failure.xls\n", e.what());
            return 1;
        }
        alarm(0);
        ++runs;
    }
    std::printf("# fuzz.runs = %ld (%ld converted, %ld refused)\n", runs, converted, runs - converted);
    std::printf("# fuzz.clean_seconds = %.0f\n", elapsed());
    return 0;
}
