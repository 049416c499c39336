/*
 * Finds names that may be one name spelt two ways, lists them in pairs and carries out the user's
 * decision on a pair. A search runs findPairs on a worker thread; searchFinished moves the result
 * into m_pairs, and fillGrid reopens the data set that reads that vector for the grid. A merge
 * takes the same route through m_merge and mergeFinished, which corrects the list in place instead
 * of searching again. One job runs at a time: m_searching and m_mergeUnderWay block the actions on
 * pairs, and m_searchAgain keeps a search asked for meanwhile.
 */
#include "tqm_variants.h"
#include "core/errors.h"
#include "db/dataset.h"
#include "db/dbpath.h"
#include "db/sqlite.h"
#include "tauthors.h"
#include "tcategory.h"
#include "widgets/appglobals.h"
#include "widgets/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/guardedconnect.h"
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

// Stays null until variantsWindow makes the window.
Tqm_variants* qm_variants = nullptr;

namespace {

using qm::variants::CandidatePair;
using qm::variants::Kind;

// A static inside a function is made at its first use, so the opener can be set before a window
// exists. It is empty until then, which the double-click handler tests.
Tqm_variants::ArticlesOpener& opener()
{
    static Tqm_variants::ArticlesOpener o;
    return o;
}

// The listed pairs as a data set, so the grid shows them as it shows any rows.
class PairsDataSet : public qm::DataSet {
public:
    PairsDataSet(const std::vector<CandidatePair>& pairs, QObject* parent)
        : DataSet(QStringLiteral("Sqlite3DS_variants"), parent), m_pairs(pairs)
    {
        using T = qm::FieldDef::Type;
        // The order is a contract with the cells in doOpen, which are matched to these fields by
        // position. currentPair and the grid's columns look the fields up by name.
        m_fields = {
            {QStringLiteral("left_code"), T::Integer, 0},
            {QStringLiteral("left_name"), T::Text, 255},
            {QStringLiteral("left_articles"), T::Integer, 0},
            {QStringLiteral("right_code"), T::Integer, 0},
            {QStringLiteral("right_name"), T::Text, 255},
            {QStringLiteral("right_articles"), T::Integer, 0},
            {QStringLiteral("reason"), T::Text, 60},
        };
        setReadOnly(QStringLiteral("The pairs are merged with the buttons below the list."));
    }

protected:
    // Reads the vector as it stands when the set is opened. Later changes to the pairs show only
    // after a close and a new open, which is what fillGrid does.
    void doOpen(Loader& loader) override
    {
        loader.setFields(m_fields);
        for (const CandidatePair& p : m_pairs) {
            // The array owns the bytes that data points to, so it has to live until addRow
            // returns. It ends with each turn of the loop, and the pointers with it.
            const QByteArray cells[] = {
                QByteArray::number(p.left.key),  p.left.name.toUtf8(),  QByteArray::number(p.left.articles),
                QByteArray::number(p.right.key), p.right.name.toUtf8(), QByteArray::number(p.right.articles),
                qm::variants::reasonText(p.reason).toUtf8(),
            };
            const char* data[7];
            int lengths[7];
            for (int i = 0; i < 7; ++i) {
                data[i] = cells[i].constData();
                lengths[i] = int(cells[i].size());
            }
            loader.addRow(data, lengths);
        }
    }
    // There is nothing to write back: changes reach the database through merge and
    // rememberDistinct, not through this set.
    bool doApplyUpdates() override { return true; }

private:
    // A reference to the window's vector, not a copy: the window refills the same object and the
    // next open sees it.
    const std::vector<CandidatePair>& m_pairs;
    std::vector<qm::FieldDef> m_fields;
};

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

} // namespace

Tqm_variants::Tqm_variants(QWidget* parent)
    : qm::FormWindow(QStringLiteral("qm_variants"), QStringLiteral("Name variants"), parent)
{
    // The order matters: the source needs the set, and the grid's row in the table below needs the
    // source.
    m_set = new PairsDataSet(m_pairs, this);
    m_source = new qm::DataSource(QStringLiteral("DS_variants"), m_set, this);
    using K = qm::ControlKind;
    const qm::ControlBinding none;
    const qm::BuiltControls built = qm::buildControls(
        client(),
        {
            {"L_variants", K::Label, qm::at(12, 12), "Probably one name spelt two ways, most likely first:"},
            {"DBG_variants", K::Grid, {12, 36, 796, 290}, {}, {}, {m_source, {}}},
            {"Btn_MergeLeft", K::Button, {12, 336, 130, 33}, "Merge into &left",
             "The right name's articles go to the left name; the right name is kept as its variant"},
            {"Btn_MergeRight", K::Button, {150, 336, 130, 33}, "Merge into &right",
             "The left name's articles go to the right name; the left name is kept as its variant"},
            {"Btn_NotSame", K::Button, {288, 336, 120, 33}, "&Not the same",
             "Two names indeed: the pair is never offered again"},
            {"E_messages", K::Edit, {420, 340, 388, 26}, {}, {}, none, qm::ReadOnly},
            {"Btn_Close", K::Button, {358, 380, 104, 33}, "&Close", "Hide this form"},
        });
    built.fill(L_variants, "L_variants");
    built.fill(DBG_variants, "DBG_variants");
    built.fill(Btn_MergeLeft, "Btn_MergeLeft");
    built.fill(Btn_MergeRight, "Btn_MergeRight");
    built.fill(Btn_NotSame, "Btn_NotSame");
    built.fill(E_messages, "E_messages");
    built.fill(Btn_Close, "Btn_Close");
    DBG_variants->setReadOnly(true);
    // DBG_variantsDoubleClick tells the two names apart by these positions, so moving a column
    // means changing it as well. The widths add up to 770 of the grid's 796 pixels.
    DBG_variants->setColumns({
        {QStringLiteral("Name"), QStringLiteral("left_name"), 230},
        {QStringLiteral("Articles"), QStringLiteral("left_articles"), 60, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Name"), QStringLiteral("right_name"), 230},
        {QStringLiteral("Articles"), QStringLiteral("right_articles"), 60, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Reason"), QStringLiteral("reason"), 190},
    });
    // The handlers may throw, as mergeCurrent does on a read-only index, and Qt does not support
    // exceptions leaving a slot; hence the guarded connections.
    qm::connectGuarded(Btn_MergeLeft, &QPushButton::clicked, this, &Tqm_variants::Btn_MergeLeftClick);
    qm::connectGuarded(Btn_MergeRight, &QPushButton::clicked, this, &Tqm_variants::Btn_MergeRightClick);
    qm::connectGuarded(Btn_NotSame, &QPushButton::clicked, this, &Tqm_variants::Btn_NotSameClick);
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, &Tqm_variants::Btn_CloseClick);
    qm::connectGuarded(DBG_variants, &QAbstractItemView::doubleClicked, this,
                       [this](const QModelIndex& index) { DBG_variantsDoubleClick(index.column()); });
    // The watchers belong to the window's thread, so their finished signals arrive there and the
    // handlers may touch the widgets. They are connected before a future is set, so no finish is
    // missed.
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &Tqm_variants::searchFinished);
    connect(m_set, &qm::DataSet::currentChanged, this, &Tqm_variants::enableButtons);
    connect(&m_merge, &QFutureWatcher<QString>::finished, this, [this] { qm::guard([this] { mergeFinished(); }); });
    setWindowSize(820, 425);
    enableButtons();
}

Tqm_variants::~Tqm_variants()
{
    // The search and the merge work on connections of their own: they end before the window goes.
    m_watcher.waitForFinished();
    // A job started by QtConcurrent::run can't be cancelled, so closing waits until a merge under
    // way has ended.
    m_merge.waitForFinished();
}

void Tqm_variants::setArticlesOpener(ArticlesOpener o)
{
    opener() = std::move(o);
}

void Tqm_variants::FormShow()
{
    placeOnMain(30, 820, 425);
    LoadDefaultValues();
}

// The kind is set before search, which copies it for the worker. When a job is running, search
// only notes the request, and the kind set here is used once that job ends.
void Tqm_variants::showFor(Kind kind)
{
    m_kind = kind;
    setWindowTitle(kind == Kind::Author ? QStringLiteral("Name variants: authors")
                                        : QStringLiteral("Name variants: categories"));
    showWindow();
    search();
}

// Starts a search, or notes that one is wanted. Several requests during a job collapse into one:
// if categories are asked for while authors are being searched, searchFinished drops the authors'
// pairs and searches once more with the kind then set.
void Tqm_variants::search()
{
    if (m_searching || m_mergeUnderWay) {
        m_searchAgain = true; // the kind or the names changed meanwhile
        return;
    }
    m_searching = true;
    // The old pairs leave the grid before the worker starts. m_searching is already set, so the
    // buttons stay disabled while the grid is refilled.
    m_pairs.clear();
    fillGrid();
    E_messages->setText(QStringLiteral("Looking for names spelt two ways…"));
    // The worker gets copies and never touches the window, whose m_kind may change while it runs.
    const QString path = qm::databasePath();
    const Kind kind = m_kind;
    // A failure comes back as text in the outcome, so searchFinished can tell it on the window's
    // thread. The connection is opened and closed within the job.
    m_watcher.setFuture(QtConcurrent::run([path, kind]() -> Outcome {
        try {
            qm::Connection db(path, QStringLiteral("name_variants"), qm::Connection::Access::ReadOnly);
            return {qm::variants::findPairs(db.handle(), kind), {}};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    }));
    enableButtons();
}

void Tqm_variants::searchFinished()
{
    // Cleared before anything else: with the flag still set, the call of search below would only
    // note another request and start nothing.
    m_searching = false;
    // Reads the flag and clears it in one step. The finished result is dropped without searchDone,
    // which follows the repeated search instead.
    if (std::exchange(m_searchAgain, false)) {
        search();
        return;
    }
    Outcome outcome = m_watcher.result();
    // The pairs have to be in place before fillGrid, as the data set reads them on opening. After
    // a failure the vector is empty, and so is the grid.
    m_pairs = std::move(outcome.pairs);
    fillGrid();
    if (!outcome.error.isEmpty()) {
        E_messages->setText(QStringLiteral("The names could not be read."));
        emit searchDone();
        qm::reportError(outcome.error);
        return;
    }
    E_messages->setText(m_pairs.empty() ? QStringLiteral("No names look spelt two ways.")
                                        : QStringLiteral("%1 pairs found.").arg(m_pairs.size()));
    emit searchDone();
}

// Reopening loads the rows anew, so callers that want to keep the place take recNo before the call
// and move back after it.
void Tqm_variants::fillGrid()
{
    m_set->close();
    m_set->open();
    enableButtons();
}

void Tqm_variants::enableButtons()
{
    // A negative recNo means that no row is current, as in an empty list.
    const bool pair = !m_searching && !m_mergeUnderWay && m_set->active() && m_set->recNo() >= 0;
    // Marking a pair as not the same is written to the database too, so a read-only index disables
    // all three buttons.
    const bool writable = !qm::indexReadOnly();
    Btn_MergeLeft->setEnabled(pair && writable);
    Btn_MergeRight->setEnabled(pair && writable);
    Btn_NotSame->setEnabled(pair && writable);
}

// Finds the pair by its two codes, not by row number, so it does not depend on grid and vector
// having the same order. The pointer leads into m_pairs and is good only until that vector
// changes; callers copy what they need for longer.
const CandidatePair* Tqm_variants::currentPair() const
{
    if (m_searching || m_mergeUnderWay || !m_set->active() || m_set->recNo() < 0)
        return nullptr;
    const qint64 left = m_set->fieldText(QStringLiteral("left_code")).toLongLong();
    const qint64 right = m_set->fieldText(QStringLiteral("right_code")).toLongLong();
    for (const CandidatePair& p : m_pairs)
        if (p.left.key == left && p.right.key == right)
            return &p;
    return nullptr;
}

void Tqm_variants::mergeCurrent(bool intoLeft)
{
    // The click methods are public and can be called without the button, so its disabled state is
    // not enough of a check.
    if (qm::indexReadOnly())
        throw qm::Error(qm::readOnlyReason());
    const CandidatePair* pair = currentPair();
    if (!pair || m_mergeUnderWay)
        return;
    // The names are copied, as the pair lives in m_pairs. With 5 on the left and 9 on the right,
    // merging into the left keeps 5 and merges 9; merging into the right does the reverse.
    m_merging = {intoLeft ? pair->left : pair->right, intoLeft ? pair->right : pair->left};
    m_mergeUnderWay = true;
    // Both names go in with one call of arg, so a name that itself contains %2 is not taken for a
    // placeholder.
    E_messages->setText(QStringLiteral("Merging %1 into %2…").arg(quoted(m_merging.merged.name),
                                                                  quoted(m_merging.keep.name)));
    // The articles' full-text entries are rewritten with them: more than a window
    // may wait for, so the merge runs on a connection of its own.
    const QString path = qm::databasePath();
    const Kind kind = m_kind;
    const qint64 keep = m_merging.keep.key;
    const qint64 merged = m_merging.merged.key;
    // An empty string means that the merge was written; anything else is the failure's text, which
    // mergeFinished tests for.
    m_merge.setFuture(QtConcurrent::run([path, kind, keep, merged]() -> QString {
        try {
            qm::Connection db(path, QStringLiteral("name_variants"));
            qm::variants::merge(db, kind, keep, merged);
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }));
    enableButtons();
}

void Tqm_variants::mergeFinished()
{
    // Cleared first, because enableButtons, currentPair and search all hold back while it is set.
    m_mergeUnderWay = false;
    const QString error = m_merge.result();
    const Merge done = m_merging;
    // After a failure the pairs and the current row stay as they were, so the user can try again.
    if (!error.isEmpty()) {
        E_messages->setText(QStringLiteral("Nothing was merged."));
        enableButtons();
        emit mergeDone();
        qm::reportError(error);
        if (std::exchange(m_searchAgain, false))
            search();
        return;
    }
    // The merged name is gone from every pair; the kept one holds its articles now.
    std::erase_if(m_pairs, [&](const CandidatePair& p) {
        return p.left.key == done.merged.key || p.right.key == done.merged.key;
    });
    // The kept name may stand on either side of several pairs, and each gets the new count: 12
    // articles and 3 merged ones show as 15.
    for (CandidatePair& p : m_pairs)
        for (qm::variants::NameRow* side : {&p.left, &p.right})
            if (side->key == done.keep.key)
                side->articles += done.merged.articles;
    // Taken before the refill, which loses the position. The row number is kept, not the pair: if
    // row 4 was the last of five and one pair went, min(4, 3) selects row 3. An empty list is left
    // without a move.
    const int row = m_set->recNo();
    fillGrid();
    if (m_set->rowCount() > 0)
        m_set->moveTo(std::min(row, m_set->rowCount() - 1));
    E_messages->setText(QStringLiteral("%1 merged into %2.").arg(quoted(done.merged.name), quoted(done.keep.name)));
    emit namesMerged(m_kind);
    emit mergeDone();
    // Asked for another kind while the merge was written.
    if (std::exchange(m_searchAgain, false))
        search();
}

void Tqm_variants::Btn_NotSameClick()
{
    if (qm::indexReadOnly())
        throw qm::Error(qm::readOnlyReason());
    const CandidatePair* pair = currentPair();
    if (!pair)
        return;
    // A copy, as the pointer leads into the vector that erase_if is about to change.
    const CandidatePair done = *pair;
    {
        // Written on the window's own thread, unlike a merge. The block closes the connection
        // before the list is touched, and if the write throws, the pair stays listed.
        qm::Connection db(qm::databasePath(), QStringLiteral("name_variants"));
        qm::variants::rememberDistinct(db, m_kind, done.left.key, done.right.key);
    }
    // Only this pair goes; others with one of the two names remain, since nothing was decided
    // about them.
    std::erase_if(m_pairs, [&](const CandidatePair& p) {
        return p.left.key == done.left.key && p.right.key == done.right.key;
    });
    const int row = m_set->recNo();
    fillGrid();
    if (m_set->rowCount() > 0)
        m_set->moveTo(std::min(row, m_set->rowCount() - 1));
    E_messages->setText(QStringLiteral("%1 and %2 are two names.").arg(quoted(done.left.name), quoted(done.right.name)));
}

void Tqm_variants::DBG_variantsDoubleClick(int column)
{
    const CandidatePair* pair = currentPair();
    if (!pair || !opener())
        return;
    // Columns 2 and 3 hold the right name and its count. The others, the reason in column 4
    // included, open the left name's articles.
    const bool right = column == 2 || column == 3;
    opener()(m_kind, right ? pair->right.name : pair->left.name);
}

namespace qm {

// The area counts only at the first call; later calls return the same window and ignore it.
Tqm_variants* variantsWindow(QMdiArea* area)
{
    if (!qm_variants) {
        auto* window = new Tqm_variants;
        if (area)
            area->addSubWindow(window);
        window->hide();
        // The windows over the merged table read it again: the merged row is gone.
        QObject::connect(window, &Tqm_variants::namesMerged, window, [](Kind kind) {
            // The two pointers are read when a merge is told, not when the connection is made, so
            // windows created later are reached as well. The casts give both branches one type,
            // and a window not made yet is null and skipped.
            qm::MaintenanceWindow* w = kind == Kind::Author ? static_cast<qm::MaintenanceWindow*>(authors)
                                                            : static_cast<qm::MaintenanceWindow*>(category);
            if (w)
                qm::guard([w] { w->readAgain(); });
        });
        qm_variants = window;
    }
    return qm_variants;
}

} // namespace qm
