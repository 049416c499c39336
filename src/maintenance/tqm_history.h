#pragma once
#include "widgets/formwindow.h"
#include <QString>

class QLabel;
class QPushButton;

namespace qm {
class DataSource;
class DBGrid;
class HistoryChangesSet;
class RecordSet;

// Ctrl+Z and Ctrl+Shift+Z (and the File menu's Undo and Redo): reverts the newest
// operation in effect, or makes the last undone one again, then every window
// shows what the index now holds. Refused with the reason on a read-only index.
void undoLastOperation();
void redoLastOperation();
// Reverts one operation of the history, not only the newest.
void undoHistoryOperation(qint64 id);
// The menu items' captions: "Undo <summary>", or "Undo" when there is nothing to undo.
struct UndoRedoCaptions {
    QString undo;
    QString redo;
    bool canUndo = false;
    bool canRedo = false;
};
UndoRedoCaptions undoRedoCaptions();
} // namespace qm

// The History window: the operations of the index's history, newest first, and
// the row changes of the one selected; any of them can be undone on its own.
// Opened from a maintenance window's "History of this record", it lists the
// operations that changed that record.
class Tqm_history : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_history(QWidget* parent = nullptr);

    qm::RecordSet* Sqlite3DS_history;
    qm::DataSource* DS_history;
    qm::HistoryChangesSet* Sqlite3DS_history_changes;
    qm::DataSource* DS_history_changes;
    QLabel* L_since;
    qm::DBGrid* DBG_operations;
    QLabel* L_changes;
    qm::DBGrid* DBG_changes;
    QPushButton* Btn_UndoOperation;
    QPushButton* Btn_AllOperations;
    QPushButton* Btn_Close;

    // Shows the operations that changed one row of a table ("authors", key).
    void showRecord(const QString& table, qint64 key);

    void Btn_UndoOperationClick();
    void Btn_AllOperationsClick();
    void Btn_CloseClick();

protected:
    void FormShow() override;

private:
    // Reads the operations again (of the record, when one is chosen).
    void readOperations();
    void showChanges();
    void enableUndo();
    QString m_table; // the record shown, or none
    qint64 m_key = 0;
};

extern Tqm_history* qm_history;
