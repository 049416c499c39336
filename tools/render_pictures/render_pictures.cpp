// Starts the program offscreen on a copy of the demo database and writes a
// picture of every window, each in a state that shows what it is for.
//
//   render_pictures --from build/run --out docs
//
// The --from folder gives the demo database and the sample workbook; both are
// copied to a scratch folder the program runs in, so that folder never changes.
// Exits non-zero, naming the picture, when a window could not be brought into its
// state (a control renamed, an error shown...).
#include "picturedialogs.h"
#include "picturesession.h"
#include "app/startup.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

// Every window fits on it, the query window's grid layout included.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The fonts the project installs (fonts-dejavu-core), and only those, so the
// pictures look alike on every machine.
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";

const char* const kDatabase = "QM_idx.db";
const char* const kWorkbook = "sample_new_articles.xls";

int usage(const char* why)
{
    std::fprintf(stderr, "render_pictures: %s\nusage: render_pictures --from DATA_FOLDER --out PICTURE_FOLDER\n", why);
    return 2;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The offscreen platform's one screen, and a font configuration holding only the
// project's fonts (the system's rules still apply: families, hinting).
bool prepareDisplay(const QString& scratch)
{
    const QString screen = scratch + QStringLiteral("/screen.json");
    const QString fonts = scratch + QStringLiteral("/fonts.conf");
    const QByteArray screenJson =
        QStringLiteral(R"({"screens": [{"name": "pictures", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(kScreenWidth)
            .arg(kScreenHeight)
            .toUtf8();
    const QByteArray fontsConf =
        QStringLiteral(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            "  <dir>%1</dir>\n  <cachedir>%2/fontcache</cachedir>\n"
            "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n")
            .arg(QString::fromLatin1(kFontFolder), scratch)
            .toUtf8();
    if (!writeFile(screen, screenJson) || !writeFile(fonts, fontsConf))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.toLocal8Bit());
    qputenv("FONTCONFIG_FILE", fonts.toLocal8Bit());
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", scratch.toLocal8Bit()); // private to this user, as Qt wants it
    return true;
}

// The offscreen platform says, at every window shown, what a window manager
// would do; that is no news here.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// A maintenance window opened from the menu shows its table's first record.
QImage referenceWindow(PictureSession& s, const char* action, const char* window, const char* firstField)
{
    if (!s.trigger(QLatin1String(action)))
        return {};
    QMdiSubWindow* w = s.child(QLatin1String(window));
    QWidget* field = s.control(w, QLatin1String(firstField));
    if (!s.expect(!PictureSession::text(field).isEmpty(), QStringLiteral("a record in %1").arg(QLatin1String(window))))
        return {};
    return s.grabChild(w, PictureSession::AtRest);
}

void takePictures(PictureSession& s)
{
    s.picture(QStringLiteral("main-window.png"),
              [&] { return s.grabTopLevel(s.topLevel(QStringLiteral("QM_menu")), PictureSession::AtRest); });

    // The query window: criteria typed, their result, the result in the grid.
    QMdiSubWindow* query = nullptr;
    s.picture(QStringLiteral("query-criteria.png"), [&]() -> QImage {
        if (!s.trigger(QStringLiteral("query_QMW_Index")) || !(query = s.child(QStringLiteral("v_qm_idx_query_g")))
            || !s.click(query, QStringLiteral("Btn_EntQry"))
            || !s.type(query, QStringLiteral("E_volume"), QStringLiteral("2"))
            || !s.type(query, QStringLiteral("M_title"), QStringLiteral("inkwell")))
            return {};
        return s.grabChild(query);
    });
    s.picture(QStringLiteral("query-result.png"), [&]() -> QImage {
        if (!query || !s.click(query, QStringLiteral("Btn_ExecQry")))
            return {};
        QWidget* found = s.control(query, QStringLiteral("DBE_records_found"));
        if (!s.expect(PictureSession::text(found).toInt() > 1, QStringLiteral("articles found")))
            return {};
        return s.grabChild(query);
    });
    s.picture(QStringLiteral("query-grid.png"), [&]() -> QImage {
        if (!query || !s.click(query, QStringLiteral("Btn_Browse")))
            return {};
        QWidget* grid = s.control(query, QStringLiteral("DBG_manyrows"));
        if (!s.expect(grid && grid->isVisible() && PictureSession::rows(grid) > 1, QStringLiteral("rows in the grid")))
            return {};
        return s.grabChild(query);
    });

    // The index entries, with the issue picker open over them.
    s.picture(QStringLiteral("index-entry.png"), [&]() -> QImage {
        QMdiSubWindow* w = nullptr;
        if (!s.trigger(QStringLiteral("maintain_qmw_idx")) || !(w = s.child(QStringLiteral("qm_idx")))
            || !s.click(w, QStringLiteral("SBtn_calendar_volume_issue")))
            return {};
        QWidget* picker = s.control(w, QStringLiteral("DBG_year_date"));
        if (!s.expect(picker && picker->isVisible() && PictureSession::rows(picker) > 1,
                      QStringLiteral("the issue picker open")))
            return {};
        return s.grabChild(w);
    });

    s.picture(QStringLiteral("authors.png"),
              [&] { return referenceWindow(s, "maintain_Authors", "authors", "DBM_author_name"); });
    s.picture(QStringLiteral("categories.png"),
              [&] { return referenceWindow(s, "maintain_categories", "category", "DBM_category"); });
    s.picture(QStringLiteral("issue-dates.png"),
              [&] { return referenceWindow(s, "MenuItem1", "cross_issue_date", "DBE_date"); });

    // The Statistics window, its chart of the articles per year drawn.
    s.picture(QStringLiteral("statistics.png"), [&]() -> QImage {
        QMdiSubWindow* w = nullptr;
        if (!s.trigger(QStringLiteral("statistics")) || !(w = s.child(QStringLiteral("qm_statistics"))))
            return {};
        QWidget* message = s.control(w, QStringLiteral("E_messages"));
        if (!message
            || !s.waitUntil(
                QStringLiteral("the chart drawn"),
                [message] { return PictureSession::text(message).contains(QStringLiteral("Click a bar")); }, 60000))
            return {};
        PictureSession::settle();
        return s.grabChild(w, PictureSession::AtRest);
    });

    // Probable duplicate articles, found from the index-entry window.
    s.picture(QStringLiteral("duplicates.png"), [&]() -> QImage {
        QMdiSubWindow* w = nullptr;
        if (!s.trigger(QStringLiteral("maintain_qmw_idx")) || !s.trigger(QStringLiteral("MI_FindDuplicates"))
            || !(w = s.child(QStringLiteral("qm_duplicates"))))
            return {};
        QWidget* pairs = s.control(w, QStringLiteral("G_duplicate_pairs"));
        if (!pairs
            || !s.waitUntil(
                QStringLiteral("the pairs listed"), [pairs] { return PictureSession::rows(pairs) > 1; }, 60000))
            return {};
        PictureSession::settle();
        return s.grabChild(w, PictureSession::AtRest);
    });

    // The history of the changes, with Undo on any of them.
    s.picture(QStringLiteral("history.png"), [&]() -> QImage {
        QMdiSubWindow* w = nullptr;
        if (!s.trigger(QStringLiteral("MI_History")) || !(w = s.child(QStringLiteral("qm_history"))))
            return {};
        return s.grabChild(w, PictureSession::AtRest);
    });

    // The import window, the sample workbook picked in its open-file dialog.
    s.picture(QStringLiteral("import.png"), [&]() -> QImage {
        QMdiSubWindow* w = nullptr;
        if (!s.trigger(QStringLiteral("Import")) || !(w = s.child(QStringLiteral("qm_import_XLS"))))
            return {};
        QWidget* grid = s.control(w, QStringLiteral("DBG_qm_idx_import"));
        if (!grid
            || !s.waitUntil(
                QStringLiteral("the workbook's articles in the grid"),
                [grid] { return PictureSession::rows(grid) > 1; }, 60000))
            return {};
        PictureSession::settle();
        return s.grabChild(w, PictureSession::AtRest);
    });

    s.picture(QStringLiteral("about.png"), [&]() -> QImage {
        if (!s.trigger(QStringLiteral("about")))
            return {};
        return s.grabTopLevel(s.topLevel(QStringLiteral("qm_about")),
                              PictureSession::AtRest | PictureSession::WithCaption);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QString dataFolder, outFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc)
            dataFolder = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outFolder = QString::fromLocal8Bit(argv[++i]);
        else
            return usage("unknown argument");
    }
    if (dataFolder.isEmpty() || outFolder.isEmpty())
        return usage("--from and --out are needed");
    outFolder = QDir(outFolder).absolutePath();
    if (!QDir().mkpath(outFolder))
        return usage("the picture folder cannot be made");
    if (!QDir(QString::fromLatin1(kFontFolder)).exists())
        return usage("the DejaVu fonts are missing (Debian package fonts-dejavu-core)");

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return usage("no scratch folder");
    for (const char* name : {kDatabase, kWorkbook}) {
        const QString from = QDir(dataFolder).filePath(QLatin1String(name));
        if (!QFile::copy(from, scratch.filePath(QLatin1String(name)))) {
            std::fprintf(stderr, "render_pictures: cannot copy %s\n", qPrintable(from));
            return 2;
        }
    }
    if (!prepareDisplay(scratch.path()))
        return usage("cannot write the display settings to the scratch folder");
    const QString oldFolder = QDir::currentPath();
    QDir::setCurrent(scratch.path());

    // Start-up as the program does it, in the scratch folder.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(qm::kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(qm::kApplicationTitle));
    // A caret that blinks would be caught on or off by chance.
    QApplication::setCursorFlashTime(0);
    qInstallMessageHandler(quietPlatform);
    PictureDialogs dialogs(scratch.filePath(QLatin1String(kWorkbook)));
    qm::createWindows();
    qm::showMainWindow();
    qm::readWindowRows();
    PictureSession::settle(500);
    // Windows that started in an error would be pictured in it.
    const bool startedClean = dialogs.unexpected.isEmpty();
    for (const QString& shown : std::as_const(dialogs.unexpected))
        std::fprintf(stderr, "render_pictures: at start-up the program showed %s\n", qPrintable(shown));

    PictureSession session(outFolder, dialogs);
    takePictures(session);

    qm::destroyWindows();
    QDir::setCurrent(oldFolder);
    std::printf("%lld pictures written to %s\n", static_cast<long long>(session.written().size()),
                qPrintable(outFolder));
    return startedClean && session.failures().isEmpty() ? 0 : 1;
}
