#include "workbookreader.h"
#include "core/errors.h"
#include "import/xlsreader/exitcodes.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QElapsedTimer>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qm {
namespace {

constexpr char kReaderName[] = "qm_xlsreader";
constexpr qint64 kMiB = qint64(1) << 20;

// Limits for one reading, from the workbook's size: far above what a sound
// workbook needs (import.convert_ratio guards the time of a 65,535-row one), so
// that only a reader gone wrong meets them.
struct Limits {
    rlim_t addressSpace;
    rlim_t cpuSeconds;
    rlim_t outputBytes;
    int wallMs;
};

Limits limitsFor(qint64 size)
{
    Limits l;
    l.addressSpace = rlim_t(384 * kMiB + 6 * size);
    l.cpuSeconds = rlim_t(1 + std::ceil(4.0 * double(size) / double(kMiB)));
    l.outputBytes = rlim_t(256 * kMiB + 16 * size);
    l.wallMs = int(l.cpuSeconds * 2 + 5) * 1000;
    return l;
}

void checkWorkbookFile(const QString& workbook, qint64* size)
{
    if (workbook.isEmpty())
        throw Error(QStringLiteral("No workbook was chosen, so there is nothing to convert."));
    const QFileInfo info(workbook);
    if (!info.exists())
        throw FileError(workbook, QStringLiteral("the file does not exist"));
    if (!info.isFile())
        throw FileError(workbook, QStringLiteral("not a file, so not an Excel 97-2003 workbook"));
    QFile f(workbook);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(workbook, QStringLiteral("the file cannot be opened: %1").arg(f.errorString()));
    *size = f.size();
    if (*size > kMaxWorkbookBytes)
        throw FileError(workbook, QStringLiteral("the file is larger than %1 MiB, too large for a workbook of articles")
                                      .arg(kMaxWorkbookBytes / kMiB));
    const QByteArray head = f.read(8);
    if (head.size() < 8 && f.error() != QFileDevice::NoError)
        throw FileError(workbook, QStringLiteral("the file cannot be read: %1").arg(f.errorString()));
    if (head.startsWith("PK\x03\x04"))
        throw FileError(workbook, QStringLiteral("not an Excel 97-2003 workbook: it is a newer zipped workbook "
                                                 "(save it as \"Excel 97-2003 Workbook\" first)"));
    // Every Excel 97-2003 workbook is a compound document, at least one 512-byte header long.
    static const QByteArray compoundDocument = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (head != compoundDocument || *size < 512)
        throw FileError(workbook, QStringLiteral("not an Excel 97-2003 workbook"));
}

struct Failure {
    QString reason;
    bool ofTextFile = false;
};

// Closes a descriptor when leaving the scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The reader, started on the workbook with its standard output on the text file
// and its standard error on a pipe.
struct ReaderProcess {
    pid_t pid = -1;
    Fd errors;
    Fd progress; // the reader's reports of lines written, when asked for
};

// The texts as a null-terminated array, as exec takes its arguments.
std::vector<char*> pointersTo(const QList<QByteArray>& texts)
{
    std::vector<char*> p;
    for (const QByteArray& t : texts)
        p.push_back(const_cast<char*>(t.constData()));
    p.push_back(nullptr);
    return p;
}

void spawnReader(const QString& workbook, const QString& textFile, const Limits& limits, ReaderProcess& reader,
                 bool reportProgress)
{
    const QByteArray program = QFile::encodeName(workbookReaderPath());
    // The reader puts itself under these limits before it opens the workbook.
    const QList<QByteArray> args = {program,
                                    QFile::encodeName(workbook),
                                    QLocale().decimalPoint().toUtf8(),
                                    QByteArray::number(qulonglong(limits.addressSpace)),
                                    QByteArray::number(qulonglong(limits.cpuSeconds)),
                                    QByteArray::number(qulonglong(limits.outputBytes))};
    std::vector<char*> argv = pointersTo(args);
    QList<QByteArray> environment;
    for (char** e = environ; *e; ++e)
        environment << QByteArray(*e);
    if (reportProgress)
        environment << QByteArray("QM_XLSREADER_PROGRESS_FD=3");
    std::vector<char*> envp = pointersTo(environment);

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        throw Error(QStringLiteral("The workbook reader cannot be started: %1").arg(qt_error_string(errno)));
    reader.errors.fd = errPipe[0];
    Fd errWrite{errPipe[1]};
    Fd progressWrite;
    if (reportProgress) {
        int progressPipe[2];
        if (::pipe2(progressPipe, O_CLOEXEC) != 0)
            throw Error(QStringLiteral("The workbook reader cannot be started: %1").arg(qt_error_string(errno)));
        reader.progress.fd = progressPipe[0];
        progressWrite.fd = progressPipe[1];
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray out = QFile::encodeName(textFile);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (reportProgress)
        posix_spawn_file_actions_adddup2(&actions, progressWrite.fd, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(&reader.pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw Error(QStringLiteral("The workbook reader %1 cannot be started: %2")
                        .arg(QFile::decodeName(program), qt_error_string(rc)));
}

// Collects the reader's messages (and its reports of lines written) until it ends
// or its time is up (then ends it), and turns how it ended into a failure (none
// when it succeeded). A progress that returns false ends the reader: cancelled.
Failure awaitReader(ReaderProcess& reader, const Limits& limits, const ConversionProgress& progress, bool* cancelled)
{
    QByteArray err;
    QByteArray reports;
    qint64 lines = 0;
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    bool stop = false;
    int progressFd = reader.progress.fd;
    for (;;) {
        bool goOn = true;
        try {
            goOn = !progress || progress(lines);
        } catch (...) {
            // No reader is left running behind an error.
            ::kill(reader.pid, SIGKILL);
            int ended = 0;
            while (::waitpid(reader.pid, &ended, 0) < 0 && errno == EINTR) {}
            throw;
        }
        if (!goOn) {
            stop = *cancelled = true;
            break;
        }
        const qint64 left = limits.wallMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p[2] = {{reader.errors.fd, POLLIN, 0}, {progressFd, POLLIN, 0}};
        // With a progress (the window's thread waiting), a short wait: the events
        // it lets through come at least this often.
        const int n = ::poll(p, progressFd >= 0 ? 2 : 1, int(progress ? std::min<qint64>(left, 10) : left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0) {
            if (progress)
                continue; // time to report; the time limit is checked above
            timedOut = true;
            break;
        }
        char buf[1024];
        if (progressFd >= 0 && p[1].revents) {
            const ssize_t got = ::read(progressFd, buf, sizeof buf);
            if (got > 0) {
                reports.append(buf, got);
                const qsizetype end = reports.lastIndexOf('\n');
                if (end >= 0) {
                    const qsizetype start = reports.lastIndexOf('\n', end - 1) + 1;
                    lines = reports.mid(start, end - start).toLongLong();
                    reports.remove(0, end + 1);
                }
            } else if (got == 0 || errno != EINTR) {
                progressFd = -1; // the reader has ended, or reports no more
            }
        }
        if (!p[0].revents)
            continue;
        const ssize_t got = ::read(reader.errors.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the reader has ended (or closed its messages)
        if (err.size() < 4096)
            err.append(buf, got);
    }
    int status = 0;
    for (;;) {
        if (timedOut || stop)
            ::kill(reader.pid, SIGKILL);
        const pid_t w = ::waitpid(reader.pid, &status, (timedOut || stop) ? 0 : WNOHANG);
        if (w == reader.pid)
            break;
        if (w < 0 && errno != EINTR)
            return {QStringLiteral("cannot be read: the reader's end was lost (%1)").arg(qt_error_string(errno))};
        if (w == 0) {
            if (clock.elapsed() >= limits.wallMs)
                timedOut = true;
            else
                ::usleep(2000);
        }
    }
    if (stop)
        return {};
    if (timedOut)
        return {QStringLiteral("took longer than %1 s to read").arg(limits.wallMs / 1000)};
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGXCPU))
        return {QStringLiteral("took longer than %1 s of processor time to read").arg(limits.cpuSeconds)};
    if (WIFSIGNALED(status))
        return {QStringLiteral("cannot be read: the workbook reader failed on it (signal %1)").arg(WTERMSIG(status))};
    const int code = WEXITSTATUS(status);
    if (code != xlsreader::Ok) {
        const QString reason = QString::fromUtf8(err.left(1000)).trimmed();
        if (reason.isEmpty())
            return {QStringLiteral("cannot be read (reader exit code %1)").arg(code)};
        return {reason, code == xlsreader::WriteFailed};
    }
    return {};
}

Failure runReader(const QString& workbook, const QString& textFile, qint64 size, const ConversionProgress& progress,
                  bool* cancelled)
{
    const Limits limits = limitsFor(size);
    ReaderProcess reader;
    spawnReader(workbook, textFile, limits, reader, bool(progress));
    return awaitReader(reader, limits, progress, cancelled);
}

} // namespace

QString workbookReaderPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kReaderName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(QM_XLSREADER_BUILD_PATH);
}

void convertWorkbook(const QString& workbook, const QString& textFile)
{
    convertWorkbook(workbook, textFile, {});
}

bool convertWorkbook(const QString& workbook, const QString& textFile, const ConversionProgress& progress)
{
    {
        QFile out(textFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileError(textFile, QStringLiteral("cannot be written: %1").arg(out.errorString()));
    }
    qint64 size = 0;
    checkWorkbookFile(workbook, &size);
    bool cancelled = false;
    const Failure failure = runReader(workbook, QFileInfo(textFile).absoluteFilePath(), size, progress, &cancelled);
    if (cancelled) {
        QFile::resize(textFile, 0);
        return false;
    }
    if (failure.ofTextFile)
        throw FileError(textFile, failure.reason); // the lines written so far stay
    if (!failure.reason.isEmpty()) {
        // Nothing of a workbook that failed is kept.
        QFile::resize(textFile, 0);
        throw FileError(workbook, failure.reason);
    }
    return true;
}

} // namespace qm
