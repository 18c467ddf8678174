#pragma once
// Objects and components: class names, names, and who owns whom.

#include <functional>
#include <string>
#include <vector>

namespace forms {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The name of the object's class as declared, without namespaces ("TForm2").
    std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object that may own others. An owner destroys what it owns when it
// is destroyed itself, the last-inserted first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& Value) { name_ = Value; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int Index) const { return components_.at(Index); }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// The class name of a type as TObject::ClassName gives it for an instance.
std::string ClassNameOf(const std::type_info& Type);

} // namespace forms
