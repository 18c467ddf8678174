#pragma once

#include "platform/Window.h"

#include <QPointer>
#include <forms/Forms.h>
#include <string>
#include <typeinfo>
#include <vector>

class QEventLoop;

namespace forms {

class ReleaseToken;

struct TCustomForm::State {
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

    QEventLoop* ModalLoop = nullptr; // while ShowModal runs
    QPointer<ReleaseToken> Release; // while a release is pending
    std::unique_ptr<platform::Window> Window; // where the window stands on the screen
    bool Placed = false; // the bounds have been applied since they were set
};

} // namespace forms
