// What both window modules share: the loss of a window on the screen, handed to its form.
#include "Window.h"

#include <QMetaObject>
#include <QWidget>

namespace forms::platform {

namespace {

    constexpr auto WatchName = "forms::platform::DestroyedWatch";

    class DestroyedWatch final : public QObject {
    public:
        DestroyedWatch(QWidget& Widget, std::function<void()> Destroyed)
            : QObject(&Widget)
            , destroyed_(std::move(Destroyed))
        {
            setObjectName(QLatin1String(WatchName));
        }

        void Call()
        {
            if (destroyed_)
                destroyed_();
        }

    private:
        std::function<void()> destroyed_;
    };

} // namespace

void WatchDestroyed(QWidget& Widget, std::function<void()> Destroyed)
{
    new DestroyedWatch(Widget, std::move(Destroyed));
}

void DestroyedOutside(QWidget& Widget)
{
    auto* watch = Widget.findChild<DestroyedWatch*>(QLatin1String(WatchName), Qt::FindDirectChildrenOnly);
    if (!watch)
        return;
    // Not while the toolkit is reading its events.
    QMetaObject::invokeMethod(
        watch, [watch] { watch->Call(); }, Qt::QueuedConnection);
}

} // namespace forms::platform
