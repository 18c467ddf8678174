// Calling event handlers, and where a failure that escapes one goes.

#include "Dispatch.h"

#include <cstdio>

namespace forms::detail {

namespace {

    // Where failures go: the application object's sink, while it lives. A
    // handler runs from the toolkit, which has no way to hand it on.
    struct {
        FailureSink Sink = nullptr;
        void* Context = nullptr;
    } failures;

} // namespace

void SetFailureSink(FailureSink Sink, void* Context)
{
    failures.Sink = Sink;
    failures.Context = Context;
}

void CallHandler(const TNotifyEvent& Handler, TObject* Sender) noexcept
{
    if (!Handler)
        return;
    try {
        Handler(Sender);
    } catch (...) {
        if (failures.Sink)
            failures.Sink(failures.Context, Sender);
        else
            std::fputs("a failure escaped an event handler\n", stderr);
    }
}

} // namespace forms::detail
