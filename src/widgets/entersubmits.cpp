/*
 * Filters a memo's key presses so that plain Enter emits submitted() and Shift+Enter inserts a
 * line break; other keys and combinations reach the memo unchanged.
 */
#include "entersubmits.h"
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace qm {

EnterSubmits::EnterSubmits(QPlainTextEdit* memo) : QObject(memo), m_memo(memo)
{
    memo->installEventFilter(this);
}

EnterSubmits* EnterSubmits::install(QPlainTextEdit* memo)
{
    return new EnterSubmits(memo);
}

bool EnterSubmits::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_memo || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the numeric keypad carries KeypadModifier; with it masked out, that key submits
    // like Return.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier) {
        // A plain line break, as the criterion's text reads it back.
        m_memo->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    emit submitted();
    return true;
}

} // namespace qm
