/*
 * Sets up the window that maintains the categories table, leaving the work on records to
 * qm::MaintenanceWindow. The descriptor is handed to the base constructor first; after that the
 * record set and data source are fetched, the controls designed and built, and their pointers
 * looked up by name. The same control names appear in the descriptor, the design and the look-up,
 * and must agree.
 */
#include "tcategory.h"
#include "widgets/dbedit.h"
#include "widgets/dbmemo.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

Tcategory* category = nullptr;

namespace {

qm::MaintenanceDescriptor categoriesDescriptor()
{
    using K = qm::FieldDesign::Kind;
    using T = qm::FieldDef::Type;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("categories");
    d.key = QStringLiteral("pk_categories");
    // The column names here are the ones that the criteria and the control bindings use; only the
    // key's entry sets the last flag.
    d.fields = {
        {QStringLiteral("pk_categories"), T::Integer, 0, true},
        {QStringLiteral("category"), T::Text, 60},
        {QStringLiteral("notes"), T::Text, 100},
    };
    // A condition true for every row, so that criteria can be added after it with "and". With none
    // added, the pieces join to a query for the whole table.
    d.clauseStart = QStringLiteral(" where 1 = 1");
    // No ORDER BY: categories come in the database's own order.
    d.queryPrefix = QStringLiteral("Select * from categories ");
    d.deleteQuestion = QStringLiteral("Are You sure You want to delete the category: ");
    d.deleteNameControl = QStringLiteral("DBM_category");
    // Column, data control and search control belong together in each row: notes is shown in
    // DBM_notes and searched through M_notes.
    d.criteria = {
        {"pk_categories", K::Number, "DBE_pk_categories", "E_pk_categories"},
        {"category", K::Memo, "DBM_category", "M_category"},
        {"notes", K::Memo, "DBM_notes", "M_notes"},
    };
    d.fixedBorder = false;
    d.showTopOffset = 20;
    d.showWidth = 815;
    d.showHeight = 275;
    // Left is computed with this width, then the final width is set.
    d.showPreWidth = 850;
    return d;
}

} // namespace

Tcategory::Tcategory(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("category"), QStringLiteral("Categories  (maintenance)"),
                            categoriesDescriptor(), parent)
{
    // Needed before the design, whose bindings copy DS_categories as it is at that moment.
    Sqlite3DS_categories = recordSet();
    DS_categories = dataSource();

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    // The window's own controls are added to the shared ones, so one buildWindow call makes them
    // all. The notes memo ends at 68 + 90 = 158, above the 169 given for the shared controls.
    std::vector<qm::ControlDesign> design = sharedControls({114, 169}, {482, 169}, {594, 169});
    design.insert(design.end(),
                  {
                      {"L_pk_categories", K::Label, qm::at(8, 17), "Category code:"},
                      {"DBE_pk_categories", K::DataEdit, {116, 14, 80, 28}, {}, {}, {DS_categories, "pk_categories"}},
                      {"L_category", K::Label, qm::at(8, 41), "Category:"},
                      {"DBM_category", K::DataMemo, {116, 41, 690, 25}, {}, {}, {DS_categories, "category"}},
                      {"L_notes", K::Label, qm::at(8, 68), "Notes:"},
                      {"DBM_notes", K::DataMemo, {116, 68, 690, 90}, {}, {}, {DS_categories, "notes"}},
                      {"E_pk_categories", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"M_category", K::Memo, {0, 0, 100, 26}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                      {"M_notes", K::Memo, {0, 0, 100, 90}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                  });
    const qm::BuiltControls built = buildWindow(design);
    DBN_categories = navigator();
    built.fill(L_pk_categories, "L_pk_categories");
    built.fill(DBE_pk_categories, "DBE_pk_categories");
    built.fill(L_category, "L_category");
    built.fill(DBM_category, "DBM_category");
    built.fill(L_notes, "L_notes");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_pk_categories, "E_pk_categories");
    built.fill(M_category, "M_category");
    built.fill(M_notes, "M_notes");

    // Takes pointer values, so it has to follow the fills above. The hidden search controls are in
    // the chain too; Qt passes over hidden widgets when Tab is pressed.
    chainTabOrder({Btn_Close, DBE_pk_categories, E_pk_categories, DBM_category, DBM_notes, M_notes, DBN_categories,
                   Btn_EntQry, Btn_ExecQry, M_category});
    // The popup on the window's background holds the record's history.
    addPopupMenu(QStringLiteral("PM_categories"), [] {});
    FormCreate();
}
