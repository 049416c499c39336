#pragma once
#include "fielddef.h"
#include "whereclause.h"
#include <QString>
#include <array>
#include <vector>

namespace qm {

// The eleven fields of an article, in the order the query's clause takes them.
enum CriterionIndex {
    CVolume,
    CIssue,
    CYear,
    CPart,
    CPeriodicity,
    CPage,
    CAuthorName,
    CCategory,
    CDate,
    CTitle,
    CNotes,
    CriterionCount
};

// The query window's field table over the view v_qm_idx: its labels, number
// boxes, grid titles, declared fields and the words of its queries come from here.
inline const std::array<FieldDesign, CriterionCount>& articleFields()
{
    using K = FieldDesign::Kind;
    static const std::array<FieldDesign, CriterionCount> fields{{
        {"volume", K::Number, "DBE_volume", "E_volume", "L_volume", "Volume:"},
        {"issue", K::Number, "DBE_issue", "E_issue", "L_issue", "Issue:"},
        {"year", K::Number, "DBE_year", "E_year", "L_year", "Year:"},
        {"part", K::Number, "DBE_part", "E_part", "L_part", "Part:"},
        {"periodicity", K::Text, "DBM_periodicity", "E_periodicity", "L_periodicity", "Periodicity:", 255},
        {"page", K::Number, "DBE_page", "E_page", "L_page", "Page:"},
        {"author_name", K::Text, "DBM_author_name", "E_author_name", "L_author_name", "Author(s):", 60},
        {"category", K::Text, "DBM_category", "E_category", "L_category", "Category:", 60},
        {"date", K::Text, "DBM_date", "E_date", "L_date", "Date:", 255},
        {"title", K::Memo, "DBM_title", "M_title", "L_article_title", "Title:", 100},
        {"notes", K::Memo, "DBM_notes", "M_notes", "L_notes", "Notes:", 150},
    }};
    return fields;
}

// A field's column in words: "author name".
inline QString fieldWords(const FieldDesign& field)
{
    QString words = field.column;
    return words.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The columns of v_qm_idx as the query window declares them: the key, then the
// article's fields, numbers as integers and texts of their widths.
inline const std::vector<FieldDef>& viewFields()
{
    static const std::vector<FieldDef> fields = [] {
        std::vector<FieldDef> out{{QStringLiteral("pk_qm_idx"), FieldDef::Type::Integer, 0}};
        for (const FieldDesign& f : articleFields())
            out.push_back(f.kind == FieldDesign::Kind::Number ? FieldDef{f.column, FieldDef::Type::Integer, 0}
                                                              : FieldDef{f.column, FieldDef::Type::Text, f.width});
        return out;
    }();
    return fields;
}

} // namespace qm
