// A window placed through the toolkit alone: its own frame margins and frame position, where no X11 is.
#include "GenericWindow.h"

#include <QWindow>

namespace forms::platform {

GenericWindow::GenericWindow(QWidget& Widget, std::function<void()> Destroyed)
    : Window(std::move(Destroyed))
    , widget_(&Widget)
{
}

// The toolkit knows the frame once the window is made (Windows), or never
// has one to know (Wayland, offscreen); the frame position is its own.
void GenericWindow::Place(const QRect& Outer)
{
    widget_->winId();
    QWindow* window = widget_->windowHandle();
    const QMargins frame = window->frameMargins();
    widget_->resize(std::max(1, Outer.width() - frame.left() - frame.right()),
        std::max(1, Outer.height() - frame.top() - frame.bottom()));
    window->setFramePosition(Outer.topLeft());
}

void GenericWindow::ShowAt(const QRect& Outer)
{
    Place(Outer);
    widget_->show();
}

void GenericWindow::ShowAgain()
{
    widget_->show();
}

void GenericWindow::MoveTo(const QRect& Outer)
{
    Place(Outer);
}

// A Wayland compositor stacks and places every window itself; it keeps a
// modal window above the window it blocks only if told that it belongs to
// it.
void GenericWindow::StayAbove(QWidget* Owner)
{
    if (!Owner || Owner == widget_ || !Owner->isVisible())
        return;
    widget_->winId();
    widget_->windowHandle()->setTransientParent(Owner->windowHandle());
}

} // namespace forms::platform
