#include "dblookupcombobox.h"
#include "core/errors.h"
#include "errorreport.h"
#include "guardedconnect.h"
#include "fieldlink.h"
#include "lookuplistmodel.h"
#include <QCompleter>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace qm {

namespace {

// Rows of a list sorted in the event that read them.
constexpr int kListSortedAtOnce = 2000;

} // namespace

struct DBLookupComboBox::Binding {
    FieldLink data;
    QPointer<DataSource> list;
    QString keyField;
    QString listField;
    ConnectionScope listLinks;
    LookupListModel* model = nullptr;
    bool sorted = false;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent), b(new Binding)
{
    // Editable, so that typing can search; and a style that drops a plain list
    // down as a menu as tall as the screen keeps to the 12 rows when it is.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    // The geometry is fixed: measuring every entry of a long list would be wasted.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b->model = new LookupListModel(this);
    setModel(b->model);
    auto* completer = new QCompleter(b->model, this);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(12);
    setCompleter(completer);
    // Escape reaches the search's drop-down while it is open, the box otherwise;
    // installed after the completer's own, this filter sees it first.
    completer->popup()->installEventFilter(this);
    lineEdit()->installEventFilter(this);
    // activated comes from the user only (mouse, keys, wheel), never from the program.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::chosen);
}

DBLookupComboBox::~DBLookupComboBox()
{
    delete b;
}

void DBLookupComboBox::bind(DataSource* source, const QString& dataField)
{
    b->data.bind(this, source, dataField, [this] { followRecord(); });
    followRecord();
}

void DBLookupComboBox::setListSource(DataSource* list, const QString& keyField, const QString& listField, Order order)
{
    QObject* links = b->listLinks.renew(this);
    b->sorted = order == Order::ByText;
    b->list = list;
    b->keyField = keyField;
    b->listField = listField;
    if (list) {
        auto reload = [this] { reloadList(); };
        // Closing keeps the rows read last.
        connect(list, &DataSource::aboutToClose, links, [this] { b->model->keepRows(); });
        connectGuarded(list, &DataSource::dataSetChanged, links, reload);
        connectGuarded(list, &DataSource::opened, links, reload);
        connectGuarded(list, &DataSource::rowsReset, links, reload);
        connectGuarded(list, &DataSource::rowChanged, links, [this](int row) { listRowChanged(row); });
        // A list read in the background is taken once whole; a long one in an event of
        // its own, so sorting thousands of names is not added to the opening's.
        connect(list, &DataSource::loadingChanged, links, [this](bool loading) {
            const DataSet* set = b->list ? b->list->dataSet() : nullptr;
            if (loading || !set)
                return;
            if (set->rowCount() > kListSortedAtOnce)
                QTimer::singleShot(0, this, [this] { guard([this] { reloadList(); }); });
            else
                guard([this] { reloadList(); });
        });
    }
    guard([this] { reloadList(); });
}

QString DBLookupComboBox::keyValue() const
{
    // The user emptied the box: no choice (a criterion left out).
    if (lineEdit()->text().isEmpty())
        return {};
    return b->model->keyAt(currentIndex());
}

void DBLookupComboBox::setKeyValue(const QString& key)
{
    setCurrentIndex(key.isEmpty() ? -1 : b->model->rowOfKey(key));
    showChosenText(); // the same row again still drops a half-typed search
}

void DBLookupComboBox::clearSelection(const QString& promptText)
{
    setCurrentIndex(-1);
    setPlaceholderText(promptText);
    lineEdit()->setPlaceholderText(promptText); // an editable list shows it there
}

void DBLookupComboBox::showChosenText()
{
    const QString shown = currentIndex() < 0 ? QString() : itemText(currentIndex());
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void DBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    // The search's own drop-down takes the focus for a moment: not a leave.
    if (event->reason() != Qt::PopupFocusReason)
        showChosenText();
    QComboBox::focusOutEvent(event);
}

bool DBLookupComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == lineEdit() || watched == completer()->popup()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString shown = currentIndex() < 0 ? QString() : itemText(currentIndex());
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && lineEdit()->text() != shown) {
            completer()->popup()->hide();
            showChosenText();
            event->accept();
            return true; // this Escape only ends the search
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void DBLookupComboBox::followRecord()
{
    if (b->data.pushing())
        return;
    guard([this] {
        if (!b->data.bound()) {
            // The bound set closed: blank, like every bound control.
            if (!b->data.openSet() && b->data.source())
                setCurrentIndex(-1);
            return;
        }
        setPlaceholderText(QString());
        lineEdit()->setPlaceholderText(QString());
        setKeyValue(b->data.text());
    });
}

void DBLookupComboBox::reloadList()
{
    DataSet* set = b->list ? b->list->dataSet() : nullptr;
    if (!set || !set->active() || set->loading())
        return; // the rows kept from before stay until the new ones are all in
    const int keyCol = set->fieldIndex(b->keyField);
    const int textCol = set->fieldIndex(b->listField);
    if (keyCol < 0 || textCol < 0)
        throw Error(QStringLiteral("The record set %1 has no field named %2.")
                        .arg(set->name(), keyCol < 0 ? b->keyField : b->listField));
    const QString chosenKey = keyValue();
    b->model->follow(set, keyCol, textCol, b->sorted);
    if (b->data.bound())
        followRecord();
    else
        setKeyValue(chosenKey); // criteria entry: keep the user's choice
}

void DBLookupComboBox::listRowChanged(int row)
{
    DataSet* set = b->list ? b->list->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    if (b->sorted || row < 0 || row >= count() || count() != set->rowCount()) {
        reloadList();
        return;
    }
    const bool wasCurrent = row == currentIndex();
    b->model->rowChanged(row);
    if (wasCurrent)
        setCurrentIndex(row); // repaint the shown text
}

void DBLookupComboBox::chosen(int index)
{
    if (index < 0 || !b->data.source() || !b->data.openSet())
        return; // no open record: the choice is only kept
    const QString key = b->model->keyAt(index);
    if (b->data.bound() && b->data.text() == key)
        return;
    guard([&] { b->data.write(key); });
    followRecord();
}

} // namespace qm
