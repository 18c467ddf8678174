// The window module: a form's top-level window on the screen, and what the window system says of it.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QRect;
class QWidget;

namespace forms::platform {

// Places one top-level window by its outer frame, the window manager's
// frame included, and tells what happens to it from outside. Rectangles are
// in the window's device-independent pixels, on the screen.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    // Shows the window with its outer frame at Outer. Nothing of it is drawn
    // anywhere else on its way there.
    virtual void ShowAt(const QRect& Outer) = 0;
    // Shows it again where the user and the window manager last had it.
    virtual void ShowAgain() = 0;
    // Puts the outer frame of the shown window at Outer.
    virtual void MoveTo(const QRect& Outer) = 0;
    // The window that this one, modal, is to stay above; null for none.
    virtual void StayAbove(QWidget* Owner) = 0;
};

// The module's window for Widget, a top-level one. Destroyed is called from
// the event loop when another program has destroyed the window on the
// screen.
std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed);

// Hands the loss of Widget's window on the screen, destroyed by another
// program, to the Destroyed given for it, from the event loop. The window
// system's notice comes here; a test's may.
void DestroyedOutside(QWidget& Widget);
// For the modules' MakeWindow.
void WatchDestroyed(QWidget& Widget, std::function<void()> Destroyed);

// Once the toolkit is up: watches the window system's events and asks the
// window manager its frame, so that the first window finds the answer.
void Start();

// Whether the connection to the window system has broken, as when the X
// server has gone away.
bool DisplayLost();

// Whether the key press with this native key code and time is the window
// system's repeat of a key held down. Presses that did not come from it
// (such as those a screen reader hands back) have no time and never are.
bool RepeatedKeyPress(quint32 Keycode, quint64 Time);

} // namespace forms::platform
