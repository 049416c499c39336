#pragma once
#include "db/duplicates.h"
#include "widgets/formwindow.h"
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// The probable duplicate articles of the whole index, most alike first, the
// possible reprints after them: the two entries side by side, their differing
// fields marked. Each pair is kept (never listed again), or one entry deleted,
// or shown in the index-entry window.
class Tqm_duplicates : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_duplicates(QWidget* parent = nullptr);

    QLabel* L_duplicates_found;
    QTableWidget* G_duplicate_pairs;  // one pair a row
    QTableWidget* G_duplicate_fields; // the current pair's fields side by side
    QPushButton* Btn_keep_both;
    QPushButton* Btn_delete_left;
    QPushButton* Btn_delete_right;
    QPushButton* Btn_show_left;
    QPushButton* Btn_show_right;
    QPushButton* Btn_Close;

    // Shows the window and scans the index on a thread of its own: the busy
    // cursor at once, a progress dialog with Cancel past a second. False when
    // cancelled (the list is then empty).
    bool findDuplicates();
    const std::vector<qm::duplicates::Pair>& pairs() const { return m_pairs; }
    // The pair of the list's current row (null when none).
    const qm::duplicates::Pair* currentPair() const;

    void Btn_keep_bothClick();
    void deleteSide(bool left);
    void showSide(bool left);

protected:
    void FormShow() override;

private:
    void createControls();
    void fillList();
    void showCounts();
    void showCurrentPair();
    // The pairs of deleted entry key go; the list keeps its place.
    void forgetEntry(qint64 key);
    void removePairAt(int row);
    void enableButtons();
    std::vector<qm::duplicates::Pair> m_pairs;
    bool m_scanning = false;
};

extern Tqm_duplicates* qm_duplicates;
