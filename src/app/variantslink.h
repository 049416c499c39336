#pragma once

class Tv_qm_idx_query_g;

namespace qm {

// A name double-clicked in the variants window opens its articles in the query
// window, through the query window's own commands (so the query is logged as any other).
void linkVariants(Tv_qm_idx_query_g* query);

} // namespace qm
