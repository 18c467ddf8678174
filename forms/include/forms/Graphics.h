#pragma once
// Colours and fonts, as descriptions give them.

#include <string>

namespace forms {

// System colours; each stands for a role of the desktop's palette.
enum TColor {
    clBtnFace, // the palette's button face
    clWindowText, // the palette's window text
};

// Both charsets show text through the Windows-1252 code page.
enum TFontCharset {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
};

enum TFontStyle {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

struct TFont {
    std::string Name = "MS Sans Serif";
    // Negative: the character height in pixels at 96 pixels per inch.
    int Height = -11;
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    int Style = 0; // TFontStyle flags

    bool operator==(const TFont&) const = default;
};

} // namespace forms
