#pragma once

#include <QColor>
#include <QFont>
#include <forms/Graphics.h>

// How the layer's fonts and colours look in the toolkit.
namespace forms::detail {

// The face the windows are designed in, which Linux desktops lack, and the
// one that stands in for it.
inline constexpr const char* SansSerifFace = "MS Sans Serif";
inline constexpr const char* SansSerifSubstitute = "Liberation Sans";

QFont ToQFont(const TFont& Font);
QColor ToQColor(TColor Color);

} // namespace forms::detail
