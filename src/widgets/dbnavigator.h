#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include "datasource.h"
#include "connectionscope.h"

class QToolButton;

namespace qm {

// A record navigator: First, Prior, Next, Last, Insert, Delete, Edit, Post,
// Cancel, Refresh. Buttons take no focus; all are disabled while the set is
// closed. Delete asks "Delete record?" (OK, Cancel) through the dialog seam.
// After a button's action the click handler receives the button.
// Buttons are QToolButtons named "First", "Prior", ... with tooltips.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int kButtonCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);
    void bind(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setVisibleButtons(std::initializer_list<Button> buttons);
    QToolButton* button(Button b) const;
    // Carries out a button's action exactly as a click does (guarded), then the handler.
    void click(Button b);
    // Asked before an action (after the navigator's own Delete question); returning
    // false cancels it. It may throw; the error is reported and the action not done.
    std::function<bool(Button)> beforeAction;
    // Handler run after the action; it may throw, the error is reported.
    std::function<void(Button)> onClick;

private:
    void updateButtons();
    void doAction(Button b);       // returns normally when the action was cancelled
    QPointer<DataSource> m_source; // a source may go before its navigator
    ConnectionScope m_links;
    QToolButton* m_buttons[kButtonCount];
};

} // namespace qm
