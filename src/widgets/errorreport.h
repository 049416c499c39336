#pragma once
#include <QString>
#include <exception>
#include <utility>

namespace qm {

// The one place errors reach the user: the application's standard error dialog
// (through the dialog seam, so tests can read it).
void reportError(const QString& text);
void reportException(const std::exception& e);

// Every handler body runs inside guard(): no exception crosses Qt's event loop.
// Returns false when the body threw (and the error was reported).
template <typename F>
bool guard(F&& body)
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        reportError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace qm
