// The import run of the import window: stages the shown records, adds the new
// authors and categories and the new articles, and logs the run.
#include "tqm_import_xls.h"
#include "import/duplicatecheck.h"
#include "import/importchecks.h"
#include "import/importstatements.h"
#include "import/duplicatemarks.h"
#include "import/sdfdataset.h"
#include "core/appendlog.h"
#include "db/backup.h"
#include "core/errors.h"
#include "db/countwords.h"
#include "db/namevariants.h"
#include "db/history.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "widgets/appglobals.h"
#include "widgets/backgroundwork.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSet>
#include <QPushButton>
#include <QTimer>
#include "widgets/dialogs.h"

using namespace qm::importsql;

namespace {

const QString kLogFile = QStringLiteral("ins_xls_QM_idx.log");

const QString kAuthorsPassed = QStringLiteral("Authors passed. Check the Authors table to see if successfully! ");
const QString kCategoriesPassed =
    QStringLiteral("Categories passed. Check the Categories table to see if successfully!");

// Field positions in the import record.
enum { woLine = 0, woVolume, woIssue, woPage, woCategory, woTitle, woPart, woAuthor, woNotes };

QString now()
{
    return qm::logTimeStamp();
}

// The import log: two lines per record; flushed when the run ends.
class ImportLog : public qm::AppendLog {
public:
    ImportLog()
        : AppendLog(kLogFile,
                    {QStringLiteral("cannot be opened for writing: %1"), QStringLiteral("cannot be written: %1")},
                    Flush::OnClose)
    {
        open();
    }
    void line(const QString& text) { writeLine(text); }
};

// Records share a transaction, committed before the interface handles events;
// each record has a savepoint of its own, so a failing record is undone alone
// and the records before it stay staged.
class StagingBatch {
public:
    explicit StagingBatch(qm::RecordSet* set) : m_set(set) {}
    void beginRecord()
    {
        if (!m_open) {
            m_set->executeChecked(QStringLiteral("begin immediate transaction;"));
            m_open = true;
        }
        m_set->executeChecked(QStringLiteral("savepoint qm_import_record;"));
        m_inRecord = true;
    }
    void endRecord()
    {
        m_set->executeChecked(QStringLiteral("release qm_import_record;"));
        m_inRecord = false;
    }
    void commit()
    {
        if (m_open) {
            m_set->executeChecked(QStringLiteral("commit;"));
            m_open = false;
        }
    }
    // After a failure: undoes the current record and keeps the ones before it;
    // false when those could not be kept either (a failed commit rolls them back).
    bool abandon() noexcept
    {
        bool kept = true;
        try {
            if (m_inRecord) {
                m_set->ExecuteDirect(QStringLiteral("rollback to qm_import_record;"));
                m_set->ExecuteDirect(QStringLiteral("release qm_import_record;"));
            }
            if (m_open) {
                m_set->ExecuteDirect(QStringLiteral("commit;"));
                if (m_set->lastResultCode() != 0) {
                    kept = false;
                    m_set->ExecuteDirect(QStringLiteral("rollback;"));
                }
            }
        } catch (...) {
            kept = false;
        }
        m_inRecord = m_open = false;
        return kept;
    }

private:
    qm::RecordSet* m_set;
    bool m_open = false;
    bool m_inRecord = false;
};

// Three double quotes in a row are removed, left to right, without overlap.
QString cleanAuthor(QString author)
{
    return author.replace(QStringLiteral("\"\"\""), QString());
}

// A workbook's author or category that is a known variant (and no name of its
// own in the index) is imported under the name it was merged into.
class VariantMapping {
public:
    explicit VariantMapping(const QString& dbFile)
    {
        qm::Connection db(dbFile, QStringLiteral("Sqlite3DS_xls_qm_index"), qm::Connection::Access::ReadOnly);
        if (!qm::variants::exists(db.handle()))
            return;
        load(db.handle(), qm::variants::Kind::Author, m_authors);
        load(db.handle(), qm::variants::Kind::Category, m_categories);
    }
    // The kept name of text, or nothing when text is a name of its own or no variant.
    std::optional<QString> author(const QString& text) const { return keptName(m_authors, text); }
    std::optional<QString> category(const QString& text) const { return keptName(m_categories, text); }

private:
    struct Names {
        qm::variants::Lookup variants;
        QSet<QString> own; // the names as the table holds them: an exact name is never mapped
    };
    static void load(sqlite3* db, qm::variants::Kind kind, Names& names)
    {
        names.variants = qm::variants::Lookup(db, kind);
        if (names.variants.empty())
            return;
        const qm::variants::KindTable& t = qm::variants::tableOf(kind);
        qm::Statement st(db, QStringLiteral("select %1 from %2").arg(t.name, t.table),
                         QStringLiteral("Sqlite3DS_xls_qm_index"));
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            names.own.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                                               sqlite3_column_bytes(st.get(), 0)));
        if (rc != SQLITE_DONE)
            st.fail(rc);
    }
    static std::optional<QString> keptName(const Names& names, const QString& text)
    {
        if (names.variants.empty() || names.own.contains(text))
            return std::nullopt;
        if (const auto kept = names.variants.find(text))
            return kept->name;
        return std::nullopt;
    }
    Names m_authors;
    Names m_categories;
};

QString logLine(const QStringList& values)
{
    QString s = QStringLiteral("insert into xls_qm_idx values( NULL, ");
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QLatin1Char('"') + values[i] + QLatin1Char('"');
    }
    return s + QStringLiteral(");");
}

} // namespace

void Tqm_import_XLS::Btn_analyzeClick()
{
    if (m_running || m_checking)
        return; // one run at a time, none under a check; the button is disabled meanwhile anyway
    runImport();
}

void Tqm_import_XLS::enableStartImport()
{
    // Off during a run or a check, when nothing is left to import, and in a read-only copy.
    Btn_analyze->setEnabled(!m_running && !m_checking && !m_nothingLeft && !qm::indexReadOnly());
}

void Tqm_import_XLS::setRunning(bool running)
{
    m_running = running;
    updateControls();
}

void Tqm_import_XLS::updateControls()
{
    enableStartImport();
    // The records under a run or a check stay as they are: no edits, no moves by the navigator.
    DBG_qm_idx_import->setReadOnly(m_running || m_checking);
    DBN_qm_idx_import->setEnabled(!m_running && !m_checking);
}

void Tqm_import_XLS::ensureDuplicateTestIndex()
{
    // The article insert looks up existing entries by issue; without an index
    // leading with it, every staged row scans the whole index.
    qm::RecordSet probe(QStringLiteral("Sqlite3DS_xls_qm_index"));
    probe.setFileName(Sqlite3DS_xls_qm_index->fileName());
    probe.SQL = QStringLiteral(
        "select count(*) as n from pragma_index_list('qm_idx') as l join pragma_index_info(l.name) as i "
        "where i.seqno = 0 and i.name = 'issue'");
    probe.open();
    const bool present = probe.fieldText(0).toInt() > 0;
    probe.close();
    if (!present)
        Sqlite3DS_xls_qm_index->executeChecked(QStringLiteral(
            "create index if not exists qm_idx_issue_volume_page on qm_idx (issue, volume, page, part, title);"));
}

void Tqm_import_XLS::stopThen(std::function<void()> then)
{
    m_stopRequested = true;
    m_afterStop = std::move(then);
    // A check of the rows only reads: it is cancelled as by its dialog's Cancel.
    if (m_checking && !m_running)
        if (auto* progress = findChild<QProgressDialog*>(QStringLiteral("Progress_ImportCheck")))
            progress->cancel();
}

void Tqm_import_XLS::runImport()
{
    if (qm::indexReadOnly())
        throw qm::Error(qm::readOnlyReason());
    // Checked before anything is touched: a run that could not go on would
    // otherwise drop the last run's staged rows for nothing.
    if (!SdfDS_import->active())
        throw qm::Error(QStringLiteral("No records are loaded: show the window again and choose a workbook."));
    // A record still being typed in the grid is imported as typed, as a move would post it.
    if (SdfDS_import->state() != qm::DataSet::State::Browse)
        SdfDS_import->post();
    bool ok = false;
    const qint64 rows = E_xls_index_rows->text().trimmed().toLongLong(&ok);
    if (!ok || rows <= 0)
        throw qm::ConversionError(
            QStringLiteral("\"Rows in the Excel  file:\" must hold the number of lines of the text file, a whole "
                           "number greater than 0, not \"%1\". Show the window again to reload the workbook.")
                .arg(E_xls_index_rows->text()));
    // A value that is no number would be stored as text and break the next import.
    const QString faults = qm::wholeNumberFaults(*SdfDS_import);
    if (!faults.isEmpty())
        throw qm::ConversionError(faults);
    // Entries typed since the window was shown, and edited issues, count too.
    // A check cancelled here is a run not started.
    if (!recheckShownRows())
        return;
    std::vector<int> shownRows(static_cast<std::size_t>(SdfDS_import->rowCount()));
    for (std::size_t r = 0; r < shownRows.size(); ++r)
        shownRows[r] = int(r);
    const QString shownJson = qm::DuplicateCheck::rowsAsJson(*SdfDS_import, shownRows, false);

    struct Running {
        Tqm_import_XLS* w;
        explicit Running(Tqm_import_XLS* window) : w(window)
        {
            w->m_stopRequested = false;
            w->setRunning(true);
        }
        ~Running()
        {
            w->setRunning(false);
            w->m_stopRequested = false;
            if (w->m_afterStop)
                QTimer::singleShot(0, w, std::exchange(w->m_afterStop, {}));
        }
    } running(this);

    const QString dbFile = Sqlite3DS_xls_qm_index->fileName();
    ImportLog log;
    qm::RecordSet* staging = Sqlite3DS_xls_qm_index;
    StagingBatch batch(staging);
    // A batch's lines reach the log once it is committed: the log lists no record
    // that a failed commit rolled back.
    QStringList committing;
    QString current; // the first line of the record being staged
    try {
        log.line(now() + QStringLiteral("  Begin of file import"));
        // Before any change: a run that cannot be undone from a copy does not start.
        const QString copy = qm::backupDatabase(dbFile);
        log.line(now() + QStringLiteral("  Backup of the index: ") + copy);
        ensureDuplicateTestIndex();
        const VariantMapping variants(dbFile);
        // Dropped and made again as one: a kill in between leaves the last run's table.
        staging->executeChecked(QStringLiteral("begin immediate transaction;"));
        try {
            staging->executeChecked(kDropStaging);
            staging->executeChecked(kCreateStaging);
            staging->executeChecked(QStringLiteral("commit;"));
        } catch (...) {
            staging->ExecuteDirect(QStringLiteral("rollback;"));
            throw;
        }
        staging->close();

        PB_Import->setValue(0);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const int count = SdfDS_import->rowCount();
        const auto commitBatch = [&] {
            batch.commit();
            for (const QString& l : std::as_const(committing))
                log.line(l);
            committing.clear();
        };
        // The records are read by position, so a click in the grid while events are
        // handled cannot make the run skip or repeat one. The cursor (and the grid's
        // current row with it) is moved when the window can be repainted: moving it
        // for every record would scroll the grid 65,535 times for nothing seen.
        for (int row = 0; row < count; ++row) {
            if (!staging->active())
                staging->open();
            batch.beginRecord();
            QStringList v;
            v.reserve(11);
            v << SdfDS_import->value(row, woLine) << SdfDS_import->value(row, woVolume)
              << SdfDS_import->value(row, woIssue) << SdfDS_import->value(row, woPage) << QStringLiteral("0")
              << SdfDS_import->value(row, woCategory) << SdfDS_import->value(row, woTitle)
              << SdfDS_import->value(row, woPart) << QStringLiteral("0")
              << cleanAuthor(SdfDS_import->value(row, woAuthor)) << SdfDS_import->value(row, woNotes);
            // The workbook's spelling is named on the line of an article it was mapped for.
            QString mapped;
            if (const auto kept = variants.author(v[9])) {
                mapped += QStringLiteral(" -- author \"%1\" is a variant of \"%2\"").arg(v[9], *kept);
                v[9] = *kept;
            }
            if (const auto kept = variants.category(v[5])) {
                mapped += QStringLiteral(" -- category \"%1\" is a variant of \"%2\"").arg(v[5], *kept);
                v[5] = *kept;
            }
            current = logLine(v) + mapped;
            staging->executeBound(kStageRecord, v, true);
            batch.endRecord();
            committing << current << current;
            current.clear();

            // The record after the move, or the last one once past the end.
            const int next = std::min(row + 1, count - 1);
            bool whole = false;
            const qint64 lineNo = SdfDS_import->value(next, woLine).trimmed().toLongLong(&whole);
            if (whole) // an edited Line that is no number leaves the bar where it is
                PB_Import->setValue(int(std::clamp<qint64>(100 * (lineNo + 1) / rows, 0, 100)));

            if (sinceEvents.elapsed() >= eventIntervalMs || row + 1 == count) {
                commitBatch();
                SdfDS_import->moveTo(next);
                QApplication::processEvents();
                sinceEvents.restart();
                if (m_stopRequested && row + 1 < count) {
                    log.line(now()
                             + QStringLiteral("  Import stopped by the user after %1 of %2 records: the "
                                              "records above are staged, no article was added")
                                   .arg(row + 1)
                                   .arg(count));
                    log.close();
                    return;
                }
            }
        }
        commitBatch();

        // The three statements take about a second for a full workbook against a
        // large index: they run on a worker, on a connection of its own (so that a
        // Cancel interrupts nothing of the window's), while the window answers.
        // The authors, the categories and the articles go in as one operation of
        // the history, so one undo takes the whole import back. The articles are
        // added with the count of the rows already in the index in that write
        // transaction: what another program wrote since the load is counted (and
        // left out by the insert) at the moment the articles go in.
        qint64 imported = 0;
        qint64 newAuthors = 0;
        qint64 newCategories = 0;
        int alreadyIndexed = 0;
        bool added = false;
        const QString owner = staging->name();
        qm::Connection adding(dbFile, owner);
        const bool whole = qm::runInBackground(
            this,
            {QStringLiteral("Adding the articles to the index..."), QStringLiteral("Progress_ImportAdd"), 1000,
             [&adding] { adding.interrupt(); }},
            [&](const qm::WorkProgress& progress) {
                sqlite3* db = adding.handle();
                const auto run = [&](const QString& sql) { qm::Statement(db, sql, owner).run(); };
                const auto rowsIn = [&](const QString& table) {
                    return qm::Statement(db, QStringLiteral("select count(*) from ") + table, owner).firstInt64();
                };
                if (beforeAdding)
                    beforeAdding();
                // A Cancel between two statements ends the work there: leaving the
                // operation uncommitted rolls back all it added.
                if (!progress(0, 3))
                    return;
                qm::HistoryOperation operation(db, QStringLiteral("Import"), QString(), owner);
                const qint64 authorsBefore = rowsIn(QStringLiteral("authors"));
                const qint64 categoriesBefore = rowsIn(QStringLiteral("categories"));
                run(kAddAuthors);
                log.line(kAuthorsPassed);
                if (!progress(1, 3))
                    return;
                run(kAddCategories);
                log.line(kCategoriesPassed);
                if (!progress(2, 3))
                    return;
                {
                    qm::Statement inIndex(db, kRowsInIndex, owner);
                    inIndex.bindExactText(1, shownJson);
                    int rc;
                    while ((rc = inIndex.step()) == SQLITE_ROW)
                        ++alreadyIndexed;
                    if (rc != SQLITE_DONE)
                        inIndex.fail(rc);
                }
                const qint64 articlesBefore = rowsIn(QStringLiteral("qm_idx"));
                run(kAddArticles);
                imported = rowsIn(QStringLiteral("qm_idx")) - articlesBefore;
                newAuthors = rowsIn(QStringLiteral("authors")) - authorsBefore;
                newCategories = rowsIn(QStringLiteral("categories")) - categoriesBefore;
                operation.setSummary(
                    QStringLiteral("Import of %1: %2, %3, %4")
                        .arg(m_workbookName.isEmpty() ? QStringLiteral("the workbook") : m_workbookName,
                             qm::countOf(imported, QStringLiteral("article"), QStringLiteral("articles")),
                             qm::countOf(newAuthors, QStringLiteral("author"), QStringLiteral("authors")),
                             qm::countOf(newCategories, QStringLiteral("category"), QStringLiteral("categories"))));
                operation.commit();
                added = true; // a Cancel from now on comes too late
                progress(3, 3);
            });
        if (!whole && !added) {
            log.line(now() + QStringLiteral("  Import stopped by the user while the articles were added: the "
                                            "records are staged, no article was added"));
            log.close();
            return;
        }
        log.line(now() + QStringLiteral("  End of file import"));
        log.close();
        m_summary = QStringLiteral("Imported %1, %2, %3; %4 already in the index; backup: %5")
                        .arg(qm::countOf(imported, QStringLiteral("article"), QStringLiteral("articles")),
                             qm::countOf(newAuthors, QStringLiteral("new author"), QStringLiteral("new authors")),
                             qm::countOf(newCategories, QStringLiteral("new category"),
                                         QStringLiteral("new categories")),
                             qm::countOf(alreadyIndexed, QStringLiteral("row was"), QStringLiteral("rows were")),
                             QDir::toNativeSeparators(copy));
        // Every row shown is accounted for.
        const qint64 leftOut = count - imported - alreadyIndexed;
        if (leftOut > 0)
            m_summary += QStringLiteral("\n%1 of the %2 rows shown were not imported: their title is one the "
                                        "import leaves out, or their author or category could not be matched.")
                             .arg(leftOut)
                             .arg(count);
    } catch (const std::exception& e) {
        const bool kept = batch.abandon();
        try {
            if (kept)
                for (const QString& l : std::as_const(committing))
                    log.line(l);
            if (!current.isEmpty())
                log.line(current); // the record that failed, once: it was not staged
            log.line(now() + QStringLiteral("  Import stopped: ") + QString::fromUtf8(e.what()));
            log.close();
        } catch (...) {
        }
        throw;
    }
    qm::dialogs().message(this, m_summary);
    refreshAfterRun();
}
