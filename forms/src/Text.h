#pragma once
// Captions between the single-byte code page of their font and the toolkit's Unicode.

#include <QString>
#include <forms/Graphics.h>
#include <optional>
#include <string>
#include <string_view>

namespace forms::detail {

// Captions and texts are single-byte strings in the code page of their
// font's charset; the toolkit speaks Unicode.
QString DecodeText(const std::string& Bytes, TFontCharset Charset);
std::optional<std::string> EncodeText(std::string_view Utf8, TFontCharset Charset);

} // namespace forms::detail
