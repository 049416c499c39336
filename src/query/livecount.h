#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

// Counts the matches of the criteria as they are being typed, off the
// user-interface thread. Each request replaces the one before: a count under
// way is interrupted at once, and the new one starts once typing has paused.
// The count runs on a read-only connection of its own that never writes, and
// nothing of it is logged or reported as an error: a count that cannot be
// made only gives failed().
namespace qm {

class LiveCountWorker;

class LiveCount : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 250;

    explicit LiveCount(QObject* parent = nullptr);
    ~LiveCount() override; // interrupts a count under way and waits for its thread

    // The database file; opened by the counting thread when it first counts.
    void setDatabasePath(const QString& path);
    void setPause(int ms);
    int pause() const { return m_pause.interval(); }

    // The count statement (a single select) and the values of its ?1, ?2, ...,
    // bound as text. Answered by counted() or failed(), unless a newer request
    // or cancel() comes first.
    void request(const QString& countStatement, const QStringList& params);
    // Nothing to count any more (criteria left, or criteria that cannot run).
    void cancel();

    // The message line's text for a count: "1,234 articles match".
    static QString matchesText(qint64 matches);
    // What the message line says between a keystroke and its count.
    static QString countingText();

signals:
    void counted(qint64 matches);
    void failed();

private:
    void startCount();
    void deliver(quint64 generation, bool ok, qint64 matches);

    QTimer m_pause;
    QString m_path;
    QString m_statement;
    QStringList m_params;
    quint64 m_generation = 0;
    std::unique_ptr<LiveCountWorker> m_worker;

    friend class LiveCountWorker;
};

} // namespace qm
