#pragma once

#include <QColor>
#include <QFont>
#include <forms/Graphics.h>

// How the layer's fonts and colours look in the toolkit.
namespace forms::detail {

// The face that stands in for "MS Sans Serif", which Linux desktops lack.
inline constexpr const char* SansSerifSubstitute = "Liberation Sans";

QFont ToQFont(const TFont& Font);
QColor ToQColor(TColor Color);

} // namespace forms::detail
