#pragma once
#include <QObject>
#include <QPointer>
#include "datasetmodel.h"
#include "db/roworder.h"

class QHeaderView;

namespace qm {

// Sorting a grid's rows by clicks on its column titles. A click sorts by the
// column ascending, a second click descending, a third restores the order of the
// query. Ctrl+click adds the column as the next key, or turns the direction of a
// column already a key, or drops it on the third click. The model's titles show
// the direction of each key and, with more than one, its rank.
class SortHeader : public QObject {
    Q_OBJECT
public:
    // Lives as long as the header (its parent).
    SortHeader(QHeaderView* header, DataSetModel* model);

    // The keys after a click on a column showing field.
    static SortKeys afterClick(const SortKeys& keys, int field, bool addKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<DataSetModel> m_model;
    Qt::KeyboardModifiers m_modifiers; // of the click being handled
    void sectionClicked(int section);
};

} // namespace qm
