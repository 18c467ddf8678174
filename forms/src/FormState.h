#pragma once
// What a form keeps out of its public header: its published names, modal loop, release and window.

#include "platform/Window.h"

#include <QPointer>
#include <forms/Component.h>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class QEventLoop;

namespace forms {

class ReleaseToken;

} // namespace forms

namespace forms::detail {

struct FormState {
    struct Field {
        std::string Name;
        const std::type_info* Type;
        std::function<bool(TComponent*)> Bind;
        bool Bound = false;
    };
    struct Handler {
        std::string Name;
        TNotifyEvent Call;
        bool Bound = false;
    };

    // What the class publishes, for the description to bind by name.
    std::vector<Field> Fields;
    std::vector<Handler> Handlers;

    std::function<void()> EndRun; // on the main form: closing it ends the program
    QEventLoop* ModalLoop = nullptr; // while ShowModal runs
    QPointer<ReleaseToken> Release; // while a release is pending
    std::unique_ptr<platform::Window> Window; // where the window stands on the screen
    bool Placed = false; // the bounds have been applied since they were set
};

} // namespace forms::detail
