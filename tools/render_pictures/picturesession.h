#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QMdiSubWindow;
class QWidget;
class PictureDialogs;

// Drives the running program's windows by objectName, as a user would, and
// writes what they show as PNG files. A step that cannot be done (a control
// missing or disabled, a state not reached, a dialog popping up) is recorded
// and ends that picture; the others are still made.
class PictureSession {
public:
    PictureSession(QString outDir, PictureDialogs& dialogs);

    // Runs one picture: `take` drives the windows and returns the image (null when
    // a step failed); the image is written as `<outDir>/<file>`.
    void picture(const QString& file, const std::function<QImage()>& take);
    QStringList failures() const { return m_failures; }
    QStringList written() const { return m_written; }

    // Each returns false (the reason recorded) when it could not be done.
    bool trigger(const QString& action);
    bool click(QWidget* window, const QString& button);
    bool type(QWidget* window, const QString& control, const QString& text);
    bool waitUntil(const QString& what, const std::function<bool()>& reached, int timeoutMs = 10000);
    bool expect(bool reached, const QString& what);

    // The main window's child window, and a top-level window, by objectName.
    QMdiSubWindow* child(const QString& name);
    QWidget* topLevel(const QString& name);
    QWidget* control(QWidget* window, const QString& name);
    // The text an edit or memo shows ("" for anything else).
    static QString text(QWidget* control);
    // Rows a grid shows (-1 when it is no grid).
    static int rows(QWidget* grid);

    // Lets the windows catch up: timers (a typing pause, a count) and painting.
    static void settle(int ms = 400);

    enum GrabOption {
        AtRest = 1,      // no control shows a caret or a focus frame
        WithCaption = 2, // a top-level window under a caption drawn as the style
                         // draws one (the offscreen platform has no window manager)
    };
    // A child window with its frame and caption, made the active one.
    QImage grabChild(QMdiSubWindow* window, int options = 0);
    QImage grabTopLevel(QWidget* window, int options = 0);

private:
    bool fail(const QString& why);
    bool save(const QImage& image, const QString& file);

    QString m_outDir;
    PictureDialogs& m_dialogs;
    QString m_current;
    bool m_stepFailed = false;
    QStringList m_failures;
    QStringList m_written;
};
