#include "backgroundwork.h"
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <exception>
#include <future>
#include <memory>

namespace qm {
namespace {

// The threads the work runs on, kept a while between pieces of work: a thread
// that ends after a large piece gives its memory caches back as it ends (some
// 20 ms after a check of 65,535 rows), which the window would wait for if it
// waited for the thread's end.
Q_GLOBAL_STATIC(QThreadPool, workThreads)

QThreadPool& threads()
{
    QThreadPool& pool = *workThreads();
    // Enough that work started from within another's wait never queues behind it.
    if (pool.maxThreadCount() < 8)
        pool.setMaxThreadCount(8);
    return pool;
}

} // namespace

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
    auto over = std::make_shared<std::promise<void>>();
    std::future<void> ended = over->get_future();
    threads().start([&, over] {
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
        over->set_value(); // the last touch of this call's state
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
    ended.wait();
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
