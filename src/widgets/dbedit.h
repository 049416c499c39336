#pragma once
#include "datatextcontrol.h"
#include <QLineEdit>

namespace qm {

// The data-aware text control over a one-line edit. A text field's width limits
// what can be typed; a field whose alignment is right shows right-aligned.
// setReadOnly remains the window's to use (a display only).
class DBEdit : public QLineEdit, private DataTextControl::Editor {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    // May be called again at run time to bind another source or field.
    void bind(DataSource* source, const QString& fieldName) { m_control.bind(this, source, fieldName); }
    DataSource* dataSource() const { return m_control.dataSource(); }
    QString fieldName() const { return m_control.fieldName(); }
    // Puts text as if typed (starts an edit when the set is browsing).
    // Throws qm::Error when the set is closed or has no such field.
    void setTextAsTyped(const QString& text) { m_control.setTextAsTyped(text); }

private:
    void applyField(const FieldDef& def) override;
    bool shows(const QString& value) const override { return value == text(); }
    void showValue(const QString& value) override;
    void showSetText() override;

    DataTextControl m_control{*this};
    const Qt::Alignment m_designAlignment;
    const int m_designMaxLength;
    bool m_echoingKeys = false;
};

} // namespace qm
