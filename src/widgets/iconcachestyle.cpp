/*
 * Answers repeated requests for a standard icon from a hash, unless they carry an option.
 */
#include "iconcachestyle.h"
#include <QApplication>
#include <QStyleFactory>

namespace qm {

QIcon IconCacheStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An option may change the picture; the application's direction turns arrows.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The low bit holds the direction: icon 5 gives 10, or 11 right to left.
    const int key = int(icon) * 2 + (QGuiApplication::layoutDirection() == Qt::RightToLeft ? 1 : 0);
    auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd())
        it = m_icons.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *it;
}

void IconCacheStyle::install()
{
    if (qobject_cast<IconCacheStyle*>(QApplication::style()))
        return;
    // The base is made anew by name because setStyle() deletes the style it replaces.
    QApplication::setStyle(new IconCacheStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace qm
