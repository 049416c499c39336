#include "searchindexbuild.h"
#include "db/searchindex.h"
#include "db/sqlite.h"
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace qm {

SearchIndexBuild buildSearchIndex(QWidget* parent, const QString& path)
{
    Connection connection(path, QStringLiteral("the search index"));
    if (searchindex::exists(connection.handle()))
        return SearchIndexBuild::AlreadyThere;

    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    bool built = false;
    std::exception_ptr failure;

    QApplication::setOverrideCursor(Qt::BusyCursor);
    QProgressDialog dialog(QStringLiteral("Building the search index of every article for the Find box…"),
                           QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("Progress_SearchIndex"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(300);

    QEventLoop loop;
    std::thread worker([&] {
        try {
            built = searchindex::build(connection.handle(), [&](qint64 d, qint64 t) {
                done = d;
                total = t;
                return !stop.load();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The dialog follows the worker; its Cancel stops the statement under way.
    QTimer follow;
    follow.setInterval(40);
    QObject::connect(&follow, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled() && !stop.exchange(true))
            connection.interrupt();
        if (total > 0 && dialog.maximum() != int(total))
            dialog.setMaximum(int(total));
        dialog.setValue(int(done));
    });
    follow.start();
    dialog.setValue(0);
    if (!finished)
        loop.exec();
    worker.join();
    follow.stop();
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
    return built ? SearchIndexBuild::Built : SearchIndexBuild::Cancelled;
}

} // namespace qm
