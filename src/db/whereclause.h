#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

// One criterion of a query by example: the text in front of the value (" and
// volume = ") and what the user typed. Empty text: no criterion. A Term is SQL
// of the program's own (never typed) written whole after the head, with one "?"
// for each of its values.
struct Criterion {
    enum class Match { Equal, Contains, Term };
    QString head;
    QString text;
    Match match = Match::Equal;
    QStringList values; // a Term's values, in the order of its "?"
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

// One field of a query-by-example window: its column, what it holds, the
// objectNames of its data-aware control and of the plain control that takes its
// criterion in the data control's place (no data control: a hidden key holder),
// and, where the window shows them, its label and the label's caption.
struct FieldDesign {
    enum class Kind { Number, Text, Memo, Lookup };
    QString column;
    Kind kind = Kind::Text;
    QString dataControl;
    QString criteriaControl;
    QString labelControl = {};
    QString label = {}; // the caption: "Author(s):"
    int width = 0;      // a text column's declared width, where the window declares its fields

    // Text and memo criteria are contained in the value; numbers and keys equal it.
    Criterion::Match match() const
    {
        return kind == Kind::Text || kind == Kind::Memo ? Criterion::Match::Contains : Criterion::Match::Equal;
    }
    // What follows the connective: " volume = ", " title like ".
    QString fragment() const
    {
        return QLatin1Char(' ') + column
               + (match() == Criterion::Match::Contains ? QLatin1String(" like ") : QLatin1String(" = "));
    }
    // The field named in words and messages: the caption without its colon and plural mark.
    QString name() const
    {
        QString n = label;
        if (n.endsWith(QLatin1Char(':')))
            n.chop(1);
        if (n.endsWith(QLatin1String("(s)")))
            n.chop(3);
        return n;
    }
};

} // namespace qm
