// The criteria overlay of query by example: criteria laid over the data
// controls at their designed places and back, texts kept, Escape's restore,
// key holders never shown, and a missing or textless control failing loudly.
#include "core/errors.h"
#include "widgets/criteriaoverlay.h"
#include "widgets/formbuilder.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using qm::ControlKind;
using K = qm::FieldDesign::Kind;

class TestCriteriaOverlay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void entersLeavesAndRestores();
    void keepsDesignedPlacesAcrossScales();
    void failsLoudly();

private:
    std::unique_ptr<QWidget> m_client;
    qm::BuiltControls m_built;
    const std::vector<qm::FieldDesign> m_fields{
        {"number", K::Number, "D_number", "C_number"},
        {"memo", K::Memo, "D_memo", "C_memo"},
        {"key", K::Lookup, {}, "C_key"},
    };
    QWidget* w(const char* name) const { return m_built.get<QWidget>(name); }
};

void TestCriteriaOverlay::init()
{
    m_client = std::make_unique<QWidget>();
    const qm::ControlBinding none;
    m_built =
        qm::buildControls(m_client.get(), {
                                              {"D_number", ControlKind::Edit, {10, 10, 100, 28}},
                                              {"D_memo", ControlKind::Memo, {10, 50, 300, 80}},
                                              {"C_number", ControlKind::Edit, {0, 0, 50, 20}, {}, {}, none, qm::Hidden},
                                              {"C_memo", ControlKind::Memo, {0, 0, 50, 60}, {}, {}, none, qm::Hidden},
                                              {"C_key", ControlKind::Edit, {0, 0, 50, 20}, {}, {}, none, qm::Hidden},
                                              {"Btn_Go", ControlKind::Button, {0, 200, 50, 20}},
                                          });
    m_client->show();
}

void TestCriteriaOverlay::entersLeavesAndRestores()
{
    qm::CriteriaOverlay overlay(m_built, m_fields);
    QCOMPARE(overlay.first(), w("C_number"));
    QVERIFY(!overlay.entering());
    overlay.setTexts({"1", "x", "9"});

    overlay.enter();
    QVERIFY(overlay.entering());
    QCOMPARE(overlay.texts(), (QStringList{"", "", ""}));
    QVERIFY(w("D_number")->isHidden() && w("D_memo")->isHidden());
    QVERIFY(!w("C_number")->isHidden() && !w("C_memo")->isHidden());
    QVERIFY(w("C_key")->isHidden()); // a key holder is never shown
    // The data control's place and width, the criteria control's own height.
    QCOMPARE(w("C_number")->geometry(), QRect(10, 10, 100, 20));
    QCOMPARE(w("C_memo")->geometry(), QRect(10, 50, 300, 60));

    overlay.setTexts({"2", "y", "7"});
    overlay.leave();
    QVERIFY(!overlay.entering());
    QVERIFY(!w("D_number")->isHidden() && w("C_number")->isHidden() && w("C_memo")->isHidden());
    QCOMPARE(overlay.texts(), (QStringList{"2", "y", "7"})); // kept for the next execution

    // Entering again empties them; Escape brings back what they held before.
    overlay.enter();
    overlay.setTexts({"3"});
    overlay.enter(); // pressed twice: still the texts from before the first press
    overlay.restore();
    QVERIFY(!overlay.entering());
    QVERIFY(!w("D_memo")->isHidden() && w("C_memo")->isHidden());
    QCOMPARE(overlay.texts(), (QStringList{"2", "y", "7"}));
}

void TestCriteriaOverlay::keepsDesignedPlacesAcrossScales()
{
    qm::CriteriaOverlay overlay(m_built, m_fields);
    qm::rescaleControls(m_client.get(), 1.5);
    overlay.enter();
    QCOMPARE(w("C_number")->geometry(), qm::designedGeometry(QRect(10, 10, 100, 20), 1.5));
    QCOMPARE(w("C_memo")->geometry(), w("D_memo")->geometry().adjusted(0, 0, 0, -30)); // 60 of 80, scaled
    // Shown again at the default font, the criteria stand where their data controls do.
    qm::rescaleControls(m_client.get(), 1.0);
    QCOMPARE(w("C_number")->geometry(), QRect(10, 10, 100, 20));
    QCOMPARE(w("C_memo")->geometry(), QRect(10, 50, 300, 60));
}

void TestCriteriaOverlay::failsLoudly()
{
    std::vector<qm::FieldDesign> missing = m_fields;
    missing[1].criteriaControl = "C_nowhere";
    QVERIFY_THROWS_EXCEPTION(qm::Error, qm::CriteriaOverlay(m_built, missing));
    QCOMPARE(qm::textOf(w("C_memo")), QString());
    QVERIFY_THROWS_EXCEPTION(qm::Error, qm::textOf(w("Btn_Go")));
}

QTEST_MAIN(TestCriteriaOverlay)
#include "tst_criteriaoverlay.moc"
