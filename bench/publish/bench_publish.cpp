// Publishing the 180,000-article index as a website: the time of a whole run
// into an empty folder and the folder's size; then a republish of the same
// index, which must change no file.
#include "benchutil.h"
#include "publish/publishsite.h"
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString db = QString::fromLocal8Bit(qgetenv("QM_BENCH_DB"));
    const QString site = QDir::current().filePath(QStringLiteral("bench-publish-site"));
    QDir(site).removeRecursively();
    std::optional<qm::PublishSummary> summary;
    const double seconds = qmbench::bestSeconds(1, [&] { summary = qm::publishSite(db, site); });
    const double again = qmbench::bestSeconds(1, [&] {
        const auto second = qm::publishSite(db, site);
        qmbench::info("publish.republish_changed_files", second->changed, "files");
    });
    qmbench::info("publish.republish_seconds", again, "s");
    qmbench::info("publish.files", summary->files, "files");
    qmbench::info("publish.pages", summary->pages, "pages");
    bool ok = qmbench::figure("publish.seconds", seconds, 60);
    // The files' bytes (what a host stores and sends), in MiB.
    ok &= qmbench::figure("publish.site_mb", summary->bytes / 1048576.0, 60);
    QDir(site).removeRecursively();
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
