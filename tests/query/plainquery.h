#pragma once
// The query window's criteria all taken as plain ones, straight through
// buildWhereClause: the statements before ranges and folding, which a plain
// criterion still makes character for character.
#include "query/criteriabuilder.h"

inline qm::BuiltQuery plainQuery(const qm::QueryOperator& op, const qm::CriteriaTexts& texts)
{
    std::vector<qm::Criterion> criteria;
    for (int i = 0; i < qm::CriterionCount; ++i) {
        const qm::FieldDesign& f = qm::articleFields()[i];
        criteria.push_back({op.connective() + f.fragment(), texts[i], f.match(), {}});
    }
    const qm::WhereClause w = qm::buildWhereClause(op.clauseStart(), criteria);
    return {w.literal, qm::countStatementPrefix() + w.literal, qm::dataStatementPrefix() + w.literal,
            w.bound,   qm::countStatementPrefix() + w.bound,   qm::dataStatementPrefix() + w.bound,
            w.params, {}};
}
