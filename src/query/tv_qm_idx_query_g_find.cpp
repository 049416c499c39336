// The query window's "Find:" box: a few words over every field of every
// article, run through the search index as the window's matches.
#include "tv_qm_idx_query_g.h"
#include "core/errors.h"
#include "db/dbpath.h"
#include "db/recordset.h"
#include "db/searchindex.h"
#include "db/sqlite.h"
#include "query/livecount.h"
#include "query/querylog.h"
#include "query/quicksearch.h"
#include "query/recentqueries.h"
#include "query/searchindexbuild.h"
#include "widgets/appglobals.h"
#include "widgets/controlfactory.h"
#include "widgets/dbedit.h"
#include "widgets/fontsettings.h"
#include "widgets/guardedconnect.h"
#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// How long a search run by a pause in typing waits for its rows before the window answers again.
constexpr int kSearchWaitMs = 4;
// The rest in typing after which a search found is remembered.
constexpr int kRememberFindMs = 1000;

const QString kNoMatchMessage = QStringLiteral("No records found obeying Your conditions.");
const QString kIndexMissing = QStringLiteral(
    "The Find box needs the search index, which this database does not have yet. Press Enter in the "
    "Find box to build it (a few seconds).");
const QString kIndexNotBuilt = QStringLiteral(
    "The search index was not built; the Find box cannot search without "
    "it. Press Enter in the Find box to build it.");
const QString kIndexReadOnly = QStringLiteral(
    "The Find box needs the search index, which this database does not "
    "have, and the database is open read-only: it cannot be built now.");

// The pause after a keystroke before the box searches.
constexpr int kFindPauseMs = 150;

} // namespace

void Tv_qm_idx_query_g::addFindItem()
{
    MI_FindAnything = qm::named(PM_Query_G->addAction(QStringLiteral("Find anything…")), "MI_FindAnything");
    MI_FindAnything->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    MI_FindAnything->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    MI_FindAnything->setShortcutVisibleInContextMenu(true);
    MI_FindAnything->setToolTip(
        QStringLiteral("Words over every field of every article, ranked: see the help page for what the box "
                       "understands."));
    addAction(MI_FindAnything);
}

void Tv_qm_idx_query_g::wireFind()
{
    m_findPause = new QTimer(this);
    m_findPause->setSingleShot(true);
    m_findPause->setInterval(kFindPauseMs);
    qm::connectGuarded(m_findPause, &QTimer::timeout, this, [this] { runQuickSearch(false); });
    // A search found while typing is remembered once the typing rests: the settings
    // file is not written again at every key.
    m_findRemember = new QTimer(this);
    m_findRemember->setSingleShot(true);
    m_findRemember->setInterval(kRememberFindMs);
    qm::connectGuarded(m_findRemember, &QTimer::timeout, this, &Tv_qm_idx_query_g::rememberFind);
    // Typing only: the program's own changes to the text search nothing.
    qm::connectGuarded(E_quick_search, &QLineEdit::textEdited, this, [this] { quickSearchEdited(); });
    qm::connectGuarded(E_quick_search, &QLineEdit::returnPressed, this, &Tv_qm_idx_query_g::RunQuickSearch);
    qm::connectGuarded(MI_FindAnything, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_FindAnythingClick);
}

void Tv_qm_idx_query_g::MI_FindAnythingClick()
{
    E_quick_search->setFocus(Qt::ShortcutFocusReason);
    E_quick_search->selectAll();
}

void Tv_qm_idx_query_g::quickSearchEdited()
{
    // A newer keystroke replaces the search still waiting for its pause.
    m_findPause->start();
}

sqlite3* Tv_qm_idx_query_g::searchConnection() const
{
    const QString path = qm::databasePath();
    if (!m_searchConnection || m_searchConnection->path() != path)
        m_searchConnection = std::make_unique<qm::Connection>(path, QStringLiteral("the search index"),
                                                              qm::Connection::Access::ReadOnly);
    return m_searchConnection->handle();
}

bool Tv_qm_idx_query_g::searchIndexReady(bool buildOnRequest)
{
    if (qm::searchindex::exists(searchConnection()))
        return true;
    const QString path = qm::databasePath();
    if (!qm::readOnlyReason().isEmpty() || !QFileInfo(path).isWritable()) {
        showResultMessage(kIndexReadOnly);
        return false;
    }
    if (!buildOnRequest) {
        showResultMessage(kIndexMissing);
        return false;
    }
    if (qm::buildSearchIndex(this, path) == qm::SearchIndexBuild::Cancelled) {
        showResultMessage(kIndexNotBuilt);
        return false;
    }
    return true;
}

QString Tv_qm_idx_query_g::suggestionFor(const QString& text)
{
    sqlite3* db = searchConnection();
    for (const qm::QuickSearchTerm& word : qm::parseQuickSearch(text).requiredWords()) {
        bool single = true;
        for (QChar c : word.text)
            single = single && c.isLetterOrNumber();
        if (!single || qm::searchindex::knowsWord(db, word.text, word.prefix))
            continue;
        // The first word the index does not know at all.
        const QString near = qm::searchindex::nearestKnownWord(db, word.text);
        return near.isEmpty() ? QString() : QStringLiteral(" Did you mean: %1?").arg(near);
    }
    return {};
}

QString Tv_qm_idx_query_g::keptAuthorSearch(const QString& text) const
{
    // A spelling merged into another author finds its articles under the kept
    // name: every word of that name, in the author field. Any other text is
    // searched as typed.
    const QString kept = authorKeptName(text);
    if (kept.isEmpty())
        return text;
    QStringList words;
    QString word;
    for (const QChar c : kept + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << QStringLiteral("author:") + word;
            word.clear();
        }
    }
    return words.isEmpty() ? text : words.join(QLatin1Char(' '));
}

void Tv_qm_idx_query_g::RunQuickSearch()
{
    runQuickSearch(true);
}

void Tv_qm_idx_query_g::runQuickSearch(bool onEnter)
{
    m_findPause->stop();
    if (busy())
        return;
    const QString text = E_quick_search->text();
    const qm::QuickSearch search = qm::parseQuickSearch(keptAuthorSearch(text));
    if (search.isEmpty()) {
        // Nothing left to find: the query's matches again.
        if (!m_findShown.isEmpty())
            ClearQuickSearch();
        return;
    }
    // Enter on the matches already shown runs nothing again (and logs nothing twice).
    if (text == m_findShown && Sqlite3DS_v_qm_idx->active())
        return;
    // Enter builds a missing index; a pause in typing only says that it is missing.
    if (!searchIndexReady(onEnter))
        return;

    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    if (entering()) {
        m_liveCount->cancel();
        m_criteria.leave();
    }
    if (!m_beforeFind.valid) {
        m_beforeFind = {true, matchStatements(), m_resultWords, E_messages->text(), E_messages->geometry(),
                        !E_messages->isHidden()};
    }
    const qm::BuiltQuery& q = search.query;

    // The log as every execution writes it: a failure stops here, nothing opened.
    qm::QueryLog log;
    log.open();
    log.writeLine(qm::QueryLog::dateLine(QDateTime::currentDateTime()));
    log.writeLine(qm::collapseDoubleBlanks(q.countStatement));
    log.writeLine(qm::collapseDoubleBlanks(q.dataStatement));
    log.close();

    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    setMatchStatements({q.boundDataStatement, q.params, q.paramNames, q.boundCountStatement, q.params, q.paramNames});
    m_resultWords = qm::QuickSearch::describe(text);
    m_findShown = text;
    L_records_found->show();
    DBE_records_found->show();
    // Searches that follow the keys wait only a moment for their rows. Enter waits
    // for the first rows, which come once the index has ranked every match, but
    // not for the rest: they follow as fast as the grid could show them.
    qm::RecordSet::openTogether({Sqlite3DS_v_qm_idx, Sqlite3DS_v_qm_idx_count},
                                onEnter ? qm::RecordSet::kFirstRowsWaitMs : kSearchWaitMs, kSearchWaitMs);

    E_messages->hide();
    Sqlite3DS_v_qm_idx_count->whenLoaded([this, text] {
        if (Sqlite3DS_v_qm_idx_count->fieldText(QStringLiteral("linhas")) == QLatin1String("0"))
            showResultMessage(kNoMatchMessage + suggestionFor(text));
    });
    Btn_Browse->setEnabled(true);

    m_findToRemember = text.simplified();
    if (onEnter)
        rememberFind();
    else
        m_findRemember->start();
}

void Tv_qm_idx_query_g::rememberFind()
{
    m_findRemember->stop();
    if (m_findToRemember.isEmpty())
        return;
    qm::RecentQuery recent;
    recent.find = m_findToRemember;
    m_findToRemember.clear();
    rememberRecent(recent);
}

Tv_qm_idx_query_g::MatchStatements Tv_qm_idx_query_g::matchStatements() const
{
    return {Sqlite3DS_v_qm_idx->SQL,       Sqlite3DS_v_qm_idx->Params,       Sqlite3DS_v_qm_idx->ParamNames,
            Sqlite3DS_v_qm_idx_count->SQL, Sqlite3DS_v_qm_idx_count->Params, Sqlite3DS_v_qm_idx_count->ParamNames};
}

void Tv_qm_idx_query_g::setMatchStatements(const MatchStatements& s)
{
    Sqlite3DS_v_qm_idx->SQL = s.dataSql;
    Sqlite3DS_v_qm_idx->Params = s.dataParams;
    Sqlite3DS_v_qm_idx->ParamNames = s.dataNames;
    Sqlite3DS_v_qm_idx_count->SQL = s.countSql;
    Sqlite3DS_v_qm_idx_count->Params = s.countParams;
    Sqlite3DS_v_qm_idx_count->ParamNames = s.countNames;
}

void Tv_qm_idx_query_g::ClearQuickSearch()
{
    m_findPause->stop();
    if (busy())
        return;
    E_quick_search->clear();
    if (m_findShown.isEmpty() || !m_beforeFind.valid) {
        m_findShown.clear();
        return;
    }
    const BeforeFind before = m_beforeFind;
    m_beforeFind = {};
    m_findShown.clear();
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    setMatchStatements(before.statements);
    m_resultWords = before.resultWords;
    qm::RecordSet::openTogether({Sqlite3DS_v_qm_idx, Sqlite3DS_v_qm_idx_count});
    E_messages->setGeometry(before.messageGeometry);
    E_messages->setText(before.message);
    E_messages->setVisible(before.messageShown);
}

void Tv_qm_idx_query_g::forgetQuickSearch()
{
    m_findPause->stop();
    m_beforeFind = {};
    m_findShown.clear();
    E_quick_search->clear();
}
