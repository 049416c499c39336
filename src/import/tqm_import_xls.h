#pragma once
#include "widgets/formwindow.h"
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;

namespace qm {
class DataSource;
class DBEdit;
class DBGrid;
class DBNavigator;
class RecordSet;
class SdfDataSet;
class DuplicateMarks;
class ProbableCheck;
struct ImportRow;
struct SdfRecords;
} // namespace qm

// The import window: converts the chosen workbook to the delimited text file,
// shows the records of issues after the last registered one for review, and
// imports them (staging table, new authors and categories, new articles, log).
class Tqm_import_XLS : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_import_XLS(QWidget* parent = nullptr);
    ~Tqm_import_XLS() override;

    QLabel* L_qmw_last_issue;
    QLineEdit* E_qm_last_issue;
    QLabel* L_qm_last_volume;
    QLineEdit* E_qm_last_volume;
    qm::DBEdit* DBE_qm_last_issue;
    qm::DBEdit* DBE_qm_last_volume;
    QLabel* L_xls_index_rows;
    QLabel* L_xls_duplicates; // "N of M rows are already in the index; K more look like entries already there"
    QLabel* L_qm_odd_issues;  // entries of the index, and rows of the workbook, whose issue is not a
                              // whole number (hidden when none)
    QLineEdit* E_xls_index_rows;
    qm::DBGrid* DBG_qm_idx_import;
    qm::DBNavigator* DBN_qm_idx_import;
    QPushButton* Btn_analyze;
    QPushButton* Btn_Close;
    QProgressBar* PB_Import;
    // The open-file dialog (OD_import_XLS) is asked through qm::dialogs().

    qm::SdfDataSet* SdfDS_import;
    qm::DataSource* DS_import;
    qm::RecordSet* Sqlite3DS_qm_last_issue;
    qm::DataSource* DS_qm_last_issue;
    qm::RecordSet* Sqlite3DS_qm_last_volume;
    qm::DataSource* DS_qm_last_volume;
    qm::RecordSet* Sqlite3DS_xls_qm_index;

    // The first worksheet of the workbook ExcelFile into "fromExcel_QM2CSV.csv",
    // showing the lines read so far in a progress dialog whose Cancel ends the
    // reader; false when cancelled (the text file is then empty).
    bool Excel2CSV(const QString& ExcelFile);
    // The conversion's progress dialog, while a conversion runs (else null).
    QProgressDialog* conversionProgress() const { return m_conversionProgress; }
    void Btn_analyzeClick();
    void Btn_CloseClick();
    bool importRunning() const { return m_running; }
    // The checks of the loaded rows against the index, made by every load:
    // Exact counts the rows already in the index into L_xls_duplicates (one
    // statement) and marks the shown ones; Probable reads the index's entries once
    // and marks the rows that look like one of them, or like an earlier row,
    // counting them too (after Exact, whose answer it takes).
    enum class RowChecks { Exact = 1, Probable = 2, Both = 3 };
    // Runs them on a thread of its own, on the rows as the text file holds them
    // (the set's rows as loaded), while the window goes on answering (its grid and
    // buttons held meanwhile), behind a progress dialog (Progress_ImportCheck)
    // whose Cancel stops them: false then, the rows unmarked and L_xls_duplicates
    // saying so.
    bool checkLoadedRows(qint64 lastIssue, RowChecks checks = RowChecks::Both);
    void countRowsInIndex(qint64 lastIssue) { checkLoadedRows(lastIssue, RowChecks::Exact); }
    void markProbableRows(qint64 lastIssue) { checkLoadedRows(lastIssue, RowChecks::Probable); }
    // A check of the rows, or a read of the index before the workbook is asked
    // for, runs on a thread of its own (the window held meanwhile).
    bool checking() const { return m_checking; }
    bool checkingRows() const { return m_checkingRows; }
    // Whether the shown row (a visible row of SdfDS_import) is already in the index.
    bool isMarkedDuplicate(int row) const;
    // Whether the shown row looks like an entry (or an earlier row), and what it looks like.
    bool isProbableDuplicate(int row) const;
    QString probableNote(int row) const;
    // Stops a run under way at its next committed batch (or cancels a check of
    // the rows under way), then calls then (from the event loop, once it has ended).
    void stopThen(std::function<void()> then);
    // During a run, events are let through at least this often (tests set 0 to
    // have them after every record).
    int eventIntervalMs = 50;
    // Runs on the worker before the articles go in (tests hold the run there).
    std::function<void()> beforeAdding;
    void closeRecordSets() override;

    static constexpr int kDesignedRowsLabelLeft = 573;
    static constexpr int kDesignedRowsEditLeft = 733;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CheckHold;
    void createControls();
    void placeAndLayOut();
    void openLastValue(qm::RecordSet* set, qm::DBEdit* box, QLineEdit* shown, const QString& dbFile, const QString& sql,
                       const QString& field);
    void loadTextFile();
    void runImport();
    void ensureDuplicateTestIndex();
    void setRunning(bool running);
    void enableStartImport();
    void showOddIssues(const QString& dbFile);
    bool stagingTableExists();
    // Names the loaded rows whose Issue is no whole number (they are not listed).
    void noteWorkbookOddIssues();
    // The index's and the workbook's odd issues, in L_qm_odd_issues (hidden when none).
    void showOddIssuesNote();
    // After a run: the new last issue, the rows still new, Start Import off when none.
    void refreshAfterRun();
    // Both marks of the shown rows, again (after an insert or delete, and before a
    // run), on a thread of their own as at the load; false when cancelled.
    bool recheckShownRows();
    void recheckRow(int row);
    void showDuplicateCounts();
    // The grid, navigator and Start Import as a run or a check leaves them.
    void updateControls();
    // The shown rows' checked fields, copied a few thousand rows at a time with
    // the events let through in between.
    std::vector<qm::ImportRow> copyShownRows();
    // The checks, on the rows loaded or (openSet) on the rows the set is then opened with.
    bool checkRows(qint64 lastIssue, RowChecks checks, bool openSet);
    // A check was cancelled or failed: no marks, and the counts line says why.
    void unmark(const QString& why);
    bool m_running = false;
    bool m_checking = false;       // a check of the rows, or a read of the index, runs on its thread
    bool m_checkingRows = false;   // the one running is a check of the rows
    bool m_checkCancelled = false; // since the last load: no marks, none asked again
    bool m_stopRequested = false;
    QProgressDialog* m_conversionProgress = nullptr;
    std::function<void()> m_afterStop;
    QString m_summary;
    QString m_workbookName; // the file the records were loaded from, for the history
    QString m_indexOddIssues;
    QString m_workbookOddIssues;
    bool m_nothingLeft = false; // a run imported everything listed: Start Import is off
    qm::DuplicateMarks* m_marks = nullptr;
    int m_markedRows = 0; // the shown rows when the marks were last set
    std::unique_ptr<qm::ProbableCheck> m_probable; // the index as the last load read it
    // The records the set was last opened from: let go on the next load's worker
    // (their memory's return to the system takes some 20 ms).
    std::shared_ptr<const qm::SdfRecords> m_loadedRecords;
    std::vector<bool> m_exactStored;                // the stored rows already in the index
    int m_exactCount = 0;
    int m_probableCount = 0;
};

extern Tqm_import_XLS* qm_import_XLS;
