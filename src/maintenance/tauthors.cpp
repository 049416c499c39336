#include "tauthors.h"
#include <QPushButton>

Tauthors* authors = nullptr;

Tauthors::Tauthors(QWidget* parent) : qm::FormWindow(QStringLiteral("authors"), QStringLiteral("Authors  (maintenance)"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tauthors::FormShow()
{
    placeOnMain(50, 815, 275);
    centreClose(Btn_Close, 50);
    LoadDefaultValues();
}
