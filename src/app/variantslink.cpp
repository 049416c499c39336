/*
 * Gives the variants window a callback that turns a name into a single author or category
 * criterion in the query window.
 */
#include "variantslink.h"
#include "maintenance/tqm_variants.h"
#include "query/tv_qm_idx_query_g.h"
#include "statisticslink.h"
#include <QPointer>

namespace qm {

void linkVariants(Tv_qm_idx_query_g* query)
{
    // Becomes null once the query window is destroyed, so a later call does nothing.
    QPointer<Tv_qm_idx_query_g> window(query);
    Tqm_variants::setArticlesOpener([window](variants::Kind kind, const QString& name) {
        if (!window)
            return;
        const CriterionIndex box = kind == variants::Kind::Author ? CAuthorName : CCategory;
        openInQueryWindow(window, {BarCriterion{box, name}}, false);
    });
}

} // namespace qm
