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

// Maintains table authors. What it writes, the index-entry window's author list
// reads again (recordsWritten).
class Tauthors : public qm::MaintenanceWindow {
    Q_OBJECT
public:
    explicit Tauthors(QWidget* parent = nullptr);

    qm::RecordSet* Sqlite3DS_authors;
    qm::DataSource* DS_authors;
    qm::DBNavigator* DBN_authors;
    QLabel* L_pk_author;
    QLabel* L_author_name;
    QLabel* L_notes;
    qm::DBEdit* DBE_pk_authors;
    qm::DBMemo* DBM_author_name;
    qm::DBMemo* DBM_notes;
    QLineEdit* E_pk_authors;
    QPlainTextEdit* M_author_name;
    QPlainTextEdit* M_notes;
    QMenu* PM_authors;                // popup on the window's background
    QAction* MI_AuthorBibliography;   // the current author's articles, printed

    void MI_AuthorBibliographyClick();
};

extern Tauthors* authors;
