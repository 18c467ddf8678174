// A form's toolkit window: it paints the form's colour and hands close requests and its loss to the form.
#pragma once

#include "FormState.h"
#include "Toolkit.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <forms/Forms.h>

namespace forms {

// The toolkit window of a form: it paints the form's colour and hands close
// requests and its loss to the form.
class FormWindow final : public QWidget {
public:
    explicit FormWindow(TCustomForm& Form)
        : QWidget(nullptr, Qt::Window)
        , form_(Form)
    {
    }

    TCustomForm& Form() const { return form_; }
    // Where the window module keeps it on the screen.
    platform::Window& Screen() const { return *form_.state_->Window; }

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

private:
    TCustomForm& form_;
};

} // namespace forms
