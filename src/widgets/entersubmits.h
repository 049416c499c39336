#pragma once
#include <QObject>

class QPlainTextEdit;

namespace qm {

// Enter in a criteria memo does what it does in a one-line criteria box: the memo
// says submitted() and the window runs its query, where a line break would hide
// in the criterion and match nothing. Shift+Enter still types a line break.
// Memos that hold data keep Enter as a line break: only a memo given one is changed.
class EnterSubmits : public QObject {
    Q_OBJECT
public:
    // Watches the memo's keys; the watcher lives as long as the memo.
    static EnterSubmits* install(QPlainTextEdit* memo);

signals:
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterSubmits(QPlainTextEdit* memo);
    QPlainTextEdit* m_memo;
};

} // namespace qm
