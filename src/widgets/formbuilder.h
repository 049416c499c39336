#pragma once
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>
#include "fontscale.h"

namespace qm {

class DataSource;

// Every window is built the same way: one table of its controls, in creation
// order (later controls lie on top), read by buildControls().
enum class ControlKind {
    Label,       // QLabel; a geometry without size: placed there, sized to its caption
    Edit,        // QLineEdit; the caption is its starting text
    Memo,        // QPlainTextEdit; the caption is its starting text
    DataEdit,    // DBEdit bound to binding.field
    DataMemo,    // DBMemo bound to binding.field
    Lookup,      // DBLookupComboBox storing into binding.field
    Button,      // QPushButton
    ToolButton,  // QToolButton
    Navigator,   // DBNavigator over binding.source
    Grid,        // DBGrid over binding.source
    ProgressBar, // QProgressBar
    ComboBox,    // QComboBox; the caption's lines are its items
    Table,       // QTableWidget, read-only, whole rows selected; the caption's lines are its column titles
};

enum ControlFlag : unsigned {
    Hidden = 1u << 0,
    ReadOnly = 1u << 1,
    Disabled = 1u << 2,
    Centred = 1u << 3,       // an edit's text
    RightAligned = 1u << 4,  // an edit's text
    TabMovesFocus = 1u << 5, // a memo passes Tab on
    FitNow = 1u << 6,        // a label sized to its caption at once, not when first shown
};

struct ControlBinding {
    DataSource* source = nullptr;
    QString field{};
};

struct ControlDesign {
    QString name; // the objectName, and the name of the member that holds it
    ControlKind kind;
    QRect geometry{}; // the designed place and size in the client; null: Qt's default
    QString caption{};
    QString tip{};
    ControlBinding binding{};
    unsigned flags = 0;
};

// A label's designed place when it takes the size of its caption.
constexpr QRect at(int left, int top)
{
    return QRect(left, top, 0, 0);
}

// The scale the controls built in a window's client (or ground) were given.
double scaleOf(const QWidget* client);
// Places a control of a client at a designed place, remembered for a new scale.
void placeDesigned(QWidget* control, const QRect& design);
// A control's designed place: as built or last placed; its geometry unscaled otherwise.
QRect designOf(const QWidget* control);
// A client takes a new scale: every control it built goes to its designed place
// at that scale; a label sized to its caption takes its caption's new size.
void rescaleControls(QWidget* client, double scale);

// The built controls by name; a window fills its member pointers from here.
class BuiltControls {
public:
    void add(QWidget* w) { m_byName.insert(w->objectName(), w); }
    // Throws qm::Error when no control of that name and kind was built.
    template <typename T>
    void fill(T*& member, const QString& name) const
    {
        member = qobject_cast<T*>(m_byName.value(name));
        if (!member)
            failMissing(name);
    }
    template <typename T>
    T* get(const QString& name) const
    {
        T* w = nullptr;
        fill(w, name);
        return w;
    }

private:
    [[noreturn]] static void failMissing(const QString& name);
    QHash<QString, QWidget*> m_byName;
};

BuiltControls buildControls(QWidget* parent, const std::vector<ControlDesign>& design);

} // namespace qm
