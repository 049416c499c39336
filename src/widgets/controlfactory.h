#pragma once
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

// Building a window's controls at their designed places, named as the window's
// design names them, so tests and readers find them by objectName.
namespace qm {

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A label sized to its caption.
inline QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

inline QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect geometry,
                               const QString& hint)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setGeometry(geometry);
    b->setToolTip(hint);
    return b;
}

} // namespace qm
