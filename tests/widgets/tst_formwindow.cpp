// Child windows and labels made hidden: what they show once shown.
#include "widgets/controlfactory.h"
#include "widgets/dialogs.h"
#include "widgets/formwindow.h"
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// The title bar as drawn while the window is the active one.
QImage titleBar(QMdiArea& area, qm::FormWindow* w)
{
    // Styles usually draw active and inactive title bars differently, so each window is made
    // active before it is grabbed; otherwise two equal captions could give different images.
    area.setActiveSubWindow(w);
    // The top contents margin of a subwindow is the height of its title bar, so the grab covers
    // that strip and nothing of the content.
    return w->grab(QRect(0, 0, w->width(), w->contentsMargins().top())).toImage();
}

// The area becomes the window's parent and deletes it. The window is returned hidden so that the
// test decides when it is first shown.
qm::FormWindow* addWindow(QMdiArea& area, const QString& caption)
{
    auto* w = new qm::FormWindow(QStringLiteral("w"), caption);
    area.addSubWindow(w);
    w->hide();
    return w;
}

} // namespace

class TestFormWindow : public QObject {
    Q_OBJECT
private slots:
    void captionInTitleBar_data();
    void captionInTitleBar();
    void labelFitsItsCaption_data();
    void labelFitsItsCaption();
    void fixedLabelKeepsItsSize();
    void messageBoxHasOnlyCloseButton();
};

void TestFormWindow::captionInTitleBar_data()
{
    QTest::addColumn<bool>("setWhileShown");
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("set while hidden, never shown") << false << false;
    QTest::newRow("set while shown") << true << false;
    QTest::newRow("changed while hidden after a show") << false << true;
}

void TestFormWindow::captionInTitleBar()
{
    QFETCH(bool, setWhileShown);
    QFETCH(bool, shownBefore);
    const QString caption = QStringLiteral("Authors' table");
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    // Two yardsticks: the reference gets the caption while on screen, and the other shows a
    // different caption. The second proves that the image comparison can tell captions apart.
    qm::FormWindow* reference = addWindow(area, QString());
    reference->showWindow();
    reference->setWindowTitle(caption);
    qm::FormWindow* other = addWindow(area, QStringLiteral("Categories"));
    other->showWindow();

    qm::FormWindow* w = addWindow(area, QStringLiteral("Issue dates"));
    if (shownBefore) {
        w->showWindow();
        w->hideWindow();
    }
    if (!setWhileShown)
        w->setWindowTitle(caption);
    // windowTitle() must give the new caption at once, even while the window is hidden; the drawn
    // bar is checked later.
    QCOMPARE(w->windowTitle(), setWhileShown ? QStringLiteral("Issue dates") : caption);
    w->showWindow();
    if (setWhileShown)
        w->setWindowTitle(caption);
    // The images span the full window width, so unequal sizes would make them differ whatever the
    // captions say.
    for (qm::FormWindow* x : {reference, other})
        x->resize(w->size());

    QCOMPARE(w->windowTitle(), caption);
    const QImage drawn = titleBar(area, w);
    QCOMPARE(drawn, titleBar(area, reference));
    QVERIFY(drawn != titleBar(area, other));
}

void TestFormWindow::labelFitsItsCaption_data()
{
    QTest::addColumn<bool>("visibleWhenMade");
    QTest::addColumn<bool>("refitWhileHidden");
    QTest::newRow("made visible") << true << false;
    QTest::newRow("made hidden") << false << false;
    QTest::newRow("font changed while hidden after a show") << false << true;
}

// Covers three ways to reach the right size: adjustSize() for a label already visible, nothing at
// all for one still hidden, which must fit itself when shown, and fitCaption() when the font
// changes after an earlier show.
void TestFormWindow::labelFitsItsCaption()
{
    QFETCH(bool, visibleWhenMade);
    QFETCH(bool, refitWhileHidden);
    QWidget window;
    window.resize(400, 200);
    if (visibleWhenMade)
        window.show();
    QLabel* label = qm::makeLabel(&window, QStringLiteral("L_title"), QStringLiteral("Article title:"), 10, 12);
    QCOMPARE(label->objectName(), QStringLiteral("L_title"));
    if (visibleWhenMade) {
        // Qt does not show a child added to a parent that is already visible, so it needs its own
        // show().
        label->show(); // a control added to a window on screen
        QCOMPARE(label->size(), label->sizeHint());
    }

    if (refitWhileHidden) {
        // Uses up the first show, so the label can no longer count on it to fit the new font.
        window.show();
        window.hide();
    }
    // The saved font arrives after the controls are made, as in every window.
    QFont big = window.font();
    big.setPixelSize(30);
    window.setFont(big);
    // The cast relies on makeLabel() creating a CaptionLabel when it is given a position without a
    // size.
    if (refitWhileHidden)
        static_cast<qm::CaptionLabel*>(label)->fitCaption();
    else if (visibleWhenMade)
        label->adjustSize();
    window.show();

    QCOMPARE(label->pos(), QPoint(10, 12));
    QCOMPARE(label->size(), label->sizeHint());
    // Matching the size hint would also hold with the old font; the height shows that the 30 pixel
    // font reached the label.
    QVERIFY(label->height() >= 30);
}

void TestFormWindow::fixedLabelKeepsItsSize()
{
    QWidget window;
    // Passing a full rectangle instead of a position turns off the fitting, so showing the window
    // must leave the size at 54 by 21.
    QLabel* label =
        qm::makeLabel(&window, QStringLiteral("L_found"), QStringLiteral("records found"), {812, 8, 54, 21});
    window.show();
    QCOMPARE(label->geometry(), QRect(812, 8, 54, 21));
}

void TestFormWindow::messageBoxHasOnlyCloseButton()
{
    // The real dialogs: a box answers through its button; no minimise or maximise.
    Qt::WindowFlags flags;
    // Queued before question() is called, because that call blocks. The timer then fires inside
    // the box's own event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [&flags] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Copied while the box is open, since it need not exist after question() returns. The
        // click on No is what ends the call.
        flags = box->windowFlags();
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(qm::dialogs().question(nullptr, QStringLiteral("Delete record?"), QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

QTEST_MAIN(TestFormWindow)
#include "tst_formwindow.moc"
