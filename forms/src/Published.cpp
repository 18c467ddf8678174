// The names a form's class publishes, and their binding by its description.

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

TCustomForm::TBindResult TCustomForm::BindComponent(
    const std::string& Name, TComponent* Component, std::string& Declared)
{
    const auto field = std::find_if(state_->Fields.begin(), state_->Fields.end(),
        [&](const detail::FormState::Field& candidate) { return candidate.Name == Name; });
    if (field == state_->Fields.end())
        return brUnpublished;
    if (!field->Bind(Component)) {
        Declared = ClassNameOf(*field->Type);
        return brOtherClass;
    }
    field->Bound = true;
    return brBound;
}

const TNotifyEvent* TCustomForm::BindHandler(const std::string& Name)
{
    const auto handler = std::find_if(state_->Handlers.begin(), state_->Handlers.end(),
        [&](const detail::FormState::Handler& candidate) { return candidate.Name == Name; });
    if (handler == state_->Handlers.end())
        return nullptr;
    handler->Bound = true;
    return &handler->Call;
}

std::string TCustomForm::UnboundComponent() const
{
    for (const detail::FormState::Field& field : state_->Fields)
        if (!field.Bound)
            return field.Name;
    return {};
}

std::string TCustomForm::UnboundHandler() const
{
    for (const detail::FormState::Handler& handler : state_->Handlers)
        if (!handler.Bound)
            return handler.Name;
    return {};
}

} // namespace forms
