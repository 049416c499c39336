/*
 * Lists pairs of index entries that look like the same article and lets the user keep both, delete
 * one or open one in the index-entry window. findDuplicates fills m_pairs from a background scan,
 * and row r of the upper table stands for m_pairs[r]; the lower table compares the fields of the
 * current pair. Every removal goes through removePairAt, which keeps the two in step. Writing is
 * blocked while the index is read-only, though pairs can still be viewed.
 */
#include "tqm_duplicates.h"
#include "tqm_idx.h"
#include "db/dbpath.h"
#include "db/sqlite.h"
#include "widgets/appglobals.h"
#include "widgets/backgroundwork.h"
#include "widgets/dialogs.h"
#include "widgets/guardedconnect.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

Tqm_duplicates* qm_duplicates = nullptr;

namespace {

using qm::duplicates::Pair;
using qm::duplicates::Reason;

// Positions in a pair's leftFields and rightFields, counted from 0, so the order here must follow
// the order of those lists.
enum Field { Volume, Issue, Page, Part, Author, Title, Category, Notes };

QString fieldOf(const QStringList& fields, int f)
{
    // A list too short to hold the field gives an empty text instead of an access past its end.
    return f < fields.size() ? fields[f] : QString();
}

// "vol. 3, issue 12, p. 40: The title"
QString placeAndTitle(const QStringList& f)
{
    // The three values are put in by one arg call, so a "%1" inside a field is not taken for a
    // placeholder. The title is joined with + below for the same reason.
    QString text = QStringLiteral("vol. %1, issue %2, p. %3").arg(fieldOf(f, Volume), fieldOf(f, Issue), fieldOf(f, Page));
    if (!fieldOf(f, Part).isEmpty())
        text += QStringLiteral(", part %1").arg(fieldOf(f, Part));
    return text + QStringLiteral(": ") + fieldOf(f, Title);
}

QString reasonText(const Pair& p)
{
    if (p.reason == Reason::Reprint)
        return QStringLiteral("possible reprint: same title and author in another issue");
    // int() cuts off the decimals, so 0.899 shows as 89%. The tiny addition makes up for binary
    // rounding: 0.29 * 100 comes out just under 29 and would otherwise show as 28.
    return QStringLiteral("same issue and author, titles %1% alike").arg(int(p.likeness * 100 + 1e-9));
}

QTableWidgetItem* item(const QString& text)
{
    // The caller must pass the item to a table's setItem, which takes ownership of it.
    return new QTableWidgetItem(text);
}

} // namespace

Tqm_duplicates::Tqm_duplicates(QWidget* parent)
    : qm::FormWindow(QStringLiteral("qm_duplicates"), QStringLiteral("Duplicate articles"), parent)
{
    createControls();
}

void Tqm_duplicates::createControls()
{
    using K = qm::ControlKind;
    const qm::BuiltControls built = qm::buildControls(
        client(),
        {
            {"L_duplicates_found", K::Label, {12, 10, 866, 20}, ""},
            {"G_duplicate_pairs", K::Table, {12, 36, 866, 240}, "Reason\nLeft entry\nRight entry"},
            {"G_duplicate_fields", K::Table, {12, 286, 866, 250}, "Field\nLeft\nRight"},
            {"Btn_keep_both", K::Button, {12, 548, 110, 30}, "&Keep both",
             "Not a duplicate: this pair is never listed again"},
            {"Btn_delete_left", K::Button, {132, 548, 110, 30}, "Delete &left", "Delete the left entry from the index"},
            {"Btn_delete_right", K::Button, {252, 548, 110, 30}, "Delete &right",
             "Delete the right entry from the index"},
            {"Btn_show_left", K::Button, {392, 548, 110, 30}, "Show l&eft",
             "Show the left entry in the index-entry window"},
            {"Btn_show_right", K::Button, {512, 548, 110, 30}, "Show r&ight",
             "Show the right entry in the index-entry window"},
            {"Btn_Close", K::Button, {768, 548, 110, 30}, "&Close", "Hide this form"},
        });
    built.fill(L_duplicates_found, "L_duplicates_found");
    built.fill(G_duplicate_pairs, "G_duplicate_pairs");
    built.fill(G_duplicate_fields, "G_duplicate_fields");
    built.fill(Btn_keep_both, "Btn_keep_both");
    built.fill(Btn_delete_left, "Btn_delete_left");
    built.fill(Btn_delete_right, "Btn_delete_right");
    built.fill(Btn_show_left, "Btn_show_left");
    built.fill(Btn_show_right, "Btn_show_right");
    built.fill(Btn_Close, "Btn_Close");

    G_duplicate_pairs->horizontalHeader()->setStretchLastSection(true);
    G_duplicate_pairs->setColumnWidth(0, 250);
    G_duplicate_pairs->setColumnWidth(1, 300);
    G_duplicate_fields->horizontalHeader()->setStretchLastSection(true);
    G_duplicate_fields->setColumnWidth(0, 90);
    G_duplicate_fields->setColumnWidth(1, 380);
    G_duplicate_fields->verticalHeader()->hide();
    G_duplicate_fields->setSelectionMode(QAbstractItemView::NoSelection);
    // Column 0 is filled once, here. showCurrentPair later replaces only the other two columns and
    // takes its number of fields from this row count.
    const QStringList names = qm::duplicates::pairFieldNames();
    G_duplicate_fields->setRowCount(int(names.size()));
    for (int f = 0; f < names.size(); ++f)
        G_duplicate_fields->setItem(f, 0, item(names[f]));

    // On a read-only index these three buttons stay disabled, and the tooltip tells the user why.
    if (qm::indexReadOnly())
        for (QPushButton* b : {Btn_keep_both, Btn_delete_left, Btn_delete_right})
            b->setToolTip(qm::readOnlyReason());

    // Moving to another row refreshes the comparison below; the lambda takes none of the signal's
    // arguments, as currentPair reads the row itself.
    qm::connectGuarded(G_duplicate_pairs, &QTableWidget::currentCellChanged, this,
                       [this] { showCurrentPair(); });
    qm::connectGuarded(Btn_keep_both, &QPushButton::clicked, this, &Tqm_duplicates::Btn_keep_bothClick);
    qm::connectGuarded(Btn_delete_left, &QPushButton::clicked, this, [this] { deleteSide(true); });
    qm::connectGuarded(Btn_delete_right, &QPushButton::clicked, this, [this] { deleteSide(false); });
    qm::connectGuarded(Btn_show_left, &QPushButton::clicked, this, [this] { showSide(true); });
    qm::connectGuarded(Btn_show_right, &QPushButton::clicked, this, [this] { showSide(false); });
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, [this] { hideWindow(); });
    setWindowSize(890, 590);
    // No pair is loaded yet, so this disables the pair buttons.
    enableButtons();
}

void Tqm_duplicates::FormShow()
{
    placeOnMain(20, 890, 590);
    LoadDefaultValues();
}

// Empties the list, scans, and fills the list again only if the scan ran to its end. Returning
// true says that the scan was completed, not that it found anything.
bool Tqm_duplicates::findDuplicates()
{
    showWindow();
    if (m_scanning)
        return false; // asked again while the scan runs: that scan answers
    // Resets the flag on every way out, including an exception; left set, it would turn away all
    // later searches.
    const QScopedValueRollback<bool> scanning(m_scanning, true);
    m_pairs.clear();
    fillList();
    // Has to come after fillList, which writes its own message for an empty list into this label.
    L_duplicates_found->setText(QStringLiteral("Looking for duplicate articles…"));

    // Opened read-only because the scan only reads. It is declared before the background call,
    // whose lambdas hold it by reference, and so outlives them.
    qm::Connection connection(qm::databasePath(), QStringLiteral("the duplicate articles"),
                              qm::Connection::Access::ReadOnly);
    // The scan writes to this local list, and m_pairs receives it only when complete, so the
    // window never works with a partial result.
    std::vector<Pair> found;
    const bool whole = qm::runInBackground(
        this,
        {QStringLiteral("Looking for duplicate articles in the whole index…"), QStringLiteral("Progress_Duplicates"),
         1000, [&connection] { connection.interrupt(); }},
        [&](const qm::WorkProgress& progress) { found = qm::duplicates::findPairs(connection.handle(), progress); });
    // m_pairs is still empty from the clearing above, so only the message needs to change.
    if (!whole) {
        L_duplicates_found->setText(QStringLiteral("The search for duplicate articles was cancelled."));
        return false;
    }
    m_pairs = std::move(found);
    fillList();
    return true;
}

void Tqm_duplicates::fillList()
{
    // Changing the rows and the current cell would call showCurrentPair while the table is half
    // filled. With signals blocked it has to be called by hand, once, at the end.
    const QSignalBlocker blocker(G_duplicate_pairs);
    G_duplicate_pairs->setRowCount(int(m_pairs.size()));
    for (int r = 0; r < int(m_pairs.size()); ++r) {
        const Pair& p = m_pairs[std::size_t(r)];
        G_duplicate_pairs->setItem(r, 0, item(reasonText(p)));
        G_duplicate_pairs->setItem(r, 1, item(placeAndTitle(p.leftFields)));
        G_duplicate_pairs->setItem(r, 2, item(placeAndTitle(p.rightFields)));
    }
    if (!m_pairs.empty())
        G_duplicate_pairs->setCurrentCell(0, 0);
    showCounts();
    showCurrentPair();
}

void Tqm_duplicates::showCounts()
{
    const int alike = int(std::count_if(m_pairs.begin(), m_pairs.end(),
                                        [](const Pair& p) { return p.reason == Reason::Alike; }));
    // Whatever is not Alike counts as a reprint: 12 pairs with 9 alike give 9 probable duplicates
    // and 3 possible reprints.
    const int reprints = int(m_pairs.size()) - alike;
    L_duplicates_found->setText(
        m_pairs.empty() ? QStringLiteral("No probable duplicate articles in the index.")
                        : QStringLiteral("%1 probable duplicate pairs, %2 possible reprints; the most alike first.")
                              .arg(alike)
                              .arg(reprints));
}

const Pair* Tqm_duplicates::currentPair() const
{
    const int row = G_duplicate_pairs->currentRow();
    // The table reports row -1 when nothing is current. The pointer leads into m_pairs, so it must
    // not be used after a pair is erased or the list replaced.
    return row >= 0 && row < int(m_pairs.size()) ? &m_pairs[std::size_t(row)] : nullptr;
}

void Tqm_duplicates::showCurrentPair()
{
    const Pair* p = currentPair();
    const QColor differs(255, 214, 170);
    for (int f = 0; f < G_duplicate_fields->rowCount(); ++f) {
        const QString left = p ? fieldOf(p->leftFields, f) : QString();
        const QString right = p ? fieldOf(p->rightFields, f) : QString();
        // The texts are compared exactly, so a difference in case or spacing marks the field too.
        // Without a pair nothing is marked and both sides are blank.
        const bool marked = p && left != right;
        for (int c = 0; c < 3; ++c) {
            // The field name's cell is reused, while the two value cells are made anew and replace
            // the old ones, which the table deletes.
            QTableWidgetItem* cell = c == 0 ? G_duplicate_fields->item(f, 0) : item(c == 1 ? left : right);
            if (c > 0) {
                cell->setToolTip(cell->text());
                G_duplicate_fields->setItem(f, c, cell);
            }
            QFont font = cell->font();
            font.setBold(marked);
            cell->setFont(font);
            cell->setBackground(marked ? QBrush(differs) : QBrush());
        }
    }
    enableButtons();
}

void Tqm_duplicates::enableButtons()
{
    // Showing an entry needs only a current pair; keeping and deleting also need an index that can
    // be written.
    const bool any = currentPair() != nullptr;
    for (QPushButton* b : {Btn_keep_both, Btn_delete_left, Btn_delete_right})
        b->setEnabled(any && !qm::indexReadOnly());
    Btn_show_left->setEnabled(any);
    Btn_show_right->setEnabled(any);
}

void Tqm_duplicates::Btn_keep_bothClick()
{
    const Pair* p = currentPair();
    if (!p || qm::indexReadOnly())
        return;
    qm::Connection connection(qm::databasePath(), QStringLiteral("the duplicate articles"));
    qm::duplicates::keepBoth(connection, p->left, p->right);
    // Comes last because it erases the pair that p points to. If keepBoth throws, this is not
    // reached and the pair stays listed.
    removePairAt(G_duplicate_pairs->currentRow());
}

void Tqm_duplicates::deleteSide(bool left)
{
    const Pair* p = currentPair();
    if (!p || qm::indexReadOnly())
        return;
    // Copied, since forgetEntry erases pairs and p is no longer valid afterwards. The reference to
    // the fields is used only for the question.
    const qint64 key = left ? p->left : p->right;
    const QStringList& fields = left ? p->leftFields : p->rightFields;
    const QString question = QStringLiteral("Delete the %1 entry (%2) from the index?")
                                 .arg(left ? QStringLiteral("left") : QStringLiteral("right"), placeAndTitle(fields));
    if (qm::dialogs().question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // What the index-entry window has typed is written first, so its rows and
    // the index agree before the entry goes.
    if (qm_idx)
        qm_idx->postPendingEntries();
    {
        // The inner block closes this connection before the index-entry window rereads its
        // entries.
        qm::Connection connection(qm::databasePath(), QStringLiteral("the duplicate articles"));
        qm::duplicates::deleteEntry(connection, key);
    }
    // The entry may occur in other pairs too, and those have lost one side as well.
    forgetEntry(key);
    if (qm_idx)
        qm_idx->rereadEntries();
}

void Tqm_duplicates::showSide(bool left)
{
    const Pair* p = currentPair();
    // The entry is shown by the index-entry window, so nothing happens while that window does not
    // exist.
    if (!p || !qm_idx)
        return;
    qm_idx->showEntry(left ? p->left : p->right);
}

void Tqm_duplicates::forgetEntry(qint64 key)
{
    // Row by row: the list may hold thousands, and stays where the user was.
    for (int r = int(m_pairs.size()) - 1; r >= 0; --r) {
        // Going from the last row to the first, a removal moves only rows already visited. If rows
        // 2 and 5 hold the key, 5 goes first and 2 keeps its number.
        const Pair& p = m_pairs[std::size_t(r)];
        if (p.left == key || p.right == key)
            removePairAt(r);
    }
}

void Tqm_duplicates::removePairAt(int row)
{
    if (row < 0 || row >= int(m_pairs.size()))
        return;
    // Erased before the table row, because removeRow can signal a new current cell and so read
    // m_pairs through currentPair. Row numbers may not match yet at that moment, so the comparison
    // is shown again below, once both are shorter by one.
    m_pairs.erase(m_pairs.begin() + row);
    G_duplicate_pairs->removeRow(row); // the next pair becomes current
    showCounts();
    showCurrentPair();
}
