#pragma once
#include <QWidget>

class QPlainTextEdit;

// The About window: an ordinary top-level window holding one text.
class Tqm_about : public QWidget {
    Q_OBJECT
public:
    explicit Tqm_about(QWidget* parent = nullptr);
    QPlainTextEdit* M_other;
    void showWindow();
    void LoadDefaultValues();
    void M_otherClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormShow();
    // Where the frame goes at a show: centred on the main window, lower by 250.
    QPoint placeForShow() const;
    // The frame's place and the window's size that keep it whole on the screen, with
    // the borders known now (remembered: refit() runs again once they change).
    QRect fitOnScreen(QPoint place, QSize size);
    void refit();
    QRect m_designed; // the frame's designed place and the client's size at the last show
    QSize m_fittedFrame{-1, -1};
    double m_scale = 1.0; // of the font the window takes at its show
};

extern Tqm_about* qm_about;
