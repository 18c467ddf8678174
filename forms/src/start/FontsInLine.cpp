// The toolkit's font database on Windows: filled in line, on first use.
//
// There it is not read through fontconfig, and filling it on a thread beside
// the first window's building crashed the soak test now and then under Wine
// (2 runs in 24; none in 24 without the thread), so nothing runs ahead.
#include "Fonts.h"

namespace forms::detail {

FontsAwaited* LoadFontsAhead()
{
    return nullptr;
}

void AwaitFonts(FontsAwaited*) { }

} // namespace forms::detail
