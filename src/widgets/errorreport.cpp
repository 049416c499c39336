/*
 * Puts errors before the user in a dialog over the active window; an exception is first reduced to
 * its what() text, read as UTF-8.
 */
#include "errorreport.h"
#include "dialogs.h"
#include <QApplication>

namespace qm {

void reportError(const QString& text)
{
    QWidget* parent = QApplication::activeWindow();
    dialogs().error(parent, text);
}

void reportException(const std::exception& e)
{
    reportError(QString::fromUtf8(e.what()));
}

} // namespace qm
