// Builds a form from its window description: a JSON object that gives the
// form's class, name and properties and lists its children in order.
//
//   { "class": "TForm1", "name": "Form1", "Caption": "Form1", ...,
//     "children": [ { "class": "TButton", "name": "Button1", ... } ] }
//
// Every name must fit what the form's class publishes, both ways, and every
// property and value must be known; anything else is an error that names the
// file, the line, the window, the component and the property.

#include "FormState.h"
#include "Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <forms/Exceptions.h>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#include <limits>
#include <map>
#include <optional>
#include <typeindex>

namespace forms::detail {

namespace {

    struct Description {
        std::string ClassName; // of the forms it is made for
        QString Source;
        QByteArray Text;
        QJsonObject Root;
    };

    int LineAt(const QByteArray& Text, qsizetype Offset)
    {
        return 1
            + static_cast<int>(std::count(Text.begin(), Text.begin() + std::min(Offset, Text.size()), '\n'));
    }

    // Offsets in a text that has parsed as JSON.
    struct Walk {
        const QByteArray& Text;

        char At(qsizetype Offset) const { return Offset >= 0 && Offset < Text.size() ? Text[Offset] : '\0'; }
        qsizetype Space(qsizetype Offset) const
        {
            while (At(Offset) == ' ' || At(Offset) == '\t' || At(Offset) == '\n' || At(Offset) == '\r')
                ++Offset;
            return Offset;
        }
        // From a string's opening quote to just past its closing one.
        qsizetype StringEnd(qsizetype Offset) const
        {
            for (++Offset; Offset < Text.size() && Text[Offset] != '"'; ++Offset)
                if (Text[Offset] == '\\')
                    ++Offset;
            return Offset + 1;
        }
        // From a value's first character to just past it, then past a comma.
        qsizetype Next(qsizetype Offset) const
        {
            const char first = At(Offset);
            if (first == '"') {
                Offset = StringEnd(Offset);
            } else if (first == '{' || first == '[') {
                Offset = Space(Offset + 1);
                while (Offset < Text.size() && At(Offset) != '}' && At(Offset) != ']')
                    Offset = Next(first == '{' ? Space(Space(StringEnd(Offset)) + 1) : Offset);
                ++Offset;
            } else {
                while (Offset < Text.size() && !strchr(",]} \t\r\n", Text[Offset]))
                    ++Offset;
            }
            Offset = Space(Offset);
            return At(Offset) == ',' ? Space(Offset + 1) : Offset;
        }
        // The offset of the object's member Key, the last one as the parser
        // keeps, or -1; Value is set to the offset of its value.
        qsizetype Member(qsizetype Object, QByteArrayView Key, qsizetype* Value) const
        {
            qsizetype found = -1;
            if (At(Object) != '{')
                return found;
            for (qsizetype offset = Space(Object + 1); At(offset) == '"';) {
                const qsizetype end = StringEnd(offset);
                const qsizetype value = Space(Space(end) + 1);
                if (QByteArrayView(Text).sliced(offset + 1, end - offset - 2) == Key) {
                    found = offset;
                    *Value = value;
                }
                offset = Next(value);
            }
            return found;
        }
        // The offset of the array's element Index, or -1.
        qsizetype Element(qsizetype Array, qsizetype Index) const
        {
            if (At(Array) != '[')
                return -1;
            qsizetype offset = Space(Array + 1);
            for (; Index > 0 && offset < Text.size() && At(offset) != ']'; --Index)
                offset = Next(offset);
            return Index == 0 && At(offset) != ']' ? offset : -1;
        }
    };

    // The names in a description are ASCII nearly always: they are copied
    // straight, without the UTF-8 buffer that QString::toStdString fills.
    std::string StdString(const QString& Text)
    {
        std::string bytes;
        bytes.reserve(static_cast<size_t>(Text.size()));
        for (const QChar c : Text) {
            if (c.unicode() >= 0x80)
                return Text.toStdString();
            bytes.push_back(static_cast<char>(c.unicode()));
        }
        return bytes;
    }

    QJsonObject Parse(const QByteArray& Text, const QString& Source)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(Text, &error);
        if (error.error != QJsonParseError::NoError)
            throw EParserError(QStringLiteral("%1:%2: %3")
                                   .arg(Source)
                                   .arg(LineAt(Text, error.offset))
                                   .arg(error.errorString())
                                   .toStdString());
        if (!document.isObject())
            throw EParserError(
                QStringLiteral("%1:1: a window description is a JSON object").arg(Source).toStdString());
        return document.object();
    }

    // QResource lists a directory's entries without the file engine that
    // QDir would start, which costs more than the rest of the loading.
    struct ResourceDirectory : QResource {
        using QResource::children;
        using QResource::isDir;
        using QResource::QResource;
    };

    // The descriptions embedded in the program: each under the class it
    // describes, at :/forms/<class>/<file>, read and parsed on first use.
    class Catalogue {
    public:
        static Catalogue& Instance()
        {
            static Catalogue catalogue;
            return catalogue;
        }

        // By type, which spares spelling out a class name for every form made.
        const Description& Find(const std::type_info& Type)
        {
            if (const auto found = byClass_.find(Type); found != byClass_.end())
                return found->second;
            const std::string className = ClassNameOf(Type);
            const QString directory = QStringLiteral(":/forms/") + QString::fromStdString(className);
            const ResourceDirectory entries(directory);
            const QStringList files
                = entries.isValid() && entries.isDir() ? entries.children() : QStringList();
            if (files.isEmpty())
                throw EResNotFound("The program holds no window description of class " + className);
            if (files.size() > 1)
                throw EResNotFound("The program holds more than one window description of class " + className
                    + ": " + files.join(QStringLiteral(", ")).toStdString());
            Description description;
            description.ClassName = className;
            description.Source = files.first();
            description.Text = QResource(directory + QLatin1Char('/') + files.first()).uncompressedData();
            description.Root = Parse(description.Text, description.Source);
            return byClass_.emplace(Type, std::move(description)).first->second;
        }

    private:
        std::map<std::type_index, Description> byClass_;
    };

} // namespace

// Where a value is in the description, as the messages name it: built only
// when a message needs it, for a window's load makes no other use of it.
class Where {
public:
    Where(const QString& Path)
        : path_(&Path)
    {
    }
    Where(const Where& Outer, QLatin1String Key)
        : outer_(&Outer)
        , key_(Key)
    {
    }
    Where(const Where& Outer, const QString& Key)
        : outer_(&Outer)
        , ownKey_(&Key)
    {
    }

    QString Path() const
    {
        if (path_)
            return *path_;
        return outer_->Path() + QLatin1Char('.') + (ownKey_ ? *ownKey_ : QString(key_));
    }

private:
    const QString* path_ = nullptr;
    const Where* outer_ = nullptr;
    QLatin1String key_;
    const QString* ownKey_ = nullptr;
};

class Loader {
public:
    Loader(TCustomForm& Form, const Description& Source)
        : form_(Form)
        , state_(*Form.state_)
        , source_(Source)
    {
    }

    void Load()
    {
        const QJsonObject& root = source_.Root;
        formName_ = root.value(QStringLiteral("name")).toString();
        if (!root.value(QStringLiteral("name")).isString() || formName_.isEmpty())
            Fail(QStringLiteral("name"), QStringLiteral("the window has no name"));
        const QString className = root.value(QStringLiteral("class")).toString();
        if (StdString(className) != source_.ClassName)
            Fail(formName_ + QStringLiteral(".class"),
                QStringLiteral("describes %1, not %2")
                    .arg(className, QString::fromStdString(form_.ClassName())));
        form_.SetName(StdString(formName_));
        form_.Handle()->setObjectName(formName_);

        Apply(form_, root, formName_, FormProperties());

        const QJsonValue children = root.value(QStringLiteral("children"));
        if (!children.isUndefined() && !children.isArray())
            Fail(formName_ + QStringLiteral(".children"), QStringLiteral("expected a list of components"));
        // Walked as a const array: a mutable one shares the catalogue's
        // document and would be copied before the first step.
        const QJsonArray list = children.toArray();
        names_.reserve(static_cast<size_t>(list.size()));
        for (const QJsonValue child : list)
            LoadChild(child);

        for (const auto& field : state_.Fields)
            if (!field.Bound)
                Fail(formName_,
                    QStringLiteral("%1 publishes the component %2, which the description does not list")
                        .arg(QString::fromStdString(form_.ClassName()), QString::fromStdString(field.Name)));
        for (const auto& handler : state_.Handlers)
            if (!handler.Bound)
                Fail(formName_,
                    QStringLiteral("%1 publishes the handler %2, which no event of the description names")
                        .arg(
                            QString::fromStdString(form_.ClassName()), QString::fromStdString(handler.Name)));
        ArrangeTabOrder();
    }

private:
    using Setter = void (*)(Loader&, TControl&, const QJsonValue&, const Where& Path);
    struct Property {
        const char* Name;
        Setter Set;
    };
    struct Bounds {
        int Left, Top, Width, Height;
    };

    [[noreturn]] void Fail(const Where& Place, const QString& Problem) const
    {
        const QString Path = Place.Path();
        throw EDescriptionError(QStringLiteral("%1:%2: %3: %4")
                                    .arg(source_.Source)
                                    .arg(LineOf(Path))
                                    .arg(Path, Problem)
                                    .toStdString());
    }

    // The line of the path's last part. The parser keeps no positions, so
    // the text is walked again: from the window's object, into the component
    // being loaded (the last listed, or the one after it when it has no
    // name yet), then into each key of the path in turn, whatever the order
    // of the keys around it.
    int LineOf(const QString& Path) const
    {
        const QByteArray& text = source_.Text;
        const Walk walk { text };
        QStringList keys = Path.split(QLatin1Char('.'));
        keys.removeFirst(); // the window
        qsizetype object = std::max<qsizetype>(0, text.indexOf('{'));
        qsizetype line = object;
        const bool named = !keys.isEmpty() && !names_.empty() && keys.first() == names_.back();
        if (named || (!keys.isEmpty() && keys.first() == QLatin1String("?"))) {
            keys.removeFirst();
            qsizetype children = -1;
            walk.Member(object, "children", &children);
            object = walk.Element(children, qsizetype(names_.size()) - (named ? 1 : 0));
            line = std::max(line, object);
            if (named && keys.isEmpty()) // the component itself: where it is named
                keys << QStringLiteral("name");
        }
        for (const QString& key : keys) {
            qsizetype value = -1;
            const qsizetype member = walk.Member(object, key.toUtf8(), &value);
            if (member < 0)
                break;
            line = member;
            object = value;
        }
        return LineAt(text, line);
    }

    void LoadChild(const QJsonValue& Value)
    {
        const QJsonObject object = Value.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        const Where window(formName_);
        const Where place = name.isEmpty() ? Where(window, QLatin1String("?")) : Where(window, name);
        if (!Value.isObject() || name.isEmpty())
            Fail(place, QStringLiteral("a component needs a name"));
        names_.push_back(name);
        if (std::count(names_.begin(), names_.end(), name) > 1)
            Fail(place, QStringLiteral("a second component of this name"));

        const QString className = object.value(QStringLiteral("class")).toString();
        TControl* control = nullptr;
        TLabel* label = nullptr;
        const Property* properties = nullptr;
        if (className == QLatin1String("TButton")) {
            control = new TButton(&form_);
            properties = ButtonProperties();
        } else if (className == QLatin1String("TLabel")) {
            label = new TLabel(&form_);
            control = label;
            properties = LabelProperties();
        } else {
            Fail(Where(place, QLatin1String("class")), QStringLiteral("unknown class \"%1\"").arg(className));
        }
        const std::string nameText = StdString(name);
        control->SetName(nameText);
        control->Handle()->setObjectName(name);

        const auto field = std::find_if(state_.Fields.begin(), state_.Fields.end(),
            [&](const auto& candidate) { return candidate.Name == nameText; });
        if (field == state_.Fields.end())
            Fail(place,
                QStringLiteral("%1 publishes no component named %2")
                    .arg(QString::fromStdString(form_.ClassName()), name));
        if (!field->Bind(control))
            Fail(Where(place, QLatin1String("class")),
                QStringLiteral("%1 declares %2 as %3, not %4")
                    .arg(QString::fromStdString(form_.ClassName()), name,
                        QString::fromStdString(ClassNameOf(*field->Type)), className));
        field->Bound = true;

        // A label that sizes itself measures its text once, in the end, not
        // again as each of its font, bounds and caption is set.
        if (label)
            label->SetAutoSize(false);
        labelAutoSize_ = true;
        Apply(*control, object, place, properties);
        if (label && labelAutoSize_)
            label->SetAutoSize(true);
    }

    // Sets the properties in the table's order, which is not the file's:
    // a caption is encoded in the font's charset, so the font comes first.
    void Apply(TControl& Control, const QJsonObject& Object, const Where& Place, const Property* Table)
    {
        // Each key the table knows is looked up by name; only when some key
        // is left over are the keys listed, to name the unknown one.
        const bool isForm = &Control == &form_;
        qsizetype known = Object.contains(QLatin1String("class")) + Object.contains(QLatin1String("name"))
            + (isForm && Object.contains(QLatin1String("children")));
        for (const Property* property = Table; property->Name; ++property)
            known += *property->Name && Object.contains(QLatin1String(property->Name));
        if (known != Object.size())
            FailUnknown(Control, Object, Place, Table);
        bounds_ = { Control.Left(), Control.Top(), Control.Width(), Control.Height() };
        for (const Property* property = Table; property->Name; ++property) {
            const QLatin1String name(property->Name);
            if (name.isEmpty()) {
                property->Set(*this, Control, QJsonValue(), Where(Place, name));
            } else if (const auto found = Object.constFind(name); found != Object.constEnd()) {
                property->Set(*this, Control, found.value(), Where(Place, name));
            }
        }
    }

    [[noreturn]] void FailUnknown(
        const TControl& Control, const QJsonObject& Object, const Where& Place, const Property* Table) const
    {
        for (auto key = Object.begin(); key != Object.end(); ++key) {
            const QString name = key.key();
            if (name == QLatin1String("class") || name == QLatin1String("name")
                || (&Control == &form_ && name == QLatin1String("children")))
                continue;
            bool known = false;
            for (const Property* property = Table; property->Name && !known; ++property)
                known = *property->Name && name == QLatin1String(property->Name);
            if (!known)
                Fail(Where(Place, name), QStringLiteral("unknown property"));
        }
        Fail(Place, QStringLiteral("unknown property"));
    }

    int Integer(const QJsonValue& Value, const Where& Path) const
    {
        const double number = Value.toDouble(0.5);
        if (!Value.isDouble() || number != std::trunc(number) || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            Fail(Path, QStringLiteral("expected a whole number"));
        return static_cast<int>(number);
    }

    bool Boolean(const QJsonValue& Value, const Where& Path) const
    {
        if (!Value.isBool())
            Fail(Path, QStringLiteral("expected true or false"));
        return Value.toBool();
    }

    template <class Enum, size_t N>
    Enum Named(
        const QJsonValue& Value, const Where& Path, const std::pair<const char*, Enum> (&Names)[N]) const
    {
        const QString text = Value.toString();
        for (const auto& [name, value] : Names)
            if (text == QLatin1String(name))
                return value;
        Fail(Path, QStringLiteral("unknown value %1").arg(Quoted(Value)));
    }

    static QString Quoted(const QJsonValue& Value)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray { Value }).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    }

    std::string Text(const QJsonValue& Value, const Where& Path, TFontCharset Charset) const
    {
        if (!Value.isString())
            Fail(Path, QStringLiteral("expected a text"));
        const auto bytes = EncodeText(Value.toString(), Charset);
        if (!bytes)
            Fail(Path,
                QStringLiteral("%1 has characters that its font's charset cannot show").arg(Quoted(Value)));
        return *bytes;
    }

    TNotifyEvent Handler(const QJsonValue& Value, const Where& Path)
    {
        const std::string name = Value.isString() ? StdString(Value.toString()) : std::string();
        const auto handler = std::find_if(state_.Handlers.begin(), state_.Handlers.end(),
            [&](const auto& candidate) { return Value.isString() && candidate.Name == name; });
        if (handler == state_.Handlers.end())
            Fail(Path,
                QStringLiteral("%1 publishes no handler named %2")
                    .arg(QString::fromStdString(form_.ClassName()), Quoted(Value)));
        handler->Bound = true;
        return handler->Call;
    }

    TColor Color(const QJsonValue& Value, const Where& Path) const
    {
        static constexpr std::pair<const char*, TColor> colors[]
            = { { "clBtnFace", clBtnFace }, { "clWindowText", clWindowText } };
        return Named(Value, Path, colors);
    }

    TFont Font(const QJsonValue& Value, const Where& Path)
    {
        static constexpr std::pair<const char*, TFontCharset> charsets[]
            = { { "ANSI_CHARSET", ANSI_CHARSET }, { "DEFAULT_CHARSET", DEFAULT_CHARSET } };
        static constexpr std::pair<const char*, TFontStyle> styles[] = { { "fsBold", fsBold },
            { "fsItalic", fsItalic }, { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } };
        // In the order the parser keeps keys in, so that of two faults the
        // same is named as when the keys are listed.
        static constexpr const char* keys[] = { "Charset", "Color", "Height", "Name", "Style" };
        if (!Value.isObject())
            Fail(Path, QStringLiteral("expected an object of Charset, Color, Height, Name and Style"));
        // A window's controls mostly repeat one font: a font like the last
        // one read gives what that gave, and is not read again.
        const QJsonObject object = Value.toObject();
        if (lastFont_ && object == lastFont_->first)
            return lastFont_->second;
        TFont font;
        qsizetype known = 0;
        for (const char* key : keys)
            known += object.contains(QLatin1String(key));
        if (known != object.size()) {
            // Some key is unknown: the keys in turn, to fail at the first fault.
            for (auto key = object.begin(); key != object.end(); ++key) {
                const QString name = key.key();
                SetFontValue(font, name, key.value(), Where(Path, name), charsets, styles);
            }
            return font;
        }
        for (const char* key : keys)
            if (const auto found = object.constFind(QLatin1String(key)); found != object.constEnd())
                SetFontValue(font, QLatin1String(key), found.value(), Where(Path, QLatin1String(key)),
                    charsets, styles);
        lastFont_.emplace(object, font);
        return font;
    }

    template <class Key, class Charsets, class Styles>
    void SetFontValue(TFont& font, const Key& Name, const QJsonValue& Value, const Where& path,
        const Charsets& charsets, const Styles& styles) const
    {
        if (Name == QLatin1String("Charset")) {
            font.Charset = Named(Value, path, charsets);
        } else if (Name == QLatin1String("Color")) {
            font.Color = Color(Value, path);
        } else if (Name == QLatin1String("Height")) {
            font.Height = Integer(Value, path);
            if (font.Height >= 0)
                Fail(path, QStringLiteral("expected a negative height: the character height in pixels"));
        } else if (Name == QLatin1String("Name")) {
            const QString face = Value.toString();
            if (!Value.isString() || face.isEmpty())
                Fail(path, QStringLiteral("expected the name of a face"));
            font.Name = StdString(face);
        } else if (Name == QLatin1String("Style")) {
            if (!Value.isArray())
                Fail(path, QStringLiteral("expected a list of styles"));
            const QJsonArray list = Value.toArray();
            for (const QJsonValue style : list)
                font.Style |= Named(style, path, styles);
        } else {
            Fail(path, QStringLiteral("unknown property"));
        }
    }

    void ArrangeTabOrder()
    {
        std::vector<TButton*> order;
        for (int i = 0; i < form_.ComponentCount(); ++i)
            if (auto* button = dynamic_cast<TButton*>(form_.Components(i)))
                order.push_back(button);
        std::stable_sort(order.begin(), order.end(),
            [](const TButton* a, const TButton* b) { return a->TabOrder() < b->TabOrder(); });
        for (size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1]->Handle(), order[i]->Handle());
        if (!order.empty())
            order.front()->Handle()->setFocus(); // becomes the focus once the window is shown
    }

    // The setters of the tables below.
    static void SetFont(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        C.SetFont(L.Font(V, P));
    }
    static void SetParentFont(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        C.SetParentFont(L.Boolean(V, P));
    }
    static void SetLeft(Loader& L, TControl&, const QJsonValue& V, const Where& P)
    {
        L.bounds_.Left = L.Integer(V, P);
    }
    static void SetTop(Loader& L, TControl&, const QJsonValue& V, const Where& P)
    {
        L.bounds_.Top = L.Integer(V, P);
    }
    static void SetWidth(Loader& L, TControl&, const QJsonValue& V, const Where& P)
    {
        L.bounds_.Width = L.Integer(V, P);
    }
    static void SetHeight(Loader& L, TControl&, const QJsonValue& V, const Where& P)
    {
        L.bounds_.Height = L.Integer(V, P);
    }
    static void ApplyBounds(Loader& L, TControl& C, const QJsonValue&, const Where&)
    {
        C.SetBounds(L.bounds_.Left, L.bounds_.Top, L.bounds_.Width, L.bounds_.Height);
    }
    static void SetCaption(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        C.SetCaption(L.Text(V, P, C.Font().Charset));
    }
    static void SetColor(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TCustomForm&>(C).SetColor(L.Color(V, P));
    }
    static void SetPixelsPerInch(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TCustomForm&>(C).SetPixelsPerInch(L.PixelsPerInch(V, P));
    }
    static void SetTextHeight(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TCustomForm&>(C).SetTextHeight(L.Integer(V, P));
    }
    static void SetOnShow(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TCustomForm&>(C).OnShow = L.Handler(V, P);
    }
    static void SetTabOrder(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TButton&>(C).SetTabOrder(L.Integer(V, P));
    }
    static void SetOnClick(Loader& L, TControl& C, const QJsonValue& V, const Where& P)
    {
        static_cast<TButton&>(C).OnClick = L.Handler(V, P);
    }
    static void SetAutoSize(Loader& L, TControl&, const QJsonValue& V, const Where& P)
    {
        L.labelAutoSize_ = L.Boolean(V, P);
    }

    // In the order of setting. An entry without a name always runs: the
    // bounds are set at once, from the four values or what the control had.
    static const Property* FormProperties()
    {
        static const Property table[] = {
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
            { nullptr, nullptr },
        };
        return table;
    }

    static const Property* ButtonProperties()
    {
        static const Property table[] = {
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
            { nullptr, nullptr },
        };
        return table;
    }

    // AutoSize comes before the bounds and the caption: a label that keeps
    // its size keeps the stored one, and one that sizes itself does so last.
    static const Property* LabelProperties()
    {
        static const Property table[] = {
            { "Font", SetFont },
            { "ParentFont", SetParentFont },
            { "AutoSize", SetAutoSize },
            { "Left", SetLeft },
            { "Top", SetTop },
            { "Width", SetWidth },
            { "Height", SetHeight },
            { "", ApplyBounds },
            { "Caption", SetCaption },
            { nullptr, nullptr },
        };
        return table;
    }

    // Sizes in descriptions are pixels at 96 per inch; the toolkit scales them
    // for denser screens as a whole.
    int PixelsPerInch(const QJsonValue& Value, const Where& Path) const
    {
        const int ppi = Integer(Value, Path);
        if (ppi != 96)
            Fail(Path, QStringLiteral("descriptions are made at 96 pixels per inch"));
        return ppi;
    }

    TCustomForm& form_;
    TCustomForm::State& state_;
    const Description& source_;
    QString formName_;
    std::vector<QString> names_;
    Bounds bounds_ {};
    bool labelAutoSize_ = true; // the loading label's, set once it is loaded
    std::optional<std::pair<QJsonObject, TFont>> lastFont_; // the last font read, and what it gave
};

void LoadDescription(TCustomForm& Form)
{
    Loader(Form, Catalogue::Instance().Find(typeid(Form))).Load();
}

void LoadDescription(TCustomForm& Form, std::string_view Text, std::string_view Source)
{
    Description description;
    description.ClassName = Form.ClassName();
    description.Source = QString::fromUtf8(Source.data(), static_cast<qsizetype>(Source.size()));
    description.Text = QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
    description.Root = Parse(description.Text, description.Source);
    Loader(Form, description).Load();
}

} // namespace forms::detail
