#include "criteriabuilder.h"
#include "frfuncstr.h"

namespace qm {

QueryOperator QueryOperator::atCreation()
{
    return {QStringLiteral(" AND "), popupSwitchToOr(), QStringLiteral("AND"), QStringLiteral("AND")};
}

void QueryOperator::toggle()
{
    if (popupCaption == popupSwitchToOr()) {
        popupCaption = popupSwitchToAnd();
        QryOperator = QStringLiteral(" or ");
        display = buttonCaption = QStringLiteral("OR");
    } else if (popupCaption == popupSwitchToAnd()) {
        popupCaption = popupSwitchToOr();
        QryOperator = QStringLiteral(" and ");
        display = buttonCaption = QStringLiteral("AND");
    }
}

QString clauseStart(const QString& popupCaption)
{
    return popupCaption == popupSwitchToAnd() ? QStringLiteral(" where 1 <> 1 ") : QStringLiteral(" where 1 = 1 ");
}

namespace {

// Only A to Z are lowered; blanks are every character up to the space,
// control characters included, as the Issue text was always trimmed.
QString lowerTrimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    QString out = s.mid(b, e - b);
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

} // namespace

IssueNormalisation Parse_num_field(const QString& issueText)
{
    IssueNormalisation n;
    n.issueText = lowerTrimmed(issueText);

    static const char* const keywords[] = {"and", "between", "or", "in", "not", "null"};
    QString temp_str = n.issueText;
    for (const char* k : keywords)
        temp_str = frReplaceStr(temp_str, QLatin1String(k), QStringLiteral(" "));

    static const QString accepted = QStringLiteral("1234567890<> ");
    for (const QChar char_in_str : std::as_const(temp_str)) {
        if (InStr(accepted, QString(char_in_str), 1) == 0) {
            n.rejected = true;
            n.rejectedChar = QString(char_in_str);
            return n; // the text keeps its lower-cased, trimmed form
        }
    }

    n.result = temp_str;
    for (const char* k : keywords) {
        const QString word = QLatin1String(k);
        n.issueText = frReplaceStr(n.issueText, word, QLatin1Char(' ') + word + QLatin1Char(' '));
    }
    return n;
}

const std::array<CriterionDef, CriterionCount>& criterionDefs()
{
    static const std::array<CriterionDef, CriterionCount> defs{{
        {"volume", " volume = ", false},
        {"issue", " issue = ", false},
        {"year", " year = ", false},
        {"part", " part = ", false},
        {"periodicity", " periodicity like ", true},
        {"page", " page = ", false},
        {"author_name", " author_name like ", true},
        {"category", " category like ", true},
        {"date", " date like ", true},
        {"title", " title like ", true},
        {"notes", " notes like ", true},
    }};
    return defs;
}

BuiltQuery buildQuery(const QString& qryOperator, const QString& popupCaption, const CriteriaTexts& texts)
{
    std::vector<Criterion> criteria;
    criteria.reserve(CriterionCount);
    const auto& defs = criterionDefs();
    for (int i = 0; i < CriterionCount; ++i)
        criteria.push_back({qryOperator + QLatin1String(defs[i].fragment), texts[i],
                            defs[i].pattern ? Criterion::Match::Contains : Criterion::Match::Equal});
    const WhereClause where = buildWhereClause(clauseStart(popupCaption), criteria);
    BuiltQuery q;
    q.whereClause = where.literal;
    q.boundWhereClause = where.bound;
    q.params = where.params;
    q.countStatement = countStatementPrefix() + q.whereClause;
    q.dataStatement = dataStatementPrefix() + q.whereClause;
    q.boundCountStatement = countStatementPrefix() + q.boundWhereClause;
    q.boundDataStatement = dataStatementPrefix() + q.boundWhereClause;
    return q;
}

QString collapseDoubleBlanks(const QString& statement)
{
    return frReplaceStr(statement, QStringLiteral("  "), QStringLiteral(" "));
}

} // namespace qm
