// Controls: bounds, caption and font, applied to the control's widget.

#include "Toolkit.h"

#include <QPalette>
#include <QWidget>
#include <forms/Controls.h>

namespace forms {

namespace detail {

    QFont ToQFont(const TFont& Font)
    {
        QFont font;
        font.setFamilies(Families(Font.Name));
        if (Font.Height < 0)
            font.setPixelSize(-Font.Height);
        font.setBold(Font.Style & fsBold);
        font.setItalic(Font.Style & fsItalic);
        font.setUnderline(Font.Style & fsUnderline);
        font.setStrikeOut(Font.Style & fsStrikeOut);
        return font;
    }

    QColor ToQColor(TColor Color)
    {
        return SystemColor(Color);
    }

} // namespace detail

TControl::TControl(TComponent* AOwner, TControl* AForm, QWidget* AHandle)
    : TComponent(AOwner)
    , handle_(AHandle)
    , form_(AForm)
{
}

TControl::~TControl()
{
    // A form's children go before the form's own window, which would
    // otherwise delete their widgets under them.
    delete handle_;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    BoundsChanged();
}

void TControl::BoundsChanged()
{
    handle_->setGeometry(left_, top_, width_, height_);
}

void TControl::SetCaption(const std::string& Value)
{
    caption_ = Value;
    CaptionChanged();
}

const TFont& TControl::Font() const
{
    if (parentFont_ && form_ != this)
        return form_->Font();
    return font_;
}

void TControl::SetFont(const TFont& Value)
{
    // Nothing changes where the font shown stays: a form's description
    // mostly gives the font that the form has from the start.
    const bool same = Value == font_ && (!parentFont_ || form_ == this);
    font_ = Value;
    parentFont_ = false;
    if (!same)
        FontChanged();
}

void TControl::SetParentFont(bool Value)
{
    if (Value == parentFont_)
        return;
    parentFont_ = Value;
    FontChanged();
}

void TControl::FontChanged()
{
    if (parentFont_ && form_ != this) {
        // An empty font and palette resolve nothing, so the form's show through.
        handle_->setFont(QFont());
        handle_->setPalette(QPalette());
    } else {
        handle_->setFont(detail::ToQFont(font_));
        // A palette of its own only where the colour differs, for the style's
        // cache is keyed by palette.
        const QColor color = detail::ToQColor(font_.Color);
        if (handle_->palette().color(QPalette::WindowText) != color) {
            QPalette palette = handle_->palette();
            palette.setColor(QPalette::Active, QPalette::WindowText, color);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, color); // disabled text stays grey
            handle_->setPalette(palette);
        }
    }
    CaptionChanged();
}

} // namespace forms
