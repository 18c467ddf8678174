#pragma once

namespace forms::detail {

// Watches for the windows of forms being destroyed by another client, and
// hands each such loss to its form. Once the toolkit is up.
void WatchNativeWindows();

} // namespace forms::detail
