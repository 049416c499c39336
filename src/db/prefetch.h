#pragma once
// Reading ahead at start-up: the tables the first windows open are read on a
// worker thread while the program builds its windows, and the record set that
// opens the same statement on the same file takes the rows and the connection.
#include "dataset.h"
#include "sqlite.h"
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

struct PrefetchedResult {
    std::unique_ptr<Connection> connection;
    std::vector<ResultColumn> columns;
    StoredRows rows;            // every column, each a field as its declared type makes it
    qint64 dataVersion = 0;     // the engine's data_version when the rows were read
};

namespace prefetch {

// Starts a worker that runs first() and then reads every row of each statement
// from file, each on a connection of its own. Nothing it meets is reported: a
// statement it could not read is simply opened as usual later.
void start(const QString& file, const QStringList& statements, std::function<void()> first = {});

// The rows of sql read ahead from file, if they were and no other connection
// has written to the database since. Waits for the worker. Each result is
// handed out once; its rows have a field per column as the column's declared
// type makes it.
std::unique_ptr<PrefetchedResult> take(const QString& file, const QString& sql);

// Waits for the worker to have read everything.
void wait();

// Waits for the worker and drops every result not taken.
void finish();

} // namespace prefetch
} // namespace qm
