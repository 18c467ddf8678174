// Reading a description's values as the layer's types, each fault named where it stands.

#include "Values.h"

#include "../Text.h"
#include "Json.h"
#include "Where.h"

#include <cmath>
#include <limits>
#include <utility>

namespace forms::detail {

namespace {

    // Looks a string up in a table of names and gives the value beside it. The match is exact,
    // case included. A value that is not a string skips the search and fails like an unknown name;
    // the end needs no return because Fail throws.
    template <class Enum, size_t N>
    Enum Named(const json::Value& Value, const Where& Place, const std::pair<const char*, Enum> (&Names)[N])
    {
        if (Value.Is(json::Type::String))
            for (const auto& [name, value] : Names)
                if (Value.Text == name)
                    return value;
        Place.Fail("unknown value " + Value.Compact());
    }

    // Sets the one part of the font that the key names, or fails on a key it does not know. Place
    // is that key's, so a wrong style inside the list is reported on the line of Style.
    void SetFontValue(TFont& Font, const json::Member& Member, const Where& Place)
    {
        static constexpr std::pair<const char*, TFontCharset> charsets[]
            = { { "ANSI_CHARSET", ANSI_CHARSET }, { "DEFAULT_CHARSET", DEFAULT_CHARSET } };
        static constexpr std::pair<const char*, TFontStyle> styles[] = { { "fsBold", fsBold },
            { "fsItalic", fsItalic }, { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } };
        const json::Value& value = Member.Value;
        if (Member.Key == "Charset") {
            Font.Charset = Named(value, Place, charsets);
        } else if (Member.Key == "Color") {
            Font.Color = Color(value, Place);
        } else if (Member.Key == "Height") {
            Font.Height = Integer(value, Place);
            // Zero is refused along with positive heights: -11 passes, 0 and 11 do not.
            if (Font.Height >= 0)
                Place.Fail("expected a negative height: the character height in pixels");
        } else if (Member.Key == "Name") {
            if (!value.Is(json::Type::String) || value.Text.empty())
                Place.Fail("expected the name of a face");
            Font.Name = value.Text;
        } else if (Member.Key == "Style") {
            if (!value.Is(json::Type::Array))
                Place.Fail("expected a list of styles");
            // Styles add up, so a list of fsBold and fsItalic gives both, and an empty list adds
            // none.
            for (const json::Value& style : value.Elements)
                Font.Style |= Named(style, Place, styles);
        } else {
            Place.Fail("unknown property");
        }
    }

} // namespace

// Accepts a number by its value, not its spelling: 3.0 gives 3, while 2.5 fails. The range is
// checked before the cast, because converting a double that int cannot hold is undefined;
// 2147483648 fails here.
int Integer(const json::Value& Value, const Where& Place)
{
    const double number = Value.Number;
    if (!Value.Is(json::Type::Number) || number != std::trunc(number)
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        Place.Fail("expected a whole number");
    return static_cast<int>(number);
}

bool Boolean(const json::Value& Value, const Where& Place)
{
    // Nothing is converted: 0, 1 and the string "true" all fail.
    if (!Value.Is(json::Type::Boolean))
        Place.Fail("expected true or false");
    return Value.Boolean;
}

// Colours are known by name only, so a number fails even if it is a valid colour.
TColor Color(const json::Value& Value, const Where& Place)
{
    static constexpr std::pair<const char*, TColor> colors[]
        = { { "clBtnFace", clBtnFace }, { "clWindowText", clWindowText } };
    return Named(Value, Place, colors);
}

// The keys in their order, so that of two faults the first in that order is
// named.
TFont Font(const json::Value& Value, const Where& Place)
{
    if (!Value.Is(json::Type::Object))
        Place.Fail("expected an object of Charset, Color, Height, Name and Style");
    // Keys that are left out keep what a new TFont has. The font is returned only after each key
    // has passed.
    TFont font;
    for (const json::Member& member : Value.Members)
        SetFontValue(font, member, Where(Place, member.Key, member.Line));
    return font;
}

std::string Caption(const json::Value& Value, const Where& Place, TFontCharset Charset)
{
    if (!Value.Is(json::Type::String))
        Place.Fail("expected a text");
    // No result means that some character has no place in the charset. An empty caption is not
    // refused before this.
    const auto bytes = EncodeText(Value.Text, Charset);
    if (!bytes)
        Place.Fail(Value.Compact() + " has characters that its font's charset cannot show");
    return *bytes;
}

int PixelsPerInch(const json::Value& Value, const Where& Place)
{
    // Whole numbers are checked first, so 96.5 fails as not whole and 120 fails for not being 96.
    const int ppi = Integer(Value, Place);
    if (ppi != 96)
        Place.Fail("descriptions are made at 96 pixels per inch");
    return ppi;
}

} // namespace forms::detail
