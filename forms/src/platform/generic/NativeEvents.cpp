// What a window module that watches no native events answers: the toolkit tells the rest itself.
#include "platform/Window.h"

namespace forms::platform {

void Start() {}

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
