#pragma once
#include "datatextcontrol.h"
#include <QPlainTextEdit>

namespace qm {

// The data-aware text control over a multi-line memo; the same rules as DBEdit.
class DBMemo : public QPlainTextEdit, private DataTextControl::Editor {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName) { m_control.bind(this, source, fieldName); }
    DataSource* dataSource() const { return m_control.dataSource(); }
    QString fieldName() const { return m_control.fieldName(); }
    // As DBEdit::setTextAsTyped.
    void setTextAsTyped(const QString& text) { m_control.setTextAsTyped(text); }

private:
    void applyField(const FieldDef& def) override;
    bool shows(const QString& value) const override;
    void showValue(const QString& value) override;
    void showSetText() override;

    DataTextControl m_control{*this};
};

} // namespace qm
