#include "workbookreader.h"
#include "db/databaseerror.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <cmath>
#include <sys/resource.h>

namespace qm {
namespace {

constexpr char kReaderName[] = "qm_xlsreader";
constexpr qint64 kMiB = qint64(1) << 20;

// Limits for one reading, from the workbook's size. A sound workbook of 65,535
// rows (about 12 MiB) takes some 60 MiB and a fraction of a second; date cells cost
// the reader about 35 microseconds each, hence the CPU allowance per MiB. The
// memory floor admits a sheet that uses its whole 65,536 x 256 grid.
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
    if (head.startsWith("PK\x03\x04"))
        throw FileError(workbook, QStringLiteral("not an Excel 97-2003 workbook: it is a newer zipped workbook "
                                                 "(save it as \"Excel 97-2003 Workbook\" first)"));
    // Every Excel 97-2003 workbook is a compound document, at least one 512-byte header long.
    static const QByteArray compoundDocument = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (head != compoundDocument || *size < 512)
        throw FileError(workbook, QStringLiteral("not an Excel 97-2003 workbook"));
}

// The reader's exit code for a failed write of the text file.
constexpr int kWriteFailed = 7;

struct Failure {
    QString reason;
    bool ofTextFile = false;
};

Failure runReader(const QString& workbook, const QString& textFile, qint64 size)
{
    const Limits limits = limitsFor(size);
    QProcess reader;
    reader.setProgram(workbookReaderPath());
    reader.setArguments({workbook, QLocale().decimalPoint()});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardOutputFile(textFile, QIODevice::Truncate);
    // Runs in the child between fork and exec: only async-signal-safe calls.
    reader.setChildProcessModifier([limits] {
        const rlimit as{limits.addressSpace, limits.addressSpace};
        const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
        const rlimit fsize{limits.outputBytes, limits.outputBytes};
        const rlimit core{0, 0};
        setrlimit(RLIMIT_AS, &as);
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_FSIZE, &fsize);
        setrlimit(RLIMIT_CORE, &core);
    });
    reader.start();
    if (!reader.waitForStarted())
        throw Error(QStringLiteral("The workbook reader %1 cannot be started: %2")
                        .arg(reader.program(), reader.errorString()));
    if (!reader.waitForFinished(limits.wallMs)) {
        reader.kill();
        reader.waitForFinished();
        return {QStringLiteral("took too long to read: the workbook is damaged or not an Excel 97-2003 workbook")};
    }
    if (reader.exitStatus() == QProcess::CrashExit)
        return {QStringLiteral("cannot be read: the workbook is damaged or not an Excel 97-2003 workbook "
                               "(the reader stopped on it)")};
    if (reader.exitCode() != 0) {
        const QString reason = QString::fromUtf8(reader.readAllStandardError().left(1000)).trimmed();
        if (reason.isEmpty())
            return {QStringLiteral("cannot be read (reader exit code %1)").arg(reader.exitCode())};
        return {reason, reader.exitCode() == kWriteFailed};
    }
    return {};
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
    {
        QFile out(textFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileError(textFile, QStringLiteral("cannot be written: %1").arg(out.errorString()));
    }
    qint64 size = 0;
    checkWorkbookFile(workbook, &size);
    const Failure failure = runReader(workbook, QFileInfo(textFile).absoluteFilePath(), size);
    if (failure.ofTextFile)
        throw FileError(textFile, failure.reason);   // the lines written so far stay
    if (!failure.reason.isEmpty()) {
        // Nothing of a workbook that failed is kept.
        QFile::resize(textFile, 0);
        throw FileError(workbook, failure.reason);
    }
}

} // namespace qm
