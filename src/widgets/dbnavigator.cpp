/*
 * Builds a row of ten tool buttons and turns a press into one call on the bound source's record
 * set. bind() ties the source's signals to updateButtons(), which works out from the set's state,
 * row count and position which buttons are enabled. A press goes through click(), which ignores a
 * disabled button, to doAction(), which confirms a delete, consults beforeAction, acts and then
 * calls onClick. The Button value indexes both kLooks and m_buttons, so the enum and the table
 * must keep the same order.
 */
#include "dbnavigator.h"
#include "dialogs.h"
#include "errorreport.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace qm {
namespace {

// glyph is decoded as UTF-8 but name and hint as Latin-1, so characters beyond Latin-1 belong in
// glyph alone.
struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

// The order of DBNavigator::Button.
constexpr ButtonLook kLooks[DBNavigator::kButtonCount] = {
    {"First", "\u2503\u25C0", "First record"}, {"Prior", "\u25C0", "Prior record"},
    {"Next", "\u25B6", "Next record"},         {"Last", "\u25B6\u2503", "Last record"},
    {"Insert", "+", "Insert record"},          {"Delete", "\u2212", "Delete record"},
    {"Edit", "\u25B2", "Edit record"},         {"Post", "\u2714", "Post edit"},
    {"Cancel", "\u2716", "Cancel edit"},       {"Refresh", "\u21BB", "Refresh data"},
};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(kLooks[i].name));
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setToolTip(QLatin1String(kLooks[i].hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(b);
        m_buttons[i] = b;
        const Button which = Button(i);
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
    }
    // Touches every entry of m_buttons, so it has to follow the loop; with no source bound yet it
    // disables them all.
    updateButtons();
}

void DBNavigator::bind(DataSource* source)
{
    // links is the context object of the connections below, so none of them outlasts it.
    QObject* links = m_links.renew(this);
    m_source = source;
    if (source) {
        auto update = [this] { updateButtons(); };
        connect(source, &DataSource::dataSetChanged, links, update);
        connect(source, &DataSource::opened, links, update);
        connect(source, &DataSource::closed, links, update);
        connect(source, &DataSource::stateChanged, links, update);
        connect(source, &DataSource::currentChanged, links, update);
        connect(source, &DataSource::rowsReset, links, update);
        connect(source, &DataSource::rowsAppended, links, update);
        connect(source, &DataSource::loadingChanged, links, update);
        // Qt clears QPointers before it emits destroyed, so updateButtons() already finds m_source
        // null and disables every button.
        connect(source, &QObject::destroyed, links, update);
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(std::initializer_list<Button> buttons)
{
    // Starts all false: a button not named gets hidden, a repeated one does no harm, and an empty
    // list hides the whole row.
    bool shown[kButtonCount] = {};
    for (Button b : buttons)
        shown[b] = true;
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setVisible(shown[i]);
}

QToolButton* DBNavigator::button(Button b) const
{
    return m_buttons[b];
}

void DBNavigator::updateButtons()
{
    DataSet* set = m_source ? m_source->dataSet() : nullptr;
    bool on[kButtonCount] = {};
    if (set && set->active()) {
        const DataSet::State state = set->state();
        const bool editing = state == DataSet::State::Edit || state == DataSet::State::Insert;
        const int rows = set->rowCount();
        const int row = set->recNo();
        // Rows count from 0. With 3 rows, row 0 allows Next and Last (0 < 2) but not First and
        // Prior; row 2 allows the reverse, plus Next and Last while rows are still loading. An
        // empty set allows none of the four.
        const bool hasRow = rows > 0 && row >= 0;
        on[First] = on[Prior] = hasRow && row > 0;
        // Rows still arriving lie beyond the last one read.
        on[Next] = on[Last] = hasRow && (row < rows - 1 || set->loading());
        on[Insert] = true;
        on[Delete] = hasRow || state == DataSet::State::Insert; // deleting a new row drops it
        on[Edit] = hasRow && !editing;
        on[Post] = on[Cancel] = editing;
        on[Refresh] = true;
        // Overrides the five editing buttons chosen above; the four moves and Refresh keep their
        // values.
        if (set->readOnly()) {
            on[Insert] = on[Delete] = on[Edit] = on[Post] = on[Cancel] = false;
            // A disabled button says why in its tip.
            for (Button b : {Insert, Delete, Edit, Post, Cancel})
                m_buttons[b]->setToolTip(QLatin1String(kLooks[b].hint) + QStringLiteral(": ")
                                         + set->readOnlyReason());
        }
    }
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setEnabled(on[i]);
}

void DBNavigator::click(Button b)
{
    // A disabled button does nothing, as it would under the mouse.
    if (!m_buttons[b]->isEnabled())
        return;
    guard([&] { doAction(b); });
    updateButtons();
}

void DBNavigator::doAction(Button b)
{
    DataSet* set = m_source ? m_source->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    // Any answer but OK ends here, before beforeAction is asked and without a call to onClick.
    if (b == Delete
        && dialogs().question(this, QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel)
               != QMessageBox::Ok)
        return;
    if (beforeAction && !beforeAction(b))
        return;
    // The question or the hook may have run anything: look again.
    set = m_source ? m_source->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    switch (b) {
    case First: set->first(); break;
    case Prior: set->prior(); break;
    case Next: set->next(); break;
    case Last: set->last(); break;
    case Insert: set->insert(); break;
    case Delete: set->deleteRecord(); break;
    case Edit: set->edit(); break;
    case Post: set->post(); break;
    case Cancel: set->cancel(); break;
    case Refresh: set->refresh(); break;
    }
    // An action that throws leaves before this point, so onClick hears only of actions that
    // returned normally.
    if (onClick)
        onClick(b);
}

} // namespace qm
