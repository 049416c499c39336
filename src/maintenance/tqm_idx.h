#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tqm_idx : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_idx(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tqm_idx* qm_idx;
