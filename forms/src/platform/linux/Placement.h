// The placement of one window on an X11 desktop, as a state machine: events seen in, actions out.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

namespace forms::platform {

// What is known of the window manager as a window is shown.
struct Manager {
    // It takes the screen's windows to frame them.
    bool Present = true;
    // It lists _NET_FRAME_EXTENTS: a frame window without them is not done.
    bool PublishesExtents = false;
    // The frame it puts around a window like this one, told before the map
    // or seen around another.
    std::optional<QMargins> Frame;
    // Seen around another: at the map it puts the frame, not the client,
    // where the client asks to stand, whatever gravity the client names.
    bool FrameAtRequest = false;
    // Seen around another: once a window is mapped, it puts the frame where
    // the client asks to stand.
    bool FrameAtMove = false;
};

// What the X server shows of the window at one moment, in device pixels.
struct Look {
    bool Viewable = false;
    // In a window that a window manager put around it.
    bool Framed = false;
    // As published in _NET_FRAME_EXTENTS.
    std::optional<QMargins> Extents;
    // Between the client and the frame window around it, where read.
    std::optional<QMargins> FrameWindow;
    // That frame window stands at the origin of the screen, shadow and all.
    bool FrameWindowAtOrigin = false;
    // The client area on the screen.
    QRect Client;
    // Where the toolkit believes the client stands.
    QPoint Believed;
};

// What the window is to do next; each is done in this order.
struct Actions {
    // Put the client area there.
    std::optional<QRect> Configure;
    // Draw nothing until told to draw.
    bool Hold = false;
    bool Draw = false;
    // Start the timer whose end is TimedOut.
    bool StartTimer = false;
    // The frame this window manager puts around windows of this kind.
    std::optional<QMargins> Learned;
    // It put the frame where the client asked to stand (Manager's
    // FrameAtRequest).
    bool LearnedFrameAtRequest = false;
    // It put the frame where a mapped client asked to stand.
    bool LearnedFrameAtMove = false;
    // Tell the toolkit that the client stands there.
    std::optional<QRect> Tell;
};

// The alpha of each pixel of a frame window with an alpha channel across
// its margins, from the frame window's edge in towards the client, along the
// middle of each side.
struct FrameWindowAlphas {
    std::vector<std::uint8_t> Left, Top, Right, Bottom;
};

class Placement {
public:
    // The frame that a frame window with an alpha channel shows around the
    // client within Margins: what of each margin, from the outside in, is
    // not opaque yet is a shadow drawn around the frame (weston's), no part
    // of the frame a user sees. None while a side with a margin has nothing
    // opaque in it: not drawn yet, or drawn in part (weston draws its
    // frame's sides one after another).
    static std::optional<QMargins> DrawnFrame(const QMargins& Margins, const FrameWindowAlphas& Alphas);
    // The frame that published Extents stand for, where the frame window
    // around the client has an alpha channel and stands Margins around it:
    // extents that take in the whole frame window take in the shadow around
    // the frame as well (weston's, from its version 14 on), and stand for
    // what DrawnFrame finds, none until it has been drawn. While its window
    // manager holds it back from the screen (Held), to size or draw it, it
    // tells nothing yet.
    static std::optional<QMargins> PublishedFrame(
        const QMargins& Extents, const QMargins& Margins, const FrameWindowAlphas& Alphas, bool Held);
    // The frame that Look shows, where it shows one yet.
    static std::optional<QMargins> FrameOf(const Look& Look, const Manager& Manager);
    // Whether FrameOf needs the frame window read for Look.
    static bool NeedsFrameWindow(const Look& Look, const Manager& Manager);

    // Before the window is mapped at Outer.
    Actions Show(const QRect& Outer, const Manager& Manager);
    // Before it is mapped again where it was.
    Actions ShowAgain();
    // While it is shown.
    Actions Move(const QRect& Outer);
    // After any event that may have changed what Look shows.
    Actions Seen(const Look& Look, const Manager& Manager);
    // The timer started by StartTimer has run out.
    Actions TimedOut();

    // Drawing is held until the window stands at its place.
    bool Holding() const { return state_ == State::Fitting || state_ == State::Confirming; }

private:
    enum class State {
        Hidden,
        Fitting, // mapped with a frame unknown or guessed: waits to see it
        Confirming, // fitted to the frame seen: waits to stand there
        Refitting, // drawn, fitted to a frame it was not made for: waits to stand there
        Settled, // the user and the window manager have it
    };

    Actions Fit(const QMargins& Frame);
    // The configure request that puts the client at asked_.
    QRect Request();
    bool FrameAtMapRequest(const Look& Look, const std::optional<QMargins>& Frame);
    // The client's place where the toolkit believes it elsewhere.
    static std::optional<QRect> Untold(const Look& Look);

    State state_ = State::Hidden;
    QRect outer_; // the outer frame designed, or last seen framed
    QMargins frame_; // the frame the client was fitted for
    QRect asked_; // where the client was last put
    QPoint mapped_; // where it asked to stand at its map
    // Since the map: a frame has been seen, the first at the origin; the
    // client has stood where it asked to.
    bool frameSeen_ = false;
    bool firstAtOrigin_ = false;
    QMargins firstFrame_;
    bool placedSeen_ = false; // its first frame away from the origin
    bool frameAtRequest_ = false; // Manager's FrameAtRequest, known or learned
    bool frameAtMove_ = false; // Manager's FrameAtMove, known or learned
    QPoint requested_; // where the client last asked to stand
    bool clientAtRequest_ = false;
    bool unframed_ = false; // on the root, with no window manager around it
};

} // namespace forms::platform
