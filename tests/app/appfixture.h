#pragma once
// What the start-up and screen tests share: the saved font written the way the
// program keeps it, and a child window of the main window found by name.
#include "app/tqm_menu.h"
#include "widgets/formwindow.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

namespace appfixture {

inline void writeIni(const QString& path, const QString& font, const QString& size)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Settings/Font"), font);
    ini.setValue(QStringLiteral("Settings/FontSize"), size);
    ini.sync();
}

inline qm::FormWindow* childByName(const QString& name)
{
    for (QMdiSubWindow* s : QM_menu->mdiArea()->subWindowList())
        if (s->objectName() == name)
            return qobject_cast<qm::FormWindow*>(s);
    return nullptr;
}

} // namespace appfixture
