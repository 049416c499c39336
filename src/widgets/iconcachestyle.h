#pragma once
#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace qm {

// The application's style, keeping each standard icon once it is made: every
// child window builds the same title-bar icons, and the style decodes their
// images anew each time (a sixth of the windows' making at start-up).
class IconCacheStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Wraps the application's style in one (once).
    static void install();

private:
    mutable QHash<int, QIcon> m_icons;
};

} // namespace qm
