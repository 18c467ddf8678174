// Builds a form from its window description: the window's properties, its components, their bindings.

// A description is a JSON object that gives the window's class, name and
// properties and lists its children in order:
//
//   { "class": "TForm1", "name": "Form1", "Caption": "Form1", ...,
//     "children": [ { "class": "TButton", "name": "Button1", ... } ] }
//
// Every name must fit what the form's class publishes, both ways, and every
// property and value must be known; anything else is an error that names the
// file, the line, the window, the component and the property.

#include "Loader.h"

#include "../Binding.h"
#include "../Toolkit.h"
#include "Catalogue.h"
#include "Json.h"
#include "Values.h"
#include "Where.h"

#include <QWidget>
#include <algorithm>
#include <forms/Exceptions.h>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>

namespace forms::detail {

namespace {

    class Loader {
    public:
        Loader(TCustomForm& Form, const Description& Source)
            : form_(Form)
            , source_(Source)
        {
        }

        void Load()
        {
            const json::Value& root = source_.Root;
            const json::Member* name = root.Find("name");
            if (!name || !name->Value.Is(json::Type::String) || name->Value.Text.empty())
                Where(source_.Source, "name", root.Line).Fail("the window has no name");
            const Where window(source_.Source, name->Value.Text, root.Line);
            const json::Member* className = root.Find("class");
            const std::string& described = className ? className->Value.Text : std::string();
            if (described != source_.ClassName)
                Where(window, "class", root.LineOf("class"))
                    .Fail("describes " + described + ", not " + form_.ClassName());
            form_.SetName(name->Value.Text);
            form_.Handle()->setObjectName(QString::fromStdString(name->Value.Text));

            Apply(form_, root, window, FormProperties);

            if (const json::Member* children = root.Find("children")) {
                if (!children->Value.Is(json::Type::Array))
                    Where(window, "children", children->Line).Fail("expected a list of components");
                names_.reserve(children->Value.Elements.size());
                for (const json::Value& child : children->Value.Elements)
                    LoadChild(child, window);
            }

            if (const std::string unbound = Binding::UnboundComponent(form_); !unbound.empty())
                window.Fail(form_.ClassName() + " publishes the component " + unbound
                    + ", which the description does not list");
            if (const std::string unbound = Binding::UnboundHandler(form_); !unbound.empty())
                window.Fail(form_.ClassName() + " publishes the handler " + unbound
                    + ", which no event of the description names");
            ArrangeTabOrder();
        }

    private:
        using Setter = void (*)(Loader&, TControl&, const json::Value&, const Where&);
        // One row of a table. The setters are plain static functions, which lets the tables be
        // constexpr; what they share goes through the Loader handed to them.
        struct Property {
            const char* Name; // empty: an entry that always runs
            Setter Set;
        };
        // An array type, so that Apply takes a table by reference and deduces its length from it.
        template <size_t N>
        using Table = Property[N];

        void LoadChild(const json::Value& Object, const Where& Window)
        {
            const json::Member* name = Object.Find("name");
            if (!Object.Is(json::Type::Object) || !name || !name->Value.Is(json::Type::String)
                || name->Value.Text.empty())
                Where(Window, "?", Object.Line).Fail("a component needs a name");
            const std::string& nameText = name->Value.Text;
            const Where place(Window, nameText, name->Line);
            if (std::find(names_.begin(), names_.end(), nameText) != names_.end())
                place.Fail("a second component of this name");
            names_.push_back(nameText);

            const json::Member* classMember = Object.Find("class");
            const std::string& className = classMember ? classMember->Value.Text : std::string();
            TControl* control = nullptr;
            if (className == "TButton") {
                control = new TButton(&form_);
            } else if (className == "TLabel") {
                control = new TLabel(&form_);
            } else {
                Where(place, "class", Object.LineOf("class"))
                    .Fail(
                        "unknown class \"" + (classMember ? classMember->Value.Text : std::string()) + "\"");
            }
            control->SetName(nameText);
            control->Handle()->setObjectName(QString::fromStdString(nameText));

            std::string declared;
            switch (Binding::BindComponent(form_, nameText, control, declared)) {
            case Binding::Bound:
                break;
            case Binding::Unpublished:
                place.Fail(form_.ClassName() + " publishes no component named " + nameText);
            case Binding::OtherClass:
                Where(place, "class", Object.LineOf("class"))
                    .Fail(form_.ClassName() + " declares " + nameText + " as " + declared + ", not "
                        + className);
            }

            if (className == "TButton") {
                Apply(*control, Object, place, ButtonProperties);
            } else {
                // A label that sizes itself measures its text once, in the
                // end, not again as each of its font, bounds and caption is
                // set.
                auto* label = static_cast<TLabel*>(control);
                label->SetAutoSize(false);
                labelAutoSize_ = true;
                Apply(*control, Object, place, LabelProperties);
                if (labelAutoSize_)
                    label->SetAutoSize(true);
            }
        }

        // Sets the properties in the table's order, which is not the file's:
        // a caption is encoded in the font's charset, so the font comes
        // first. Every key must be known before any is set.
        template <size_t N>
        void Apply(
            TControl& Control, const json::Value& Object, const Where& Place, const Table<N>& Properties)
        {
            // Only the window may have children: on a component that key is refused as an unknown
            // property, so descriptions are one level deep.
            const bool isForm = &Control == &form_;
            for (const json::Member& member : Object.Members) {
                const bool known = member.Key == "class" || member.Key == "name"
                    || (isForm && member.Key == "children")
                    || std::any_of(
                        std::begin(Properties), std::end(Properties), [&](const Property& property) {
                            // The test for an empty name keeps an empty key in the file from
                            // matching the entry that always runs.
                            return *property.Name && member.Key == property.Name;
                        });
                if (!known)
                    Where(Place, member.Key, member.Line).Fail("unknown property");
            }
            // Starts from what the control has now, so sides left out keep their value: with only
            // Left 10 and Top 20 given, ApplyBounds passes on the old width and height.
            bounds_ = { Control.Left(), Control.Top(), Control.Width(), Control.Height() };
            for (const Property& property : Properties) {
                // An entry without a name gets the whole object and the control's own place, as it
                // has no member to point to. A named property that the description leaves out is
                // skipped.
                if (!*property.Name)
                    property.Set(*this, Control, Object, Place);
                else if (const json::Member* member = Object.Find(property.Name))
                    property.Set(*this, Control, member->Value, Where(Place, member->Key, member->Line));
            }
        }

        TNotifyEvent Handler(const json::Value& Value, const Where& Place)
        {
            const TNotifyEvent* handler
                = Value.Is(json::Type::String) ? Binding::BindHandler(form_, Value.Text) : nullptr;
            if (!handler)
                Place.Fail(form_.ClassName() + " publishes no handler named " + Value.Compact());
            return *handler;
        }

        // Chains the buttons by their TabOrder; labels are left out. It runs after all children
        // are loaded, since a button listed late may come first. With A at 1, B at 0 and C at 1
        // the order is B, A, C: equal values keep the order of the form's components.
        void ArrangeTabOrder()
        {
            std::vector<TButton*> order;
            for (int i = 0; i < form_.ComponentCount(); ++i)
                if (auto* button = dynamic_cast<TButton*>(form_.Components(i)))
                    order.push_back(button);
            std::stable_sort(order.begin(), order.end(),
                [](const TButton* a, const TButton* b) { return a->TabOrder() < b->TabOrder(); });
            // The toolkit takes the order as pairs, each widget after the one before, so the pairs
            // must be given from front to back: B then A, A then C. One button needs no pair.
            for (size_t i = 1; i < order.size(); ++i)
                QWidget::setTabOrder(order[i - 1]->Handle(), order[i]->Handle());
            if (!order.empty())
                order.front()->Handle()->setFocus(); // becomes the focus once the window is shown
        }

        // The setters of the tables below.
        static void SetFont(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            C.SetFont(Font(V, P));
        }
        static void SetParentFont(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            C.SetParentFont(Boolean(V, P));
        }
        static void SetLeft(Loader& L, TControl&, const json::Value& V, const Where& P)
        {
            // Only noted here, as are the other three sides; the control does not move until
            // ApplyBounds runs.
            L.bounds_.Left = Integer(V, P);
        }
        static void SetTop(Loader& L, TControl&, const json::Value& V, const Where& P)
        {
            L.bounds_.Top = Integer(V, P);
        }
        static void SetWidth(Loader& L, TControl&, const json::Value& V, const Where& P)
        {
            L.bounds_.Width = Integer(V, P);
        }
        static void SetHeight(Loader& L, TControl&, const json::Value& V, const Where& P)
        {
            L.bounds_.Height = Integer(V, P);
        }
        // The bounds are set at once, from the four values or what the control had.
        static void ApplyBounds(Loader& L, TControl& C, const json::Value&, const Where&)
        {
            C.SetBounds(L.bounds_.Left, L.bounds_.Top, L.bounds_.Width, L.bounds_.Height);
        }
        static void SetCaption(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            // Takes the charset from the control as it stands now, which is why the font entries
            // precede Caption in each table.
            C.SetCaption(Caption(V, P, C.Font().Charset));
        }
        static void SetColor(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            // The cast holds because this setter stands in FormProperties alone, and that table is
            // applied only to form_. The same goes for the other casts to TCustomForm below.
            static_cast<TCustomForm&>(C).SetColor(Color(V, P));
        }
        static void SetPixelsPerInch(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            static_cast<TCustomForm&>(C).SetPixelsPerInch(PixelsPerInch(V, P));
        }
        static void SetTextHeight(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            static_cast<TCustomForm&>(C).SetTextHeight(Integer(V, P));
        }
        static void SetOnShow(Loader& L, TControl& C, const json::Value& V, const Where& P)
        {
            static_cast<TCustomForm&>(C).OnShow = L.Handler(V, P);
        }
        static void SetTabOrder(Loader&, TControl& C, const json::Value& V, const Where& P)
        {
            // Stands only in ButtonProperties, which LoadChild applies only to a TButton; in
            // another table the cast would be wrong.
            static_cast<TButton&>(C).SetTabOrder(Integer(V, P));
        }
        static void SetOnClick(Loader& L, TControl& C, const json::Value& V, const Where& P)
        {
            static_cast<TButton&>(C).OnClick = L.Handler(V, P);
        }
        static void SetAutoSize(Loader& L, TControl&, const json::Value& V, const Where& P)
        {
            // Kept for LoadChild, which acts on it after the whole table has run.
            L.labelAutoSize_ = Boolean(V, P);
        }

        // In the order of setting.
        static constexpr Property FormProperties[] = {
            { "Font", SetFont },
            { "Color", SetColor },
            { "Left", SetLeft },
            { "Top", SetTop },
            { "Width", SetWidth },
            { "Height", SetHeight },
            { "", ApplyBounds },
            { "Caption", SetCaption },
            { "PixelsPerInch", SetPixelsPerInch },
            { "TextHeight", SetTextHeight },
            { "OnShow", SetOnShow },
        };
        // ParentFont comes after Font, so where both are given it is applied last, and the caption
        // is encoded for the font that results.
        static constexpr Property ButtonProperties[] = {
            { "Font", SetFont },
            { "ParentFont", SetParentFont },
            { "Left", SetLeft },
            { "Top", SetTop },
            { "Width", SetWidth },
            { "Height", SetHeight },
            { "", ApplyBounds },
            { "Caption", SetCaption },
            { "TabOrder", SetTabOrder },
            { "OnClick", SetOnClick },
        };
        // A label's AutoSize is read with the rest and set once they are.
        static constexpr Property LabelProperties[] = {
            { "Font", SetFont },
            { "ParentFont", SetParentFont },
            { "AutoSize", SetAutoSize },
            { "Left", SetLeft },
            { "Top", SetTop },
            { "Width", SetWidth },
            { "Height", SetHeight },
            { "", ApplyBounds },
            { "Caption", SetCaption },
        };

        // The four sides gathered from separate keys, so that they reach the control in one call.
        struct Bounds {
            int Left, Top, Width, Height;
        };

        TCustomForm& form_;
        // Not copied: the description must live until Load returns, as must the texts that the
        // places in messages view.
        const Description& source_;
        std::vector<std::string> names_;
        Bounds bounds_ {};
        bool labelAutoSize_ = true; // the loading label's, set once it is loaded
    };

} // namespace

void LoadDescription(TCustomForm& Form)
{
    // typeid looks at the object behind the reference, so the form's class at run time picks the
    // description, not TCustomForm.
    Loader(Form, EmbeddedDescription(typeid(Form))).Load();
}

void LoadDescription(TCustomForm& Form, std::string_view Text, std::string_view Source)
{
    // The class is taken from the form, so Load refuses a text that describes another class.
    Description description { Form.ClassName(), std::string(Source), {} };
    // The text is read whole before the form is touched, so one that is not JSON leaves the form
    // as it was.
    description.Root = ReadDescription(Text, description.Source);
    Loader(Form, description).Load();
}

} // namespace forms::detail

namespace forms {

void TFormCreation::Describe(TCustomForm& Form)
{
    detail::LoadDescription(Form);
}

void TFormCreation::Describe(TCustomForm& Form, std::string_view Text, std::string_view Source)
{
    detail::LoadDescription(Form, Text, Source);
}

} // namespace forms
