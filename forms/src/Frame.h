#pragma once

#include <QMargins>
#include <QRect>
#include <memory>
#include <optional>

class QWidget;

namespace forms::detail {

// The window manager's frame around a top-level window, in the window's
// device-independent pixels. On X11 it is read from the X server itself:
// the extents the window manager publishes, or where it publishes none, the
// geometry of the frame window it put around the client. Elsewhere it is
// what the toolkit reports.

// Calls Seen, synchronously, with each top-level window whose frame may have
// changed on X11 (framed, extents published, moved in its frame).
void WatchFrames(void (*Seen)(QWidget&));

// What the window manager says, before a window is mapped, of the frame it
// will put around it.
struct FrameAnswer {
    // Empty where the window manager does not answer before the map, or
    // cannot be asked; no margins where there is no window manager.
    std::optional<QMargins> Frame;
    // Whether a window manager takes the screen's windows to frame them.
    bool Managed = true;
};

// What a window's first show asks the X server of the window manager
// before it asks the window manager itself: whether there is one, which,
// and what it answers. The questions are put as the window's form is made,
// so that the show finds the answers there rather than waits for them;
// answers that have waited longer than a moment are asked again.
class ManagerQuestions {
public:
    ManagerQuestions();
    ~ManagerQuestions();
    ManagerQuestions(const ManagerQuestions&) = delete;
    ManagerQuestions& operator=(const ManagerQuestions&) = delete;

    struct Asked;

private:
    friend FrameAnswer RequestFrame(QWidget& Window, ManagerQuestions& Questions);
    std::unique_ptr<Asked> asked_;
};

// Asks the window manager which frame it will put around the window, and
// waits a moment for the answer.
FrameAnswer RequestFrame(QWidget& Window, ManagerQuestions& Questions);

// The frame around the window as it stands now; empty while the window
// manager has not framed it yet.
std::optional<QMargins> CurrentFrame(QWidget& Window);

// Where the window's outer frame stands on the screen now; empty while it is
// not framed, or its frame not known.
std::optional<QRect> OuterFrame(QWidget& Window);

// Whether the window's client area stands at Client on the screen (always,
// elsewhere than on X11).
bool StandsAt(QWidget& Window, const QPoint& Client);

// Tells the toolkit where the window's client area stands on the screen, if
// it believes otherwise: some window managers move a frame without saying
// so to the window in it (icewm, a modal window).
void TellToolkitPlace(QWidget& Window);

// Whether the window stands on the root, unframed, as it does once the
// window manager that framed it has gone. Never elsewhere than on X11.
bool Unframed(QWidget& Window);

// Puts the window's client area at Client and, on X11, returns once the X
// server has it there (or after a short while, whatever the window manager
// did with the request).
void PlaceClient(QWidget& Window, const QRect& Client);

} // namespace forms::detail
