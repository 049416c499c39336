#pragma once
#include "db/namevariants.h"
#include "db/recordset.h"
#include "db/whereclause.h"
#include "widgets/criteriaoverlay.h"
#include "widgets/datasource.h"
#include "widgets/dbnavigator.h"
#include "widgets/formbuilder.h"
#include "widgets/formwindow.h"
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;

namespace qm {

struct Report;

// What one maintenance window is made of; the base does the rest.
struct MaintenanceDescriptor {
    QString table;                     // record set "Sqlite3DS_" + table, data source "DS_" + table
    QString key;                       // primary key, auto-increment
    std::vector<FieldDef> fields;      // declared fields; empty: taken from the result
    bool saveOnClose = true;           // false: the window writes its changes itself
    QString clauseStart;               // " where 1 = 1"; " and" joins the criteria
    QString queryPrefix;               // "Select * from authors "
    QString querySuffix;               // " order by pk_authors"; may be empty
    QString deleteQuestion;            // own Yes/No question before a delete; empty: none
    QString deleteNameControl;         // its text follows the question
    std::vector<FieldDesign> criteria; // the field table, in the order EntQry swaps and ExecQry reads them
    bool fixedBorder = true;
    int showTopOffset = 50; // Top := main top + this, at every show
    int showWidth = 815;
    int showHeight = 275;
    int showPreWidth = 0; // a width set before Left is computed (0: none)
};

// The shared pattern of the four maintenance windows: one editable record set over
// one table, data-aware controls with a navigator, and a query-by-example that swaps
// plain criteria controls into the data-aware controls' places (EntQry) and turns
// the filled ones into a WHERE clause whose values are bound parameters (ExecQry).
//
// A derived window builds its controls with buildWindow(): its control table starts
// with sharedControls(), the navigator and the three buttons every one of them has.
class MaintenanceWindow : public FormWindow {
    Q_OBJECT
public:
    MaintenanceWindow(const QString& objectName, const QString& caption, MaintenanceDescriptor descriptor,
                      QWidget* parent = nullptr);

    RecordSet* recordSet() const { return m_set; }
    DataSource* dataSource() const { return m_source; }
    DBNavigator* navigator() const { return m_navigator; }
    const MaintenanceDescriptor& descriptor() const { return m_desc; }

    // Filled by buildWindow().
    QPushButton* Btn_EntQry = nullptr;
    QPushButton* Btn_ExecQry = nullptr;
    QPushButton* Btn_Close = nullptr;

    // Entering criteria: the criteria controls stand where the data-aware ones were.
    bool enteringCriteria() const;

    virtual void Btn_EntQryClick();
    void Btn_ExecQryClick();
    void Btn_CloseClick();
    // The popup's "History of this record".
    void MI_RecordHistoryClick();

    // Writes the pending changes of a record set that saves on close and closes it;
    // throws when the database refuses the write (the changes stay pending).
    void closeRecordSets() override;

    // A window reads no rows while it is built: FormCreate points the record set
    // at the database and leaves the reading to readDeferredRows(), which the
    // start-up calls after its first frame, and the window's first show or query
    // at the latest. Opens the record set left unread, reporting a failure; else nothing.
    void readDeferredRows();
    // Reads the table again on the current query (writing what is pending first),
    // when the record set is open: another window changed the table.
    void readAgain();

    // The spellings merged into the current record (its variants), by spelling.
    QStringList currentVariants() const;

signals:
    // The record set closed, writing what was pending (save on close): lists read
    // elsewhere from the same table read it again.
    void recordsWritten();

protected:
    // Points the record set at the whole table, to be read later (see readDeferredRows).
    void FormCreate();
    void FormShow() override;
    // Places and sizes the window for a show (Close button included).
    void placeForShow();

    // The own delete question and Post's close-and-reopen (windows that save on close).
    bool navigatorBeforeAction(DBNavigator::Button button);
    void navigatorClick(DBNavigator::Button button);

    // The navigator at navigator, EntQry and ExecQry at their places, and Close
    // (placed at every show): the start of every maintenance window's table.
    std::vector<ControlDesign> sharedControls(QPoint navigator, QPoint entQry, QPoint execQry) const;
    // Builds the table's controls in the client, resolves the descriptor's control
    // names (a missing one throws) and wires the handlers.
    BuiltControls buildWindow(const std::vector<ControlDesign>& design);
    // Chains the tab order: widgets in the order given.
    static void chainTabOrder(const std::vector<QWidget*>& widgets);

    // ExecQry's hooks around the shared flow (clause, data controls back, query run).
    // Before: anything that must happen before the criteria are read.
    virtual void beforeQuery() {}
    // After the record set opened on the new query, with its clause and values.
    virtual void afterQuery(const QString& /*where*/, const QStringList& /*params*/) {}

    // The steps the windows combine.
    // The criteria controls laid over the data-aware ones, and back.
    CriteriaOverlay& criteriaOverlay() { return m_overlay; }
    // The keyboard goes to the first criterion the user types into.
    void focusFirstCriterion();
    // The record-stepping keys of every control (see buildWindow).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The clause from the clause start and every non-empty criterion; the values
    // to bind, in placeholder order.
    WhereClause whereClause() const;
    // Closes (writing what saves on close), sets the statement, opens.
    void runQuery(const QString& sql, const QStringList& params);
    // What each value of the clause is to the user ("the notes box"), for messages.
    QStringList criteriaNames() const;
    void pointAtDatabase(RecordSet* set, const QString& table);
    // Volume, issue, page and part: a typed value must be a whole number from 1 to
    // 2,147,483,647 (or nothing, for the fields that may be empty).
    void limitToCountingNumbers(const QStringList& fields, const QStringList& mayBeEmpty = {});
    // An undo or redo changed the window's table: the record set is read again,
    // on the same record when it is still there, else on its neighbour. A window
    // in the middle of an edit keeps it.
    virtual void historyApplied(const QStringList& tables);
    // Another copy writes the index: every write here is refused with the reason.
    void makeReadOnly(const QString& reason);
    // The popup menu on the window's background, named name; before it shows,
    // aboutToShow() may enable or disable its items. It holds "History of this
    // record" (MI_RecordHistory): the History window with the current record's changes.
    QMenu* addPopupMenu(const QString& name, const std::function<void()>& aboutToShow);
    // The name variants of kind on this window: "Find variants…" (MI_FindVariants)
    // and "Remove variant" (MI_RemoveVariant, one item per variant of the current
    // record) on menu, and the current record's variants in nameControl's tooltip.
    void addVariantItems(QMenu* menu, variants::Kind kind, QWidget* nameControl);
    // A row of the table is current and written (not a new row being inserted):
    // what a report of the current record needs.
    bool hasCurrentRecord() const;
    // The report in the print preview (dialog named previewName): print or save as PDF from there.
    void previewReport(const Report& report, const QString& previewName);

private:
    MaintenanceDescriptor m_desc;
    CriteriaOverlay m_overlay;
    RecordSet* m_set;
    DataSource* m_source;
    DBNavigator* m_navigator = nullptr;
    bool m_rowsDeferred = false;

    // The variants of the window's kind, read when the record set opens.
    void readVariants();
    void showVariantsTip();
    void fillRemoveVariantMenu();
    void removeVariant(const variants::Variant& variant);
    std::optional<variants::Kind> m_variantKind;
    QHash<qint64, std::vector<variants::Variant>> m_variants; // by kept key
    QWidget* m_variantNameControl = nullptr;
    QString m_nameTip; // the name control's own tooltip (a read-only copy's reason)
    QMenu* m_removeVariantMenu = nullptr;
    QAction* m_recordHistory = nullptr;
    // Runs the current query again and stays on the current record when it is
    // still found, else on the first.
    void reopenOnCurrentRecord();
};

} // namespace qm
