#pragma once

#include "Frame.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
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
    detail::ManagerQuestions Questions; // for the first show, put as the form is made
    QMargins Frame; // the frame that the client area was fitted into the bounds for
    bool Placed = false; // the bounds have been applied since they were set
    QRect Outer; // where the outer frame was last seen, framed
    bool Unframed = false; // since the window manager let it go
};

} // namespace forms
