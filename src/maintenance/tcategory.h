/*
 * Declares the window that edits the categories table, with its data access and controls as public
 * pointers for other code to reach by name.
 */
#pragma once
#include "maintenancewindow.h"

class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;

namespace qm {
class DBEdit;
class DBMemo;
} // namespace qm

// Maintains table categories.
class Tcategory : public qm::MaintenanceWindow {
    Q_OBJECT
public:
    explicit Tcategory(QWidget* parent = nullptr);

    qm::RecordSet* Sqlite3DS_categories;
    qm::DataSource* DS_categories;
    qm::DBNavigator* DBN_categories;
    QLabel* L_pk_categories;
    QLabel* L_category;
    QLabel* L_notes;
    qm::DBEdit* DBE_pk_categories;
    qm::DBMemo* DBM_category;
    qm::DBMemo* DBM_notes;
    // Search counterparts of the three data controls above; they are created hidden.
    QLineEdit* E_pk_categories;
    QPlainTextEdit* M_category;
    QPlainTextEdit* M_notes;
    QMenu* PM_categories; // popup on the window's background
};

extern Tcategory* category;
