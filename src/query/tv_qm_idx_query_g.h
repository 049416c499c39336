#pragma once
#include "query/criteriabuilder.h"
#include "query/recentqueries.h"
#include "widgets/criteriaoverlay.h"
#include "widgets/formwindow.h"
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace qm {
class BuiltControls;
struct ControlDesign;
struct CriteriaQuery;
class DataSource;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class LiveCount;
class Connection;
class RecordSet;
struct ExportColumn;
struct RecentQuery;
} // namespace qm

// The query window over v_qm_idx: criteria laid over one article's fields,
// AND/OR, the count, the one-row form and the grid, and the query log.
// Its state lives in members (the operator, the form or the grid); captions and
// displays are drawn from them.
class Tv_qm_idx_query_g : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tv_qm_idx_query_g(QWidget* parent = nullptr);
    ~Tv_qm_idx_query_g() override;
    // The message line's designed top under the one-row form: whole above its bottom (600).
    static constexpr int kMessageTop = 570;

    // Record sets and their data sources.
    qm::RecordSet* Sqlite3DS_v_qm_idx;
    qm::RecordSet* Sqlite3DS_v_qm_idx_count;
    qm::DataSource* DS_v_qm_idx;
    qm::DataSource* DS_v_qm_idx_count;

    // The single-record area: labels, data controls and criteria controls.
    QLabel *L_volume, *L_issue, *L_year, *L_part, *L_periodicity, *L_page, *L_author_name, *L_category, *L_date,
        *L_article_title, *L_notes;
    qm::DBEdit *DBE_volume, *DBE_issue, *DBE_year, *DBE_part, *DBE_page;
    qm::DBMemo *DBM_periodicity, *DBM_author_name, *DBM_category, *DBM_date, *DBM_title, *DBM_notes;
    QLineEdit *E_volume, *E_issue, *E_year, *E_part, *E_periodicity, *E_page, *E_author_name, *E_category, *E_date;
    QPlainTextEdit *M_title, *M_notes;

    qm::DBNavigator* DBN_qm_idx_query;
    QPushButton* Btn_EntQry;
    QPushButton* Btn_ExecQry;
    QToolButton* SB_or_and;
    QPushButton* Btn_Browse;
    QPushButton* Btn_Close;
    QLabel* L_records_found;
    qm::DBEdit* DBE_records_found;
    QLabel* L_found;
    QLabel* L_operator_used;
    QLineEdit* E_operator2use;
    QLineEdit* E_messages;
    qm::DBGrid* DBG_manyrows;
    QMenu* PM_Query_G;
    QAction* MI_Close;
    QAction* Qry_Operator;
    QAction* MI_ExportMatches;
    QAction* MI_PrintMatches;
    QAction* MI_CopyReference;
    QAction* MI_IgnoreAccents; // checkable; kept in the settings file
    QMenu* MI_RecentQueries;   // submenu of the last executed queries, newest first
    // The "Find:" box over every field (tv_qm_idx_query_g_find.cpp) and its popup item (Ctrl+K).
    QLabel* L_quick_search;
    QLineEdit* E_quick_search;
    QAction* MI_FindAnything;

    // The operator in force.
    const qm::QueryOperator& queryOperator() const { return m_operator; }

    // Handlers.
    void FormCreate();
    void Btn_EntQryClick();
    void Btn_ExecQryClick();
    void Btn_BrowseClick();
    void MI_CloseOnclick();
    void Btn_CloseClick();
    void Btn_SB_or_andClick();
    void MI_QueryOperator();
    void MI_ExportMatchesClick();
    void MI_PrintMatchesClick();
    void MI_CopyReferenceClick();
    void MI_IgnoreAccentsClick();
    // Enters criteria with the boxes and the operator of a recent query.
    void MI_RecentQueryClick(const qm::RecentQuery& query);
    // Escape while criteria are entered: back to the results as they were, nothing run.
    void LeaveCriteria();
    // The Find box: focused (Ctrl+K, "Find anything…"), its words run as the
    // window's matches, and Escape back to the matches of the last query.
    void MI_FindAnythingClick();
    void RunQuickSearch();
    void ClearQuickSearch();

    // The one-article form and the grid of the matches.
    void ShowOneRow();
    void ShowManyRows();
    void LoadDefaultValues() override;
    void closeRecordSets() override;

    // Each field of an article (qm::articleFields()): its label, its data control
    // and its criteria control.
    const std::vector<qm::CriteriaOverlay::Field>& fieldRows() const { return m_criteria.fields(); }

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    // Builds the controls of the table and fills the members from them.
    void buildFromTable();
    // The window's controls, in creation order.
    std::vector<qm::ControlDesign> controlTable() const;
    void fillMembers(const qm::BuiltControls& built);
    void setTabOrder();
    // Takes the operator and draws its captions and displays.
    void setOperator(const qm::QueryOperator& op);
    void toggleOperator();
    // Draws the browse button's and the popup item's captions for the form or the grid.
    void drawBrowseMode();
    qm::CriteriaTexts criteriaTexts() const;
    // The Issue text as its normalisation left it, written back (with the debug
    // message of a rejected character).
    void showIssueNormalisation(const qm::IssueNormalisation& issue);
    // Commands arriving while an execution or an entry lets pending events run
    // are ignored: neither may start inside the other.
    bool busy() const { return m_busy; }
    // The popup items for the matches, and Ctrl+C in the grid.
    void addResultItems();
    // The grid's columns, as exported and copied.
    std::vector<qm::ExportColumn> exportColumns() const;
    void copySelectedRows();
    // The grid's selected rows as rows of the set, in the set's order.
    std::vector<int> selectedSetRows() const;
    // The matches still being read after ExecQry: Escape stops it; what needs every
    // match waits for the last (with a progress line past a second).
    bool readingMatches() const;
    void stopReadingMatches();
    void withAllMatches(std::function<void()> action);
    void wireReading();
    QString readingText() const;
    void printMatches();
    // Writes the search found last to the recent queries.
    void rememberFind();
    void exportMatches();

    // Accents, recent queries, the live count and the keys (tv_qm_idx_query_g_extras.cpp).
    void addExtraPopupItems();
    void wireExtras();
    bool ignoreAccents() const;
    bool entering() const;
    // The statements of the criteria as they stand; the Issue text as its
    // normalisation would leave it, without writing it back.
    qm::CriteriaQuery criteriaAsTyped() const;
    // The name the typed author is a known variant of; empty when it is none
    // (or the variants cannot be read: the query then reports the database).
    QString authorKeptName(const QString& typedAuthor) const;
    // What the Find box searches for text: the kept name's words in the author
    // field when text is a known variant of an author, else text itself.
    QString keptAuthorSearch(const QString& text) const;
    // Says that a criterion holds no condition and keeps it on screen.
    void refuseMalformed(const qm::CriteriaQuery& query);
    // texts as typed; issue: their Issue text's normalisation.
    void rememberQuery(const qm::CriteriaTexts& texts, const qm::IssueNormalisation& issue);
    // Shows the query first in the recent queries at once and writes it to the
    // settings file on m_recentWrites.
    void rememberRecent(const qm::RecentQuery& query);
    // The list as the settings file holds it, once the writes asked for are done.
    void loadRecentQueries();
    void fillRecentQueries();
    void criteriaEdited();
    void requestLiveCount(bool afterKeystroke);
    void showLiveMessage(const QString& text);
    // A word on the results (a box compared as text, an export) on the message line.
    void showResultMessage(const QString& text);
    void stepRecord(int key);
    bool handleKey(QWidget* target, QKeyEvent* key, bool press);

    // The Find box (tv_qm_idx_query_g_find.cpp).
    void addFindItem();
    void wireFind();
    void quickSearchEdited();
    // onEnter: Enter (or the menu) asked, not a pause in typing.
    void runQuickSearch(bool onEnter);
    // Whether the search index can be used; says on the message line why not.
    // buildOnRequest: a missing index is built (with progress) rather than offered.
    bool searchIndexReady(bool buildOnRequest);
    // "Did you mean: inkwell?" for the first word the index does not know; empty when none.
    QString suggestionFor(const QString& text);
    // A query ran or the window showed its first rows: the Find box no longer
    // stands for what is shown.
    void forgetQuickSearch();
    // A read-only connection for what the box asks the index besides its matches.
    sqlite3* searchConnection() const;

    qm::CriteriaOverlay m_criteria;
    qm::QueryOperator m_operator;
    bool m_grid = false; // the matches in the grid, not the one-article form
    bool m_busy = false;
    // The query the matches came from, in words: the heading of an export or a print.
    QString m_resultWords;
    qm::LiveCount* m_liveCount = nullptr;
    QTimer* m_readingProgress = nullptr;
    bool m_readingShown = false; // the progress line is on the message line
    bool m_recentSaveReported = false;
    QList<qm::RecentQuery> m_recent; // as the menu shows them
    // The recent queries are written one at a time, in order, on a thread of their
    // own: the settings file is synced to the disk (its lock file too), a wait no
    // query should make.
    QThreadPool m_recentWrites;
    QTimer* m_findPause = nullptr;
    QTimer* m_findRemember = nullptr;
    QString m_findToRemember; // a search found while typing, not remembered yet
    // The Find text whose matches are shown; empty when they are a query's.
    QString m_findShown;
    // Kept open: opening a connection is about a millisecond a search.
    mutable std::unique_ptr<qm::Connection> m_searchConnection;
    // The query's statements and message to go back to when the Find box is cleared.
    // What the matches and their count are opened on.
    struct MatchStatements {
        QString dataSql;
        QStringList dataParams, dataNames;
        QString countSql;
        QStringList countParams, countNames;
    };
    MatchStatements matchStatements() const;
    void setMatchStatements(const MatchStatements& s);
    struct BeforeFind {
        bool valid = false;
        MatchStatements statements;
        QString resultWords, message;
        QRect messageGeometry;
        bool messageShown = false;
    } m_beforeFind;
    // What the results showed before criteria were entered, for Escape.
    struct BeforeEntry {
        bool valid = false;
        QString message;
        QRect messageGeometry;
        bool messageShown = false;
        bool browseEnabled = true;
    } m_beforeEntry;
};

extern Tv_qm_idx_query_g* v_qm_idx_query_g;
