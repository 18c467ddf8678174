#pragma once
// Buttons and labels.

#include <forms/Controls.h>

namespace forms {

class TButton : public TControl {
public:
    explicit TButton(TCustomForm* AOwner);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int Value) { tabOrder_ = Value; }

    // Runs when the button is pressed by mouse, key or assistive technology,
    // unless a modal window above its form is open.
    TNotifyEvent OnClick;

protected:
    void CaptionChanged() override;

private:
    void Clicked();

    int tabOrder_ = -1;
};

class TLabel : public TControl {
public:
    explicit TLabel(TCustomForm* AOwner);

    // On: the label takes the size of its text in its font, trailing blanks
    // included, whenever the caption or the font changes.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);

protected:
    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    bool autoSize_ = true;
};

} // namespace forms
