// What the start sets for the toolkit's start on Windows: text through GDI, as Windows' dialogs draw it.

#include "start/Environment.h"

#include <cstdlib>

namespace forms::detail {

// The toolkit draws text through DirectWrite where the screen is scaled and
// through GDI elsewhere. Windows' own dialogs draw the classic dialog face
// through GDI at every scale, and so do these windows: a text's metrics at
// 144 pixels per inch are those at 96, scaled (Wine's DirectWrite, for one,
// gave the 16.5-pixel face a height of 16 where GDI gives 20). A platform
// that the user names stands.
StartEnvironment::StartEnvironment()
    : platform_(std::getenv("QT_QPA_PLATFORM") ? "" : "windows:nodirectwrite")
{
}

void StartEnvironment::Restore() {}

} // namespace forms::detail
