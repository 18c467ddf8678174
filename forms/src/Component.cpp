// Objects and components: class names, names, and who owns whom.

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <forms/Component.h>
#include <memory>
#include <typeinfo>

namespace forms {

std::string ClassNameOf(const std::type_info& Type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : Type.name();
    if (const auto colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

std::string TObject::ClassName() const
{
    return ClassNameOf(typeid(*this));
}

TComponent::TComponent(TComponent* AOwner)
    : owner_(AOwner)
{
    if (owner_) {
        // An owner mostly owns a few: room for several is made at once,
        // rather than by steps as each comes.
        if (owner_->components_.capacity() == 0)
            owner_->components_.reserve(8);
        owner_->components_.push_back(this);
    }
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_)
        std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

} // namespace forms
