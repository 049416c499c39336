#pragma once
#include "db/whereclause.h"
#include <QStringList>
#include <span>
#include <vector>

class QWidget;

namespace qm {

class BuiltControls;

// The text of an edit or a memo, data-aware or plain; any other control throws.
QString textOf(const QWidget* control);

// Query by example's criteria controls laid over a window's data-aware controls,
// one pair per field of the window's field table. Entering criteria hides the
// data controls and shows the emptied criteria controls at the data controls'
// designed places (with their own designed height), so that a window shown again
// at another font keeps them; leaving swaps the data controls back, the criteria
// keeping their texts. A field without a data control is a hidden key holder:
// read and emptied with the others, never shown.
class CriteriaOverlay {
public:
    struct Field {
        QWidget* label = nullptr; // null: none named
        QWidget* data = nullptr;  // null: a hidden key holder
        QWidget* criteria = nullptr;
    };

    CriteriaOverlay() = default;
    // Finds every field's controls among the built ones; a missing one throws.
    CriteriaOverlay(const BuiltControls& built, std::span<const FieldDesign> fields);

    const std::vector<Field>& fields() const { return m_fields; }
    // Whether the criteria controls stand where the data controls were.
    bool entering() const { return m_entering; }
    // Remembers the texts (when not entering already: what Escape goes back to),
    // then lays the emptied criteria controls over the data controls.
    void enter();
    // The data controls back; the criteria controls hidden with their texts.
    void leave();
    // Escape: leaves, then puts back the texts held before entering.
    void restore();

    QStringList texts() const;
    // Texts in field order; a missing one empties its control.
    void setTexts(const QStringList& texts);
    // The first criteria control laid over a data control, where typing starts.
    QWidget* first() const;

private:
    std::vector<Field> m_fields;
    QStringList m_before;
    bool m_entering = false;
};

} // namespace qm
