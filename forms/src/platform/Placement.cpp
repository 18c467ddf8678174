#include "Placement.h"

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
    verify_ = false;
    unframed_ = false;
    if (!Manager.Present) {
        // Made where it is to stand, on the root; a window manager that
        // comes later frames it anew, which Seen tells.
        frame_ = QMargins();
        unframed_ = true;
        state_ = State::Settled;
    } else if (Manager.Frame && Manager.FrameSure) {
        frame_ = *Manager.Frame;
        verify_ = true;
        state_ = State::Settled;
    } else {
        // Mapped at the best size known, and fitted once the frame is seen,
        // before anything is drawn. A window nobody frames is drawn when the
        // timer runs out.
        frame_ = Manager.Frame.value_or(QMargins());
        state_ = State::Fitting;
        actions.Hold = true;
        actions.StartTimer = true;
    }
    asked_ = Inside(Outer, frame_);
    actions.Configure = asked_;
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
    actions.Configure = asked_;
    return actions;
}

Actions Placement::Fit(const QMargins& Frame)
{
    Actions actions;
    frame_ = Frame;
    actions.Learned = Frame;
    asked_ = Inside(outer_, Frame);
    actions.Configure = asked_;
    return actions;
}

Actions Placement::Seen(const Look& Look, const Manager& Manager)
{
    Actions actions;
    if (state_ == State::Hidden || !Look.Viewable)
        return actions;
    const std::optional<QMargins> frame = FrameOf(Look, Manager);
    switch (state_) {
    case State::Fitting:
        if (!frame)
            return actions; // not framed yet
        if (*frame == frame_) {
            // The frame was the one expected: drawn once it stands there
            // (some window managers frame at 0,0 first and move it after).
            if (Near(Look.Client, asked_)) {
                actions.Learned = frame;
                actions.Draw = true;
                state_ = State::Settled;
            }
            return actions;
        }
        // Fitted once the window manager has put it where it was asked, so
        // that its own placement does not undo the fit.
        if (!Near(Look.Client.topLeft(), asked_.topLeft()))
            return actions;
        state_ = State::Confirming;
        return Fit(*frame);
    case State::Confirming:
        if (frame && *frame != frame_)
            return Fit(*frame);
        if (Near(Look.Client, asked_)) {
            actions.Draw = true;
            state_ = State::Settled;
        }
        return actions;
    case State::Settled:
        break;
    case State::Hidden:
        return actions;
    }

    if (!Look.Framed && !(frame && !frame->isNull())) {
        // Let go by a window manager that has gone.
        unframed_ = true;
        return actions;
    }
    if (!frame)
        return actions;
    if (unframed_ || (verify_ && *frame != frame_)) {
        // Framed anew by a window manager that came, or framed otherwise
        // than told: put back into its outer frame.
        unframed_ = false;
        verify_ = false;
        actions = Fit(*frame);
        if (Near(Look.Client, asked_))
            actions.Configure.reset();
        return actions;
    }
    if (verify_)
        actions.Learned = frame;
    verify_ = false;
    frame_ = *frame;
    outer_ = Look.Client.marginsAdded(*frame);
    // Some window managers move a frame without a word to the window in it.
    if (!Near(Look.Client.topLeft(), Look.Believed))
        actions.Tell = Look.Client;
    return actions;
}

Actions Placement::TimedOut()
{
    Actions actions;
    if (Holding()) {
        actions.Draw = true;
        state_ = State::Settled;
    }
    return actions;
}

} // namespace forms::platform
