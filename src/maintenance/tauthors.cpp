/*
 * Sets up the window that maintains the authors table on top of qm::MaintenanceWindow. A
 * descriptor gives the base class the table, key, query pieces and search criteria; the
 * constructor then describes the controls, has them built in one call and looks their pointers up
 * by name. The popup menu adds a bibliography report, made from the fields of the current record.
 * Control names are plain strings repeated in descriptor, design and look-up, so a renamed control
 * has to be changed in all three.
 */
#include "tauthors.h"
#include "results/reports.h"
#include "widgets/controlfactory.h"
#include "widgets/dbedit.h"
#include "widgets/dbmemo.h"
#include "widgets/guardedconnect.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

Tauthors* authors = nullptr;

namespace {

qm::MaintenanceDescriptor authorsDescriptor()
{
    using K = qm::FieldDesign::Kind;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("authors");
    d.key = QStringLiteral("pk_authors");
    // The condition 1 = 1 holds for every row, so a criterion can follow with "and" whether or not
    // it is the first. The spaces at the ends of the three query pieces keep their words apart.
    d.clauseStart = QStringLiteral(" where 1 = 1");
    d.queryPrefix = QStringLiteral("Select * from authors ");
    d.querySuffix = QStringLiteral(" order by pk_authors");
    d.deleteQuestion = QStringLiteral("Are You sure You want to delete the author: ");
    d.deleteNameControl = QStringLiteral("DBM_author_name");
    // Each row ties a column to its data control and to the hidden control that takes its search
    // text: author_name goes with DBM_author_name and M_author_name.
    d.criteria = {
        {"pk_authors", K::Number, "DBE_pk_authors", "E_pk_authors"},
        {"author_name", K::Memo, "DBM_author_name", "M_author_name"},
        {"notes", K::Memo, "DBM_notes", "M_notes"},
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
    // Fetched before the design is written, because the bindings below copy the value of
    // DS_authors.
    Sqlite3DS_authors = recordSet();
    DS_authors = dataSource();

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    std::vector<qm::ControlDesign> design = sharedControls({112, 156}, {487, 156}, {607, 156});
    design.insert(design.end(),
                  {
                      {"L_pk_author", K::Label, qm::at(14, 17), "Author code:"},
                      {"DBE_pk_authors", K::DataEdit, {112, 14, 80, 28}, {}, {}, {DS_authors, "pk_authors"}},
                      {"L_author_name", K::Label, qm::at(14, 41), "Author name:"},
                      {"DBM_author_name", K::DataMemo, {112, 41, 690, 25}, {}, {}, {DS_authors, "author_name"}},
                      {"L_notes", K::Label, qm::at(14, 68), "Notes:"},
                      {"DBM_notes", K::DataMemo, {112, 68, 690, 77}, {}, {}, {DS_authors, "notes"}},
                      {"E_pk_authors", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"M_author_name", K::Memo, {0, 0, 100, 26}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                      {"M_notes", K::Memo, {0, 0, 100, 77}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                  });
    // The pointers can be looked up only after this call, and they must be filled before
    // chainTabOrder, which is passed their values.
    const qm::BuiltControls built = buildWindow(design);
    DBN_authors = navigator();
    built.fill(L_pk_author, "L_pk_author");
    built.fill(DBE_pk_authors, "DBE_pk_authors");
    built.fill(L_author_name, "L_author_name");
    built.fill(DBM_author_name, "DBM_author_name");
    built.fill(L_notes, "L_notes");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_pk_authors, "E_pk_authors");
    built.fill(M_author_name, "M_author_name");
    built.fill(M_notes, "M_notes");

    chainTabOrder({DBM_author_name, DBN_authors, DBM_notes, DBE_pk_authors, Btn_EntQry, Btn_ExecQry, E_pk_authors,
                   M_notes, M_author_name, Btn_Close});
    // The lambda reads MI_AuthorBibliography through this when it runs, so the action may be
    // created after the menu.
    PM_authors = addPopupMenu(QStringLiteral("PM_authors"), [this] {
        MI_AuthorBibliography->setEnabled(hasCurrentRecord());
    });
    MI_AuthorBibliography =
        qm::named(PM_authors->addAction(QStringLiteral("Author bibliography…")), "MI_AuthorBibliography");
    qm::connectGuarded(MI_AuthorBibliography, &QAction::triggered, this, &Tauthors::MI_AuthorBibliographyClick);
    addVariantItems(PM_authors, qm::variants::Kind::Author, DBM_author_name);
    FormCreate();
}

void Tauthors::MI_AuthorBibliographyClick()
{
    // Tested here as well as in the menu, since this public method can also be called without it.
    if (!hasCurrentRecord())
        return;
    const qm::RecordSet& set = *Sqlite3DS_authors;
    previewReport(qm::authorBibliography(set.fileName(), set.fieldText(QStringLiteral("pk_authors")),
                                         set.fieldText(QStringLiteral("author_name"))),
                  QStringLiteral("PrintPreview_bibliography"));
}
