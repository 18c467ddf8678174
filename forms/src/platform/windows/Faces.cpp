// The descriptions' faces and system colours on Windows, whose own they are.
//
// The face as named (the toolkit knows Windows' old faces) and the colours
// that the user's Windows settings give.
#include "Toolkit.h"

#include <windows.h>

namespace forms::detail {

QStringList Families(const std::string& Face)
{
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
