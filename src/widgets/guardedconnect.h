#pragma once
#include "errorreport.h"
#include <QObject>
#include <type_traits>
#include <utility>

namespace qm {

// The one way a handler is wired: the body always runs inside guard(), so no
// exception crosses the event loop and every error reaches the error report.
// The handler is a member function of the receiver taking no arguments, or a
// callable taking the signal's arguments or none.
template <typename Sender, typename Signal, typename Receiver, typename Class>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* receiver, void (Class::*handler)())
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
}

template <typename Sender, typename Signal, typename Handler,
          typename = std::enable_if_t<!std::is_member_function_pointer_v<Handler>>>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, const QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](auto&&... args) {
        guard([&] {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    });
}

} // namespace qm
