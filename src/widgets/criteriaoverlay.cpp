/*
 * Swaps a window's data controls for blank criteria controls and back, working on a field list
 * resolved once in the constructor. enter() saves the texts before it empties the controls, and
 * restore() writes them back after leave(). Both rely on texts() and setTexts(), which match text
 * to control by position alone, so the field order must stay the same between them. The controls
 * are never deleted here and must outlive the overlay.
 */
#include "criteriaoverlay.h"
#include "core/errors.h"
#include "formbuilder.h"
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

QString textOf(const QWidget* control)
{
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(control))
        return m->toPlainText();
    throw Error(QStringLiteral("Internal error: %1 holds no text").arg(control->objectName()));
}

namespace {

void setTextOf(QWidget* control, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(control))
        m->setPlainText(text);
    else
        throw Error(QStringLiteral("Internal error: %1 holds no text").arg(control->objectName()));
}

} // namespace

CriteriaOverlay::CriteriaOverlay(const BuiltControls& built, std::span<const FieldDesign> fields)
{
    for (const FieldDesign& f : fields) {
        Field r;
        if (!f.labelControl.isEmpty())
            r.label = built.get<QWidget>(f.labelControl);
        if (!f.dataControl.isEmpty())
            r.data = built.get<QWidget>(f.dataControl);
        r.criteria = built.get<QWidget>(f.criteriaControl);
        m_fields.push_back(r);
    }
}

void CriteriaOverlay::enter()
{
    // A repeated enter() keeps the first snapshot, so restore() still goes back to the texts from
    // before criteria entry began.
    if (!m_entering)
        m_before = texts();
    m_entering = true;
    for (const Field& f : m_fields) {
        setTextOf(f.criteria, QString());
        if (!f.data)
            continue;
        f.data->hide();
        const QRect g = designOf(f.data);
        // Data at (10, 40) sized 200x60 with a criteria height of 24 gives (10, 40, 200, 24).
        placeDesigned(f.criteria, QRect(g.left(), g.top(), g.width(), designOf(f.criteria).height()));
        f.criteria->show();
    }
}

void CriteriaOverlay::leave()
{
    m_entering = false;
    for (const Field& f : m_fields) {
        if (!f.data)
            continue;
        f.data->show();
        f.criteria->hide();
    }
}

void CriteriaOverlay::restore()
{
    leave();
    // Without an earlier enter() the snapshot is empty, and this clears every criteria control.
    setTexts(m_before);
}

QStringList CriteriaOverlay::texts() const
{
    QStringList out;
    for (const Field& f : m_fields)
        out << textOf(f.criteria);
    return out;
}

void CriteriaOverlay::setTexts(const QStringList& texts)
{
    // value(i) yields an empty string past the end of a short list; surplus texts are ignored.
    for (qsizetype i = 0; i < qsizetype(m_fields.size()); ++i)
        setTextOf(m_fields[i].criteria, texts.value(i));
}

QWidget* CriteriaOverlay::first() const
{
    for (const Field& f : m_fields)
        if (f.data)
            return f.criteria;
    return nullptr;
}

} // namespace qm
