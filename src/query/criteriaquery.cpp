#include "criteriaquery.h"
#include "foldedcontains.h"
#include "rangecondition.h"

namespace qm {

CriteriaQuery buildCriteriaQuery(const QString& qryOperator, const QString& popupCaption, const CriteriaTexts& texts,
                                 bool ignoreAccents)
{
    CriteriaQuery out;
    BuiltQuery& q = out.query;
    q.whereClause = q.boundWhereClause = clauseStart(popupCaption);
    const auto& defs = criterionDefs();
    for (int i = 0; i < CriterionCount; ++i) {
        const QString& text = texts[i];
        if (text.isEmpty())
            continue;
        const QString column = QLatin1String(defs[i].column);
        if (!defs[i].pattern && RangeCondition::appliesTo(column)) {
            const RangeCondition range = RangeCondition::read(text, column);
            if (range.isInvalid()) {
                out.message = range.message();
                out.invalidCriterion = i;
                out.query = {};
                return out;
            }
            if (range.isCondition()) {
                const QString head = qryOperator + QLatin1Char(' ');
                q.whereClause += head + range.sqlWithLiterals();
                q.boundWhereClause += head + range.numberedSql(int(q.params.size()) + 1);
                q.params += range.values();
                continue;
            }
            if (!range.note().isEmpty())
                out.notes << range.note();
        }
        if (defs[i].pattern && ignoreAccents) {
            q.params << QLatin1Char('%') + text + QLatin1Char('%');
            q.whereClause += qryOperator + foldedContainsCriterion(column, sqlLiteral(q.params.last()));
            q.boundWhereClause +=
                qryOperator + foldedContainsCriterion(column, QLatin1Char('?') + QString::number(q.params.size()));
            continue;
        }
        const QString head = qryOperator + QLatin1String(defs[i].fragment);
        q.params << (defs[i].pattern ? QLatin1Char('%') + text + QLatin1Char('%') : text);
        q.whereClause += head + sqlLiteral(q.params.last());
        q.boundWhereClause += head + QLatin1Char('?') + QString::number(q.params.size());
    }
    q.countStatement = countStatementPrefix() + q.whereClause;
    q.dataStatement = dataStatementPrefix() + q.whereClause;
    q.boundCountStatement = countStatementPrefix() + q.boundWhereClause;
    q.boundDataStatement = dataStatementPrefix() + q.boundWhereClause;
    return out;
}

} // namespace qm
