#include "tcross_issue_date.h"
#include "widgets/dbcontrols.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

Tcross_issue_date* cross_issue_date = nullptr;

namespace {

qm::MaintenanceDescriptor crossIssueDateDescriptor()
{
    using K = qm::CriterionPair::Kind;
    using T = qm::FieldDef::Type;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("cross_issue_date");
    d.key = QStringLiteral("pk_cross_issue_date");
    d.fields = {
        {QStringLiteral("pk_cross_issue_date"), T::Integer, 0, true},
        {QStringLiteral("volume"), T::Integer, 0},
        {QStringLiteral("year"), T::Integer, 0},
        {QStringLiteral("issue"), T::Integer, 0},
        {QStringLiteral("date"), T::Text, 255},
        {QStringLiteral("periodicity"), T::Text, 255},
        {QStringLiteral("notes"), T::Text, 255},
    };
    d.clauseStart = QStringLiteral(" where 1 = 1 ");
    d.queryPrefix = QStringLiteral("Select * from cross_issue_date ");
    d.querySuffix = QStringLiteral(" order by volume, issue ");
    d.criteria = {
        {QStringLiteral("DBE_volume"), QStringLiteral("E_volume"), QStringLiteral(" and volume = "), K::Equality},
        {QStringLiteral("DBE_issue"), QStringLiteral("E_issue"), QStringLiteral(" and issue = "), K::Equality},
        {QStringLiteral("DBE_year"), QStringLiteral("E_year"), QStringLiteral(" and year = "), K::Equality},
        // A substring criterion in a one-line edit: any date text containing it.
        {QStringLiteral("DBE_date"), QStringLiteral("E_date"), QStringLiteral(" and date like "), K::Substring},
        {QStringLiteral("DBM_periodicity"), QStringLiteral("M_periodicity"), QStringLiteral(" and periodicity like "), K::Substring},
        {QStringLiteral("DBM_notes"), QStringLiteral("M_notes"), QStringLiteral(" and notes like "), K::Substring},
    };
    d.fixedBorder = true;
    d.showTopOffset = 50;
    d.showWidth = 815;
    d.showHeight = 375;
    return d;
}

} // namespace

Tcross_issue_date::Tcross_issue_date(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("cross_issue_date"), QStringLiteral("Cross Issue by date  (maintenance)"),
                            crossIssueDateDescriptor(), parent)
{
    Sqlite3DS_cross_issue_date = recordSet();
    DS_cross_issue_date = dataSource();
    DBN_cross_issue_date = navigator();
    DBN_cross_issue_date->move(112, 274);

    L_volume = makeLabel(QStringLiteral("L_volume"), QStringLiteral("Volume:"), 14, 17);
    DBE_volume = makeDBEdit(QStringLiteral("DBE_volume"), QStringLiteral("volume"), 112, 14, 80, 28);
    L_issue = makeLabel(QStringLiteral("L_issue"), QStringLiteral("Issue:"), 14, 45);
    DBE_issue = makeDBEdit(QStringLiteral("DBE_issue"), QStringLiteral("issue"), 112, 42, 80, 28);
    L_year = makeLabel(QStringLiteral("L_year"), QStringLiteral("Year:"), 14, 73);
    DBE_year = makeDBEdit(QStringLiteral("DBE_year"), QStringLiteral("year"), 112, 70, 80, 28);
    L_date = makeLabel(QStringLiteral("L_date"), QStringLiteral("Date:"), 14, 101);
    DBE_date = makeDBEdit(QStringLiteral("DBE_date"), QStringLiteral("date"), 112, 98, 80, 28);
    L_periodicity = makeLabel(QStringLiteral("L_periodicity"), QStringLiteral("Periodicity:"), 14, 127);
    DBM_periodicity = makeDBMemo(QStringLiteral("DBM_periodicity"), QStringLiteral("periodicity"), 112, 127, 690, 25);
    L_notes = makeLabel(QStringLiteral("L_notes"), QStringLiteral("Notes:"), 14, 152);
    DBM_notes = makeDBMemo(QStringLiteral("DBM_notes"), QStringLiteral("notes"), 112, 152, 690, 77);
    Btn_EntQry->move(487, 274);
    Btn_ExecQry->move(607, 274);

    E_volume = makeEdit(QStringLiteral("E_volume"), 28);
    E_issue = makeEdit(QStringLiteral("E_issue"), 28);
    E_year = makeEdit(QStringLiteral("E_year"), 28);
    E_date = makeEdit(QStringLiteral("E_date"), 28);
    M_periodicity = makeMemo(QStringLiteral("M_periodicity"), 26);
    M_notes = makeMemo(QStringLiteral("M_notes"), 77);

    chainTabOrder({DBM_periodicity, DBN_cross_issue_date, DBM_notes, DBE_volume, Btn_EntQry, Btn_ExecQry, E_volume,
                   M_notes, M_periodicity, Btn_Close, DBE_issue, E_issue, DBE_year, E_year, DBE_date, E_date});
    finishSetup();
    DBN_cross_issue_date->onClick = [this](qm::DBNavigator::Button b) { DBN_cross_issue_dateClick(b); };
    FormCreate();
}
