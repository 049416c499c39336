// What the query window does with the matches: export, print and copy them.
#include "tv_qm_idx_query_g.h"
#include "db/countwords.h"
#include "db/recordset.h"
#include "results/copymatches.h"
#include "results/exportmatches.h"
#include "results/printmatches.h"
#include "widgets/controlfactory.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/fontsettings.h"
#include "widgets/guardedconnect.h"
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSettings>
#include <QTimer>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace {

// More pages than this are printed only after a question.
constexpr int kPagesWithoutQuestion = 100;

// The magazine's title in copied references ("[References]" "Magazine=").
const QString kMagazineKey = QStringLiteral("References/Magazine");

// Ctrl+C (the platform's copy keys) on a widget runs copy instead of what the
// widget would do: a grid copies only the cell under the cursor.
class CopyKeys : public QObject {
public:
    // The filter is made a child of the widget it watches, so it goes when the widget goes and the
    // caller needs to keep no pointer.
    CopyKeys(QWidget* target, std::function<void()> copy) : QObject(target), m_copy(std::move(copy))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested first because the cast to QKeyEvent holds only for key events.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            qm::guard(m_copy);
            // True ends the key press here, so the widget does not also run its own copy and
            // overwrite the clipboard. That is so even when the callback found nothing to copy.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_copy;
};

// A progress dialog with Cancel that shows itself only when the work takes
// longer than a moment.
class WorkProgress {
public:
    // The range starts as 0 to 0 because the total is not known yet; the first progress call sets
    // it.
    WorkProgress(QWidget* parent, const QString& text) : m_dialog(text, QStringLiteral("Cancel"), 0, 0, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        // Reaching the maximum must neither reset nor hide the dialog: it stays until this object
        // is destroyed at the end of the work.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setMinimumDuration(400);
        m_dialog.setValue(0);
    }
    // Tells the dialog how far the work is; false when the user cancelled.
    bool operator()(int done, int total)
    {
        if (m_dialog.maximum() != total)
            m_dialog.setMaximum(total);
        // For a modal dialog setValue() also processes pending events. That is how a click on
        // Cancel gets through during the work and is seen by the next line, but it also means that
        // timers and other slots can run in the middle of an export or a layout.
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

// The magazine's title in references and citations: the setting, else the default.
QString magazineTitle()
{
    // Read at each call, so a changed title is used by the next copy or export. The default stands
    // in only for a missing key: a key present with an empty value gives an empty title.
    QSettings settings(qm::settingsFilePath(), QSettings::IniFormat);
    return settings.value(kMagazineKey, qm::defaultMagazineTitle()).toString();
}

} // namespace

// Builds the three menu items and ties them to the record set's state. The menu, the record set
// and the grid must exist before this runs, and a second call would add the items again.
void Tv_qm_idx_query_g::addResultItems()
{
    MI_ExportMatches = qm::named(PM_Query_G->addAction(QStringLiteral("Export matches…")), "MI_ExportMatches");
    MI_PrintMatches = qm::named(PM_Query_G->addAction(QStringLiteral("Print matches…")), "MI_PrintMatches");
    MI_CopyReference = qm::named(PM_Query_G->addAction(QStringLiteral("Copy reference")), "MI_CopyReference");
    // Their keys work anywhere in this window (not in the other windows of the
    // frame), and the menu shows them.
    MI_ExportMatches->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    MI_PrintMatches->setShortcut(QKeySequence::Print);
    MI_CopyReference->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    MI_CopyReference->setToolTip(QStringLiteral(
        "Copies the reference of the article shown, or of each row selected in the grid; Ctrl+C in the "
        "grid copies the selected rows as a table."));
    for (QAction* a : {MI_ExportMatches, MI_PrintMatches, MI_CopyReference}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setShortcutVisibleInContextMenu(true);
        // A shortcut with this context is tied to the widgets that hold the action, so being in
        // the popup menu is not enough: the window must hold it too.
        addAction(a);
    }
    qm::connectGuarded(MI_ExportMatches, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_ExportMatchesClick);
    qm::connectGuarded(MI_PrintMatches, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_PrintMatchesClick);
    qm::connectGuarded(MI_CopyReference, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_CopyReferenceClick);
    // Offered only while there are matches: entering criteria closes the record set.
    const auto followSet = [this] {
        for (QAction* a : {MI_ExportMatches, MI_PrintMatches, MI_CopyReference})
            a->setEnabled(Sqlite3DS_v_qm_idx->active());
    };
    connect(Sqlite3DS_v_qm_idx, &qm::DataSet::opened, this, followSet);
    connect(Sqlite3DS_v_qm_idx, &qm::DataSet::closed, this, followSet);
    // The signals report only later changes, so the state at this moment has to be applied by
    // hand.
    followSet();
    new CopyKeys(DBG_manyrows, [this] { copySelectedRows(); });
    wireReading();
}

// The matches and their count are loaded by two record sets that can finish in either order;
// reading is over when both have.
bool Tv_qm_idx_query_g::readingMatches() const
{
    return Sqlite3DS_v_qm_idx->loading() || Sqlite3DS_v_qm_idx_count->loading();
}

void Tv_qm_idx_query_g::stopReadingMatches()
{
    // Asked before the loads are stopped, because afterwards loading() no longer tells whether the
    // count had come in. With 1,200 rows read and a count of 3,400 the message is "Reading
    // stopped: 1,200 of 3,400 articles shown"; without the count it gives the first number alone.
    const bool countKnown = !Sqlite3DS_v_qm_idx_count->loading();
    Sqlite3DS_v_qm_idx->stopLoading();
    Sqlite3DS_v_qm_idx_count->stopLoading();
    const QString shown = QLocale(QLocale::English).toString(Sqlite3DS_v_qm_idx->rowCount());
    showResultMessage(countKnown ? QStringLiteral("Reading stopped: %1 of %2 articles shown")
                                       .arg(shown, QLocale(QLocale::English).toString(
                                                       Sqlite3DS_v_qm_idx_count->fieldText(QStringLiteral("linhas"))
                                                           .toLongLong()))
                                 : QStringLiteral("Reading stopped: %1 articles shown").arg(shown));
}

// The text is built from the rows read at the time of the call, so it has to be asked for again as
// rows arrive. Numbers are grouped the English way, like the sentence around them, whatever the
// system's locale.
QString Tv_qm_idx_query_g::readingText() const
{
    const QLocale english(QLocale::English);
    const QString read = english.toString(Sqlite3DS_v_qm_idx->rowCount());
    if (Sqlite3DS_v_qm_idx_count->loading() || !Sqlite3DS_v_qm_idx_count->active())
        return QStringLiteral("Reading the matches: %1 so far…").arg(read);
    return QStringLiteral("Reading the matches: %1 of %2…")
        .arg(read, english.toString(Sqlite3DS_v_qm_idx_count->fieldText(QStringLiteral("linhas")).toLongLong()));
}

// Connects the loading signals to the message line. m_readingShown records that the line holds the
// progress text, so that the handlers below update or hide that text and leave another message
// alone.
void Tv_qm_idx_query_g::wireReading()
{
    // Past a second of waiting for the last match, the message line says how far the reading is.
    m_readingProgress = new QTimer(this);
    m_readingProgress->setSingleShot(true);
    m_readingProgress->setInterval(1000);
    connect(m_readingProgress, &QTimer::timeout, this, [this] {
        m_readingShown = true;
        showResultMessage(readingText());
    });
    connect(Sqlite3DS_v_qm_idx, &qm::DataSet::waitingChanged, this, [this](bool waiting) {
        if (waiting) {
            m_readingProgress->start();
            return;
        }
        // A wait that ends within the second stops the timer before it fires, so quick reads do
        // not make the message line flicker.
        m_readingProgress->stop();
        if (m_readingShown) {
            m_readingShown = false;
            E_messages->hide();
        }
    });
    // The matches and their count fail together (a damaged file, a criterion too
    // large): told once, by the first.
    connect(Sqlite3DS_v_qm_idx, &qm::DataSet::readFailed, this, [this] { Sqlite3DS_v_qm_idx_count->stopLoading(); });
    connect(Sqlite3DS_v_qm_idx_count, &qm::DataSet::readFailed, this, [this] { Sqlite3DS_v_qm_idx->stopLoading(); });
    connect(Sqlite3DS_v_qm_idx, &qm::DataSet::rowsAppended, this, [this] {
        if (m_readingShown)
            E_messages->setText(readingText());
    });
}

// The action may run after this call has returned, so it must not refer to the caller's local
// variables; the callers here capture nothing but this.
void Tv_qm_idx_query_g::withAllMatches(std::function<void()> action)
{
    Sqlite3DS_v_qm_idx->whenLoaded(std::move(action));
}

// Takes titles and fields from the grid's model in its column order, so an exported file and a
// copied table have the same columns.
std::vector<qm::ExportColumn> Tv_qm_idx_query_g::exportColumns() const
{
    std::vector<qm::ExportColumn> cols;
    for (const qm::GridColumn& c : DBG_manyrows->dataModel()->columns())
        cols.push_back({c.title, c.field});
    return cols;
}

void Tv_qm_idx_query_g::MI_ExportMatchesClick()
{
    if (busy() || !Sqlite3DS_v_qm_idx->active())
        return;
    // The export covers the whole set, not just the rows read so far, so it waits for the last
    // match.
    withAllMatches([this] { exportMatches(); });
}

void Tv_qm_idx_query_g::exportMatches()
{
    const qm::SaveFileAnswer answer =
        qm::dialogs().saveFile(this, QStringLiteral("Export matches"), qm::exportFilters().join(QStringLiteral(";;")));
    if (answer.name.isEmpty())
        return;
    QString name = answer.name;
    // The format is settled before the suffix is added, since the suffix is derived from it.
    const qm::ExportFormat fmt = qm::exportFormatOf(name, answer.filter);
    // A name typed with a suffix is kept as it is: "my.list" already has the suffix "list", while
    // plain "matches" gets the format's own.
    if (QFileInfo(name).suffix().isEmpty()) {
        name += qm::exportSuffixOf(fmt);
        // The dialog asked about the name typed, not about this one.
        if (QFileInfo::exists(name)
            && qm::dialogs().question(
                   this,
                   QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(name)),
                   QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes)
            return;
    }
    // Passed below through std::ref because the dialog inside cannot be copied.
    WorkProgress progress(this, QStringLiteral("Exporting the matches…"));
    // When the export reports false, no success message is shown.
    if (!qm::exportMatches(*Sqlite3DS_v_qm_idx, exportColumns(), fmt, name, m_resultWords, std::ref(progress),
                           magazineTitle()))
        return;
    showResultMessage(QStringLiteral("Exported %1 to %2")
                          .arg(qm::countOf(Sqlite3DS_v_qm_idx->rowCount(), QStringLiteral("article"),
                                           QStringLiteral("articles")),
                               QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}

void Tv_qm_idx_query_g::MI_PrintMatchesClick()
{
    if (busy() || !Sqlite3DS_v_qm_idx->active())
        return;
    // As for the export, the page estimate and the printout need the complete set.
    withAllMatches([this] { printMatches(); });
}

void Tv_qm_idx_query_g::printMatches()
{
    QPrinter printer;
    // A long list is printed only when the user wants that many pages.
    const int pages = qm::MatchesPrintout(*Sqlite3DS_v_qm_idx, m_resultWords).estimatePages(&printer);
    // Exactly 100 pages go straight to the preview; 101 bring up the question.
    if (pages > kPagesWithoutQuestion) {
        const QLocale english(QLocale::English);
        const QString question = QStringLiteral("Print %1 on about %2 pages?")
                                     .arg(qm::countOf(Sqlite3DS_v_qm_idx->rowCount(), QStringLiteral("article"),
                                                      QStringLiteral("articles")),
                                          english.toString(pages));
        if (qm::dialogs().question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // The preview works on this printer without owning it, so the printer is declared first and
    // outlives the dialog.
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview_matches"));
    // The preview asks for painting again whenever its pages must be redone, such as after a
    // change of paper or orientation. Each request therefore lays out the matches afresh with its
    // own progress dialog, on the printer passed in, which hides the outer variable of that name.
    qm::connectGuarded(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        WorkProgress progress(this, QStringLiteral("Laying out the matches…"));
        qm::MatchesPrintout(*Sqlite3DS_v_qm_idx, m_resultWords).print(printer, std::ref(progress));
    });
    // Runs until the dialog is closed, which keeps the local printer alive for as long as it is
    // used.
    preview.exec();
}

// Unlike export and print, this does not wait for the last match: the rows it needs are already on
// screen.
void Tv_qm_idx_query_g::MI_CopyReferenceClick()
{
    if (busy())
        return;
    const qm::RecordSet& set = *Sqlite3DS_v_qm_idx;
    if (!set.active() || set.recNo() < 0)
        return;
    // The grid's selected rows, in the order shown; in the form (or with none
    // selected) the article on screen.
    std::vector<int> rows;
    if (!DBG_manyrows->isHidden())
        rows = selectedSetRows();
    // Covers both the form view and a grid without a selection; recNo() was checked above to be no
    // negative row.
    if (rows.empty())
        rows.push_back(set.recNo());
    QGuiApplication::clipboard()->setText(qm::referencesOf(set, rows, magazineTitle()));
}

// Translates the selected grid rows into row numbers of the record set. A grid row for which
// setRowOf() gives a negative number has no record behind it and is left out.
std::vector<int> Tv_qm_idx_query_g::selectedSetRows() const
{
    const qm::DataSetModel* model = DBG_manyrows->dataModel();
    std::vector<int> rows;
    for (const QModelIndex& i : DBG_manyrows->selectionModel()->selectedRows())
        if (const int r = model->setRowOf(i.row()); r >= 0)
            rows.push_back(r);
    // The selection model promises no order: rows picked as 7, 2, 5 come back as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Tv_qm_idx_query_g::copySelectedRows()
{
    const qm::DataSetModel* model = DBG_manyrows->dataModel();
    const qm::DataSet* set = model->dataSet();
    if (!set || !set->active())
        return;
    const std::vector<int> rows = selectedSetRows();
    // With nothing selected the clipboard keeps what it held.
    if (rows.empty())
        return;
    QGuiApplication::clipboard()->setText(qm::tabSeparatedRows(*set, exportColumns(), rows));
}
