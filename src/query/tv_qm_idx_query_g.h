#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tv_qm_idx_query_g : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tv_qm_idx_query_g(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tv_qm_idx_query_g* v_qm_idx_query_g;
