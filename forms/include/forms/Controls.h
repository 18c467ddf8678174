#pragma once
// Controls: components shown in a toolkit widget, with bounds, a caption and a font.

#include <forms/Component.h>
#include <forms/Graphics.h>
#include <string>

class QWidget;

namespace forms {

class TCustomForm;

enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
};

// A visible component: a window or a control inside one. Captions are
// single-byte text, shown through the code page of the control's font.
class TControl : public TComponent {
public:
    ~TControl() override;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& Value);

    // The font the control was given; the one it shows is its parent's while
    // ParentFont is on.
    const TFont& Font() const;
    void SetFont(const TFont& Value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);

    // The form the control stands on; a form is its own. Defined with the
    // form, in Forms.h.
    TCustomForm* Form() const;

    // The toolkit widget that shows the control.
    QWidget* Handle() const { return handle_; }

protected:
    friend class TCustomForm; // hands its font on to its controls

    // A form passes no AForm and sets form_ to itself once it is one.
    TControl(TComponent* AOwner, TControl* AForm, QWidget* AHandle);

    // For a control that sizes itself, from BoundsChanged: its size.
    void SizeTo(int AWidth, int AHeight)
    {
        width_ = AWidth;
        height_ = AHeight;
    }

    // Called after the bounds, the caption or the shown font have changed.
    virtual void BoundsChanged();
    virtual void CaptionChanged() = 0;
    virtual void FontChanged();

    QWidget* handle_;
    TControl* form_; // the form, whose font shows through

private:
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string caption_;
    TFont font_;
    bool parentFont_ = true;
};

} // namespace forms
