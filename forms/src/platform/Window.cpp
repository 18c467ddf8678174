// What every window module shares: the loss of a window on the screen, handed to its form.
#include "Window.h"

#include <QMetaObject>

namespace forms::platform {

Window::Window(std::function<void()> Destroyed)
    : destroyed_(std::move(Destroyed))
{
}

void Window::DestroyedOutside()
{
    // Not while the toolkit is reading its events.
    QMetaObject::invokeMethod(
        &calls_,
        [this] {
            if (destroyed_)
                destroyed_();
        },
        Qt::QueuedConnection);
}

} // namespace forms::platform
