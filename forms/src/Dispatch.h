#pragma once
// Calling event handlers, and where a failure that escapes one goes.

#include <forms/Component.h>

namespace forms::detail {

// Called inside the catch block of a failure that escaped the handler Sender
// ran; it reports the failure and must not throw.
using FailureSink = void (*)(void* Context, TObject* Sender) noexcept;

// The application object sets the sink while it lives; with none set, a
// failure is written to stderr.
void SetFailureSink(FailureSink Sink, void* Context);

// Calls an event handler. A failure that escapes it goes to the sink;
// nothing is thrown into the toolkit.
void CallHandler(const TNotifyEvent& Handler, TObject* Sender) noexcept;

} // namespace forms::detail
