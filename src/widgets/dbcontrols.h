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
// Typing while there is no open set (or no such field) is ignored: the edit
// stays blank. setReadOnly remains the window's to use (a display only).
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;
    // May be called again at run time to bind another source or field.
    void bind(DataSource* source, const QString& fieldName);
    DataSource* dataSource() const;
    QString fieldName() const;
    // Puts text as if typed (starts an edit when the set is browsing).
    // Throws qm::Error when the set is closed or has no such field.
    void setTextAsTyped(const QString& text);

private:
    struct Binding;
    Binding* b;
    void follow();
    void typed(const QString& text);
};

// A multi-line memo bound to a field; the same rules as DBEdit.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;
    void bind(DataSource* source, const QString& fieldName);
    DataSource* dataSource() const;
    QString fieldName() const;
    // As DBEdit::setTextAsTyped.
    void setTextAsTyped(const QString& text);

private:
    struct Binding;
    Binding* b;
    void follow();
    void typed();
};

// A lookup list: shows listField of the list source's rows and stores keyField
// of the chosen row into dataField of the bound record. Drops down 12 rows.
// The list is re-read whenever the list source's set opens or changes rows;
// while that set is closed the list keeps the rows it read last.
// While the bound set is closed the list still offers its rows: the choice is
// then only kept (criteria entry reads it with keyValue()).
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString keyValue READ keyValue WRITE setKeyValue)
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;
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
    void followRecord();
    void reloadList();
    void listRowChanged(int row);
    void chosen(int index);
};

} // namespace qm
