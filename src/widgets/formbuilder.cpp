/*
 * Builds a window's controls from a table of designs and keeps their geometry tied to a font
 * scale. buildControls() creates each control at the parent's present scale, records its unscaled
 * design as a dynamic property, applies its flags and registers it by name. rescaleControls()
 * later works from the recorded designs, not from current geometry, so rounding does not build up
 * over repeated changes. The scale is a property of the client, which is why placing or measuring
 * a control starts from its parent.
 */
#include "formbuilder.h"
#include "controlfactory.h"
#include "core/errors.h"
#include "dbedit.h"
#include "dbgrid.h"
#include "dblookupcombobox.h"
#include "dbmemo.h"
#include "dbnavigator.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QTableWidget>
#include <QProgressBar>
#include <QToolButton>

namespace qm {

namespace {
// Dynamic properties: a control's designed place, a client's scale.
constexpr const char* kDesign = "qmDesign";
constexpr const char* kScale = "qmScale";
} // namespace

double scaleOf(const QWidget* client)
{
    // A null client, or one never given a scale, counts as unscaled.
    const QVariant v = client ? client->property(kScale) : QVariant();
    return v.isValid() ? v.toDouble() : 1.0;
}

namespace {

void applyDesign(QWidget* control, const QRect& design, double scale)
{
    const QRect g = designedGeometry(design, scale);
    // isEmpty() holds when the width or height is below 1, so a design made by at() goes on to the
    // caption sizing below.
    if (!design.isEmpty()) {
        control->setGeometry(g);
        return;
    }
    // A label sized to its caption: placed, then sized in its present font.
    control->move(g.topLeft());
    if (auto* caption = dynamic_cast<CaptionLabel*>(control))
        caption->fitCaption();
    else
        control->adjustSize();
}

} // namespace

void placeDesigned(QWidget* control, const QRect& design)
{
    // The design is stored unscaled and the scale is taken from the parent, so the control must
    // already be a child of its client.
    control->setProperty(kDesign, design);
    applyDesign(control, design, scaleOf(control->parentWidget()));
}

QRect designOf(const QWidget* control)
{
    const QVariant v = control->property(kDesign);
    if (v.isValid())
        return v.toRect();
    // Without a recorded design the result is only an estimate: at scale 1.5 a left of 31 gives
    // 21, which scales back to 32.
    const double scale = scaleOf(control->parentWidget());
    const QRect g = control->geometry();
    if (scale == 1.0)
        return g;
    return QRect(qRound(g.left() / scale), qRound(g.top() / scale), qRound(g.width() / scale),
                 qRound(g.height() / scale));
}

void rescaleControls(QWidget* client, double scale)
{
    if (scaleOf(client) == scale)
        return;
    // Stored before the children move, so code that calls scaleOf() during their move and resize
    // events gets the new scale.
    client->setProperty(kScale, scale);
    // The controls a table built are the client's own children.
    for (QObject* child : client->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Top-level children are placed in screen coordinates, not in the client, so they are
        // passed over. Children without a recorded design also stay where they are.
        if (!control || control->isWindow())
            continue;
        const QVariant design = control->property(kDesign);
        if (design.isValid())
            applyDesign(control, design.toRect(), scale);
    }
}

void BuiltControls::failMissing(const QString& name)
{
    throw Error(QStringLiteral("Internal error: no control named %1").arg(name));
}

namespace {

QWidget* makeControl(QWidget* parent, const ControlDesign& s)
{
    const QRect geometry = designedGeometry(s.geometry, scaleOf(parent));
    switch (s.kind) {
    case ControlKind::Label:
        // Measured at once with adjustSize() in the font the label has now. If its design has no
        // size, applyDesign() measures it again on a later scale change.
        if (s.flags & FitNow) {
            auto* l = named(new QLabel(s.caption, parent), s.name);
            l->move(geometry.topLeft());
            l->adjustSize();
            return l;
        }
        if (geometry.isEmpty())
            return makeLabel(parent, s.name, s.caption, geometry.left(), geometry.top());
        return makeLabel(parent, s.name, s.caption, geometry);
    case ControlKind::Button: return makeButton(parent, s.name, s.caption, geometry, s.tip);
    case ControlKind::Edit: {
        auto* e = named(new QLineEdit(parent), s.name);
        if (!s.caption.isEmpty())
            e->setText(s.caption);
        return e;
    }
    case ControlKind::Memo: {
        auto* m = named(new QPlainTextEdit(parent), s.name);
        if (!s.caption.isEmpty())
            m->setPlainText(s.caption);
        return m;
    }
    case ControlKind::DataEdit: {
        auto* e = named(new DBEdit(parent), s.name);
        if (s.binding.source)
            e->bind(s.binding.source, s.binding.field);
        return e;
    }
    case ControlKind::DataMemo: {
        auto* m = named(new DBMemo(parent), s.name);
        if (s.binding.source)
            m->bind(s.binding.source, s.binding.field);
        return m;
    }
    case ControlKind::Lookup: {
        auto* l = named(new DBLookupComboBox(parent), s.name);
        if (s.binding.source)
            l->bind(s.binding.source, s.binding.field);
        return l;
    }
    case ControlKind::ToolButton: {
        auto* b = named(new QToolButton(parent), s.name);
        b->setText(s.caption);
        return b;
    }
    case ControlKind::Navigator: {
        auto* n = named(new DBNavigator(parent), s.name);
        if (s.binding.source)
            n->bind(s.binding.source);
        return n;
    }
    case ControlKind::Grid: {
        auto* g = named(new DBGrid(parent), s.name);
        if (s.binding.source)
            g->bind(s.binding.source);
        return g;
    }
    case ControlKind::ProgressBar: return named(new QProgressBar(parent), s.name);
    case ControlKind::ComboBox: {
        auto* c = named(new QComboBox(parent), s.name);
        // Splitting an empty caption gives one empty string, which would add a blank item.
        if (!s.caption.isEmpty())
            c->addItems(s.caption.split(QLatin1Char('\n')));
        return c;
    }
    case ControlKind::Table: {
        auto* t = named(new QTableWidget(parent), s.name);
        // An empty caption still yields one empty title, so the table then has one column.
        const QStringList titles = s.caption.split(QLatin1Char('\n'));
        t->setColumnCount(int(titles.size()));
        t->setHorizontalHeaderLabels(titles);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        return t;
    }
    }
    // Each enumerator returns from its case, so only a value outside the enum gets here. A new
    // ControlKind needs its own case above.
    throw Error(QStringLiteral("Internal error: %1 is of no known kind").arg(s.name));
}

// The widget's Qt type decides which flags count, so a text flag on another kind of control is
// ignored. FitNow is dealt with in makeControl().
void applyFlags(QWidget* w, unsigned flags)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (flags & Centred)
            e->setAlignment(Qt::AlignCenter);
        // Tested after Centred, so a design that carries both flags ends up right-aligned.
        if (flags & RightAligned)
            e->setAlignment(Qt::AlignRight);
        if (flags & ReadOnly)
            e->setReadOnly(true);
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        if (flags & TabMovesFocus)
            m->setTabChangesFocus(true);
        if (flags & ReadOnly)
            m->setReadOnly(true);
    }
    if (flags & Disabled)
        w->setEnabled(false);
    // A child hidden explicitly stays hidden when its parent is shown.
    if (flags & Hidden)
        w->hide();
}

} // namespace

BuiltControls buildControls(QWidget* parent, const std::vector<ControlDesign>& design)
{
    BuiltControls built;
    for (const ControlDesign& s : design) {
        QWidget* w = makeControl(parent, s);
        // Labels and buttons are placed by their factories.
        if (s.kind != ControlKind::Label && s.kind != ControlKind::Button && !s.geometry.isNull())
            w->setGeometry(designedGeometry(s.geometry, scaleOf(parent)));
        // QRect::isNull() looks at the size and not the position, so at(10, 20) is null as well.
        // Without the test for Label, such a label would have no recorded design and would be left
        // behind by rescaleControls().
        if (!s.geometry.isNull() || s.kind == ControlKind::Label)
            w->setProperty(kDesign, s.geometry);
        if (s.kind != ControlKind::Button && !s.tip.isEmpty())
            w->setToolTip(s.tip);
        applyFlags(w, s.flags);
        // The lookup key is the objectName; a later control with the same name replaces the
        // earlier one in the lookup, though both remain children of the parent.
        built.add(w);
    }
    return built;
}

} // namespace qm
