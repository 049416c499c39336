#include "datafolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qm {

QStringList seededFileNames()
{
    return {QStringLiteral("QM_idx.db"), QStringLiteral("QM_Indexes_help.htm")};
}

namespace {

// Copies under a temporary name first: an interrupted copy must not leave a
// half file that later starts would keep as the user's index.
QString copyNew(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    QFile source(from);
    if (!source.copy(part))
        return QStringLiteral("Could not copy %1 to %2: %3").arg(from, to, source.errorString());
    // The installed copy is read-only for the user; the user's own copy is not.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return QStringLiteral("Could not create %1.").arg(to);
    }
    return {};
}

} // namespace

QString prepareDataFolder(const QString& folder, const QString& seedFolder)
{
    if (folder.isEmpty())
        return QStringLiteral("No data folder was given.");
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir())
        return QStringLiteral("The data folder %1 is a file, not a folder.").arg(path);
    if (!QDir().mkpath(path))
        return QStringLiteral("The data folder %1 could not be made.").arg(path);
    {
        // The index, the logs and the converted workbook are all written here.
        QTemporaryFile probe(path + QStringLiteral("/.write-test-XXXXXX"));
        if (!probe.open())
            return QStringLiteral("The data folder %1 cannot be written: %2").arg(path, probe.errorString());
    }
    for (const QString& name : seededFileNames()) {
        const QString target = path + QLatin1Char('/') + name;
        if (QFileInfo::exists(target) || seedFolder.isEmpty())
            continue;
        const QString source = seedFolder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(source))
            continue;
        const QString failure = copyNew(source, target);
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

} // namespace qm
