// Captions between the single-byte code page of their font and the toolkit's Unicode.

#include "Text.h"

#include <algorithm>
#include <array>

namespace forms::detail {

namespace {

    // Windows-1252 is Latin-1 but for 0x80..0x9F. The five bytes it leaves
    // undefined map to the C1 controls of the same value, as Windows does.
    constexpr std::array<char16_t, 32> HighControls = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
    };

} // namespace

QString DecodeText(const std::string& Bytes, TFontCharset)
{
    QString text;
    text.reserve(static_cast<qsizetype>(Bytes.size()));
    for (const char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(QChar(byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char16_t(byte)));
    }
    return text;
}

std::optional<std::string> EncodeText(std::string_view Utf8, TFontCharset)
{
    std::string bytes;
    bytes.reserve(Utf8.size());
    for (size_t at = 0; at < Utf8.size();) {
        // Well-formed UTF-8, as the description's reader gives it.
        const auto lead = static_cast<unsigned char>(Utf8[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t unit = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length && at + i < Utf8.size(); ++i)
            unit = unit << 6 | (static_cast<unsigned char>(Utf8[at + i]) & 0x3F);
        at += length;
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        const auto high = std::find(HighControls.begin(), HighControls.end(), unit);
        if (high == HighControls.end())
            return std::nullopt;
        bytes.push_back(static_cast<char>(0x80 + (high - HighControls.begin())));
    }
    return bytes;
}

} // namespace forms::detail
