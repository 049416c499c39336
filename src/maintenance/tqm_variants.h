#pragma once
#include "db/namevariants.h"
#include "db/variantfinder.h"
#include "widgets/formwindow.h"
#include <QFutureWatcher>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;

namespace qm {
class DataSet;
class DataSource;
class DBGrid;
} // namespace qm

// The pairs of author (or category) names that are probably one name spelt two
// ways, most likely first, each with its numbers of articles and the reason.
// A pair is merged into either name, or remembered as not the same; a
// double-click opens a name's articles in the query window. The pairs are
// found on a worker thread: the window never waits for them.
class Tqm_variants : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_variants(QWidget* parent = nullptr);
    ~Tqm_variants() override;

    QLabel* L_variants;
    qm::DBGrid* DBG_variants;
    QPushButton* Btn_MergeLeft;
    QPushButton* Btn_MergeRight;
    QPushButton* Btn_NotSame;
    QLineEdit* E_messages;
    QPushButton* Btn_Close;

    // Shows the window on the pairs of kind, looked for afresh.
    void showFor(qm::variants::Kind kind);
    qm::variants::Kind kind() const { return m_kind; }
    // The pairs as listed (empty while they are looked for).
    const std::vector<qm::variants::CandidatePair>& pairs() const { return m_pairs; }
    // Until the pairs are listed (the worker may be done before the window hears of it).
    bool searching() const { return m_searching; }
    // A merge is being written (on the worker thread).
    bool merging() const { return m_mergeUnderWay; }
    // Looks for the pairs again on the worker thread; searchDone follows.
    void search();

    void Btn_MergeLeftClick() { mergeCurrent(true); }
    void Btn_MergeRightClick() { mergeCurrent(false); }
    void Btn_NotSameClick();
    void Btn_CloseClick() { hideWindow(); }
    // The articles of the name in the double-clicked column (the left name but
    // for the right name's columns).
    void DBG_variantsDoubleClick(int column);

    // Who opens a name's articles in the query window (the window knows none).
    using ArticlesOpener = std::function<void(qm::variants::Kind kind, const QString& name)>;
    static void setArticlesOpener(ArticlesOpener opener);

signals:
    // The pairs are listed (or the failure was told).
    void searchDone();
    // A merge was written: the windows over the kind's table read it again.
    void namesMerged(qm::variants::Kind kind);
    // A merge ended, written or refused (the refusal was told).
    void mergeDone();

protected:
    void FormShow() override;

private:
    struct Outcome {
        std::vector<qm::variants::CandidatePair> pairs;
        QString error;
    };
    void mergeCurrent(bool intoLeft);
    void mergeFinished();
    // The current pair, or nullptr when none is current.
    const qm::variants::CandidatePair* currentPair() const;
    void searchFinished();
    void fillGrid();
    void enableButtons();

    qm::variants::Kind m_kind = qm::variants::Kind::Author;
    std::vector<qm::variants::CandidatePair> m_pairs;
    qm::DataSet* m_set;
    qm::DataSource* m_source;
    QFutureWatcher<Outcome> m_watcher;
    // The merge under way: the names, and the failure's text when it failed.
    struct Merge {
        qm::variants::NameRow keep;
        qm::variants::NameRow merged;
    };
    Merge m_merging;
    QFutureWatcher<QString> m_merge;
    bool m_searchAgain = false;
    bool m_searching = false;
    bool m_mergeUnderWay = false;
};

extern Tqm_variants* qm_variants;

namespace qm {
// The variants window, made at its first use as a hidden child of area (when
// given), its merges made known to the authors and categories windows.
Tqm_variants* variantsWindow(QMdiArea* area);
} // namespace qm
