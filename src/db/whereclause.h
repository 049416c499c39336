#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

// One criterion of a query by example: the text in front of the value (" and
// volume = ") and what the user typed. Empty text: no criterion.
struct Criterion {
    enum class Match { Equal, Contains };
    QString head;
    QString text;
    Match match = Match::Equal;
};

// A WHERE clause in two renderings of the same text: with the values as SQL
// literals (what logs and messages show), and with ?1, ?2, ... in their place
// plus the values to bind (what the engine runs, so that no criterion can ever
// become SQL). A Contains value is %text%: % and _ keep their LIKE meaning.
struct WhereClause {
    QString literal;
    QString bound;
    QStringList params;
};

// The clause start followed by every criterion with text, in order.
WhereClause buildWhereClause(const QString& start, const std::vector<Criterion>& criteria);

// An SQL string literal: quotes around the text with its single quotes doubled.
QString sqlLiteral(const QString& text);

} // namespace qm
