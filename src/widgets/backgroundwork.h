#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace qm {

// How a long piece of work shows while it runs on a thread of its own.
struct BackgroundWork {
    QString caption;    // the progress dialog's text
    QString objectName; // the progress dialog's
    int showAfterMs = 300;
    // When set, the dialog has Cancel: it stops the work's progress calls and
    // calls this (a connection's interrupt) to end the statement under way.
    std::function<void()> interrupt;
};

// What the work reports: done of total; false once the user cancelled.
using WorkProgress = std::function<bool(qint64 done, qint64 total)>;

// Runs work on a thread of its own while the window goes on answering: the busy
// cursor at once, a window-modal progress dialog past showAfterMs, the caller
// waiting in a local event loop until the work ends. What the work throws is
// thrown here once it has ended. Returns false when the user cancelled (an error
// the interrupted work threw is then not thrown).
bool runInBackground(QWidget* parent, const BackgroundWork& how, const std::function<void(const WorkProgress&)>& work);

} // namespace qm
