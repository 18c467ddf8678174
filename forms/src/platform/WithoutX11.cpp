// The window module where the build has no X11: every window is a generic one.
#include "GenericWindow.h"

namespace forms::platform {

std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed)
{
    WatchDestroyed(Widget, std::move(Destroyed));
    return std::make_unique<GenericWindow>(Widget);
}

void Start() { }

// The toolkit tells a broken connection by a fatal message alone.
bool DisplayLost()
{
    return false;
}

// The toolkit marks the repeats of a held key itself.
bool RepeatedKeyPress(quint32, quint64)
{
    return false;
}

} // namespace forms::platform
