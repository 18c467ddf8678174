// The descriptions' faces and system colours on Windows, whose own they are:
// the face as named (Windows maps its old faces to their successors itself)
// and the colours the user's Windows settings give.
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
