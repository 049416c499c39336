#include "tqm_idx.h"
#include <QPushButton>

Tqm_idx* qm_idx = nullptr;

Tqm_idx::Tqm_idx(QWidget* parent) : qm::FormWindow(QStringLiteral("qm_idx"), QStringLiteral("QM index  (maintenance)"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tqm_idx::FormShow()
{
    placeOnMain(20, 880, 480);
    centreClose(Btn_Close, 50);
    LoadDefaultValues();
}
