// Reading the descriptions ahead of their forms, once the main window has been drawn.

#include "ReadAhead.h"

#include "../Toolkit.h"
#include "Catalogue.h"
#include "Json.h"
#include "Values.h"
#include "Where.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>
#include <forms/Exceptions.h>

namespace forms::detail {

namespace {

    class ReadAhead final : public QObject {
    public:
        explicit ReadAhead(QWidget* Window)
            : QObject(Window)
        {
            Window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* Watched, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint) {
                Watched->removeEventFilter(this);
                QTimer::singleShot(0, QCoreApplication::instance(), [] { PrepareDescriptions(); });
                deleteLater();
            }
            return false;
        }
    };

} // namespace

void ReadAheadOnceDrawn(QWidget* Window)
{
    new ReadAhead(Window);
}

void PrepareDescriptions()
{
    // A font is made once it has been measured; the toolkit keeps what it
    // made for the fonts asked for later.
    const auto prepare = [](const json::Value& Object, const Description& Source) {
        const json::Member* font = Object.Is(json::Type::Object) ? Object.Find("Font") : nullptr;
        if (!font)
            return;
        try {
            QFontMetrics(ToQFont(Font(font->Value, Where(Source.Source, Source.ClassName, font->Line))))
                .height();
        } catch (const Exception&) {
        }
    };
    for (const Description* description : EmbeddedDescriptions()) {
        prepare(description->Root, *description);
        if (const json::Member* children = description->Root.Find("children"))
            for (const json::Value& child : children->Value.Elements)
                prepare(child, *description);
    }
}

} // namespace forms::detail
