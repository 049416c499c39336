#pragma once
#include "publish/publishsite.h"
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

class QProgressDialog;
class QWidget;

namespace qm {

// "Publish as a website…": asks for the folder, writes the site on a thread of
// its own behind a progress dialog with Cancel (the window stays live), and
// tells what was written. The last folder is kept in the settings file.
class PublishCommand : public QObject {
public:
    explicit PublishCommand(QWidget* window);
    ~PublishCommand() override;

    // The menu item's handler.
    void start();
    bool running() const { return m_thread.joinable(); }
    // Stops a run under way and waits for it: the folder stays as it was.
    void stop();
    // The progress dialog while a run is under way (tests).
    QProgressDialog* progressDialog() const { return m_dialog.get(); }

private:
    void poll();
    void finish();

    QWidget* m_window;
    std::unique_ptr<QProgressDialog> m_dialog;
    QTimer m_timer;
    std::thread m_thread;
    std::atomic<int> m_done{0}, m_total{0};
    std::atomic<bool> m_cancel{false}, m_finished{false};
    std::optional<PublishSummary> m_summary;
    std::exception_ptr m_error;
    QString m_folder;
};

// The settings key of the last folder published to.
inline constexpr const char* kPublishFolderKey = "Publish/Folder";

} // namespace qm
