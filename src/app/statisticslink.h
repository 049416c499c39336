#pragma once
#include "statistics/articlecounts.h"
#include <vector>

class Tqm_statistics;
class Tv_qm_idx_query_g;

namespace qm {

// Joins the Statistics window to the query window, which neither knows: the
// statistics count the query's current matches, and a bar's articles open in the
// query window as a query the user could have typed (and is logged as any query).
void linkStatistics(Tqm_statistics* statistics, Tv_qm_idx_query_g* query);

// The Statistics window, made at its first use (start-up makes the windows of the
// first design only, in their order) as a hidden child of the frame, joined to
// the query window. Throws when it cannot be made.
Tqm_statistics* statisticsWindow();

// Runs the criteria in the query window through its own commands: shown, the
// criteria entered (added to those of the current matches when withinMatches and
// AND is in force), executed. Returns false when the criteria could not be
// added to the current query (OR in force) and were run on their own.
bool openInQueryWindow(Tv_qm_idx_query_g* query, const std::vector<BarCriterion>& criteria, bool withinMatches);

} // namespace qm
