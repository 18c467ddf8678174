// The toolkit's font database filled in line, on first use, as the toolkit fills it by itself.
//
// On Windows it is not read through fontconfig, and filling it on a thread
// beside the first window's building crashed the soak test now and then
// under Wine (2 runs in 24; none in 24 without the thread), so nothing runs
// ahead there either.
#include "start/Fonts.h"

namespace forms::detail {

FontsAwaited* LoadFontsAhead()
{
    return nullptr;
}

void AwaitFonts(FontsAwaited*) {}

} // namespace forms::detail
