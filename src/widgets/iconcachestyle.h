#pragma once
#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace qm {

// The application's style, keeping each standard icon once it is made: every
// child window builds the same title-bar icons, and the style decodes their
// images anew each time. Without it the first frame comes 8-14 ms later
// (app.startup_seconds in bench/app, interleaved runs), which takes
// app.startup_ratio past its bound.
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
