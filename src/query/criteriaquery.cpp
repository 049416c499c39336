/*
 * Walks the criteria boxes in field order and turns each filled one into a criterion, then has
 * buildWhereClause join them behind the operator's opening clause. A number box is read as a range
 * first, an author with a kept name gets a two-way match, and the remaining boxes are compared
 * folded or plainly. The first box that cannot be searched ends the build with its message, before
 * any statement is written.
 */
#include "criteriaquery.h"
#include "foldedcontains.h"
#include "rangecondition.h"

namespace qm {

CriteriaQuery buildCriteriaQuery(const QueryOperator& op, const CriteriaTexts& texts, bool ignoreAccents,
                                 const QString& authorKeptName)
{
    CriteriaQuery out;
    const QString connective = op.connective();
    std::vector<Criterion> criteria;
    // Runs parallel to criteria, since skipped empty boxes make a criterion's place differ from
    // its field's.
    std::vector<int> boxOf; // the field of each criterion
    for (int i = 0; i < CriterionCount; ++i) {
        const QString& text = texts[i];
        if (text.isEmpty())
            continue;
        const FieldDesign& field = articleFields()[i];
        // The engine's LIKE stops at a NUL, and a number box's reading would drop
        // it: a box holding one is refused, whatever its kind.
        if (text.contains(QChar(0))) {
            out.message = QStringLiteral("The %1 criterion holds a NUL character, which cannot be searched for. "
                                         "Remove it and run the query again.")
                              .arg(field.name());
            out.invalidCriterion = i;
            return out;
        }
        // Pushed ahead of the branches so that the two lists stay the same length whichever one
        // adds the criterion.
        boxOf.push_back(i); // every path below adds one criterion or returns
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
            // Neither invalid nor a condition: the text goes on to the plain criterion at the end
            // of the loop, and the note tells that it is compared as text.
            if (!range.note().isEmpty())
                out.notes << range.note();
        } else if (i == CAuthorName && !authorKeptName.isEmpty()) {
            // The typed name is a spelling merged into another: its articles now
            // stand under the kept name, which the contains pattern may not reach.
            const QString contains = ignoreAccents ? foldedContainsCriterion(field.column, QStringLiteral("?"))
                                                   : QLatin1Char(' ') + field.column + QStringLiteral(" like ?");
            // The parentheses keep this or inside its own criterion; without them it would split a
            // statement joined by and. mid(1) drops the blank that both forms of contains begin
            // with. The values follow the order of the question marks: pattern first, then the
            // kept name, which is matched exactly even when accents are ignored.
            criteria.push_back({connective,
                                QStringLiteral(" (") + contains.mid(1) + QStringLiteral(" or ") + field.column
                                    + QStringLiteral(" = ?)"),
                                Criterion::Match::Term,
                                {QLatin1Char('%') + text + QLatin1Char('%'), authorKeptName}});
            continue;
        } else if (ignoreAccents && field.match() == Criterion::Match::Contains) {
            // As a Term the criterion carries its finished value, so the percent signs are put
            // around the text here.
            criteria.push_back({connective,
                                foldedContainsCriterion(field.column, QStringLiteral("?")),
                                Criterion::Match::Term,
                                {QLatin1Char('%') + text + QLatin1Char('%')}});
            continue;
        }
        criteria.push_back({connective + field.fragment(), text, field.match(), {}});
    }
    const WhereClause where = buildWhereClause(op.clauseStart(), criteria);
    for (std::size_t c = 0; c < criteria.size(); ++c) {
        // A Term brings as many values as it lists, any other criterion one, so that each name
        // lines up with its parameter: a range with two values followed by a title gives the
        // range's box twice, then the title's.
        const qsizetype values = criteria[c].match == Criterion::Match::Term ? criteria[c].values.size() : 1;
        for (qsizetype v = 0; v < values; ++v)
            out.query.paramNames << QStringLiteral("the %1 box").arg(articleFields()[boxOf[c]].name());
    }
    BuiltQuery& q = out.query;
    q.whereClause = where.literal;
    q.boundWhereClause = where.bound;
    q.params = where.params;
    // Count and data share one where clause, so both select the same articles; the bound pair
    // below differs only in taking its values from params.
    q.countStatement = countStatementPrefix() + q.whereClause;
    q.dataStatement = dataStatementPrefix() + q.whereClause;
    q.boundCountStatement = countStatementPrefix() + q.boundWhereClause;
    q.boundDataStatement = dataStatementPrefix() + q.boundWhereClause;
    return out;
}

} // namespace qm
