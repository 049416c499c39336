#pragma once
#include "maintenancewindow.h"

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;

namespace qm {
class DBEdit;
class DBMemo;
} // namespace qm

// Maintains table cross_issue_date: the year, date and periodicity of every issue.
class Tcross_issue_date : public qm::MaintenanceWindow {
    Q_OBJECT
public:
    explicit Tcross_issue_date(QWidget* parent = nullptr);

    qm::RecordSet* Sqlite3DS_cross_issue_date;
    qm::DataSource* DS_cross_issue_date;
    qm::DBNavigator* DBN_cross_issue_date;
    QLabel* L_volume;
    QLabel* L_issue;
    QLabel* L_year;
    QLabel* L_date;
    QLabel* L_periodicity;
    QLabel* L_notes;
    qm::DBEdit* DBE_volume;
    qm::DBEdit* DBE_issue;
    qm::DBEdit* DBE_year;
    qm::DBEdit* DBE_date;
    qm::DBMemo* DBM_periodicity;
    qm::DBMemo* DBM_notes;
    QLineEdit* E_volume;
    QLineEdit* E_issue;
    QLineEdit* E_year;
    QLineEdit* E_date;
    QPlainTextEdit* M_periodicity;
    QPlainTextEdit* M_notes;
    QMenu* PM_cross_issue_date;  // popup on the window's background
    QAction* MI_IssueContents;   // the current issue's articles, printed

    void MI_IssueContentsClick();

protected:
    void FormShow() override;

private:
    // The Date box and its criterion take the width of the longest date at the
    // window's font: 80 at the least, up to the window's right margin.
    void fitDateBox();
};

extern Tcross_issue_date* cross_issue_date;
