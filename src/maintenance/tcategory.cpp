#include "tcategory.h"
#include <QPushButton>

Tcategory* category = nullptr;

Tcategory::Tcategory(QWidget* parent) : qm::FormWindow(QStringLiteral("category"), QStringLiteral("Categories  (maintenance)"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tcategory::FormShow()
{
    setWindowSize(850, windowHeight());
    placeOnMain(20, 815, 275);
    centreClose(Btn_Close, 50);
    LoadDefaultValues();
}
