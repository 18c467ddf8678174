// On a thread while the first window is built: the session bus connected, the font database filled.

#include "start/Fonts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QFontDatabase>
#include <thread>

namespace forms::detail {

// Fontconfig reads its configuration, and the toolkit fills its font
// database from it, on first use: inside the first paint. On a thread, both
// run alongside the first window's building and mapping. The thread starts
// once the environment is as it stays, for fontconfig reads the environment
// and nothing guards that against a change. It is joined at the first paint
// of a widget, which comes after the window's backing store is made, so that
// a display lost meanwhile fails where it would without the thread. A
// window's own paint event comes earlier, while the window module may still
// hold its drawing and be fitting it to its frame: that must not wait.
class FontsAwaited : public QObject {
public:
    FontsAwaited()
        : thread_([] {
            // The toolkit's accessibility bridge connects to the session bus
            // when the first window's first caption is set, and waits there
            // for the bus; made here, the connection is ready for it, and
            // the wait is not the main thread's.
            QDBusConnection::sessionBus();
            QFontDatabase::families();
        })
    {
    }
    ~FontsAwaited() override { Await(); }

    void Await()
    {
        if (thread_.joinable())
            thread_.join();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && Watched->isWidgetType()) {
            Await();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::thread thread_;
};

FontsAwaited* LoadFontsAhead()
{
    // Owned by the toolkit's application object, which would delete it only
    // after its font database.
    auto* fonts = new FontsAwaited;
    fonts->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(fonts);
    return fonts;
}

void AwaitFonts(FontsAwaited* Fonts)
{
    if (Fonts)
        Fonts->Await();
}

} // namespace forms::detail
