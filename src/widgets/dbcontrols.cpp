#include "dbcontrols.h"
#include <QAbstractListModel>
#include <QHash>
#include <vector>
#include "db/databaseerror.h"
#include "errorreport.h"
#include <QScopedValueRollback>
#include <QTextOption>
#include <functional>

namespace qm {
namespace {

// What a one-field control knows of its binding: the source, the field and
// the connections (all made with one context object, so rebinding drops them).
struct FieldLink {
    QPointer<DataSource> source;
    QString field;
    QObject* links = nullptr;
    bool pushing = false;       // the control is writing its own text into the set

    ~FieldLink() { delete links; }

    void bind(QObject* owner, DataSource* src, const QString& name, const std::function<void()>& follow)
    {
        delete links;
        links = new QObject(owner);
        source = src;
        field = name;
        if (!src)
            return;
        auto f = [follow] { follow(); };
        QObject::connect(src, &DataSource::dataSetChanged, links, f);
        QObject::connect(src, &DataSource::opened, links, f);
        QObject::connect(src, &DataSource::closed, links, f);
        QObject::connect(src, &DataSource::stateChanged, links, f);
        QObject::connect(src, &DataSource::currentChanged, links, f);
        QObject::connect(src, &DataSource::rowChanged, links, f);
        QObject::connect(src, &DataSource::rowsReset, links, f);
        QObject::connect(src, &DataSource::editBufferChanged, links, f);
        QObject::connect(src, &QObject::destroyed, links, f);
    }

    DataSet* openSet() const
    {
        DataSet* s = source ? source->dataSet() : nullptr;
        return s && s->active() ? s : nullptr;
    }
    int column() const
    {
        DataSet* s = openSet();
        return s ? s->fieldIndex(field) : -1;
    }
    bool bound() const { return column() >= 0; }
    // The current row's text; "" while closed, empty or unbound.
    QString text() const
    {
        DataSet* s = openSet();
        const int c = column();
        if (!s || c < 0)
            return {};
        const bool editing = s->state() == DataSet::State::Edit || s->state() == DataSet::State::Insert;
        if (!editing && s->recNo() < 0)
            return {};
        return s->fieldText(c);
    }
    const FieldDef* def() const
    {
        DataSet* s = openSet();
        const int c = column();
        return s && c >= 0 ? &s->field(c) : nullptr;
    }
    // Writes text into the current row (starting an edit); throws when it cannot.
    void write(const QString& text)
    {
        DataSet* s = source ? source->dataSet() : nullptr;
        if (!s || !s->active())
            throw Error(QStringLiteral("The field %1 cannot be changed: the record set %2 is closed.")
                            .arg(field, s ? s->name() : QStringLiteral("(none)")));
        const int c = s->fieldIndex(field);
        if (c < 0)
            throw Error(QStringLiteral("The record set %1 has no field named %2.").arg(s->name(), field));
        QScopedValueRollback<bool> guardFlag(pushing, true);
        s->setFieldText(c, text);
    }
};

Qt::Alignment horizontalOf(const FieldDef* def, Qt::Alignment design)
{
    if (def && (def->alignment & (Qt::AlignRight | Qt::AlignHCenter)))
        return (def->alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    return design;
}

QString unifiedLineEnds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

// ---- DBEdit ----

struct DBEdit::Binding {
    FieldLink link;
    Qt::Alignment designAlignment;
    int designMaxLength;
};

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), b(new Binding{{}, alignment(), maxLength()})
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
}

DBEdit::~DBEdit() { delete b; }

void DBEdit::bind(DataSource* source, const QString& fieldName)
{
    b->link.bind(this, source, fieldName, [this] { follow(); });
    follow();
}

DataSource* DBEdit::dataSource() const { return b->link.source; }
QString DBEdit::fieldName() const { return b->link.field; }

void DBEdit::follow()
{
    if (b->link.pushing)
        return;
    guard([this] {
        const FieldDef* def = b->link.def();
        if (def) {
            setMaxLength(def->type == FieldDef::Type::Text && def->size > 0 ? def->size : b->designMaxLength);
            setAlignment(horizontalOf(def, b->designAlignment));
        }
        const QString value = b->link.text();
        if (value == text())
            return;
        const int pos = cursorPosition();
        setText(value);
        if (hasFocus())
            setCursorPosition(std::min<int>(pos, int(value.size())));
    });
}

void DBEdit::typed(const QString& value)
{
    // Nothing to edit: the keys are dropped and the edit stays blank.
    if (b->link.bound())
        guard([&] { b->link.write(value); });
    follow();
}

void DBEdit::setTextAsTyped(const QString& value)
{
    b->link.write(value);
    follow();
}

// ---- DBMemo ----

struct DBMemo::Binding {
    FieldLink link;
    bool showing = false;   // the program is putting text in, not the user
};

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), b(new Binding)
{
    // Tab moves to the next control, as on the rest of a form.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::typed);
}

DBMemo::~DBMemo() { delete b; }

void DBMemo::bind(DataSource* source, const QString& fieldName)
{
    b->link.bind(this, source, fieldName, [this] { follow(); });
    follow();
}

DataSource* DBMemo::dataSource() const { return b->link.source; }
QString DBMemo::fieldName() const { return b->link.field; }

void DBMemo::follow()
{
    if (b->link.pushing)
        return;
    guard([this] {
        const FieldDef* def = b->link.def();
        if (def) {
            QTextOption option = document()->defaultTextOption();
            const Qt::Alignment want = horizontalOf(def, Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
            if ((option.alignment() & Qt::AlignHorizontal_Mask) != want) {
                option.setAlignment(want);
                document()->setDefaultTextOption(option);
            }
        }
        const QString value = b->link.text();
        if (unifiedLineEnds(value) == toPlainText())
            return;
        const int pos = textCursor().position();
        {
            QScopedValueRollback<bool> showing(b->showing, true);
            setPlainText(value);
        }
        if (hasFocus()) {
            QTextCursor c = textCursor();
            c.setPosition(std::min(pos, int(toPlainText().size())));
            setTextCursor(c);
        }
    });
}

void DBMemo::typed()
{
    if (b->showing)
        return;
    // The set cuts a text to its field's width; following shows the cut text.
    // Nothing to edit: the keys are dropped and the memo stays blank.
    if (b->link.bound())
        guard([this] { b->link.write(toPlainText()); });
    // Replacing the text from inside the document's own change signal is not
    // safe: show what the set holds once this keystroke is done.
    if (unifiedLineEnds(b->link.text()) != toPlainText())
        QMetaObject::invokeMethod(this, &DBMemo::follow, Qt::QueuedConnection);
}

void DBMemo::setTextAsTyped(const QString& value)
{
    b->link.write(value);
    follow();
}

// ---- DBLookupComboBox ----

// The list's rows: read from the open list set on demand (a long list, thousands
// of authors, costs nothing until it is shown or searched), and copied once just
// before that set closes, so the list keeps the rows it read last.
class LookupListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return m_live ? m_live->rowCount() : static_cast<int>(m_texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return textAt(index.row());
        if (role == Qt::UserRole)
            return keyAt(index.row());
        return {};
    }
    // Follows the open set from now on.
    void follow(const DataSet* set, int keyCol, int textCol)
    {
        beginResetModel();
        m_live = set;
        m_keyCol = keyCol;
        m_textCol = textCol;
        m_texts.clear();
        m_keys.clear();
        m_rowOfKey.clear();
        m_hashed = false;
        endResetModel();
    }
    // The set is about to close: keep its rows.
    void keepRows()
    {
        if (!m_live)
            return;
        const int rows = m_live->rowCount();
        m_texts.reserve(rows);
        m_keys.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            m_texts.push_back(m_live->value(r, m_textCol));
            m_keys.push_back(m_live->value(r, m_keyCol));
        }
        m_live = nullptr;
    }
    void rowChanged(int row)
    {
        m_hashed = false;
        emit dataChanged(index(row), index(row));
    }
    int rowOfKey(const QString& key) const
    {
        if (!m_hashed) {
            m_rowOfKey.clear();
            const int rows = rowCount();
            m_rowOfKey.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                const QString k = keyAt(r);
                if (!m_rowOfKey.contains(k))
                    m_rowOfKey.insert(k, r);
            }
            m_hashed = true;
        }
        return m_rowOfKey.value(key, -1);
    }
    QString keyAt(int row) const
    {
        if (row < 0 || row >= rowCount())
            return {};
        return m_live ? m_live->value(row, m_keyCol) : m_keys[row];
    }

private:
    QString textAt(int row) const { return m_live ? m_live->value(row, m_textCol) : m_texts[row]; }
    const DataSet* m_live = nullptr;
    int m_keyCol = -1;
    int m_textCol = -1;
    std::vector<QString> m_texts;
    std::vector<QString> m_keys;
    mutable QHash<QString, int> m_rowOfKey;
    mutable bool m_hashed = false;
};

struct DBLookupComboBox::Binding {
    FieldLink data;
    QPointer<DataSource> list;
    QString keyField;
    QString listField;
    QObject* listLinks = nullptr;
    LookupListModel* model = nullptr;
    ~Binding() { delete listLinks; }
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), b(new Binding)
{
    setEditable(false);
    setMaxVisibleItems(12);
    // The geometry is fixed: measuring every entry of a long list would be wasted.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b->model = new LookupListModel(this);
    setModel(b->model);
    // activated comes from the user only (mouse, keys, wheel), never from the program.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::chosen);
}

DBLookupComboBox::~DBLookupComboBox() { delete b; }

void DBLookupComboBox::bind(DataSource* source, const QString& dataField)
{
    b->data.bind(this, source, dataField, [this] { followRecord(); });
    followRecord();
}

void DBLookupComboBox::setListSource(DataSource* list, const QString& keyField, const QString& listField)
{
    delete b->listLinks;
    b->listLinks = new QObject(this);
    b->list = list;
    b->keyField = keyField;
    b->listField = listField;
    if (list) {
        auto reload = [this] { guard([this] { reloadList(); }); };
        // Closing keeps the rows read last.
        connect(list, &DataSource::aboutToClose, b->listLinks, [this] { b->model->keepRows(); });
        connect(list, &DataSource::dataSetChanged, b->listLinks, reload);
        connect(list, &DataSource::opened, b->listLinks, reload);
        connect(list, &DataSource::rowsReset, b->listLinks, reload);
        connect(list, &DataSource::rowChanged, b->listLinks,
                [this](int row) { guard([this, row] { listRowChanged(row); }); });
    }
    guard([this] { reloadList(); });
}

QString DBLookupComboBox::keyValue() const { return b->model->keyAt(currentIndex()); }

void DBLookupComboBox::setKeyValue(const QString& key)
{
    setCurrentIndex(key.isEmpty() ? -1 : b->model->rowOfKey(key));
}

void DBLookupComboBox::clearSelection(const QString& promptText)
{
    setCurrentIndex(-1);
    setPlaceholderText(promptText);
}

void DBLookupComboBox::followRecord()
{
    if (b->data.pushing)
        return;
    guard([this] {
        if (!b->data.bound()) {
            // The bound set closed: blank, like every bound control.
            if (!b->data.openSet() && b->data.source)
                setCurrentIndex(-1);
            return;
        }
        setPlaceholderText(QString());
        setKeyValue(b->data.text());
    });
}

void DBLookupComboBox::reloadList()
{
    DataSet* set = b->list ? b->list->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    const int keyCol = set->fieldIndex(b->keyField);
    const int textCol = set->fieldIndex(b->listField);
    if (keyCol < 0 || textCol < 0)
        throw Error(QStringLiteral("The record set %1 has no field named %2.")
                        .arg(set->name(), keyCol < 0 ? b->keyField : b->listField));
    const QString chosenKey = keyValue();
    b->model->follow(set, keyCol, textCol);
    if (b->data.bound())
        followRecord();
    else
        setKeyValue(chosenKey);   // criteria entry: keep the user's choice
}

void DBLookupComboBox::listRowChanged(int row)
{
    DataSet* set = b->list ? b->list->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    if (row < 0 || row >= count() || count() != set->rowCount()) {
        reloadList();
        return;
    }
    const bool wasCurrent = row == currentIndex();
    b->model->rowChanged(row);
    if (wasCurrent)
        setCurrentIndex(row);   // repaint the shown text
}

void DBLookupComboBox::chosen(int index)
{
    if (index < 0 || !b->data.source || !b->data.openSet())
        return;   // no open record: the choice is only kept
    const QString key = b->model->keyAt(index);
    if (b->data.bound() && b->data.text() == key)
        return;
    guard([&] { b->data.write(key); });
    followRecord();
}

} // namespace qm
