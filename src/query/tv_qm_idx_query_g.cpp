#include "tv_qm_idx_query_g.h"
#include <QPushButton>

Tv_qm_idx_query_g* v_qm_idx_query_g = nullptr;

Tv_qm_idx_query_g::Tv_qm_idx_query_g(QWidget* parent) : qm::FormWindow(QStringLiteral("v_qm_idx_query_g"), QStringLiteral("Query the QM Index"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tv_qm_idx_query_g::FormShow()
{
    placeOnMain(20, 880, 600);
    centreClose(Btn_Close, 80);
    LoadDefaultValues();
}
