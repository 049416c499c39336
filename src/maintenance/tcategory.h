#pragma once
#include "widgets/formwindow.h"

class QPushButton;

class Tcategory : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tcategory(QWidget* parent = nullptr);
    QPushButton* Btn_Close;

protected:
    void FormShow() override;
};

extern Tcategory* category;
