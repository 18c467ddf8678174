// The names a form's class publishes, and their binding by its description.

#include "Binding.h"
#include "FormState.h"

#include <algorithm>
#include <forms/Forms.h>

namespace forms {

// A class publishes a few names of each kind: room for several is made at
// once, rather than by steps as its members publish them.
void TCustomForm::PublishComponent(
    const char* Name, const std::type_info& Type, std::function<bool(TComponent*)> Bind)
{
    if (state_->Fields.capacity() == 0)
        state_->Fields.reserve(8);
    state_->Fields.push_back({ Name, &Type, std::move(Bind) });
}

void TCustomForm::PublishHandler(const char* Name, TNotifyEvent Handler)
{
    if (state_->Handlers.capacity() == 0)
        state_->Handlers.reserve(8);
    state_->Handlers.push_back({ Name, std::move(Handler) });
}

} // namespace forms

namespace forms::detail {

Binding::Result Binding::BindComponent(
    TCustomForm& Form, const std::string& Name, TComponent* Component, std::string& Declared)
{
    std::vector<FormState::Field>& fields = Form.state_->Fields;
    const auto field = std::find_if(fields.begin(), fields.end(),
        [&](const FormState::Field& candidate) { return candidate.Name == Name; });
    if (field == fields.end())
        return Unpublished;
    if (!field->Bind(Component)) {
        Declared = ClassNameOf(*field->Type);
        return OtherClass;
    }
    field->Bound = true;
    return Bound;
}

const TNotifyEvent* Binding::BindHandler(TCustomForm& Form, const std::string& Name)
{
    std::vector<FormState::Handler>& handlers = Form.state_->Handlers;
    const auto handler = std::find_if(handlers.begin(), handlers.end(),
        [&](const FormState::Handler& candidate) { return candidate.Name == Name; });
    if (handler == handlers.end())
        return nullptr;
    handler->Bound = true;
    return &handler->Call;
}

std::string Binding::UnboundComponent(const TCustomForm& Form)
{
    for (const FormState::Field& field : Form.state_->Fields)
        if (!field.Bound)
            return field.Name;
    return {};
}

std::string Binding::UnboundHandler(const TCustomForm& Form)
{
    for (const FormState::Handler& handler : Form.state_->Handlers)
        if (!handler.Bound)
            return handler.Name;
    return {};
}

} // namespace forms::detail
