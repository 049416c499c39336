#include "criteriaquery.h"
#include "foldedcontains.h"
#include "rangecondition.h"

namespace qm {

CriteriaQuery buildCriteriaQuery(const QueryOperator& op, const CriteriaTexts& texts, bool ignoreAccents)
{
    CriteriaQuery out;
    const QString connective = op.connective();
    std::vector<Criterion> criteria;
    for (int i = 0; i < CriterionCount; ++i) {
        const QString& text = texts[i];
        if (text.isEmpty())
            continue;
        const FieldDesign& field = articleFields()[i];
        if (field.kind == FieldDesign::Kind::Number) {
            const RangeCondition range = RangeCondition::read(text, field.column);
            if (range.isInvalid()) {
                out.message = range.message();
                out.invalidCriterion = i;
                return out;
            }
            if (range.isCondition()) {
                criteria.push_back(
                    {connective + QLatin1Char(' '), range.sql(), Criterion::Match::Term, range.values()});
                continue;
            }
            if (!range.note().isEmpty())
                out.notes << range.note();
        } else if (ignoreAccents && field.match() == Criterion::Match::Contains) {
            criteria.push_back({connective,
                                foldedContainsCriterion(field.column, QStringLiteral("?")),
                                Criterion::Match::Term,
                                {QLatin1Char('%') + text + QLatin1Char('%')}});
            continue;
        }
        criteria.push_back({connective + field.fragment(), text, field.match(), {}});
    }
    const WhereClause where = buildWhereClause(op.clauseStart(), criteria);
    BuiltQuery& q = out.query;
    q.whereClause = where.literal;
    q.boundWhereClause = where.bound;
    q.params = where.params;
    q.countStatement = countStatementPrefix() + q.whereClause;
    q.dataStatement = dataStatementPrefix() + q.whereClause;
    q.boundCountStatement = countStatementPrefix() + q.boundWhereClause;
    q.boundDataStatement = dataStatementPrefix() + q.boundWhereClause;
    return out;
}

} // namespace qm
