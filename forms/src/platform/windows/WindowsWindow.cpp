// The window module on Windows: outer frames as GetWindowRect reports them.
//
// Each is placed before the window is shown.
#include "platform/Window.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <windows.h>

namespace forms::platform {

namespace {

    // Windows knows a window's frame from its styles once it is made. The
    // toolkit's own frame margins leave out the borders that Windows 10
    // draws invisibly, which GetWindowRect counts, as a window's place and
    // size always have.
    class WindowsWindow final : public Window {
    public:
        WindowsWindow(QWidget& Widget, std::function<void()> Destroyed)
            : Window(std::move(Destroyed))
            , widget_(&Widget)
        {
        }

        void ShowAt(const QRect& Outer) override
        {
            Place(Outer);
            widget_->show();
        }

        void ShowAgain() override { widget_->show(); }

        void MoveTo(const QRect& Outer) override { Place(Outer); }

        void StayAbove(QWidget* Owner) override
        {
            if (!Owner || Owner == widget_ || !Owner->isVisible())
                return;
            widget_->winId();
            widget_->windowHandle()->setTransientParent(Owner->windowHandle());
        }

    private:
        void Place(const QRect& Outer)
        {
            const QMargins frame = Frame();
            widget_->setGeometry(Outer.x() + frame.left(), Outer.y() + frame.top(),
                std::max(1, Outer.width() - frame.left() - frame.right()),
                std::max(1, Outer.height() - frame.top() - frame.bottom()));
        }

        // Where the window is not one of Windows' own (the offscreen
        // platform), the toolkit's frame is the only one.
        QMargins Frame() const
        {
            const auto window = reinterpret_cast<HWND>(widget_->winId());
            RECT outer {};
            RECT client {};
            POINT origin {};
            if (!IsWindow(window) || !GetWindowRect(window, &outer) || !GetClientRect(window, &client)
                || !ClientToScreen(window, &origin))
                return widget_->windowHandle()->frameMargins();
            const double ratio = widget_->windowHandle()->devicePixelRatio();
            const auto scale = [ratio](long Value) { return int(std::lround(Value / ratio)); };
            return QMargins(scale(origin.x - outer.left), scale(origin.y - outer.top),
                scale(outer.right - origin.x - client.right), scale(outer.bottom - origin.y - client.bottom));
        }

        QPointer<QWidget> widget_;
    };

} // namespace

std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed)
{
    return std::make_unique<WindowsWindow>(Widget, std::move(Destroyed));
}

} // namespace forms::platform
