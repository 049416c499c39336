/*
 * Checks that the caching style changes no picture. Each data row gives a standard pixmap, whose
 * icon is compared with that of a plain base style. Keeping shows in cacheKey, which copies of one
 * QIcon share.
 */
#include "widgets/iconcachestyle.h"
#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

// The kept icons must be the style's own, one per standard pixmap and direction.
class TestIconCacheStyle : public QObject {
    Q_OBJECT
private slots:
    void iconsAreTheStylesOwn_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::newRow("minimize") << int(QStyle::SP_TitleBarMinButton);
        QTest::newRow("maximize") << int(QStyle::SP_TitleBarMaxButton);
        QTest::newRow("close") << int(QStyle::SP_TitleBarCloseButton);
        QTest::newRow("back arrow") << int(QStyle::SP_ArrowBack);
    }
    void iconsAreTheStylesOwn()
    {
        QFETCH(int, pixmap);
        const auto sp = QStyle::StandardPixmap(pixmap);
        qm::IconCacheStyle::install();
        QStyle* style = QApplication::style();
        QVERIFY(qobject_cast<qm::IconCacheStyle*>(style));
        // A second instance of the base style, made by name, gives pictures that have not passed
        // through the cache.
        std::unique_ptr<QStyle> plain(QStyleFactory::create(static_cast<QProxyStyle*>(style)->baseStyle()->name()));
        QVERIFY(plain);

        // Left to right comes again last, to show that the icon kept for right to left has not
        // replaced it.
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft, Qt::LeftToRight}) {
            QApplication::setLayoutDirection(direction);
            const QIcon kept = style->standardIcon(sp);
            QCOMPARE(style->standardIcon(sp).cacheKey(), kept.cacheKey());
            QCOMPARE(kept.pixmap(16).toImage(), plain->standardIcon(sp).pixmap(16).toImage());
        }
        // An option may change the picture: such icons are not kept.
        QStyleOption option;
        QVERIFY(style->standardIcon(sp, &option).cacheKey() != style->standardIcon(sp).cacheKey());
    }
};

QTEST_MAIN(TestIconCacheStyle)
#include "tst_iconcachestyle.moc"
