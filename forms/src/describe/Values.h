#pragma once
// Reading a description's values as the layer's types, each fault named where it stands.

#include <forms/Graphics.h>
#include <string>

namespace forms::detail {

class Where;
namespace json {
    struct Value;
} // namespace json

int Integer(const json::Value& Value, const Where& Place);
bool Boolean(const json::Value& Value, const Where& Place);
TColor Color(const json::Value& Value, const Where& Place);
TFont Font(const json::Value& Value, const Where& Place);
// A caption, in the code page of Charset.
std::string Caption(const json::Value& Value, const Where& Place, TFontCharset Charset);
// Sizes in descriptions are pixels at 96 per inch; the toolkit scales them
// for denser screens as a whole.
int PixelsPerInch(const json::Value& Value, const Where& Place);

} // namespace forms::detail
