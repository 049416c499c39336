#pragma once
#include "db/dataset.h"

namespace qm {

// The horizontal alignment a bound control shows: the field's when it is right
// or centred, the control's designed one otherwise.
inline Qt::Alignment horizontalAlignment(const FieldDef& def, Qt::Alignment design)
{
    if (def.alignment & (Qt::AlignRight | Qt::AlignHCenter))
        return (def.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    return design;
}

} // namespace qm
