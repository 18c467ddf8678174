#include "NativeWindows.h"

#include "FormWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <cstdint>

namespace forms::detail {

namespace {

    // The X server's notice that a window has been destroyed, laid out as
    // the protocol has it; the layer needs no X headers for that.
    struct XDestroyNotifyEvent {
        std::uint8_t ResponseType;
        std::uint8_t Pad;
        std::uint16_t Sequence;
        std::uint32_t Event;
        std::uint32_t Window;
    };
    constexpr std::uint8_t XDestroyNotify = 17;

    // Another client may destroy a window of ours (xdotool windowclose does).
    // The toolkit notices only that it has been unmapped, so a modal one
    // would block the windows beneath for good.
    class NativeWindowWatch final : public QAbstractNativeEventFilter {
    public:
        bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
        {
            if (Type != "xcb_generic_event_t")
                return false;
            const auto* event = static_cast<const XDestroyNotifyEvent*>(Message);
            if ((event->ResponseType & 0x7f) == XDestroyNotify)
                Destroyed(event->Window);
            return false;
        }

    private:
        static void Destroyed(std::uint32_t Window)
        {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = dynamic_cast<FormWindow*>(widget);
                if (!window || widget->internalWinId() != Window)
                    continue;
                // Not while the toolkit is reading its events.
                QMetaObject::invokeMethod(
                    window, [window] { window->NativeWindowDestroyed(); }, Qt::QueuedConnection);
            }
        }
    };

} // namespace

void WatchNativeWindows()
{
    static NativeWindowWatch watch;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
}

} // namespace forms::detail
