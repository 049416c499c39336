/*
 * Records each dialog as a prefixed line in unexpected and answers at once, so no window waits for
 * a person. PictureSession clears the list before a picture and fails that picture for what it
 * then holds.
 */
#include "picturedialogs.h"

void PictureDialogs::error(QWidget*, const QString& text)
{
    unexpected << QStringLiteral("error: ") + text;
}

void PictureDialogs::message(QWidget*, const QString& text)
{
    unexpected << QStringLiteral("message: ") + text;
}

QMessageBox::StandardButton PictureDialogs::question(QWidget*, const QString& text,
                                                     QMessageBox::StandardButtons buttons)
{
    unexpected << QStringLiteral("question: ") + text;
    // The answer that changes nothing.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort})
        if (buttons & b)
            return b;
    // Reached when none of the three is offered, for example with Ok alone.
    return QMessageBox::NoButton;
}

std::optional<QFont> PictureDialogs::chooseFont(QWidget*, const QFont&)
{
    unexpected << QStringLiteral("font dialog");
    return std::nullopt;
}

bool PictureDialogs::openUrl(const QUrl& url)
{
    unexpected << QStringLiteral("browser: ") + url.toString();
    return false;
}
