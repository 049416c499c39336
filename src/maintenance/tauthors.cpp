#include "tauthors.h"
#include "widgets/dbcontrols.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

Tauthors* authors = nullptr;

namespace {

qm::MaintenanceDescriptor authorsDescriptor()
{
    using K = qm::CriterionPair::Kind;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("authors");
    d.key = QStringLiteral("pk_authors");
    d.clauseStart = QStringLiteral(" where 1 = 1");
    d.queryPrefix = QStringLiteral("Select * from authors ");
    d.querySuffix = QStringLiteral(" order by pk_authors");
    d.deleteQuestion = QStringLiteral("Are You sure You want to delete the author: ");
    d.deleteNameControl = QStringLiteral("DBM_author_name");
    d.criteria = {
        {QStringLiteral("DBE_pk_authors"), QStringLiteral("E_pk_authors"), QStringLiteral(" and pk_authors = "), K::Equality},
        {QStringLiteral("DBM_author_name"), QStringLiteral("M_author_name"), QStringLiteral(" and author_name like "), K::Substring},
        {QStringLiteral("DBM_notes"), QStringLiteral("M_notes"), QStringLiteral(" and notes like "), K::Substring},
    };
    d.fixedBorder = true;
    d.showTopOffset = 50;
    d.showWidth = 815;
    d.showHeight = 275;
    return d;
}

} // namespace

Tauthors::Tauthors(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("authors"), QStringLiteral("Authors  (maintenance)"), authorsDescriptor(),
                            parent)
{
    Sqlite3DS_authors = recordSet();
    DS_authors = dataSource();
    DBN_authors = navigator();
    DBN_authors->move(112, 156);

    L_pk_author = makeLabel(QStringLiteral("L_pk_author"), QStringLiteral("Author code:"), 14, 17);
    DBE_pk_authors = makeDBEdit(QStringLiteral("DBE_pk_authors"), QStringLiteral("pk_authors"), 112, 14, 80, 28);
    L_author_name = makeLabel(QStringLiteral("L_author_name"), QStringLiteral("Author name:"), 14, 41);
    DBM_author_name = makeDBMemo(QStringLiteral("DBM_author_name"), QStringLiteral("author_name"), 112, 41, 690, 25);
    L_notes = makeLabel(QStringLiteral("L_notes"), QStringLiteral("Notes:"), 14, 68);
    DBM_notes = makeDBMemo(QStringLiteral("DBM_notes"), QStringLiteral("notes"), 112, 68, 690, 77);
    Btn_EntQry->move(487, 156);
    Btn_ExecQry->move(607, 156);

    E_pk_authors = makeEdit(QStringLiteral("E_pk_authors"), 28);
    M_author_name = makeMemo(QStringLiteral("M_author_name"), 26);
    M_notes = makeMemo(QStringLiteral("M_notes"), 77);

    chainTabOrder({DBM_author_name, DBN_authors, DBM_notes, DBE_pk_authors, Btn_EntQry, Btn_ExecQry, E_pk_authors,
                   M_notes, M_author_name, Btn_Close});
    finishSetup();
    DBN_authors->onClick = [this](qm::DBNavigator::Button b) { DBN_authorsClick(b); };
    FormCreate();
}
