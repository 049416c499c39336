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

private:
    void FormShow();
};

extern Tqm_about* qm_about;
