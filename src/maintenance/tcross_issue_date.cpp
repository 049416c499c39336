#include "tcross_issue_date.h"
#include <QPushButton>

Tcross_issue_date* cross_issue_date = nullptr;

Tcross_issue_date::Tcross_issue_date(QWidget* parent) : qm::FormWindow(QStringLiteral("cross_issue_date"), QStringLiteral("Cross Issue by date  (maintenance)"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tcross_issue_date::FormShow()
{
    placeOnMain(50, 815, 375);
    centreClose(Btn_Close, 50);
    LoadDefaultValues();
}
