#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tcross_issue_date : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tcross_issue_date(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tcross_issue_date* cross_issue_date;
