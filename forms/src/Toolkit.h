// How the layer's fonts and colours look in the toolkit.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <forms/Graphics.h>
#include <string>

namespace forms::detail {

QFont ToQFont(const TFont& Font);
QColor ToQColor(TColor Color);

// What the descriptions' faces and system colours are on this platform: a
// file for each platform, in its folder under platform/.
QStringList Families(const std::string& Face);
QColor SystemColor(TColor Color);

} // namespace forms::detail
