// The shared GUI test actions: they act on enabled targets found by name, and a
// missing or disabled target fails the running test instead of ending the program.
#include "support/guiactions.h"
#include <QPushButton>
#include <QtTest>

// Runs the macros on a small window that is never shown, so targets need to be enabled but not
// visible.
class TestGuiActions : public QObject {
    Q_OBJECT

    struct Window {
        // Must stay the first member: members are initialised in order of declaration and the
        // others take &root as parent. The root also owns and deletes them.
        QWidget root;
        QPushButton* button = new QPushButton(&root);
        QAction* action = new QAction(&root);
        QLineEdit* edit = new QLineEdit(&root);
        QPlainTextEdit* memo = new QPlainTextEdit(&root);
        int clicks = 0;
        int triggers = 0;
        // The names given here are the ones the macros search for, and the counters record that a
        // click or trigger really arrived.
        Window()
        {
            button->setObjectName(QStringLiteral("Btn_Go"));
            action->setObjectName(QStringLiteral("go"));
            edit->setObjectName(QStringLiteral("E_text"));
            memo->setObjectName(QStringLiteral("M_text"));
            QObject::connect(button, &QPushButton::clicked, &root, [this] { ++clicks; });
            QObject::connect(action, &QAction::triggered, &root, [this] { ++triggers; });
        }
    };

private slots:
    void actsOnEnabledTargets()
    {
        Window w;
        // The old text is there to show that typing replaces the content rather than adding to it.
        w.edit->setText(QStringLiteral("old"));
        QM_CLICK(&w.root, "Btn_Go");
        QM_TRIGGER(&w.root, "go");
        QM_TYPE(&w.root, "E_text", "new text");
        QM_TYPE(&w.root, "M_text", "two\nlines");
        QCOMPARE(w.clicks, 1);
        QCOMPARE(w.triggers, 1);
        QCOMPARE(w.edit->text(), QStringLiteral("new text"));
        QCOMPARE(w.memo->toPlainText(), QStringLiteral("two\nlines"));
        // Typing an empty text is valid and clears the field.
        QM_TYPE(&w.root, "E_text", "");
        QCOMPARE(w.edit->text(), QString());
    }

    // For each action the table has a name that does not exist and a target that is disabled. The
    // last row names an enabled button, which exists but cannot take text.
    void failsTheTest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("disable");
        QTest::newRow("missing button") << "click"
                                        << "Btn_None" << false;
        QTest::newRow("disabled button") << "click"
                                         << "Btn_Go" << true;
        QTest::newRow("missing action") << "trigger"
                                        << "none" << false;
        QTest::newRow("disabled action") << "trigger"
                                         << "go" << true;
        QTest::newRow("missing control") << "type"
                                         << "E_none" << false;
        QTest::newRow("disabled control") << "type"
                                          << "E_text" << true;
        QTest::newRow("control without text") << "type"
                                              << "Btn_Go" << false;
    }
    void failsTheTest()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, disable);
        Window w;
        // All three are disabled together, though only the one called name matters to the row.
        if (disable) {
            w.button->setEnabled(false);
            w.action->setEnabled(false);
            w.edit->setEnabled(false);
        }
        // Abort: the expected failure ends this test function, so reaching the
        // line after the action is itself a fault.
        QEXPECT_FAIL("", "the action cannot be done", Abort);
        // The expected failure applies to the next check made, so no other QVERIFY or QCOMPARE may
        // come between it and these macros. On failure a macro returns from this function, which
        // is why it is used here directly and not in a helper.
        if (kind == QLatin1String("click"))
            QM_CLICK(&w.root, name);
        else if (kind == QLatin1String("trigger"))
            QM_TRIGGER(&w.root, name);
        else
            QM_TYPE(&w.root, name, "text");
        QFAIL("the action did not fail the test");
    }
};

QTEST_MAIN(TestGuiActions)
#include "tst_guiactions.moc"
