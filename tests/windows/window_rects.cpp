// Prints the top-level windows as Windows itself reports them.
//
// For the tests that drive the program from outside: one line per visible
// window with a title, topmost first, "title<TAB>outer x y w h<TAB>client x
// y<TAB>flags", the outer frame from GetWindowRect, the client area's origin
// on the screen, in the screen's pixels, and flags "foreground" and
// "disabled" where they hold.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

BOOL CALLBACK Print(HWND Window, LPARAM)
{
    if (!IsWindowVisible(Window))
        return TRUE;
    wchar_t title[256];
    // Unlike GetWindowText, asks the window nothing, so a busy one cannot hold it up.
    if (InternalGetWindowText(Window, title, 256) <= 0)
        return TRUE;
    RECT outer;
    POINT client { 0, 0 };
    if (!GetWindowRect(Window, &outer) || !ClientToScreen(Window, &client))
        return TRUE;
    char utf8[1024];
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::string flags;
    if (GetForegroundWindow() == Window)
        flags += " foreground";
    if (!IsWindowEnabled(Window))
        flags += " disabled";
    std::printf("%s\t%ld %ld %ld %ld\t%ld %ld\t%s\n", utf8, outer.left, outer.top, outer.right - outer.left,
        outer.bottom - outer.top, client.x, client.y, flags.c_str());
    return TRUE;
}

} // namespace

int main()
{
    // In the screen's own pixels, as the program's windows are placed: to a
    // program unaware of the DPI, Windows reports them scaled to 96 per inch.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    EnumWindows(Print, 0);
    return 0;
}
