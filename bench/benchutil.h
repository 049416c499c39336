#pragma once
// Small timing helpers shared by the benchmarks: best-of-N wall time, and the
// one-line figure format "area.figure: value (bound B)".
#include <chrono>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <initializer_list>

namespace qmbench {

inline double bestSeconds(int runs, const std::function<void()>& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

// Prints the figure and returns whether it is within its bound.
inline bool figure(const char* name, double value, double bound)
{
    std::printf("%s: %.3f (bound %.3g)\n", name, value, bound);
    std::fflush(stdout);
    return value <= bound;
}

inline void info(const char* name, double value, const char* unit)
{
    std::printf("# %s = %.4f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The 180,000-article database (QM_BENCH_DB), its folder made the working
// directory where the program looks for it; empty, with a word on stderr, when
// it is not there.
inline QString enterBenchDatabase()
{
    const QString dbPath = qEnvironmentVariable("QM_BENCH_DB");
    if (dbPath.isEmpty() || !QFileInfo::exists(dbPath)) {
        std::fprintf(stderr, "QM_BENCH_DB does not name the benchmark database\n");
        return {};
    }
    QDir::setCurrent(QFileInfo(dbPath).absolutePath());
    return dbPath;
}

// Runs the events until no set is still reading its rows in the background.
template <typename Set>
void waitUntilRead(std::initializer_list<Set*> sets)
{
    auto reading = [&sets] {
        for (Set* s : sets)
            if (s->loading())
                return true;
        return false;
    };
    while (reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace qmbench
