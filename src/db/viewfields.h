#pragma once
#include "fielddef.h"
#include <QString>
#include <vector>

namespace qm {

// The columns of the view v_qm_idx as the query window declares them: the types
// and widths its controls, its grid and its exports read.
inline const std::vector<FieldDef>& viewFields()
{
    using FT = FieldDef::Type;
    static const std::vector<FieldDef> fields = {
        {QStringLiteral("pk_qm_idx"), FT::Integer, 0}, {QStringLiteral("volume"), FT::Integer, 0},
        {QStringLiteral("issue"), FT::Integer, 0},     {QStringLiteral("year"), FT::Integer, 0},
        {QStringLiteral("date"), FT::Text, 255},       {QStringLiteral("page"), FT::Integer, 0},
        {QStringLiteral("category"), FT::Text, 60},    {QStringLiteral("part"), FT::Integer, 0},
        {QStringLiteral("author_name"), FT::Text, 60}, {QStringLiteral("title"), FT::Text, 100},
        {QStringLiteral("notes"), FT::Text, 150},      {QStringLiteral("periodicity"), FT::Text, 255},
    };
    return fields;
}

} // namespace qm
