// A window placed through the toolkit alone: its own frame margins and frame position, where no X11 is.
#pragma once

#include "Window.h"

#include <QPointer>
#include <QWidget>

namespace forms::platform {

class GenericWindow final : public Window {
public:
    GenericWindow(QWidget& Widget, std::function<void()> Destroyed);

    void ShowAt(const QRect& Outer) override;
    void ShowAgain() override;
    void MoveTo(const QRect& Outer) override;
    void StayAbove(QWidget* Owner) override;

private:
    void Place(const QRect& Outer);

    QPointer<QWidget> widget_;
};

} // namespace forms::platform
