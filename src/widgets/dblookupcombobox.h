#pragma once
#include <QComboBox>
#include "datasource.h"

namespace qm {

// A lookup list: shows listField of the list source's rows and stores keyField
// of the chosen row into dataField of the bound record. Drops down 12 rows.
// Typing finds the names that contain the text, in any case; a text that names
// no row is put back to the chosen row's when the list loses the focus.
// Escape after typing a search puts the chosen row's name back at once.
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
    enum class Order { AsRead, ByText };
    void setListSource(DataSource* list, const QString& keyField, const QString& listField,
                       Order order = Order::AsRead);
    // The key of the selected list row, "" when none.
    QString keyValue() const;
    // Selects the list row with this key (none when absent) without editing the record.
    void setKeyValue(const QString& key);
    // Clears the selection and shows a prompt text (criteria mode).
    void clearSelection(const QString& promptText);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding;
    Binding* b;
    void followRecord();
    void reloadList();
    void listRowChanged(int row);
    void chosen(int index);
    void showChosenText();
};

} // namespace qm
