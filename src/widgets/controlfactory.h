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

// A label sized to its caption. Measuring text is a large part of making a window
// and most windows are made hidden, so a hidden label takes its size when it is
// first shown, in the font its window has by then.
class CaptionLabel : public QLabel {
public:
    using QLabel::QLabel;
    void fitCaption()
    {
        m_fitPending = !isVisible();
        if (!m_fitPending)
            adjustSize();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (m_fitPending)
            fitCaption();
        QLabel::showEvent(event);
    }

private:
    bool m_fitPending = false;
};

inline QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* l = named(new CaptionLabel(caption, parent), name);
    l->move(left, top);
    l->fitCaption();
    return l;
}

// A label of a fixed size.
inline QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QRect geometry)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->setGeometry(geometry);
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
