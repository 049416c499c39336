#include "tcategory.h"
#include "widgets/dbcontrols.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

Tcategory* category = nullptr;

namespace {

qm::MaintenanceDescriptor categoriesDescriptor()
{
    using K = qm::CriterionPair::Kind;
    using T = qm::FieldDef::Type;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("categories");
    d.key = QStringLiteral("pk_categories");
    d.fields = {
        {QStringLiteral("pk_categories"), T::Integer, 0, true},
        {QStringLiteral("category"), T::Text, 60},
        {QStringLiteral("notes"), T::Text, 100},
    };
    d.clauseStart = QStringLiteral(" where 1 = 1");
    // No ORDER BY: categories come in the database's own order.
    d.queryPrefix = QStringLiteral("Select * from categories ");
    d.deleteQuestion = QStringLiteral("Are You sure You want to delete the category: ");
    d.deleteNameControl = QStringLiteral("DBM_category");
    d.criteria = {
        {QStringLiteral("DBE_pk_categories"), QStringLiteral("E_pk_categories"), QStringLiteral(" and pk_categories = "), K::Equality},
        {QStringLiteral("DBM_category"), QStringLiteral("M_category"), QStringLiteral(" and category like "), K::Substring},
        {QStringLiteral("DBM_notes"), QStringLiteral("M_notes"), QStringLiteral(" and notes like "), K::Substring},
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
    Sqlite3DS_categories = recordSet();
    DS_categories = dataSource();
    DBN_categories = navigator();
    DBN_categories->move(114, 169);

    L_pk_categories = makeLabel(QStringLiteral("L_pk_categories"), QStringLiteral("Category code:"), 8, 17);
    DBE_pk_categories = makeDBEdit(QStringLiteral("DBE_pk_categories"), QStringLiteral("pk_categories"), 116, 14, 80, 28);
    L_category = makeLabel(QStringLiteral("L_category"), QStringLiteral("Category:"), 8, 41);
    DBM_category = makeDBMemo(QStringLiteral("DBM_category"), QStringLiteral("category"), 116, 41, 690, 25);
    L_notes = makeLabel(QStringLiteral("L_notes"), QStringLiteral("Notes:"), 8, 68);
    DBM_notes = makeDBMemo(QStringLiteral("DBM_notes"), QStringLiteral("notes"), 116, 68, 690, 90);
    Btn_EntQry->move(482, 169);
    Btn_ExecQry->move(594, 169);

    E_pk_categories = makeEdit(QStringLiteral("E_pk_categories"), 28);
    M_category = makeMemo(QStringLiteral("M_category"), 26);
    M_notes = makeMemo(QStringLiteral("M_notes"), 90);

    chainTabOrder({Btn_Close, DBE_pk_categories, E_pk_categories, DBM_category, DBM_notes, M_notes, DBN_categories,
                   Btn_EntQry, Btn_ExecQry, M_category});
    finishSetup();
    DBN_categories->onClick = [this](qm::DBNavigator::Button b) { DBN_categoriesClick(b); };
    FormCreate();
}
