// Publishes an index database as a website from the command line, as the
// program's "Publish as a website…" does: for the browser test and the
// benchmarks.
//
//   publish_site --db QM_idx.db --out site
#include "core/errors.h"
#include "publish/publishsite.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype db = args.indexOf(QStringLiteral("--db")), out = args.indexOf(QStringLiteral("--out"));
    if (db < 0 || out < 0 || db + 1 >= args.size() || out + 1 >= args.size()) {
        std::fprintf(stderr, "usage: publish_site --db FILE --out DIR\n");
        return 2;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        const auto summary = qm::publishSite(args[db + 1], args[out + 1]);
        std::printf("articles %lld pages %d files %d bytes %lld changed %d removed %d seconds %.3f\n",
                    static_cast<long long>(summary->articles), summary->pages, summary->files,
                    static_cast<long long>(summary->bytes), summary->changed, summary->removed,
                    timer.nsecsElapsed() / 1e9);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "publish_site: %s\n", e.what());
        return 1;
    }
    return 0;
}
