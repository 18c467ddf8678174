// The window module: a form's top-level window on the screen, and what the window system says of it.
#pragma once

#include <QObject>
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
    // Destroyed is called from the event loop when another program has
    // destroyed the window on the screen.
    explicit Window(std::function<void()> Destroyed);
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

    // Another program has destroyed the window on the screen: the window
    // system's notice comes here, a test's may. Destroyed is called once
    // the toolkit is done reading its events, unless this window has gone
    // by then.
    void DestroyedOutside();

private:
    std::function<void()> destroyed_;
    QObject calls_; // the receiver of the deferred call, which goes with this
};

// The module's window for Widget, a top-level one, with the Destroyed of
// its Window.
std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed);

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
