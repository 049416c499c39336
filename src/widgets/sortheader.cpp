/*
 * Turns clicks on column titles into sort keys for the model's data set. The event filter stores
 * the modifiers of each mouse press and release before the header handles it. sectionClicked()
 * then reads them and passes the set's current keys through afterClick().
 */
#include "sortheader.h"
#include "errorreport.h"
#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace qm {

SortHeader::SortHeader(QHeaderView* header, DataSetModel* model) : QObject(header), m_model(model)
{
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // sectionClicked() does not say which keys were held: the release that
    // triggers it does.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, &SortHeader::sectionClicked);
}

bool SortHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)
        m_modifiers = static_cast<QMouseEvent*>(event)->modifiers();
    return QObject::eventFilter(watched, event);
}

SortKeys SortHeader::afterClick(const SortKeys& keys, int field, bool addKey)
{
    const auto it = std::find_if(keys.begin(), keys.end(), [field](const SortKey& k) { return k.field == field; });
    if (!addKey) {
        // Only a sole key is turned or dropped here: with keys on 2 and 5, a plain click on 2
        // leaves 2 ascending alone.
        if (keys.size() == 1 && it != keys.end())
            return it->descending ? SortKeys{} : SortKeys{{field, true}};
        return {{field, false}};
    }
    // Order is rank, so a turned key keeps its place: from 2 and 5 ascending, Ctrl+click on 2
    // gives 2 descending then 5, and the next leaves 5.
    SortKeys next = keys;
    if (it == keys.end())
        next.push_back({field, false});
    else if (!it->descending)
        next[std::size_t(it - keys.begin())].descending = true;
    else
        next.erase(next.begin() + (it - keys.begin()));
    return next;
}

void SortHeader::sectionClicked(int section)
{
    guard([&] {
        // A destroyed model leaves m_model null, and the click does nothing.
        DataSet* set = m_model ? m_model->dataSet() : nullptr;
        const int field = m_model ? m_model->fieldOfColumn(section) : -1;
        if (!set || !set->active() || field < 0)
            return;
        set->setSortKeys(afterClick(set->sortKeys(), field, m_modifiers.testFlag(Qt::ControlModifier)));
    });
}

} // namespace qm
