// The window module of the toolkit alone: every window is a generic one.
#include "platform/GenericWindow.h"

namespace forms::platform {

std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed)
{
    return std::make_unique<GenericWindow>(Widget, std::move(Destroyed));
}

} // namespace forms::platform
