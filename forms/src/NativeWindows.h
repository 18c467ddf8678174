#pragma once

#include <QtGlobal>

namespace forms::detail {

// Watches the X server's events: the windows of forms being destroyed by
// another client, each such loss handed to its form, and the repeats of
// held keys. Once the toolkit is up.
void WatchNativeWindows();

// Whether the key press with this native key code and time is the X
// server's repeat of a key held down. Presses that did not come from the X
// server (such as those a screen reader hands back) have no time and are
// never taken for repeats.
bool RepeatedKeyPress(quint32 Keycode, quint64 Time);

} // namespace forms::detail
