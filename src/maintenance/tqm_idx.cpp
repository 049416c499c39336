#include "tqm_idx.h"
#include "tauthors.h"
#include "tcategory.h"
#include "tqm_duplicates.h"
#include "core/errors.h"
#include "widgets/controlfactory.h"
#include "db/dbpath.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/guardedconnect.h"
#include "widgets/errorreport.h"
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

Tqm_idx* qm_idx = nullptr;

namespace {

const char* const kWholeViewCount = "Select count(*) as linhas from v_qm_idx";
// How long showing the window waits for the entries, the count and the authors.
constexpr int kShowWaitMs = 8;

const char* const kNothingFound = "No record was found obeying Your conditions.";

qm::MaintenanceDescriptor qmIdxDescriptor()
{
    using K = qm::FieldDesign::Kind;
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
        {"volume", K::Number, "DBE_volume", "E_volume"},
        {"issue", K::Number, "DBE_issue", "E_issue"},
        {"part", K::Number, "DBE_part", "E_part"},
        {"page", K::Number, "DBE_page", "E_page"},
        // The lists' keys, copied from them at ExecQry.
        {"cod_author", K::Lookup, {}, "E_cod_author"},
        {"cod_category", K::Lookup, {}, "E_cod_category"},
        {"title", K::Memo, "DBM_title", "M_title"},
        {"notes", K::Memo, "DBM_notes", "M_notes"},
    };
    d.fixedBorder = true;
    d.showTopOffset = 20;
    d.showWidth = 880;
    d.showHeight = 480;
    return d;
}

} // namespace

Tqm_idx::Tqm_idx(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("qm_idx"), QStringLiteral("QM index  (maintenance)"), qmIdxDescriptor(),
                            parent)
{
    Sqlite3DS_qm_idx = recordSet();
    Sqlite3DS_qm_idx->SQL = QStringLiteral("select * from qm_idx");
    DS_qm_idx = dataSource();
    // The whole index and the count of the whole view: the window answers while they are read.
    Sqlite3DS_qm_idx->setReadInBackground(true);

    Sqlite3DS_qm_idx_count = new qm::RecordSet(QStringLiteral("Sqlite3DS_qm_idx_count"), this);
    Sqlite3DS_qm_idx_count->TableName = QStringLiteral("qm_idx");
    Sqlite3DS_qm_idx_count->SQL = QString::fromUtf8(kWholeViewCount);
    Sqlite3DS_qm_idx_count->setReadInBackground(true);
    DS_qm_idx_count = new qm::DataSource(QStringLiteral("DS_qm_idx_count"), Sqlite3DS_qm_idx_count, this);

    Sqlite3DS_categories = new qm::RecordSet(QStringLiteral("Sqlite3DS_categories"), this);
    Sqlite3DS_categories->TableName = QStringLiteral("categories");
    DS_categories = new qm::DataSource(QStringLiteral("DS_categories"), Sqlite3DS_categories, this);

    Sqlite3DS_authors = new qm::RecordSet(QStringLiteral("Sqlite3DS_authors"), this);
    Sqlite3DS_authors->TableName = QStringLiteral("authors");
    Sqlite3DS_authors->setReadInBackground(true);
    DS_authors = new qm::DataSource(QStringLiteral("DS_authors"), Sqlite3DS_authors, this);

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

    buildFromTable();
    limitToCountingNumbers({QStringLiteral("volume"), QStringLiteral("issue"), QStringLiteral("page"),
                            QStringLiteral("part")},
                           {QStringLiteral("part")});

    qm::connectGuarded(SBtn_calendar_volume_issue, &QToolButton::clicked, this, &Tqm_idx::DBM_dateClick);
    qm::connectGuarded(Btn_accept_date, &QPushButton::clicked, this, &Tqm_idx::Btn_Accept_dateClick);
    qm::connectGuarded(Btn_reject_date, &QPushButton::clicked, this, &Tqm_idx::Btn_reject_dateClick);
    qm::connectGuarded(Sqlite3DS_qm_idx, &qm::DataSet::AfterPost, this, &Tqm_idx::Sqlite3DS_qm_idxAfterPost);
    qm::connectGuarded(Sqlite3DS_qm_idx, &qm::DataSet::AfterDelete, this, &Tqm_idx::Sqlite3DS_qm_idxAfterPost);
    // What the authors and categories windows write is listed here at once.
    if (authors)
        qm::connectGuarded(authors, &qm::MaintenanceWindow::recordsWritten, this,
                           [this] { readList(Sqlite3DS_authors, QStringLiteral("authors")); });
    if (category)
        qm::connectGuarded(category, &qm::MaintenanceWindow::recordsWritten, this,
                           [this] { readList(Sqlite3DS_categories, QStringLiteral("categories")); });

    PM_qm_idx = addPopupMenu(QStringLiteral("PM_qm_idx"), [] {});
    MI_FindDuplicates =
        qm::named(PM_qm_idx->addAction(QStringLiteral("Find duplicate articles…")), "MI_FindDuplicates");
    qm::connectGuarded(MI_FindDuplicates, &QAction::triggered, this, &Tqm_idx::MI_FindDuplicatesClick);

    DBG_year_date->installEventFilter(this);
    chainTabOrder({DBN_qm_idx,        DBE_volume,     SBtn_calendar_volume_issue,
                   DBE_issue,         DBE_part,       DBE_page,
                   DBLCB_author_name, DBM_title,      DBM_notes,
                   M_title,           M_notes,        E_volume,
                   E_issue,           E_part,         E_page,
                   DBE_records_found, Btn_EntQry,     Btn_ExecQry,
                   E_cod_author,      E_cod_category, DBLCB_categories,
                   E_messages,        Btn_Close});
}

void Tqm_idx::FormShow()
{
    placeForShow();
    // A bad font size ends the show here, the record sets left as they were.
    LoadDefaultValues();
    writePendingEntries();
    pointAtDatabase(Sqlite3DS_qm_idx, QStringLiteral("qm_idx"));
    // The count keeps the statement of the last query, so it matches the entries
    // shown; before any query it counts the whole view.
    pointAtDatabase(Sqlite3DS_qm_idx_count, QStringLiteral("qm_idx"));
    pointAtDatabase(Sqlite3DS_authors, QStringLiteral("authors"));
    // A short wait: showing the window also lays it out and reads the categories.
    qm::RecordSet::openTogether({Sqlite3DS_qm_idx, Sqlite3DS_qm_idx_count, Sqlite3DS_authors}, kShowWaitMs);
    readList(Sqlite3DS_categories, QStringLiteral("categories"));
    DBE_records_found->bind(DS_qm_idx_count, QStringLiteral("linhas"));
}

void Tqm_idx::readList(qm::RecordSet* set, const QString& table)
{
    pointAtDatabase(set, table);
    set->open();
}

void Tqm_idx::writePendingEntries()
{
    if (Sqlite3DS_qm_idx->state() == qm::DataSet::State::Edit
        || Sqlite3DS_qm_idx->state() == qm::DataSet::State::Insert)
        Sqlite3DS_qm_idx->cancel();
    if (Sqlite3DS_qm_idx->hasPendingChanges())
        Sqlite3DS_qm_idx->ApplyUpdates();
}

void Tqm_idx::postPendingEntries()
{
    const auto state = Sqlite3DS_qm_idx->state();
    if (state == qm::DataSet::State::Edit || state == qm::DataSet::State::Insert) {
        if (Sqlite3DS_qm_idx->modified())
            Sqlite3DS_qm_idx->post(); // written at once (AfterPost)
        else
            Sqlite3DS_qm_idx->cancel();
    }
    if (Sqlite3DS_qm_idx->hasPendingChanges())
        Sqlite3DS_qm_idx->ApplyUpdates();
}

void Tqm_idx::Btn_EntQryClick()
{
    writePendingEntries();
    Sqlite3DS_qm_idx->close();
    Sqlite3DS_qm_idx_count->close();
    E_messages->hide();
    criteriaOverlay().enter();
    E_cod_author->clear();
    DBLCB_author_name->clearSelection(QStringLiteral("Select an author"));
    E_cod_category->clear();
    DBLCB_categories->clearSelection(QStringLiteral("Select an subject"));
    focusFirstCriterion();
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
    Sqlite3DS_qm_idx_count->whenLoaded([this] {
        if (Sqlite3DS_qm_idx_count->fieldText(QStringLiteral("linhas")) == QLatin1String("0")) {
            // Between the navigator's row and the Close button, covering neither.
            qm::placeDesigned(E_messages, QRect(129, designHeight() - 82, 400, qm::designOf(E_messages).height()));
            E_messages->setText(QString::fromUtf8(kNothingFound));
            E_messages->show();
        }
    });
}

void Tqm_idx::Sqlite3DS_qm_idxAfterPost()
{
    // Written at once. A refused write is reported and stays pending, so the next
    // post, query, show or the end of the run tries it again; nothing is dropped.
    if (m_writingAll)
        return; // the write under way takes this row along
    Sqlite3DS_qm_idx->ApplyUpdates();
}

void Tqm_idx::DBM_dateClick()
{
    if (!Sqlite3DS_year_date->active()) {
        Sqlite3DS_year_date->setFileName(qm::databasePath());
        Sqlite3DS_year_date->open();
    }
    const QRect grid(QPoint(320, 90), qm::designOf(DBG_year_date).size());
    qm::placeDesigned(DBG_year_date, grid);
    DBG_year_date->show();
    DBG_year_date->raise();
    const QRect ok(QPoint(grid.left() + grid.width() + 10, grid.top() + 10), qm::designOf(Btn_accept_date).size());
    qm::placeDesigned(Btn_accept_date, ok);
    Btn_accept_date->show();
    Btn_accept_date->raise();
    qm::placeDesigned(Btn_reject_date,
                      QRect(QPoint(ok.left(), ok.top() + ok.height() + 10), qm::designOf(Btn_reject_date).size()));
    Btn_reject_date->show();
    Btn_reject_date->raise();
    DBG_year_date->setFocus(); // Enter picks, Escape leaves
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

void Tqm_idx::Btn_reject_dateClick()
{
    hidePicker();
    SBtn_calendar_volume_issue->setFocus();
}

bool Tqm_idx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG_year_date && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: qm::guard([this] { Btn_Accept_dateClick(); }); return true;
        case Qt::Key_Escape: qm::guard([this] { Btn_reject_dateClick(); }); return true;
        default: break;
        }
    }
    if (watched == DBG_year_date)
        return qm::FormWindow::eventFilter(watched, event); // its own keys for its rows
    return qm::MaintenanceWindow::eventFilter(watched, event);
}

void Tqm_idx::hidePicker()
{
    DBG_year_date->hide();
    Btn_accept_date->hide();
    Btn_reject_date->hide();
}

void Tqm_idx::historyApplied(const QStringList& tables)
{
    qm::MaintenanceWindow::historyApplied(tables);
    if (tables.contains(QStringLiteral("authors")) && Sqlite3DS_authors->active())
        readList(Sqlite3DS_authors, QStringLiteral("authors"));
    if (tables.contains(QStringLiteral("categories")) && Sqlite3DS_categories->active())
        readList(Sqlite3DS_categories, QStringLiteral("categories"));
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
    Sqlite3DS_authors->close();
    Sqlite3DS_year_date->close();
}

void Tqm_idx::MI_FindDuplicatesClick()
{
    // The scan reads the index as written: what is typed here goes first.
    postPendingEntries();
    if (!qm_duplicates) {
        auto* window = new Tqm_duplicates;
        if (mdiArea())
            mdiArea()->addSubWindow(window);
        window->hide();
        qm_duplicates = window;
    }
    qm_duplicates->findDuplicates();
}

bool Tqm_idx::moveToEntry(qint64 key)
{
    if (!Sqlite3DS_qm_idx->active())
        return false;
    const int col = Sqlite3DS_qm_idx->fieldIndex(QStringLiteral("pk_qm_idx"));
    const QString wanted = QString::number(key);
    for (int r = 0; r < Sqlite3DS_qm_idx->rowCount(); ++r)
        if (Sqlite3DS_qm_idx->value(r, col) == wanted) {
            Sqlite3DS_qm_idx->moveTo(r);
            return true;
        }
    return false;
}

void Tqm_idx::showEntry(qint64 key)
{
    showWindow();
    if (enteringCriteria())
        criteriaOverlay().leave();
    Sqlite3DS_qm_idx->whenLoaded([this, key] {
        if (moveToEntry(key))
            return;
        // Not among the rows of the last query: the whole index, then the entry.
        postPendingEntries();
        Sqlite3DS_qm_idx_count->close();
        E_messages->hide();
        const QString where = descriptor().clauseStart;
        runQuery(descriptor().queryPrefix + where + descriptor().querySuffix, {});
        afterQuery(where, {});
        Sqlite3DS_qm_idx->whenLoaded([this, key] {
            if (!moveToEntry(key))
                throw qm::Error(QStringLiteral("The entry %1 is no longer in the index.").arg(key));
        });
    });
}

void Tqm_idx::rereadEntries()
{
    if (!Sqlite3DS_qm_idx->active())
        return;
    postPendingEntries();
    const int row = Sqlite3DS_qm_idx->recNo();
    Sqlite3DS_qm_idx->close();
    Sqlite3DS_qm_idx_count->close();
    qm::RecordSet::openTogether({Sqlite3DS_qm_idx, Sqlite3DS_qm_idx_count}, kShowWaitMs);
    Sqlite3DS_qm_idx->whenLoaded([this, row] {
        if (row >= 0 && Sqlite3DS_qm_idx->rowCount() > 0)
            Sqlite3DS_qm_idx->moveTo(std::min(row, Sqlite3DS_qm_idx->rowCount() - 1));
    });
}
