#include "NativeWindows.h"

#include "FormWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <array>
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

    // The start of the X server's key events, as the protocol lays it out.
    struct XKeyEvent {
        std::uint8_t ResponseType;
        std::uint8_t Keycode;
        std::uint16_t Sequence;
        std::uint32_t Time;
    };
    constexpr std::uint8_t XKeyPress = 2;
    constexpr std::uint8_t XKeyRelease = 3;

    // The X server repeats a held key as a release and a press with the same
    // time. The toolkit marks the pair as repeated only if it has read both
    // at once, and only for the window that gets them; here every key event
    // of the connection passes, in order, whichever window it is for.
    std::array<std::uint32_t, 256> releasedAt {};
    std::array<std::uint32_t, 256> repeatedAt {};

    // Another client may destroy a window of ours (xdotool windowclose does).
    // The toolkit notices only that it has been unmapped, so a modal one
    // would block the windows beneath for good.
    class NativeWindowWatch final : public QAbstractNativeEventFilter {
    public:
        bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
        {
            if (Type != "xcb_generic_event_t")
                return false;
            const std::uint8_t type = static_cast<const std::uint8_t*>(Message)[0] & 0x7f;
            if (type == XDestroyNotify) {
                Destroyed(static_cast<const XDestroyNotifyEvent*>(Message)->Window);
            } else if (type == XKeyRelease) {
                const auto* key = static_cast<const XKeyEvent*>(Message);
                releasedAt[key->Keycode] = key->Time;
            } else if (type == XKeyPress) {
                const auto* key = static_cast<const XKeyEvent*>(Message);
                repeatedAt[key->Keycode] = releasedAt[key->Keycode] == key->Time ? key->Time : 0;
            }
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

bool RepeatedKeyPress(quint32 Keycode, quint64 Time)
{
    return Time != 0 && Keycode < repeatedAt.size() && repeatedAt[Keycode] == Time;
}

void WatchNativeWindows()
{
    static NativeWindowWatch watch;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
}

} // namespace forms::detail
