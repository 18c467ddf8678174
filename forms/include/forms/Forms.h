#pragma once
// Forms: top-level windows built from their descriptions, shown plainly or modally.

#include <forms/Controls.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace forms {

class TCustomForm;
template <class Component>
class TPublishedComponent;
class TPublishedHandler;
namespace detail {
    struct FormState;
    class Binding;
} // namespace detail

// Proof that a form is being made by Create, which builds it from its
// description once its published names are in place.
class TFormCreation {
    explicit TFormCreation(TComponent* AOwner)
        : Owner(AOwner)
    {
    }
    TComponent* Owner;

    // The building from the description: the embedded one, or Text.
    static void Describe(TCustomForm& Form);
    static void Describe(TCustomForm& Form, std::string_view Text, std::string_view Source);

    friend class TCustomForm;
    template <class Form>
    friend Form* Create(TComponent* AOwner);
    template <class Form>
    friend Form* CreateFromDescription(TComponent* AOwner, std::string_view Text, std::string_view Source);
};

// A top-level window. Left and Top place its outer frame on the screen, and
// Width and Height are the frame's outer size.
class TCustomForm : public TControl {
public:
    ~TCustomForm() override;

    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int Value) { pixelsPerInch_ = Value; }
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int Value) { textHeight_ = Value; }

    // Runs each time the window is about to become visible, before it is drawn.
    TNotifyEvent OnShow;

    bool Visible() const;
    void Show();

    // Shows the window with every other window of the program disabled, and
    // handles events until ModalResult becomes non-zero; the close box sets
    // mrCancel. Then hides the window, gives the activation back and returns
    // the result.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value);

    // Destroys the window once the event loop that is running the current
    // handler has it in hand again, never inside a handler of its own.
    void Release();

    // Whether a modal window other than this one is open, so that this
    // window takes no input.
    bool Blocked() const;

    // The application object's, on its main form: EndRun is called when the
    // window is closed, or destroyed from outside, to end the program. A
    // modal window with no other window beneath it stands above the main
    // form.
    void MakeMainForm(std::function<void()> EndRun);
    bool IsMainForm() const;

    // Only Create makes the proof, so forms are made by Create alone.
    explicit TCustomForm(const TFormCreation& Creation);

protected:
    void BoundsChanged() override;
    void CaptionChanged() override;
    void FontChanged() override;

private:
    friend class FormWindow;
    // PUBLISHED and PUBLISHED_HANDLER publish names; the description binds them.
    template <class Component>
    friend class TPublishedComponent;
    friend class TPublishedHandler;
    friend class detail::Binding;

    void PublishComponent(
        const char* Name, const std::type_info& Type, std::function<bool(TComponent*)> Bind);
    void PublishHandler(const char* Name, TNotifyEvent Handler);

    bool CloseRequested();
    void WindowDestroyed();

    TColor color_ = clBtnFace;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    TModalResult modalResult_ = mrNone;
    std::unique_ptr<detail::FormState> state_;
};

inline TCustomForm* TControl::Form() const
{
    return static_cast<TCustomForm*>(form_);
}

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// A component field that the window's description fills in by name.
template <class Component>
class TPublishedComponent {
public:
    TPublishedComponent(TCustomForm* Form, const char* Name)
    {
        Form->PublishComponent(Name, typeid(Component), [this](TComponent* Created) {
            component_ = dynamic_cast<Component*>(Created);
            return component_ != nullptr;
        });
    }
    TPublishedComponent(const TPublishedComponent&) = delete;
    TPublishedComponent& operator=(const TPublishedComponent&) = delete;

    Component* operator->() const { return component_; }
    operator Component*() const { return component_; }

private:
    Component* component_ = nullptr;
};

// Registers a handler that the window's description binds to events by name.
class TPublishedHandler {
public:
    TPublishedHandler(TCustomForm* Form, const char* Name, TNotifyEvent Handler)
    {
        Form->PublishHandler(Name, std::move(Handler));
    }
};

// Builds a form of class Form from its description, owned by AOwner (or by
// nobody), not yet shown. The description is the one embedded in the program
// whose "class" is Form's class name.
template <class Form>
Form* Create(TComponent* AOwner)
{
    std::unique_ptr<Form> form(new Form(TFormCreation(AOwner)));
    TFormCreation::Describe(*form);
    return form.release();
}

// As Create, from a description given as text; Source names it in messages.
template <class Form>
Form* CreateFromDescription(TComponent* AOwner, std::string_view Text, std::string_view Source)
{
    std::unique_ptr<Form> form(new Form(TFormCreation(AOwner)));
    TFormCreation::Describe(*form, Text, Source);
    return form.release();
}

// Releases the form that Reference holds when the scope ends, on a normal
// return and on a failure alike, and clears Reference.
template <class Form>
class TReleaseOnExit {
public:
    explicit TReleaseOnExit(Form*& Reference)
        : reference_(Reference)
    {
    }
    TReleaseOnExit(const TReleaseOnExit&) = delete;
    TReleaseOnExit& operator=(const TReleaseOnExit&) = delete;
    ~TReleaseOnExit()
    {
        if (reference_) {
            reference_->Release();
            reference_ = nullptr;
        }
    }

private:
    Form*& reference_;
};

} // namespace forms

// clang-format off

// Declares the component field Name of class Class, bound by the description.
#define PUBLISHED(Class, Name) ::forms::TPublishedComponent<Class> Name{this, #Name}

// Declares the handler `void Name(forms::TObject* Sender)`, bound by the
// description to the events that name it.
#define PUBLISHED_HANDLER(Name) \
    void Name(::forms::TObject* Sender); \
    ::forms::TPublishedHandler Name##Binding_{this, #Name, [this](::forms::TObject* Sender) { Name(Sender); }}

// clang-format on
