#pragma once
#include "fieldlink.h"

namespace qm {

// The one data-aware text control, over a one-line (DBEdit) or a multi-line
// (DBMemo) editor. Shows the current row's value; typing starts an edit of the
// row and goes into the record set's edit buffer (cut to the field's width);
// blank while the set is closed. Typing while there is no open set (or no such
// field) is ignored: the editor stays blank.
class DataTextControl {
public:
    // What differs between the two editors.
    class Editor {
    public:
        virtual ~Editor() = default;
        // Width and alignment from the bound field.
        virtual void applyField(const FieldDef& def) = 0;
        virtual bool shows(const QString& value) const = 0;
        // Puts the value in, the cursor kept where it was as far as it can be.
        virtual void showValue(const QString& value) = 0;
        // After a keystroke the set holds another text (cut to width, or nothing
        // to edit): show it, now or once the keystroke is done.
        virtual void showSetText() = 0;
    };

    explicit DataTextControl(Editor& editor) : m_editor(editor) {}
    void bind(QObject* owner, DataSource* source, const QString& fieldName);
    DataSource* dataSource() const { return m_link.source(); }
    QString fieldName() const { return m_link.field(); }

    // Shows what the set holds (inside the guard).
    void follow();
    // The user changed the text; ignored while the program puts text in.
    void typed(const QString& text);
    // Puts text as if typed; throws qm::Error when the set is closed or has no such field.
    void setTextAsTyped(const QString& text);

private:
    Editor& m_editor;
    FieldLink m_link;
    bool m_showing = false;
};

} // namespace qm
