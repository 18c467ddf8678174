// The descriptions' faces and system colours on Windows, whose own they are.
//
// The classic dialog face by the TrueType faces that Windows' own dialogs
// take for it, and the colours that the user's Windows settings give.
#include "Toolkit.h"

#include <windows.h>

namespace forms::detail {

namespace {

    constexpr const char* SansSerifFace = "MS Sans Serif";

} // namespace

QStringList Families(const std::string& Face)
{
    // "MS Sans Serif" is a raster face of fixed sizes: the toolkit takes a
    // strike by its cell height where the descriptions give a character
    // height, so the text comes out a size too large, and it cannot scale
    // with the screen's DPI. Windows' dialogs draw the face as "MS Shell
    // Dlg", which is "Microsoft Sans Serif" (TrueType, on every Windows since
    // 2000), and later Tahoma and Segoe UI; the first of them that the
    // system has is taken, at the descriptions' pixel height.
    if (Face == SansSerifFace)
        return { QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
            QStringLiteral("Segoe UI") };
    return { QString::fromStdString(Face) };
}

QColor SystemColor(TColor Color)
{
    int index = -1;
    switch (Color) {
    case clBtnFace:
        index = COLOR_BTNFACE;
        break;
    case clWindowText:
        index = COLOR_WINDOWTEXT;
        break;
    }
    if (index < 0)
        return {};
    const COLORREF color = GetSysColor(index);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace forms::detail
