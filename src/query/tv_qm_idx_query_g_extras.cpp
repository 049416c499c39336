// The query window's helps to searching: accents and case ignored on request,
// the recent queries, the live count while criteria are typed, and its keys.
#include "tv_qm_idx_query_g.h"
#include "core/errors.h"
#include "db/dbpath.h"
#include "db/namevariants.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include "query/criteriaquery.h"
#include "query/livecount.h"
#include "query/recentqueries.h"
#include "widgets/appglobals.h"
#include "widgets/controlfactory.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/dialogs.h"
#include "widgets/entersubmits.h"
#include "widgets/fontsettings.h"
#include "widgets/guardedconnect.h"
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <sqlite3.h>

namespace {

const QString kIgnoreAccentsKey = QStringLiteral("QueryWindow/IgnoreAccents");

void registerFold(sqlite3* db)
{
    if (qm::registerFoldFunction(db) != SQLITE_OK)
        throw qm::Error(QStringLiteral("The comparison without accents and case could not be prepared: %1")
                            .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

bool ctrlOnly(const QKeyEvent* k)
{
    return (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

void Tv_qm_idx_query_g::addExtraPopupItems()
{
    MI_IgnoreAccents = qm::named(PM_Query_G->addAction(QStringLiteral("Ignore accents and case")), "MI_IgnoreAccents");
    MI_IgnoreAccents->setCheckable(true);
    MI_IgnoreAccents->setToolTip(QStringLiteral(
        "Text criteria also find words written with other accents or letter case (muller finds Müller)."));
    QSettings settings(qm::settingsFilePath(), QSettings::IniFormat);
    MI_IgnoreAccents->setChecked(settings.value(kIgnoreAccentsKey).toString() == QLatin1String("true"));

    MI_RecentQueries = qm::named(PM_Query_G->addMenu(QStringLiteral("Recent queries")), "MI_RecentQueries");
    MI_RecentQueries->menuAction()->setObjectName(QStringLiteral("MI_RecentQueries"));
    MI_RecentQueries->setToolTipsVisible(true);
    loadRecentQueries();
}

void Tv_qm_idx_query_g::wireExtras()
{
    // Folded "contains" criteria call an SQL function of this program.
    Sqlite3DS_v_qm_idx->initConnection = registerFold;
    Sqlite3DS_v_qm_idx_count->initConnection = registerFold;

    qm::connectGuarded(MI_IgnoreAccents, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_IgnoreAccentsClick);

    m_liveCount = new qm::LiveCount(this);
    qm::connectGuarded(m_liveCount, &qm::LiveCount::counted, this, [this](qint64 matches) {
        if (!entering())
            return;
        // The reason a number box finds nothing, after the count.
        const QStringList notes = criteriaAsTyped().notes;
        showLiveMessage(notes.isEmpty() ? qm::LiveCount::matchesText(matches)
                                        : qm::LiveCount::matchesText(matches) + QStringLiteral(". ")
                                              + notes.join(QStringLiteral("; ")));
    });
    // No count is all a failed count shows.
    qm::connectGuarded(m_liveCount, &qm::LiveCount::failed, this, [this] {
        if (entering())
            E_messages->hide();
    });

    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields()) {
        if (auto* e = qobject_cast<QLineEdit*>(f.criteria)) {
            qm::connectGuarded(e, &QLineEdit::textChanged, this, [this] { criteriaEdited(); });
            qm::connectGuarded(e, &QLineEdit::returnPressed, this, &Tv_qm_idx_query_g::Btn_ExecQryClick);
        } else {
            auto* m = static_cast<QPlainTextEdit*>(f.criteria);
            qm::connectGuarded(m, &QPlainTextEdit::textChanged, this, [this] { criteriaEdited(); });
            qm::connectGuarded(qm::EnterSubmits::install(m), &qm::EnterSubmits::submitted, this,
                               &Tv_qm_idx_query_g::Btn_ExecQryClick);
        }
    }

    // A message longer than the line can be read whole in its tip.
    qm::connectGuarded(E_messages, &QLineEdit::textChanged, this,
                       [this](const QString& text) { E_messages->setToolTip(text); });

    // The window's own controls; its popup menus keep their keys (Escape closes them).
    client()->installEventFilter(this);
    for (QWidget* w : client()->findChildren<QWidget*>())
        if (!w->isWindow())
            w->installEventFilter(this);
}

bool Tv_qm_idx_query_g::ignoreAccents() const
{
    return MI_IgnoreAccents->isChecked();
}

bool Tv_qm_idx_query_g::entering() const
{
    return m_criteria.entering();
}

qm::CriteriaQuery Tv_qm_idx_query_g::criteriaAsTyped() const
{
    qm::CriteriaTexts texts = criteriaTexts();
    texts[qm::CIssue] = qm::Parse_num_field(texts[qm::CIssue]).issueText;
    return qm::buildCriteriaQuery(m_operator, texts, ignoreAccents(), authorKeptName(texts[qm::CAuthorName]));
}

QString Tv_qm_idx_query_g::authorKeptName(const QString& typedAuthor) const
{
    if (typedAuthor.trimmed().isEmpty())
        return {};
    try {
        const auto kept = qm::variants::keptNameOf(searchConnection(), qm::variants::Kind::Author, typedAuthor);
        return kept ? kept->name : QString();
    } catch (const qm::Error&) {
        return {};
    }
}

void Tv_qm_idx_query_g::refuseMalformed(const qm::CriteriaQuery& query)
{
    qm::dialogs().message(this, query.message);
    if (entering()) {
        showLiveMessage(query.message);
        m_criteria.fields()[query.invalidCriterion].criteria->setFocus();
    }
}

void Tv_qm_idx_query_g::rememberQuery(const qm::CriteriaTexts& texts, const qm::IssueNormalisation& issue)
{
    // The Issue text in one form, whether typed ("7OR8") or as an earlier
    // execution rewrote it (" 7 or 8 "), so that one query is listed once.
    qm::RecentQuery query{texts, m_operator.orInForce()};
    query.texts[qm::CIssue] = issue.issueText.simplified();
    rememberRecent(query);
}

void Tv_qm_idx_query_g::rememberRecent(const qm::RecentQuery& query)
{
    if (!query.hasCriteria())
        return;
    m_recent = qm::RecentQueries::added(m_recent, query);
    fillRecentQueries();
    m_recentWrites.start([this, file = qm::settingsFilePath(), query] {
        QSettings settings(file, QSettings::IniFormat);
        if (qm::RecentQueries::remember(settings, query))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, file] {
                // Said once: the queries still run, only the list is not kept.
                if (m_recentSaveReported)
                    return;
                m_recentSaveReported = true;
                qm::reportException(qm::FileError(file, QStringLiteral("the recent queries could not be saved")));
            },
            Qt::QueuedConnection);
    });
}

void Tv_qm_idx_query_g::loadRecentQueries()
{
    m_recentWrites.waitForDone();
    QSettings settings(qm::settingsFilePath(), QSettings::IniFormat);
    m_recent = qm::RecentQueries::load(settings);
    fillRecentQueries();
}

void Tv_qm_idx_query_g::fillRecentQueries()
{
    MI_RecentQueries->clear();
    const QList<qm::RecentQuery>& list = m_recent;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qm::RecentQuery q = list.at(i);
        QString caption = q.description();
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = MI_RecentQueries->addAction(caption);
        a->setObjectName(QStringLiteral("MI_RecentQuery%1").arg(i + 1));
        qm::connectGuarded(a, &QAction::triggered, this, [this, q] { MI_RecentQueryClick(q); });
    }
    MI_RecentQueries->menuAction()->setEnabled(!list.isEmpty());
}

void Tv_qm_idx_query_g::MI_IgnoreAccentsClick()
{
    QSettings settings(qm::settingsFilePath(), QSettings::IniFormat);
    settings.setValue(kIgnoreAccentsKey, MI_IgnoreAccents->isChecked());
    settings.sync();
    criteriaEdited();
    if (settings.status() != QSettings::NoError)
        throw qm::FileError(settings.fileName(), QStringLiteral("the option could not be saved in the settings file"));
}

void Tv_qm_idx_query_g::MI_RecentQueryClick(const qm::RecentQuery& query)
{
    if (busy())
        return;
    if (!query.find.isEmpty()) {
        // A search of the Find box runs again as it ran.
        E_quick_search->setText(query.find);
        runQuickSearch(true);
        return;
    }
    if (m_grid)
        MI_CloseOnclick(); // criteria are typed in the one-article form
    Btn_EntQryClick();
    if (!entering())
        return;
    m_criteria.setTexts(QStringList(query.texts.begin(), query.texts.end()));
    QWidget* first = nullptr;
    for (int i = 0; i < qm::CriterionCount && !first; ++i)
        if (!query.texts[i].isEmpty())
            first = m_criteria.fields()[i].criteria;
    if (query.orInForce != m_operator.orInForce())
        toggleOperator();
    if (first)
        first->setFocus();
    criteriaEdited();
}

void Tv_qm_idx_query_g::LeaveCriteria()
{
    if (busy() || !entering())
        return;
    m_liveCount->cancel();
    // Hidden first, so that restoring the texts asks for no count.
    m_criteria.restore();
    E_messages->hide();
    if (!Sqlite3DS_v_qm_idx->active())
        Sqlite3DS_v_qm_idx->open();
    if (!Sqlite3DS_v_qm_idx_count->active())
        Sqlite3DS_v_qm_idx_count->open();
    if (m_beforeEntry.valid) {
        E_messages->setGeometry(m_beforeEntry.messageGeometry);
        E_messages->setText(m_beforeEntry.message);
        E_messages->setVisible(m_beforeEntry.messageShown);
        Btn_Browse->setEnabled(m_beforeEntry.browseEnabled);
    } else {
        Btn_Browse->setEnabled(true);
    }
    m_beforeEntry = {};
}

void Tv_qm_idx_query_g::criteriaEdited()
{
    if (busy() || !entering())
        return;
    requestLiveCount(true);
}

void Tv_qm_idx_query_g::requestLiveCount(bool afterKeystroke)
{
    const qm::CriteriaQuery q = criteriaAsTyped();
    if (!q.ok()) {
        m_liveCount->cancel();
        showLiveMessage(q.message);
        return;
    }
    m_liveCount->setDatabasePath(qm::databasePath());
    m_liveCount->request(q.query.boundCountStatement, q.query.params);
    // From the keystroke on, the count shown is never the previous criteria's
    // (entering criteria starts with the message line hidden).
    if (afterKeystroke)
        showLiveMessage(qm::LiveCount::countingText());
}

void Tv_qm_idx_query_g::showLiveMessage(const QString& text)
{
    // Across the window, 13 from either edge.
    const int width = qRound(client()->width() / scale());
    E_messages->setGeometry(
        qm::designedGeometry(QRect(13, kMessageTop, width - 26, qm::designOf(E_messages).height()), scale()));
    E_messages->setText(text);
    E_messages->setCursorPosition(0);
    E_messages->show();
}

void Tv_qm_idx_query_g::showResultMessage(const QString& text)
{
    // Under the grid when it shows, else on the form's message line; either covers nothing.
    if (DBG_manyrows->isHidden()) {
        E_messages->setGeometry(scaled(13), scaled(575), client()->width() - scaled(26), E_messages->height());
    } else {
        const QRect grid = DBG_manyrows->geometry();
        E_messages->setGeometry(grid.left(), grid.bottom() + 2, grid.width(), E_messages->height());
    }
    E_messages->setText(text);
    E_messages->setCursorPosition(0);
    E_messages->show();
}

void Tv_qm_idx_query_g::stepRecord(int key)
{
    using N = qm::DBNavigator;
    switch (key) {
    case Qt::Key_PageDown: DBN_qm_idx_query->click(N::Next); break;
    case Qt::Key_PageUp: DBN_qm_idx_query->click(N::Prior); break;
    case Qt::Key_Home: DBN_qm_idx_query->click(N::First); break;
    case Qt::Key_End: DBN_qm_idx_query->click(N::Last); break;
    default: break;
    }
}

// Whether a key means something to the window (false leaves it to the control
// that has it); on its press (press) the window does it.
bool Tv_qm_idx_query_g::handleKey(QWidget* target, QKeyEvent* key, bool press)
{
    const int k = key->key();
    const bool stepKey = k == Qt::Key_PageDown || k == Qt::Key_PageUp || k == Qt::Key_Home || k == Qt::Key_End;
    // The one-row form with results: Ctrl+PageDown... step as the navigator does.
    if (stepKey && ctrlOnly(key) && !m_grid && !entering() && Sqlite3DS_v_qm_idx->active()) {
        if (press)
            stepRecord(k);
        return true;
    }
    // Ctrl+K goes to the Find box from anywhere in the window (the main window's
    // own Ctrl+K opens this window).
    if (k == Qt::Key_K && ctrlOnly(key)) {
        if (press)
            qm::guard([this] { MI_FindAnythingClick(); });
        return true;
    }
    // Escape in the Find box clears it: back to the query's matches.
    if (k == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && target == E_quick_search && !entering()) {
        if (press)
            qm::guard([this] { ClearQuickSearch(); });
        return true;
    }
    if (k == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && entering()) {
        if (press)
            qm::guard([this] { LeaveCriteria(); });
        return true;
    }
    // Escape while the matches are still read stops the reading; what is there stays.
    if (k == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !entering() && readingMatches()) {
        if (press)
            qm::guard([this] { stopReadingMatches(); });
        return true;
    }
    // The grid's Ctrl+End goes to the last match, not the last one read so far.
    if (k == Qt::Key_End && ctrlOnly(key) && m_grid && Sqlite3DS_v_qm_idx->loading()) {
        if (press)
            qm::guard([this] { Sqlite3DS_v_qm_idx->last(); });
        return true;
    }
    // Tab leaves a memo; Ctrl+Tab types the tab character that some notes want.
    // The frame takes Ctrl+Tab's key press to switch windows, so the tab is
    // typed when the key is claimed, and a press that still arrives is dropped.
    auto* memo = qobject_cast<QPlainTextEdit*>(target);
    if (k == Qt::Key_Tab && ctrlOnly(key) && memo && !memo->isReadOnly()) {
        if (!press)
            memo->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    return false;
}

bool Tv_qm_idx_query_g::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if ((t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool press = t == QEvent::KeyPress;
        if (handleKey(static_cast<QWidget*>(watched), key, press)) {
            // Claimed before any shortcut or the control's own meaning of the key.
            event->accept();
            return true;
        }
    }
    return qm::FormWindow::eventFilter(watched, event);
}
