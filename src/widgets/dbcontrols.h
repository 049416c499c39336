#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "datasource.h"

namespace qm {

// A one-line edit bound to a field. Shows the current row's value; typing starts
// an edit of the row and goes into the record set's edit buffer (cut to the
// field's width). Disabled-looking/empty while the set is closed. A field whose
// alignment is right shows right-aligned.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    DataSource* dataSource() const;
    QString fieldName() const;
    // Puts text as if typed (starts an edit when the set is browsing).
    void setTextAsTyped(const QString& text);

private:
    struct Binding;
    Binding* b;
};

// A multi-line memo bound to a field; the same rules as DBEdit.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    DataSource* dataSource() const;
    QString fieldName() const;

private:
    struct Binding;
    Binding* b;
};

// A lookup list: shows listField of the list source's rows and stores keyField
// of the chosen row into dataField of the bound record. Drops down 12 rows.
// The list is re-read whenever the list source's set opens or changes rows.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString keyValue READ keyValue WRITE setKeyValue)
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& dataField);
    void setListSource(DataSource* list, const QString& keyField, const QString& listField);
    // The key of the selected list row, "" when none.
    QString keyValue() const;
    // Selects the list row with this key (none when absent) without editing the record.
    void setKeyValue(const QString& key);
    // Clears the selection and shows a prompt text (criteria mode).
    void clearSelection(const QString& promptText);

private:
    struct Binding;
    Binding* b;
};

} // namespace qm
