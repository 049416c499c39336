#pragma once
#include <QFont>
#include <QImage>
#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;
namespace qm {
class FormWindow;
class PublishCommand;
}

// The frame: a multiple-document window that fills the screen, with the menu
// that leads to every other window.
class TQM_menu : public QMainWindow {
    Q_OBJECT
public:
    explicit TQM_menu(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }
    // The picture Image1 shows, decoded.
    static QImage loadPicture();

    QLabel* Image1;
    QPlainTextEdit* M_Patient;
    QPushButton* Btn_Exit;
    QLabel* L_font;
    QLineEdit* E_font_app;
    QLineEdit* E_font_size;
    // The font dialog's own font: the last one confirmed in this run.
    QFont FontDialog;

    void LoadDefaultValues();
    void SaveDefaultValues();

    // Menu handlers.
    void file_exitClick();
    void ImportClick();
    void chosefontClick();
    void MI_PublishSiteClick();
    void query_QMW_IndexClick();
    // Ctrl+K: the query window, its Find box focused.
    void findAnythingClick();
    void maintain_qmw_idxClick();
    void maintain_AuthorsClick();
    void maintain_categoriesClick();
    void maintain_cross_issue_dateClick();
    void statisticsClick();
    void CallBrowserClick();
    void aboutClick();
    void historyClick();
    // File menu: undo the newest operation of the history, redo the last undone
    // (Ctrl+Z, Ctrl+Shift+Z in every window).
    void MI_UndoClick();
    void MI_RedoClick();
    // The items say what they would undo and redo, and are off when there is nothing.
    void updateUndoItems();
    QAction* MI_Undo = nullptr;
    QAction* MI_Redo = nullptr;
    void Btn_ExitClick() { file_exitClick(); }

    // Runs the show steps (placement of the Exit button and the font fields).
    void FormShow();
    qm::PublishCommand* publishCommand() const { return m_publish; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void placeExit(int offset);
    // A designed length at the scale of the frame's font.
    int scaled(int designed) const;
    void showChild(qm::FormWindow* window);
    bool saveBeforeExit();
    QMdiArea* m_mdi;
    qm::PublishCommand* m_publish = nullptr;
};

extern TQM_menu* QM_menu;
