#pragma once
#include "dataset.h"
#include <memory>

namespace qm {

class Connection;
namespace history {
class ChangeReader;
}

// The row changes of one operation of the history, as rows to show (table, key,
// change, before, after); read-only. An operation of tens of thousands of rows
// (an import) arrives in pieces between events, as a query's rows do.
class HistoryChangesSet : public DataSet {
    Q_OBJECT
public:
    explicit HistoryChangesSet(const QString& name, QObject* parent = nullptr);
    ~HistoryChangesSet() override;

    void setFileName(const QString& path);
    // Reopens on the changes of operation op: all of them, or, with a table, the
    // change of that one row.
    void showOperation(qint64 op, const QString& table = {}, qint64 key = 0);

protected:
    void doOpen(Loader& loader) override;
    bool doApplyUpdates() override { return false; }
    void waitForRows() override;
    void stopReading() override;

private:
    // Adds up to count rows; true when the changes are all in.
    bool readPiece(Loader& loader, int count);
    void readMore();
    QString m_path;
    qint64 m_op = 0;
    QString m_table;
    qint64 m_key = 0;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<history::ChangeReader> m_reader;
};

} // namespace qm
