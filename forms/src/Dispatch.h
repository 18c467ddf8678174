#pragma once

#include <forms/Component.h>

namespace forms::detail {

// Calls an event handler. A failure that escapes it goes to the application
// object, which reports it; nothing is thrown into the toolkit.
void CallHandler(const TNotifyEvent& Handler, TObject* Sender) noexcept;

} // namespace forms::detail
