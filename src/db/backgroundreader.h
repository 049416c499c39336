#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace qm {

class Connection;

// Rows read by the worker, handed over as one piece: the cells' UTF-8 back to
// back and, per cell, its length (-1 for no value).
struct RowPiece {
    QByteArray text;
    std::vector<int> lengths;
    int columns = 0;
    int rows() const { return columns > 0 ? int(lengths.size()) / columns : 0; }
};

// Reads one statement at a time on a thread and connection of its own (its
// statements never write), so the
// window's thread never waits for the engine. Why a thread and not pieces read
// between events: a single step of the engine (the count of a whole view, the
// scan up to a rare first match) can take longer than a window may block.
//
// The owner's thread starts a job, takes what has arrived (take), and may wait
// for more (waitForMore). A newer start or stop interrupts the job under way;
// nothing of it is handed over afterwards.
class BackgroundReader {
public:
    struct Job {
        QString path;
        QString sql;
        QStringList params;       // bound as text, '' for an empty text
        std::vector<int> columns; // the result columns each row hands over
        std::function<void(sqlite3*)> initConnection;
    };
    struct Taken {
        std::vector<RowPiece> pieces;
        bool done = false;      // the statement ran to its end (or failed)
        int errorCode = 0;      // the engine's code when it failed
        QString errorMessage;   // and its message
        std::vector<bool> firstIsInteger; // per result column, once the first row was read
    };

    // arrived is called on the worker's thread whenever something can be taken.
    explicit BackgroundReader(QString owner, std::function<void()> arrived);
    ~BackgroundReader(); // interrupts the job and waits for the thread
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    void start(Job job);
    void stop();
    Taken take();
    // True while the current job has not been taken to its end.
    bool busy() const;
    // Waits until something arrives that was not taken yet, or the deadline.
    void waitForMore(std::chrono::steady_clock::time_point deadline);

    // Rows per piece: the first piece is a screenful, so it is there at once.
    static constexpr int kFirstPieceRows = 100;
    static constexpr int kPieceRows = 4096;

private:
    void run();
    void read(const Job& job, quint64 generation);
    bool deliver(quint64 generation, RowPiece&& piece);
    void finish(quint64 generation, int code, const QString& message);

    QString m_owner;
    std::function<void()> m_arrived;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;   // the worker: a job or the end
    std::condition_variable m_ready;  // the owner: something to take
    std::unique_ptr<Job> m_pending;
    quint64 m_generation = 0; // of the newest job started
    quint64 m_running = 0;    // of the job being read, 0 when none
    bool m_quit = false;
    // What the newest job handed over and was not taken yet.
    std::vector<RowPiece> m_pieces;
    bool m_done = true;
    bool m_taken = true; // the end of the newest job was taken
    int m_errorCode = 0;
    QString m_errorMessage;
    std::vector<bool> m_firstIsInteger;
    std::unique_ptr<Connection> m_db; // the worker's: opened, used and closed on its thread, interrupted from any
    std::thread m_thread;
};

} // namespace qm
