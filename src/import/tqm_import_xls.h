#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tqm_import_XLS : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_import_XLS(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tqm_import_XLS* qm_import_XLS;
