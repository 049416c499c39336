#include "tqm_idx.h"
#include "tauthors.h"
#include "db/dbpath.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbgrid.h"
#include "widgets/guardedconnect.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

Tqm_idx* qm_idx = nullptr;

namespace {

const char* const kWholeViewCount = "Select count(*) as linhas from v_qm_idx";
const char* const kNothingFound = "No record was found obeying Your conditions.";

qm::MaintenanceDescriptor qmIdxDescriptor()
{
    using K = qm::CriterionPair::Kind;
    using T = qm::FieldDef::Type;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("qm_idx");
    d.key = QStringLiteral("pk_qm_idx");
    d.fields = {
        {QStringLiteral("pk_qm_idx"), T::Integer, 0, true},
        {QStringLiteral("volume"), T::Integer, 0},
        {QStringLiteral("issue"), T::Integer, 0},
        {QStringLiteral("page"), T::Integer, 0},
        {QStringLiteral("cod_category"), T::Integer, 0},
        {QStringLiteral("title"), T::Text, 100},
        {QStringLiteral("part"), T::Text, 10, false, Qt::AlignRight},
        {QStringLiteral("cod_author"), T::Integer, 0},
        {QStringLiteral("notes"), T::Text, 150},
    };
    // Written after every post and delete instead of on close.
    d.saveOnClose = false;
    d.clauseStart = QStringLiteral(" where 1 = 1");
    // No ORDER BY: entries come in the database's own order.
    d.queryPrefix = QStringLiteral("Select * from qm_idx ");
    d.criteria = {
        {QStringLiteral("DBE_volume"), QStringLiteral("E_volume"), QStringLiteral(" and volume = "), K::Equality},
        {QStringLiteral("DBE_issue"), QStringLiteral("E_issue"), QStringLiteral(" and issue = "), K::Equality},
        {QStringLiteral("DBE_part"), QStringLiteral("E_part"), QStringLiteral(" and part = "), K::Equality},
        {QStringLiteral("DBE_page"), QStringLiteral("E_page"), QStringLiteral(" and page = "), K::Equality},
        {QString(), QStringLiteral("E_cod_author"), QStringLiteral(" and cod_author = "), K::Equality},
        {QString(), QStringLiteral("E_cod_category"), QStringLiteral(" and cod_category = "), K::Equality},
        {QStringLiteral("DBM_title"), QStringLiteral("M_title"), QStringLiteral(" and title like "), K::Substring, true},
        {QStringLiteral("DBM_notes"), QStringLiteral("M_notes"), QStringLiteral(" and notes like "), K::Substring, true},
    };
    d.fixedBorder = true;
    d.showTopOffset = 20;
    d.showWidth = 880;
    d.showHeight = 480;
    return d;
}

QPixmap calendarPicture()
{
    QPixmap pm(15, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 14, 11);
    p.fillRect(1, 2, 13, 3, QColor(0xB0, 0x20, 0x20));
    for (int x = 3; x < 14; x += 3)
        for (int y = 6; y < 12; y += 2)
            p.drawPoint(x, y);
    return pm;
}

QColor menuColour() { return QApplication::palette("QMenu").color(QPalette::Window); }

void paintWith(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

Tqm_idx::Tqm_idx(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("qm_idx"), QStringLiteral("QM index  (maintenance)"), qmIdxDescriptor(),
                            parent)
{
    Sqlite3DS_qm_idx = recordSet();
    Sqlite3DS_qm_idx->SQL = QStringLiteral("select * from qm_idx");
    DS_qm_idx = dataSource();

    Sqlite3DS_qm_idx_count = new qm::RecordSet(QStringLiteral("Sqlite3DS_qm_idx_count"), this);
    Sqlite3DS_qm_idx_count->TableName = QStringLiteral("qm_idx");
    Sqlite3DS_qm_idx_count->SQL = QString::fromUtf8(kWholeViewCount);
    DS_qm_idx_count = new qm::DataSource(QStringLiteral("DS_qm_idx_count"), Sqlite3DS_qm_idx_count, this);

    Sqlite3DS_categories = new qm::RecordSet(QStringLiteral("Sqlite3DS_categories"), this);
    Sqlite3DS_categories->TableName = QStringLiteral("categories");
    DS_categories = new qm::DataSource(QStringLiteral("DS_categories"), Sqlite3DS_categories, this);

    Sqlite3DS_year_date = new qm::RecordSet(QStringLiteral("Sqlite3DS_year_date"), this);
    Sqlite3DS_year_date->SQL = QStringLiteral(
        "select   volume, issue, year, date from     cross_issue_date order by volume desc, issue desc ");
    Sqlite3DS_year_date->setDeclaredFields({
        {QStringLiteral("volume"), qm::FieldDef::Type::Integer, 0},
        {QStringLiteral("issue"), qm::FieldDef::Type::Integer, 0},
        {QStringLiteral("year"), qm::FieldDef::Type::Integer, 0},
        {QStringLiteral("date"), qm::FieldDef::Type::Text, 255},
    });
    DS_year_date = new qm::DataSource(QStringLiteral("DS_year_date"), Sqlite3DS_year_date, this);

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    std::vector<qm::ControlSpec> specs = sharedControls({100, 358}, {480, 358}, {600, 358});
    specs.insert(specs.end(), {
        {"L_records_found", K::Label, {612, 8, 127, 21}, "Your query found:"},
        // A display, bound to the count at every show.
        {"DBE_records_found", K::DataEdit, {732, 5, 75, 28}, {}, {}, none, qm::ReadOnly},
        {"L_found", K::Label, {812, 8, 54, 21}, "records"},
        {"L_volume", K::Label, qm::at(12, 17), "Volume:"},
        {"DBE_volume", K::DataEdit, {100, 14, 80, 28}, {}, {}, {DS_qm_idx, "volume"}},
        {"SBtn_calendar_volume_issue", K::ToolButton, {191, 31, 23, 19}},
        {"L_issue", K::Label, qm::at(12, 44), "Issue:"},
        {"DBE_issue", K::DataEdit, {100, 41, 80, 28}, {}, {}, {DS_qm_idx, "issue"}},
        {"L_part", K::Label, qm::at(12, 71), "Part:"},
        {"DBE_part", K::DataEdit, {100, 68, 80, 28}, {}, {}, {DS_qm_idx, "part"}},
        {"L_page", K::Label, qm::at(12, 99), "Page:"},
        {"DBE_page", K::DataEdit, {100, 96, 80, 28}, {}, {}, {DS_qm_idx, "page"}},
        {"L_author_name", K::Label, qm::at(12, 126), "Author(s):"},
        {"DBLCB_author_name", K::Lookup, {100, 123, 500, 28}, {}, {}, {DS_qm_idx, "cod_author"}},
        {"L_category", K::Label, qm::at(12, 153), "Category:"},
        {"DBLCB_categories", K::Lookup, {100, 150, 500, 28}, {}, {}, {DS_qm_idx, "cod_category"}},
        {"L_title", K::Label, qm::at(12, 179), "Article title:"},
        {"DBM_title", K::DataMemo, {100, 178, 770, 80}, {}, {}, {DS_qm_idx, "title"}},
        {"L_author", K::Label, qm::at(12, 261), "Notes:"},
        {"DBM_notes", K::DataMemo, {100, 260, 770, 80}, {}, {}, {DS_qm_idx, "notes"}},

        {"E_volume", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
        {"E_issue", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
        {"E_part", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::RightAligned | qm::Hidden},
        {"E_page", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
        {"M_title", K::Memo, {0, 0, 100, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
        {"M_notes", K::Memo, {0, 0, 100, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
        {"E_cod_author", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
        {"E_cod_category", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
        {"E_messages", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Centred | qm::ReadOnly | qm::Hidden},

        // The issue picker.
        {"DBG_year_date", K::Grid, {0, 0, 307, 206}, {},
         "Click on any field to chose a year/date then click OK to accept or on Exit to discard", {DS_year_date, {}},
         qm::Hidden},
        {"Btn_accept_date", K::Button, {0, 0, 50, 25}, "&OK", "Click to copy the chosen year and date to the form fields",
         none, qm::Hidden},
        {"Btn_reject_date", K::Button, {0, 0, 50, 25}, "&Close", "Click to leave the \"calendar\"", none, qm::Hidden},
    });
    const qm::BuiltControls built = buildWindow(specs);
    DBN_qm_idx = navigator();
    built.fill(L_records_found, "L_records_found");
    built.fill(DBE_records_found, "DBE_records_found");
    built.fill(L_found, "L_found");
    built.fill(L_volume, "L_volume");
    built.fill(DBE_volume, "DBE_volume");
    built.fill(SBtn_calendar_volume_issue, "SBtn_calendar_volume_issue");
    built.fill(L_issue, "L_issue");
    built.fill(DBE_issue, "DBE_issue");
    built.fill(L_part, "L_part");
    built.fill(DBE_part, "DBE_part");
    built.fill(L_page, "L_page");
    built.fill(DBE_page, "DBE_page");
    built.fill(L_author_name, "L_author_name");
    built.fill(DBLCB_author_name, "DBLCB_author_name");
    built.fill(L_category, "L_category");
    built.fill(DBLCB_categories, "DBLCB_categories");
    built.fill(L_title, "L_title");
    built.fill(DBM_title, "DBM_title");
    built.fill(L_author, "L_author");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_volume, "E_volume");
    built.fill(E_issue, "E_issue");
    built.fill(E_part, "E_part");
    built.fill(E_page, "E_page");
    built.fill(M_title, "M_title");
    built.fill(M_notes, "M_notes");
    built.fill(E_cod_author, "E_cod_author");
    built.fill(E_cod_category, "E_cod_category");
    built.fill(E_messages, "E_messages");
    built.fill(DBG_year_date, "DBG_year_date");
    built.fill(Btn_accept_date, "Btn_accept_date");
    built.fill(Btn_reject_date, "Btn_reject_date");

    SBtn_calendar_volume_issue->setIcon(calendarPicture());
    SBtn_calendar_volume_issue->setFocusPolicy(Qt::NoFocus);
    paintWith(SBtn_calendar_volume_issue, QPalette::Button, QColor(0xC0, 0xDC, 0xC0));   // money green
    // The authors window is made first; without it the list stays empty.
    if (authors)
        DBLCB_author_name->setListSource(authors->DS_authors, QStringLiteral("pk_authors"),
                                         QStringLiteral("author_name"));
    DBLCB_categories->setListSource(DS_categories, QStringLiteral("pk_categories"), QStringLiteral("category"));

    DBG_year_date->setColumns({
        {QStringLiteral("volume"), QStringLiteral("volume"), 60},
        {QStringLiteral("issue"), QStringLiteral("issue"), 45},
        {QStringLiteral("year"), QStringLiteral("year"), 40},
        {QStringLiteral("date"), QStringLiteral("date"), 125},
    });
    DBG_year_date->setReadOnly(true);
    DBG_year_date->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBG_year_date->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DBG_year_date->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paintWith(DBG_year_date, QPalette::Base, menuColour());
    paintWith(Btn_accept_date, QPalette::Button, menuColour());
    paintWith(Btn_reject_date, QPalette::Button, menuColour());

    qm::connectGuarded(SBtn_calendar_volume_issue, &QToolButton::clicked, this, &Tqm_idx::DBM_dateClick);
    qm::connectGuarded(Btn_accept_date, &QPushButton::clicked, this, &Tqm_idx::Btn_Accept_dateClick);
    qm::connectGuarded(Btn_reject_date, &QPushButton::clicked, this, &Tqm_idx::Btn_reject_dateClick);
    qm::connectGuarded(Sqlite3DS_qm_idx, &qm::DataSet::AfterPost, this, &Tqm_idx::Sqlite3DS_qm_idxAfterPost);
    qm::connectGuarded(Sqlite3DS_qm_idx, &qm::DataSet::AfterDelete, this, &Tqm_idx::Sqlite3DS_qm_idxAfterPost);

    chainTabOrder({DBN_qm_idx, DBE_volume, DBE_issue, DBE_part, DBE_page, DBLCB_author_name, DBM_title, DBM_notes,
                   M_title, M_notes, E_volume, E_issue, E_part, E_page, DBE_records_found, Btn_EntQry, Btn_ExecQry,
                   E_cod_author, E_cod_category, DBLCB_categories, E_messages, Btn_Close});
}

void Tqm_idx::FormShow()
{
    placeForShow();
    // A bad font size ends the show here, the record sets left as they were.
    LoadDefaultValues();
    writePendingEntries();
    pointAtDatabase(Sqlite3DS_qm_idx, QStringLiteral("qm_idx"));
    Sqlite3DS_qm_idx->open();
    // The count keeps the statement of the last query, so it matches the entries
    // shown; before any query it counts the whole view.
    pointAtDatabase(Sqlite3DS_qm_idx_count, QStringLiteral("qm_idx"));
    Sqlite3DS_qm_idx_count->open();
    pointAtDatabase(Sqlite3DS_categories, QStringLiteral("categories"));
    Sqlite3DS_categories->open();
    DBE_records_found->bind(DS_qm_idx_count, QStringLiteral("linhas"));
}

void Tqm_idx::writePendingEntries()
{
    if (Sqlite3DS_qm_idx->state() == qm::DataSet::State::Edit
        || Sqlite3DS_qm_idx->state() == qm::DataSet::State::Insert)
        Sqlite3DS_qm_idx->cancel();
    if (Sqlite3DS_qm_idx->hasPendingChanges())
        Sqlite3DS_qm_idx->ApplyUpdates();
}

void Tqm_idx::Btn_EntQryClick()
{
    writePendingEntries();
    Sqlite3DS_qm_idx->close();
    Sqlite3DS_qm_idx_count->close();
    E_messages->hide();
    swapToCriteria();
    E_cod_author->clear();
    DBLCB_author_name->clearSelection(QStringLiteral("Select an author"));
    E_cod_category->clear();
    DBLCB_categories->clearSelection(QStringLiteral("Select an subject"));
}

void Tqm_idx::beforeQuery()
{
    E_messages->hide();
    // The lists are criteria only while criteria are entered; pressed while
    // browsing, ExecQry runs the last criteria again, as every other criterion does.
    if (enteringCriteria()) {
        E_cod_author->setText(DBLCB_author_name->keyValue());
        E_cod_category->setText(DBLCB_categories->keyValue());
    }
    writePendingEntries();
    Sqlite3DS_qm_idx_count->close();
}

void Tqm_idx::afterQuery(const QString& where, const QStringList& params)
{
    // The count of what the query found.
    DBE_records_found->bind(DS_qm_idx_count, QStringLiteral("linhas"));
    Sqlite3DS_qm_idx_count->SQL = QStringLiteral("Select count(*) as linhas from qm_idx ") + where;
    Sqlite3DS_qm_idx_count->Params = params;
    Sqlite3DS_qm_idx_count->open();
    if (DBE_records_found->text() == QLatin1String("0")) {
        E_messages->setGeometry(129, windowHeight() - 35, 400, E_messages->height());
        E_messages->setText(QString::fromUtf8(kNothingFound));
        E_messages->show();
    }
}

void Tqm_idx::Sqlite3DS_qm_idxAfterPost()
{
    // Written at once. A refused write is reported and stays pending, so the next
    // post, query, show or the end of the run tries it again; nothing is dropped.
    if (m_writingAll)
        return;   // the write under way takes this row along
    Sqlite3DS_qm_idx->ApplyUpdates();
}

void Tqm_idx::DBM_dateClick()
{
    if (!Sqlite3DS_year_date->active()) {
        Sqlite3DS_year_date->setFileName(qm::databasePath());
        Sqlite3DS_year_date->open();
    }
    DBG_year_date->move(320, 90);
    DBG_year_date->show();
    DBG_year_date->raise();
    const QRect g = DBG_year_date->geometry();
    Btn_accept_date->move(g.left() + g.width() + 10, g.top() + 10);
    Btn_accept_date->show();
    Btn_accept_date->raise();
    Btn_reject_date->move(Btn_accept_date->x(), Btn_accept_date->y() + Btn_accept_date->height() + 10);
    Btn_reject_date->show();
    Btn_reject_date->raise();
}

void Tqm_idx::Btn_Accept_dateClick()
{
    if (Sqlite3DS_year_date->active() && Sqlite3DS_year_date->recNo() >= 0) {
        // The first two fields of the picked row: volume and issue.
        const QString volume = Sqlite3DS_year_date->fieldText(0);
        const QString issue = Sqlite3DS_year_date->fieldText(1);
        if (enteringCriteria()) {
            // The criteria stand where the entry's fields were: fill what is seen.
            E_volume->setText(volume);
            E_issue->setText(issue);
            E_part->setFocus();
        } else {
            DBE_volume->setTextAsTyped(volume);
            DBE_issue->setTextAsTyped(issue);
            DBE_part->setFocus();
        }
    }
    hidePicker();
}

void Tqm_idx::Btn_reject_dateClick() { hidePicker(); }

void Tqm_idx::hidePicker()
{
    DBG_year_date->hide();
    Btn_accept_date->hide();
    Btn_reject_date->hide();
}

void Tqm_idx::closeRecordSets()
{
    // At the end of the run an entry typed but not posted is posted as well, as the
    // windows that save on close do, and everything pending is written in one go;
    // a refused write throws before anything is closed.
    if (Sqlite3DS_qm_idx->active()) {
        QScopedValueRollback<bool> writing(m_writingAll, true);
        Sqlite3DS_qm_idx->ApplyUpdates();
    }
    Sqlite3DS_qm_idx->close();
    Sqlite3DS_qm_idx_count->close();
    Sqlite3DS_categories->close();
    Sqlite3DS_year_date->close();
}
