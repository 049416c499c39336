#pragma once
#include "widgets/dialogs.h"
#include <QStringList>

// The dialogs while the pictures are made: the open-file dialog picks the
// workbook it was given, and anything else a window asks or reports is kept,
// to fail the run (a picture of a window in an error is no picture of it).
// The seam while it lives.
class PictureDialogs final : public qm::ForwardingDialogs {
public:
    explicit PictureDialogs(QString workbook) : m_workbook(std::move(workbook)) {}

    // What was shown or asked that the pictures did not expect, in order.
    QStringList unexpected;

    void error(QWidget*, const QString& text) override;
    void message(QWidget*, const QString& text) override;
    QMessageBox::StandardButton question(QWidget*, const QString& text, QMessageBox::StandardButtons buttons) override;
    QString openFile(QWidget*) override { return m_workbook; }
    qm::SaveFileAnswer saveFile(QWidget*, const QString& caption, const QString&) override
    {
        unexpected << QStringLiteral("save dialog: ") + caption;
        return {};
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override;
    bool openUrl(const QUrl& url) override;

private:
    QString m_workbook;
};
