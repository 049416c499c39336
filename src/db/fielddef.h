#pragma once
#include <QString>
#include <Qt>

namespace qm {

// One field of a data set. Values are held as text; an empty text is no value (NULL).
struct FieldDef {
    enum class Type { Integer, Text };
    QString name;
    Type type = Type::Text;
    int size = 255;             // width in characters for text fields (bytes for the delimited-text set)
    bool autoIncrement = false; // the record set fills it for new rows
    Qt::Alignment alignment = Qt::AlignLeft;
};

} // namespace qm
