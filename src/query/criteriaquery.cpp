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
        }
        QString head = qryOperator + QLatin1String(defs[i].fragment);
        QString value = text;
        if (defs[i].pattern && ignoreAccents) {
            head = qryOperator + foldedContainsFragment(column);
            value = foldedContainsValue(text);
        } else if (defs[i].pattern) {
            value = QLatin1Char('%') + text + QLatin1Char('%');
        }
        q.params << value;
        q.whereClause += head + sqlLiteral(value);
        q.boundWhereClause += head + QLatin1Char('?') + QString::number(q.params.size());
    }
    q.countStatement = countStatementPrefix() + q.whereClause;
    q.dataStatement = dataStatementPrefix() + q.whereClause;
    q.boundCountStatement = countStatementPrefix() + q.boundWhereClause;
    q.boundDataStatement = dataStatementPrefix() + q.boundWhereClause;
    return out;
}

} // namespace qm
