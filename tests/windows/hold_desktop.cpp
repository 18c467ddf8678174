// Holds a Wine session's desktop open for as long as the session runs.
//
// Wine closes the desktop (its explorer.exe /desktop) a moment after the last
// program on it has ended, and a program that then finds none starts a new
// one and waits up to 10 s for it: a helper asked about the windows at that
// moment answers 10 s late. The session starts this program once; it makes no
// window and waits until it is ended.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The desktop is this program's from here on.
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
