#pragma once
#include <QObject>

namespace qm {

// The one way a control holds its connections to a source it may be rebound to:
// every connection is made with the scope's context object, and renewing the scope
// (or destroying it) drops them all at once.
class ConnectionScope {
public:
    ConnectionScope() = default;
    ~ConnectionScope() { delete m_context; }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

    // Drops the connections made so far; returns the context for the new ones.
    QObject* renew(QObject* owner)
    {
        delete m_context;
        m_context = new QObject(owner);
        return m_context;
    }
    void drop()
    {
        delete m_context;
        m_context = nullptr;
    }
    bool holdsAny() const { return m_context != nullptr; }

private:
    QObject* m_context = nullptr;
};

} // namespace qm
