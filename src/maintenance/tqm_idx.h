#pragma once
#include "maintenancewindow.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace qm {
class DBEdit;
class DBMemo;
class DBGrid;
class DBLookupComboBox;
} // namespace qm

// Maintains the index entries. Besides the shared pattern: author and category
// chosen from lists, a count of what the last query found, an issue picker that
// fills volume and issue, and every post and delete written at once.
class Tqm_idx : public qm::MaintenanceWindow {
    Q_OBJECT
public:
    explicit Tqm_idx(QWidget* parent = nullptr);

    qm::RecordSet* Sqlite3DS_qm_idx;
    qm::DataSource* DS_qm_idx;
    qm::RecordSet* Sqlite3DS_qm_idx_count;
    qm::DataSource* DS_qm_idx_count;
    qm::RecordSet* Sqlite3DS_categories;
    qm::DataSource* DS_categories;
    // The author list's own rows: every author, whatever the authors window shows.
    qm::RecordSet* Sqlite3DS_authors;
    qm::DataSource* DS_authors;
    qm::RecordSet* Sqlite3DS_year_date;
    qm::DataSource* DS_year_date;
    qm::DBNavigator* DBN_qm_idx;

    QLabel* L_records_found;
    qm::DBEdit* DBE_records_found;
    QLabel* L_found;
    QLabel* L_volume;
    qm::DBEdit* DBE_volume;
    QToolButton* SBtn_calendar_volume_issue;
    QLabel* L_issue;
    qm::DBEdit* DBE_issue;
    QLabel* L_part;
    qm::DBEdit* DBE_part;
    QLabel* L_page;
    qm::DBEdit* DBE_page;
    QLabel* L_author_name;
    qm::DBLookupComboBox* DBLCB_author_name;
    QLabel* L_category;
    qm::DBLookupComboBox* DBLCB_categories;
    QLabel* L_title;
    qm::DBMemo* DBM_title;
    QLabel* L_author; // labels the notes
    qm::DBMemo* DBM_notes;

    QLineEdit* E_volume;
    QLineEdit* E_issue;
    QLineEdit* E_part;
    QLineEdit* E_page;
    QPlainTextEdit* M_title;
    QPlainTextEdit* M_notes;
    QLineEdit* E_cod_author; // key holders: never shown
    QLineEdit* E_cod_category;
    QLineEdit* E_messages;

    qm::DBGrid* DBG_year_date;
    QPushButton* Btn_accept_date;
    QPushButton* Btn_reject_date;

    void Btn_EntQryClick() override;
    void DBM_dateClick();
    void Btn_Accept_dateClick();
    void Btn_reject_dateClick();
    void Sqlite3DS_qm_idxAfterPost();
    QMenu* PM_qm_idx;            // popup on the window's background
    QAction* MI_FindDuplicates;  // the duplicates window, over the whole index
    void MI_FindDuplicatesClick();

    // Shows the window with entry key current: among the rows shown, or else
    // among the whole index's (read again for it).
    void showEntry(qint64 key);
    // Reads the entries and their count again (another window changed the
    // index), staying near the current row.
    void rereadEntries();
    // Before the entries are closed: an unposted entry is dropped; changes a refused
    // write left pending are written (throws, keeping them, when refused again).
    void writePendingEntries();
    // Before another window reads or changes the index: an entry being typed is
    // posted (a refused value throws, keeping it), and everything pending written.
    void postPendingEntries();

    // Posts an entry being typed, writes everything pending, then closes every
    // record set; throws, closing nothing, when the database refuses the write.
    void closeRecordSets() override;
    // The entries, and the author and category lists, follow an undo or redo.
    void historyApplied(const QStringList& tables) override;

protected:
    void FormShow() override;
    void beforeQuery() override;
    // Enter on the issue picker's grid is OK, Escape its Close.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void afterQuery(const QString& where, const QStringList& params) override;

private:
    // Builds the controls of the table and fills the members from them.
    void buildFromTable();
    void hidePicker();
    // Makes entry key current when it is among the rows read.
    bool moveToEntry(qint64 key);
    // (Re-)reads a list's whole table.
    void readList(qm::RecordSet* set, const QString& table);
    bool m_writingAll = false;
};

extern Tqm_idx* qm_idx;
