// Every window at every font the font dialog offers, on a screen of the size
// QM_SCREEN gives ("1280x1024"; the offscreen platform's own screen when unset,
// where the windows designed wider than it stand as designed at the default font):
// the frame lies whole in the part of the work area on the screen, title bar
// included, and every control stays in reach, by scrolling and by Tab.
#include "appfixture.h"
#include "app/startup.h"
#include "app/tqm_about.h"
#include "app/tqm_menu.h"
#include "import/tqm_import_xls.h"
#include "query/tv_qm_idx_query_g.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/fontsettings.h"
#include "widgets/formwindow.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using appfixture::childByName;
using appfixture::writeIni;

QRect globalRect(const QWidget* w)
{
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

// The controls a user meets: shown, direct children of the client.
QList<QWidget*> shownControls(const qm::FormWindow* w)
{
    QList<QWidget*> shown;
    for (QWidget* c : w->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible())
            shown << c;
    return shown;
}

// Where a control lies in what the window shows of its client.
bool inView(const QScrollArea* scroll, const QWidget* control)
{
    const QRect seen = scroll->viewport()->rect();
    const QRect at(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    // One larger than the view shows as much of itself as fits.
    if (at.width() > seen.width() || at.height() > seen.height())
        return seen.intersects(at);
    return seen.contains(at);
}

// The width a line edit gives its text.
int textRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QMargins m = e->textMargins();
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 2 * 2;
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_oldCwd;
    ScriptedDialogs* m_dialogs = nullptr;
    QString m_shots;

    void showAtFont(int points)
    {
        const QString family = QApplication::font().family();
        writeIni(QStringLiteral("QM_Indexes.ini"), family, QString::number(points));
        writeIni(qm::settingsFilePath(), family, QString::number(points));
        qm::createWindows();
        qm::showMainWindow(); // full screen, as the program shows it
        QVERIFY(QTest::qWaitForWindowExposed(QM_menu));
        QCoreApplication::processEvents();
    }

    // The window as a user meets it on this screen.
    void checkWindow(qm::FormWindow* w, const QString& shot)
    {
        QVERIFY(w && w->isVisible());
        QCoreApplication::processEvents(); // what the user sees once the show is over
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const QString name = w->objectName();
        QWidget* ground = QM_menu->mdiArea()->viewport();
        const QRect avail = w->screen()->availableGeometry();
        const QRect frame = globalRect(w);
        // Title bar and borders on the screen and in the part of the work area shown.
        QVERIFY2(avail.contains(frame), qPrintable(name));
        QVERIFY2(globalRect(ground).contains(frame), qPrintable(name));
        QCOMPARE(w->room(), avail.intersected(globalRect(ground)));

        auto* scroll = qobject_cast<QScrollArea*>(w->widget());
        QVERIFY(scroll);
        const QRect client = w->client()->rect();
        QCOMPARE(client.size(), QSize(w->windowWidth(), w->windowHeight()));
        const QList<QWidget*> shown = shownControls(w);
        for (QWidget* c : shown) {
            // In the client, so the scroll bars reach it.
            QVERIFY2(client.contains(c->geometry()), qPrintable(name + ' ' + c->objectName()));
        }
        // A client larger than the window scrolls.
        const QSize seen = scroll->viewport()->size();
        if (client.width() > seen.width())
            QVERIFY2(scroll->horizontalScrollBar()->isVisible(), qPrintable(name));
        if (client.height() > seen.height())
            QVERIFY2(scroll->verticalScrollBar()->isVisible(), qPrintable(name));

        // Every control Tab stops at comes into view when it takes the focus.
        w->activateWindow();
        for (QWidget* c : shown) {
            if (!c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus))
                continue;
            if (QWidget* had = QApplication::focusWidget())
                had->clearFocus(); // the focus comes to it, from the top left
            scroll->horizontalScrollBar()->setValue(0);
            scroll->verticalScrollBar()->setValue(0);
            c->setFocus(Qt::TabFocusReason);
            if (!c->hasFocus())
                continue; // the application is not active on this platform
            QVERIFY2(inView(scroll, c),
                     qPrintable(name + ' ' + c->objectName() + QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                                                   .arg(c->mapTo(scroll->viewport(), QPoint(0, 0)).x())
                                                                   .arg(c->mapTo(scroll->viewport(), QPoint(0, 0)).y())
                                                                   .arg(c->width())
                                                                   .arg(c->height())
                                                                   .arg(scroll->viewport()->width())
                                                                   .arg(scroll->viewport()->height())));
        }
        if (auto* close = w->client()->findChild<QPushButton*>(QStringLiteral("Btn_Close"))) {
            // Reached by Tab from the stop before it, scrolled from the top left.
            QWidget* before = close->previousInFocusChain();
            while (before != close && !(before->isVisible() && before->isEnabled() && before->focusPolicy() & Qt::TabFocus))
                before = before->previousInFocusChain();
            before->setFocus(Qt::TabFocusReason);
            scroll->horizontalScrollBar()->setValue(0);
            scroll->verticalScrollBar()->setValue(0);
            if (before->hasFocus()) {
                QTest::keyClick(before, Qt::Key_Tab);
                if (close->hasFocus())
                    QVERIFY2(inView(scroll, close), qPrintable(name));
            }
        }
        if (!m_shots.isEmpty() && !shot.isEmpty()) {
            scroll->horizontalScrollBar()->setValue(0);
            scroll->verticalScrollBar()->setValue(0);
            QM_menu->grab().save(QStringLiteral("%1/%2.png").arg(m_shots, shot));
            // The whole client, as the scroll bars reach it.
            w->client()->grab().save(QStringLiteral("%1/%2-client.png").arg(m_shots, shot));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // The longest date a month gives.
        fixture::createDatabase(m_dir.path(), fixture::sampleRows() << QStringLiteral(
                                                  "insert into cross_issue_date values (5, 3, 1952, 5, "
                                                  "'September 1952', 'monthly', NULL)"));
        m_shots = qEnvironmentVariable("QM_SHOTS"); // where to save pictures to look at
        const QString wanted = qEnvironmentVariable("QM_SCREEN");
        if (!wanted.isEmpty())
            QCOMPARE(QString("%1x%2")
                         .arg(QGuiApplication::primaryScreen()->geometry().width())
                         .arg(QGuiApplication::primaryScreen()->geometry().height()),
                     wanted);
    }
    void cleanupTestCase()
    {
        QFile::remove(QStringLiteral("QM_Indexes.ini"));
        QFile::remove(qm::settingsFilePath());
        QDir::setCurrent(m_oldCwd);
    }
    void init() { m_dialogs = new ScriptedDialogs; }
    void cleanup()
    {
        qm::destroyWindows();
        delete m_dialogs;
        m_dialogs = nullptr;
    }

    void everyWindowFits_data()
    {
        QTest::addColumn<int>("points");
        for (int points = 8; points <= 20; ++points)
            QTest::addRow("%d pt", points) << points;
    }
    void everyWindowFits()
    {
        QFETCH(int, points);
        showAtFont(points);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString tag = QStringLiteral("%1x%2-%3pt").arg(screen.width()).arg(screen.height()).arg(points);
        struct Shown {
            const char* action;
            const char* window;
            const char* shot;
        };
        for (const Shown& s : {Shown{"maintain_Authors", "authors", nullptr},
                               Shown{"maintain_categories", "category", nullptr},
                               Shown{"MenuItem1", "cross_issue_date", nullptr},
                               Shown{"maintain_qmw_idx", "qm_idx", "qm_idx"},
                               Shown{"query_QMW_Index", "v_qm_idx_query_g", "query-one-row"},
                               Shown{"statistics", "qm_statistics", nullptr}}) {
            QM_TRIGGER(QM_menu, QString::fromLatin1(s.action));
            checkWindow(childByName(QString::fromLatin1(s.window)),
                        s.shot ? QStringLiteral("%1-%2").arg(QLatin1String(s.shot), tag) : QString());
            if (QTest::currentTestFailed())
                return;
        }
        // The issue dates' Date box shows its longest value whole, and so does its criterion.
        qm::FormWindow* dates = childByName(QStringLiteral("cross_issue_date"));
        auto* date = dates->control<QLineEdit>(QStringLiteral("DBE_date"));
        QVERIFY2(textRoom(date) >= date->fontMetrics().horizontalAdvance(QStringLiteral("September 1952")),
                 qPrintable(QString::number(date->width())));
        QVERIFY(date->geometry().right() < dates->windowWidth());
        dates->showWindow();
        QM_CLICK(dates->client(), "Btn_EntQry");
        QCOMPARE(dates->control<QLineEdit>(QStringLiteral("E_date"))->geometry(), date->geometry());

        // The query window's grid layout: the tallest of all.
        QM_CLICK(v_qm_idx_query_g->client(), "Btn_Browse");
        QVERIFY(!v_qm_idx_query_g->control<QWidget>(QStringLiteral("DBG_manyrows"))->isHidden());
        checkWindow(v_qm_idx_query_g, QStringLiteral("query-grid-") + tag);
        if (QTest::currentTestFailed())
            return;
        // The import window, its file dialog cancelled.
        m_dialogs->files.push_back(QString());
        QM_TRIGGER(QM_menu, QStringLiteral("Import"));
        checkWindow(qm_import_XLS, QStringLiteral("import-") + tag);
        if (QTest::currentTestFailed())
            return;

        // About, a window of its own: whole on the screen, frame and all.
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QVERIFY(qm_about->screen()->availableGeometry().contains(qm_about->frameGeometry()));
    }
};

int main(int argc, char** argv)
{
    // The screen is the platform's: it is given before the application starts.
    QTemporaryDir config;
    const QString wanted = qEnvironmentVariable("QM_SCREEN");
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(wanted);
    if (size.hasMatch()) {
        const QString path = config.path() + QStringLiteral("/screen.json");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,)"
                               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(size.captured(1), size.captured(2))
                    .toUtf8());
        f.close();
        qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(path).toUtf8());
    }
    QApplication app(argc, argv);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
