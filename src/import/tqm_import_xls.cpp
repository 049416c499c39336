#include "tqm_import_xls.h"
#include "widgets/placement.h"
#include <QPushButton>

Tqm_import_XLS* qm_import_XLS = nullptr;

Tqm_import_XLS::Tqm_import_XLS(QWidget* parent) : qm::FormWindow(QStringLiteral("qm_import_XLS"), QStringLiteral("Import new articles from an Excel file (previously downloaded)"), parent)
{
    Btn_Close = new QPushButton(QStringLiteral("&Close"), client());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setToolTip(QStringLiteral("Hide this form"));
    Btn_Close->resize(104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
}

void Tqm_import_XLS::FormShow()
{
    const qm::MainBounds mb = qm::mainBounds();
    setWindowBounds(mb.left + 20, mb.top + 30, mb.width - 40, 650);
    LoadDefaultValues();
}
