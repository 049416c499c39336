#pragma once
#include "formbuilder.h"
#include <QMdiSubWindow>

class QScrollArea;

namespace qm {

// A child window of the frame. Created once, hidden; the menu shows it, its own
// Close button hides it; the frame's close box does nothing.
// Controls live in client(), at their designed client positions. A window grown
// with the font past the room it can be seen in takes that room and scrolls its
// client, so every control stays in reach by mouse and by Tab.
class FormWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    FormWindow(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
    QWidget* client() const { return m_client; }

    // Shows the window. Only a passage from hidden to visible runs FormShow
    // (inside the error guard); showing a visible window just raises it.
    void showWindow();
    // Hides it; everything in it stays as it is.
    void hideWindow();

    // Applies the saved font (a damaged value is the default); the window's
    // fixed geometry takes the font's scale.
    virtual void LoadDefaultValues();

    // The scale of the window's fixed geometry: 1 at the default font.
    double scale() const { return m_scale; }
    // A designed length at the window's scale.
    int scaled(int designed) const { return designedLength(designed, m_scale); }

    // At the end of the run: closes the window's record sets, writing the pending
    // changes of those that save on close. Throws when a write is refused, so the
    // program can tell the user before anything is lost.
    virtual void closeRecordSets() {}

    // Finds a control by objectName, failing loudly when absent.
    template <typename T>
    T* control(const QString& name) const
    {
        T* w = m_client->findChild<T*>(name);
        if (!w)
            failMissing(name);
        return w;
    }

protected:
    virtual void FormShow() {}
    // A window's Width and Height are its client size (where the controls are
    // placed: the scrolled size when the window is held to its room), Left and Top
    // its frame's place in the frame's work area.
    void setWindowBounds(int left, int top, int width, int height);
    // Sizes and offsets are designed ones: they grow with the window's scale, and a
    // window grown past its room() is held to it, its client scrolled.
    void setWindowSize(int width, int height);
    void setWindowLeft(int left);
    void setWindowTop(int top);

public:
    int windowWidth() const;
    int windowHeight() const;
    int windowLeft() const { return x(); }
    int windowTop() const { return y(); }
    // Where the window can be seen whole, in global coordinates: the screen's
    // available area and, in the frame's work area, the part of it on that screen
    // (the work area cuts off what lies outside it, the title bar included).
    QRect room() const;

protected:
    // The placement most children share: Left from the current width, centred on the
    // main window plus 50; Top := main top + topOffset; then the new size; then the
    // Close button centred, bottomGap above the bottom.
    void placeOnMain(int topOffset, int width, int height);
    void centreClose(QWidget* closeButton, int bottomGap);
    // The designed client height last set.
    int designHeight() const { return m_designSize.height(); }
    // Takes a new scale: the controls go to their designed places at it.
    void takeScale(double scale);
    // A window does not reach past its room(): one grown with the font never, one at
    // the default font where it fits whole.
    void keepWithinScreen();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[noreturn]] static void failMissing(const QString& name);
    // The client takes the size of the scaled design; the window shows what fits.
    void takeDesignSize();
    QScrollArea* m_scroll;
    QWidget* m_client;
    double m_scale = 1.0;
    QSize m_designSize;
    QSize m_pendingClientSize;     // a client size set before the frame's borders were known
    bool m_captionPending = false; // the frame has not been given the caption yet
};

} // namespace qm
