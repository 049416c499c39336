#include "publishsite.h"
#include "sitemodel.h"
#include "sitepages.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qm {

namespace {

// What marks a folder as a site of this program: its front page says so.
const QByteArray kGeneratorMark = "<meta name=\"generator\" content=\"Quillmakers index\">";

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool isPublishedSite(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("index.html")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(4096).contains(kGeneratorMark);
}

bool isEmptyFolder(const QString& folder)
{
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Removes what a run of this program left beside the site ("<folder>.part",
// "<folder>.old"); a folder of that name that is someone else's is never touched.
void removeLeftover(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (!info.isDir() || (!isEmptyFolder(path) && !isPublishedSite(path)))
        throw Error(QStringLiteral("%1 is in the way of publishing, and this program did not make it. Move it "
                                   "elsewhere or choose another folder.")
                        .arg(native(path)));
    if (!QDir(path).removeRecursively())
        throw FileError(native(path), QStringLiteral("The folder could not be removed."));
}

// The files of a folder by relative path, for the count of what changed.
QSet<QString> filesUnder(const QString& folder)
{
    QSet<QString> files;
    const QDir root(folder);
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files.insert(root.relativeFilePath(it.next()));
    return files;
}

} // namespace

void checkSiteFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return;
    if (!info.isDir())
        throw FileError(native(folder), QStringLiteral("This is a file, not a folder."));
    if (!isEmptyFolder(folder) && !isPublishedSite(folder))
        throw Error(QStringLiteral("The folder %1 holds other files. Publishing replaces the whole folder: choose an "
                                   "empty folder or one this program published to before.")
                        .arg(native(folder)));
}

std::optional<PublishSummary> publishSite(const QString& databasePath, const QString& folder,
                                          const PublishProgress& progress)
{
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(target).isRoot())
        throw Error(QStringLiteral("A site can not be published into %1: choose a folder below it.").arg(native(target)));
    checkSiteFolder(target);
    const QString part = target + QStringLiteral(".part");
    const QString old = target + QStringLiteral(".old");

    SiteModel model;
    {
        Connection db(databasePath, QStringLiteral("Publish"), Connection::Access::ReadOnly);
        model = readSiteModel(db);
    }
    const SitePages pages(model);
    const int total = pages.fileCount();
    if (progress && !progress(0, total))
        return std::nullopt;

    // A part left by a run that was killed (the front page is its first file).
    removeLeftover(part);
    if (!QDir().mkpath(part))
        throw FileError(native(part), QStringLiteral("The folder could not be made."));
    struct PartGuard {
        QString path;
        bool keep = false;
        ~PartGuard()
        {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } partGuard{part};

    PublishSummary summary;
    summary.articles = qint64(model.articles.size());
    const bool hadSite = QFileInfo(target).isDir();
    QSet<QString> oldFiles = hadSite ? filesUnder(target) : QSet<QString>();
    QSet<QString> madeFolders;
    const QDir partDir(part), targetDir(target);
    int done = 0;
    const bool whole = pages.write([&](const QString& path, const QByteArray& bytes, bool page) {
        const QString folderOf = QFileInfo(path).path();
        if (folderOf != QLatin1String(".") && !madeFolders.contains(folderOf)) {
            if (!partDir.mkpath(folderOf))
                throw FileError(native(partDir.filePath(folderOf)), QStringLiteral("The folder could not be made."));
            madeFolders.insert(folderOf);
        }
        const QString name = partDir.filePath(path);
        QFile out(name);
        // Unbuffered: a short write (a full disk) shows at once.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw FileError(native(name), out.errorString());
        for (qsizetype at = 0; at < bytes.size();) {
            const qint64 n = out.write(bytes.constData() + at, bytes.size() - at);
            if (n <= 0)
                throw FileError(native(name), out.errorString());
            at += n;
        }
        out.close();
        if (out.error() != QFileDevice::NoError)
            throw FileError(native(name), out.errorString());

        bool same = false;
        if (oldFiles.remove(path)) {
            QFile before(targetDir.filePath(path));
            if (before.size() == bytes.size() && before.open(QIODevice::ReadOnly) && before.readAll() == bytes) {
                same = true;
                // The same bytes keep their time: a copy by size and time sends only what changed.
                QFile made(name);
                if (made.open(QIODevice::ReadWrite))
                    made.setFileTime(before.fileTime(QFileDevice::FileModificationTime),
                                     QFileDevice::FileModificationTime);
            }
        }
        if (!same)
            ++summary.changed;
        ++summary.files;
        summary.bytes += bytes.size();
        if (page)
            ++summary.pages;
        ++done;
        return !progress || progress(done, total);
    });
    if (!whole)
        return std::nullopt;
    summary.removed = int(oldFiles.size());
    if (progress && !progress(total, total))
        return std::nullopt;

    // The swap: the old site aside, the new one in its place, the old one gone.
    removeLeftover(old);
    if (hadSite && !QDir().rename(target, old))
        throw FileError(native(target), QStringLiteral("The folder could not be replaced: it may be open in "
                                                       "another program, or its parent folder can not be written."));
    if (!QDir().rename(part, target)) {
        if (hadSite)
            QDir().rename(old, target);
        throw FileError(native(target), QStringLiteral("The new site could not be put in the folder's place."));
    }
    partGuard.keep = true;
    if (hadSite)
        QDir(old).removeRecursively(); // the new site stands; a leftover is removed by the next run
    return summary;
}

} // namespace qm
