#pragma once

#include "Frame.h"
#include "Toolkit.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <forms/Forms.h>

namespace forms {

// The toolkit window of a form: it hands close requests to the form, and
// what may make its frame known (its exposure, the window manager's events).
class FormWindow final : public QWidget {
public:
    explicit FormWindow(TCustomForm& Form)
        : QWidget(nullptr, Qt::Window)
        , form_(Form)
    {
        detail::WatchFrames([](QWidget& Window) {
            if (auto* form = dynamic_cast<FormWindow*>(&Window))
                form->form_.FrameSeen();
        });
    }

    TCustomForm& Form() const { return form_; }

    // Another client has destroyed the window on the screen. What the
    // toolkit holds of it goes too, so that showing the form again makes a
    // new one; then the form counts it as closed.
    void NativeWindowDestroyed()
    {
        hide();
        destroy();
        form_.WindowDestroyed();
    }

protected:
    // The form's colour is painted rather than set in a palette of its own:
    // the style caches what it draws by palette, and a palette per window
    // would fill its cache anew with every window opened.
    void paintEvent(QPaintEvent* Event) override
    {
        QPainter(this).fillRect(Event->rect(), detail::ToQColor(form_.Color()));
    }

    void closeEvent(QCloseEvent* Event) override { Event->setAccepted(form_.CloseRequested()); }

    bool event(QEvent* Event) override
    {
        const bool handled = QWidget::event(Event);
        switch (Event->type()) {
        case QEvent::Show:
            windowHandle()->removeEventFilter(this);
            windowHandle()->installEventFilter(this);
            break;
        default:
            break;
        }
        return handled;
    }

    // Seen before the toolkit paints what the exposure asks for, so that a
    // window fitted to its frame now is drawn only at its place. The toolkit
    // still takes the exposure: it draws nothing while the form holds its
    // updates, but knows the window is on the screen.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == windowHandle() && Event->type() == QEvent::Expose)
            form_.Exposed();
        return false;
    }

private:
    TCustomForm& form_;
};

} // namespace forms
