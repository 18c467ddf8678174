#pragma once
// How a description binds the names that a form's class publishes: the loader's side of publishing.

#include <forms/Component.h>
#include <string>

namespace forms {
class TCustomForm;
} // namespace forms

namespace forms::detail {

class Binding {
public:
    // A component is bound to the field of its name, unless the class
    // publishes none of that name or declares it of another class (named in
    // Declared).
    enum Result { Bound, Unpublished, OtherClass };
    static Result BindComponent(
        TCustomForm& Form, const std::string& Name, TComponent* Component, std::string& Declared);
    // The handler published as Name, marked bound; null where there is none.
    static const TNotifyEvent* BindHandler(TCustomForm& Form, const std::string& Name);
    // The first published name that nothing has bound, or an empty one.
    static std::string UnboundComponent(const TCustomForm& Form);
    static std::string UnboundHandler(const TCustomForm& Form);
};

} // namespace forms::detail
