#pragma once

#include <QString>
#include <forms/Graphics.h>
#include <optional>
#include <string>

namespace forms::detail {

// Captions and texts are single-byte strings in the code page of their
// font's charset; the toolkit speaks Unicode.
QString DecodeText(const std::string& Bytes, TFontCharset Charset);
std::optional<std::string> EncodeText(const QString& Text, TFontCharset Charset);

} // namespace forms::detail
