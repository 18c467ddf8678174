#pragma once
// Filling the toolkit's font database on a thread while the first window is built.

namespace forms::detail {

class FontsAwaited;

// Starts the thread, once the toolkit has started and the environment is as
// it stays; the toolkit's application object owns what it returns. The
// thread first connects to the session bus.
FontsAwaited* LoadFontsAhead();

// Joins the thread where it still runs: before the toolkit goes.
void AwaitFonts(FontsAwaited* Fonts);

} // namespace forms::detail
