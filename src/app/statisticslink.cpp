/*
 * Joins the Statistics window and the query window in both directions. The statistics fetch the
 * current query's SQL and parameters through a provider and are told whenever that record set
 * opens. A bar's criteria travel back by signal and are run through the query window's own
 * handlers. statisticsWindow() makes and links the window on first use.
 */
#include "statisticslink.h"
#include "tqm_menu.h"
#include "db/recordset.h"
#include "query/tv_qm_idx_query_g.h"
#include "statistics/tqm_statistics.h"
#include "widgets/guardedconnect.h"
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>

namespace qm {

bool openInQueryWindow(Tv_qm_idx_query_g* query, const std::vector<BarCriterion>& criteria, bool withinMatches)
{
    query->showWindow();
    // Within the matches the criteria of their query stay (hidden boxes keep their
    // texts, and ExecQry runs them again); under OR a further criterion would widen
    // the query instead of narrowing it, so the bar's criteria then stand alone.
    const bool added = withinMatches && !query->queryOperator().orInForce();
    // Starting afresh, the bar's criteria must all hold together, so an OR still in force is
    // switched off.
    if (!added) {
        query->Btn_EntQryClick();
        if (query->queryOperator().orInForce())
            query->Btn_SB_or_andClick();
    }
    // c.box is an index into fieldRows; the text goes in by the box's widget type.
    for (const BarCriterion& c : criteria) {
        QWidget* box = query->fieldRows().at(std::size_t(c.box)).criteria;
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->setText(c.text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            memo->setPlainText(c.text);
    }
    query->Btn_ExecQryClick();
    // False only when the matches were asked for but OR was in force.
    return added || !withinMatches;
}

void linkStatistics(Tqm_statistics* statistics, Tv_qm_idx_query_g* query)
{
    // Start-up goes on when a window fails, so the query window can be null; the statistics then
    // stay unlinked.
    if (!statistics || !query)
        return;
    RecordSet* matches = query->Sqlite3DS_v_qm_idx;
    // Asked anew at each call; a closed record set gives no source.
    statistics->setMatchesProvider([matches]() -> std::optional<ArticleSource> {
        if (!matches->active())
            return std::nullopt;
        return ArticleSource{matches->SQL, matches->Params};
    });
    QObject::connect(matches, &DataSet::opened, statistics, &Tqm_statistics::matchesChanged);
    connectGuarded(statistics, &Tqm_statistics::openArticles, query,
                   [statistics, query](const std::vector<BarCriterion>& criteria, bool withinMatches) {
                       if (!openInQueryWindow(query, criteria, withinMatches))
                           statistics->showMessage(QStringLiteral(
                               "The query window joins its criteria with OR: the bar's articles were looked for "
                               "in the whole index."));
                   });
}

Tqm_statistics* statisticsWindow()
{
    if (!qm_statistics) {
        auto* window = new Tqm_statistics;
        if (QM_menu)
            QM_menu->mdiArea()->addSubWindow(window);
        window->hide();
        linkStatistics(window, v_qm_idx_query_g);
        // Set last: if a step above throws, the global stays null and the next call tries again.
        qm_statistics = window;
    }
    return qm_statistics;
}

} // namespace qm
