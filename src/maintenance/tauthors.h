#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tauthors : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tauthors(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tauthors* authors;
