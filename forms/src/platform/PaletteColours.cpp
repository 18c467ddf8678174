// The descriptions' system colours where the system has none of its own to give: the style's palette.
#include "Toolkit.h"

#include <QApplication>
#include <QPalette>

namespace forms::detail {

QColor SystemColor(TColor Color)
{
    const QPalette palette = QApplication::palette();
    switch (Color) {
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    }
    return {};
}

} // namespace forms::detail
