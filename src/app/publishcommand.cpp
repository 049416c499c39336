/*
 * Runs publishSite on a worker thread while a timer on the window's side watches it. start() asks
 * for the folder, clears the last run's state and launches the thread; poll() copies the progress
 * to the dialog and calls finish() once m_finished is set. Progress and cancelling pass through
 * atomics, while m_summary and m_error are written by the worker and read only after the join.
 * Cancelling is a request, answered at the worker's next progress call.
 */
#include "publishcommand.h"
#include "core/errors.h"
#include "db/countwords.h"
#include "db/dbpath.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/guardedconnect.h"
#include "widgets/settingspath.h"
#include <QDir>
#include <QLocale>
#include <QProgressDialog>
#include <QSettings>

namespace qm {

namespace {

// Decimal units and English style whatever the system's locale: 1500000 bytes read "1.5 MB".
QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::English).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

PublishCommand::PublishCommand(QWidget* window) : QObject(window), m_window(window)
{
    // Often enough for the bar to move smoothly; the thread never waits for it.
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] { guard([this] { poll(); }); });
}

PublishCommand::~PublishCommand()
{
    // Destroying a joinable std::thread ends the program, and the worker uses this object's
    // members, so it is joined first.
    stop();
}

void PublishCommand::stop()
{
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    m_thread.join();
    m_timer.stop();
    m_dialog.reset();
}

void PublishCommand::start()
{
    // The thread stays joinable until finish() or stop() joins it, so a run counts as running even
    // after the worker's last step.
    if (running())
        return;
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QString last = settings.value(QLatin1String(kPublishFolderKey)).toString();
    const QString folder =
        dialogs().chooseFolder(m_window, QStringLiteral("Publish as a website: the site's folder"), last);
    if (folder.isEmpty())
        return;
    // Comes before the folder is stored: an exception here leaves the remembered one unchanged.
    checkSiteFolder(folder);
    settings.setValue(QLatin1String(kPublishFolderKey), QDir::cleanPath(folder));
    settings.sync();

    m_folder = folder;
    m_done = 0;
    m_total = 0;
    m_cancel = false;
    m_finished = false;
    m_summary.reset();
    m_error = nullptr;
    m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Publishing the index as a website…"),
                                                 QStringLiteral("Cancel"), 0, 0, m_window);
    m_dialog->setObjectName(QStringLiteral("PD_PublishSite"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // Left on, these would reset or close the dialog at its maximum while the worker may still be
    // busy; finish() removes it.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, [this] {
        m_cancel = true;
        if (m_dialog)
            m_dialog->setLabelText(QStringLiteral("Stopping: the folder stays as it was…"));
    });
    m_dialog->show();

    const QString database = databasePath();
    m_thread = std::thread([this, database, folder] {
        // An exception leaving a thread's function would end the program, so it is kept for
        // finish() to rethrow.
        try {
            m_summary = publishSite(database, folder, [this](int done, int total) {
                m_total = total;
                m_done = done;
                return !m_cancel;
            });
        } catch (...) {
            m_error = std::current_exception();
        }
        // Set last, because poll() takes it as the sign that the outcome is complete.
        m_finished = true;
    });
    m_timer.start();
}

void PublishCommand::poll()
{
    if (m_dialog) {
        // Cancel, Escape or the dialog's close button.
        if (m_dialog->wasCanceled())
            m_cancel = true;
        const int total = m_total;
        if (total > 0 && m_dialog->maximum() != total)
            m_dialog->setMaximum(total);
        // m_done may be newer than the total just read, hence the cap.
        if (total > 0)
            m_dialog->setValue(std::min(int(m_done), total));
    }
    if (m_finished)
        finish();
}

void PublishCommand::finish()
{
    m_timer.stop();
    m_thread.join();
    m_dialog.reset();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    const QString where = QDir::toNativeSeparators(m_folder);
    // The summary decides, not m_cancel: a cancel that came too late still gets the normal report.
    if (!m_summary) {
        dialogs().message(m_window, QStringLiteral("Publishing was cancelled. The folder %1 is as it was.").arg(where));
        return;
    }
    const PublishSummary& s = *m_summary;
    QString text = QStringLiteral("Published %1 to %2: %3, %4 in all (%5).\n")
                       .arg(countOf(s.articles, QStringLiteral("article"), QStringLiteral("articles")), where,
                            countOf(s.pages, QStringLiteral("page"), QStringLiteral("pages")),
                            countOf(s.files, QStringLiteral("file"), QStringLiteral("files")), sizeText(s.bytes));
    text += countOf(s.changed, QStringLiteral("file is new or changed"), QStringLiteral("files are new or changed"));
    if (s.removed)
        text += QStringLiteral(", ") + countOf(s.removed, QStringLiteral("file removed"), QStringLiteral("files removed"));
    text += QStringLiteral(
        ".\nOpen index.html in the folder to search the index, or copy the whole folder to any web host.");
    dialogs().message(m_window, text);
}

} // namespace qm
