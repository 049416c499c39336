#include "backgroundwork.h"
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace qm {

bool runInBackground(QWidget* parent, const BackgroundWork& how, const std::function<void(const WorkProgress&)>& work)
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;

    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    QProgressDialog dialog(how.caption, how.interrupt ? QStringLiteral("Cancel") : QString(), 0, 0, parent);
    dialog.setObjectName(how.objectName);
    if (!how.interrupt)
        dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(how.showAfterMs);

    QEventLoop loop;
    std::thread worker([&] {
        try {
            work([&](qint64 d, qint64 t) {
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
        if (how.interrupt && dialog.wasCanceled() && !stop.exchange(true))
            how.interrupt();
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
    dialog.reset();
    // Cancelled: an error is the interrupted statement's, the end the user asked for.
    if (stop)
        return false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace qm
