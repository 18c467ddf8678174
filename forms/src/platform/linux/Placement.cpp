// The placement of one window on an X11 desktop, as a state machine: events seen in, actions out.
#include "Placement.h"

#include <algorithm>
#include <cstdlib>

namespace forms::platform {

namespace {

    bool Near(const QPoint& A, const QPoint& B)
    {
        return std::abs(A.x() - B.x()) <= 1 && std::abs(A.y() - B.y()) <= 1;
    }

    bool Near(const QRect& A, const QRect& B)
    {
        return Near(A.topLeft(), B.topLeft()) && std::abs(A.width() - B.width()) <= 1
            && std::abs(A.height() - B.height()) <= 1;
    }

    QRect Inside(const QRect& Outer, const QMargins& Frame)
    {
        QRect client = Outer.marginsRemoved(Frame);
        client.setWidth(std::max(1, client.width()));
        client.setHeight(std::max(1, client.height()));
        return client;
    }

} // namespace

std::optional<QMargins> Placement::DrawnFrame(const QMargins& Margins, const FrameWindowAlphas& Alphas)
{
    const auto opaque = [](int Margin, const std::vector<std::uint8_t>& Alphas) -> std::optional<int> {
        // A side without a margin (each of a fullscreen window's) has no
        // shadow either.
        if (Margin <= 0)
            return Margin;
        const auto end = Alphas.begin() + std::min<std::ptrdiff_t>(Margin, std::ssize(Alphas));
        const auto found = std::find(Alphas.begin(), end, std::uint8_t(0xff));
        if (found == end)
            return std::nullopt;
        return Margin - int(found - Alphas.begin());
    };
    const std::optional<int> left = opaque(Margins.left(), Alphas.Left);
    const std::optional<int> top = opaque(Margins.top(), Alphas.Top);
    const std::optional<int> right = opaque(Margins.right(), Alphas.Right);
    const std::optional<int> bottom = opaque(Margins.bottom(), Alphas.Bottom);
    if (!left || !top || !right || !bottom)
        return std::nullopt;
    return QMargins(*left, *top, *right, *bottom);
}

std::optional<QMargins> Placement::PublishedFrame(
    const QMargins& Extents, const QMargins& Margins, const FrameWindowAlphas& Alphas, bool Held)
{
    if (Held)
        return std::nullopt;
    if (Extents != Margins)
        return Extents;
    return DrawnFrame(Margins, Alphas);
}

std::optional<QMargins> Placement::FrameOf(const Look& Look, const Manager& Manager)
{
    if (!Look.Viewable)
        return std::nullopt;
    // Some window managers publish the extents while they are still making
    // the frame: extents of nothing around a window on the root are not its
    // frame yet.
    if (Look.Extents)
        return Look.Framed || !Look.Extents->isNull() ? Look.Extents : std::nullopt;
    // One that publishes extents does so once it has framed the window;
    // until then its frame windows may be anything.
    if (!Look.Framed || Manager.PublishesExtents || !Look.FrameWindow)
        return std::nullopt;
    const QMargins& frame = *Look.FrameWindow;
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    return frame;
}

bool Placement::NeedsFrameWindow(const Look& Look, const Manager& Manager)
{
    return Look.Viewable && Look.Framed && !Look.Extents && !Manager.PublishesExtents;
}

Actions Placement::Show(const QRect& Outer, const Manager& Manager)
{
    Actions actions;
    outer_ = Outer;
    unframed_ = false;
    if (!Manager.Present) {
        // Made where it is to stand, on the root; a window manager that
        // comes later frames it anew, which Seen tells.
        frame_ = QMargins();
        unframed_ = true;
        state_ = State::Settled;
    } else {
        // Made at the best size known, and drawn once it is seen at its
        // place in its frame; fitted before that where the frame is another
        // or the window manager put it elsewhere. A window nobody frames is
        // drawn when the timer runs out.
        frame_ = Manager.Frame.value_or(QMargins());
        state_ = State::Fitting;
        actions.Hold = true;
        actions.StartTimer = true;
    }
    frameAtRequest_ = Manager.Present && Manager.Frame && Manager.FrameAtRequest;
    frameAtMove_ = Manager.Present && Manager.FrameAtMove;
    asked_ = Inside(Outer, frame_);
    actions.Configure = frameAtRequest_ ? QRect(Outer.topLeft(), asked_.size()) : asked_;
    mapped_ = requested_ = actions.Configure->topLeft();
    frameSeen_ = firstAtOrigin_ = placedSeen_ = clientAtRequest_ = false;
    actions.Draw = !actions.Hold;
    return actions;
}

Actions Placement::ShowAgain()
{
    state_ = State::Settled;
    return {};
}

Actions Placement::Move(const QRect& Outer)
{
    Actions actions;
    outer_ = Outer;
    if (state_ == State::Hidden)
        return actions;
    asked_ = Inside(Outer, unframed_ ? QMargins() : frame_);
    actions.Configure = unframed_ ? asked_ : Request();
    return actions;
}

QRect Placement::Request()
{
    const QRect request = frameAtMove_ ? QRect(outer_.topLeft(), asked_.size()) : asked_;
    requested_ = request.topLeft();
    return request;
}

// Some put the frame, not the client, where the client asks to stand,
// whatever gravity it names (pekwm; weston's window manager, which moves a
// window only at its map): a window asks to stand where its frame is to.
// One is told by the first frame it puts around a window: there already,
// the client not; or, where it frames a window at the origin first, not
// placed yet, by the first place it puts that frame.
bool Placement::FrameAtMapRequest(const Look& Look, const std::optional<QMargins>& Frame)
{
    if (Near(Look.Client.topLeft(), mapped_))
        clientAtRequest_ = true;
    if (!Frame || placedSeen_)
        return false;
    const QPoint frameAt = Look.Client.topLeft() - QPoint(Frame->left(), Frame->top());
    if (!frameSeen_) {
        frameSeen_ = true;
        firstFrame_ = *Frame;
        firstAtOrigin_ = Look.FrameWindowAtOrigin || Near(frameAt, QPoint());
        if (firstAtOrigin_)
            return false;
    }
    // A frame window moved and resized in steps shows other margins on
    // its way; where the client stands in it, its left and top ones, tells
    // the frame's place once the client stands in it as at first, whatever
    // the frame window's size meanwhile (weston's is resized after the
    // client).
    if (Frame->left() != firstFrame_.left() || Frame->top() != firstFrame_.top()
        || (firstAtOrigin_ && (Look.FrameWindowAtOrigin || Near(frameAt, QPoint()))))
        return false;
    placedSeen_ = true;
    const bool at = !clientAtRequest_ && !Near(frameAt, Look.Client.topLeft()) && Near(frameAt, mapped_);
    if (at)
        frameAtRequest_ = true;
    return at;
}

Actions Placement::Fit(const QMargins& Frame)
{
    Actions actions;
    frame_ = Frame;
    actions.Learned = Frame;
    asked_ = Inside(outer_, Frame);
    actions.Configure = Request();
    return actions;
}

Actions Placement::Seen(const Look& Look, const Manager& Manager)
{
    Actions actions;
    if (state_ == State::Hidden || !Look.Viewable)
        return actions;
    const std::optional<QMargins> frame = FrameOf(Look, Manager);
    const bool frameAtRequest
        = (state_ == State::Fitting || state_ == State::Confirming) && FrameAtMapRequest(Look, frame);
    actions.LearnedFrameAtRequest = frameAtRequest;
    switch (state_) {
    case State::Fitting: {
        if (!frame && !Look.Framed && !Look.Extents) {
            // Mapped in no frame window, which a window manager puts a
            // window into before it maps it, and told no frame: one that
            // frames nothing in X (sway's, whose compositor draws the
            // frame) has put it where it is to stand.
            actions.Learned = QMargins();
            actions.Draw = true;
            state_ = State::Settled;
            return actions;
        }
        if (!frame)
            return actions; // not framed yet
        if (*frame == frame_ && Near(Look.Client, asked_)) {
            actions.Learned = frame;
            actions.Draw = true;
            actions.Tell = Untold(Look);
            state_ = State::Settled;
            return actions;
        }
        // Fitted to the frame seen, and put where it was asked again where
        // the window manager framed it elsewhere: some frame at 0,0 first,
        // some shift a window at its map by what they make of its gravity.
        state_ = State::Confirming;
        actions = Fit(*frame);
        actions.LearnedFrameAtRequest = frameAtRequest;
        return actions;
    }
    case State::Confirming:
    case State::Refitting:
        // What stands meanwhile is on its way: a frame window may be resized
        // before the client in it, and the user has not moved it yet.
        if (!Near(Look.Client, asked_)) {
            // Some honour the gravity at the map, but then put the frame
            // where the client asks to stand (pekwm): asked again as they
            // take it.
            if (frame && *frame == frame_ && !frameAtMove_ && !Near(Look.Client.topLeft(), requested_)
                && Near(Look.Client.topLeft() - QPoint(frame->left(), frame->top()), requested_)) {
                frameAtMove_ = true;
                actions.LearnedFrameAtMove = true;
                actions.Configure = Request();
            }
            return actions;
        }
        // Where it was asked to stand, its frame not to be seen this moment
        // (a frame window held back while it is drawn): the next look
        // tells whether it is there.
        if (!frame)
            return actions;
        // Where it stands now, the toolkit is to know it: some move a frame
        // without a word to the window in it (weston's, from 0,0 to its
        // place), and may not answer what is asked next.
        actions.Tell = Untold(Look);
        if (frame && *frame != frame_) {
            const std::optional<QRect> tell = actions.Tell;
            actions = Fit(*frame);
            actions.LearnedFrameAtRequest = frameAtRequest;
            actions.Tell = tell;
            return actions;
        }
        actions.Draw = state_ == State::Confirming;
        state_ = State::Settled;
        return actions;
    case State::Settled:
        break;
    case State::Hidden:
        return actions;
    }

    if (!Look.Framed) {
        // Let go by a window manager that has gone, which may leave its
        // extents behind.
        unframed_ = true;
        frameAtRequest_ = frameAtMove_ = false;
        return actions;
    }
    if (!frame)
        return actions;
    if (unframed_) {
        // Framed anew by a window manager that came: put back into its
        // outer frame.
        unframed_ = false;
        actions = Fit(*frame);
        if (Near(Look.Client, asked_)) {
            actions.Configure.reset();
        } else {
            state_ = State::Refitting;
            actions.StartTimer = true;
        }
        return actions;
    }
    frame_ = *frame;
    outer_ = Look.Client.marginsAdded(*frame);
    // Some window managers move a frame without a word to the window in it.
    actions.Tell = Untold(Look);
    return actions;
}

std::optional<QRect> Placement::Untold(const Look& Look)
{
    if (Near(Look.Client.topLeft(), Look.Believed))
        return std::nullopt;
    return Look.Client;
}

Actions Placement::TimedOut()
{
    Actions actions;
    if (Holding())
        actions.Draw = true;
    if (state_ != State::Hidden)
        state_ = State::Settled;
    return actions;
}

} // namespace forms::platform
