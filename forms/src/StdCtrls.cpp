// Buttons and labels: a press that runs its handler once, a label that sizes itself to its text.

#include "Accessible.h"
#include "Dispatch.h"
#include "Text.h"
#include "platform/Window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>

namespace forms {

namespace {

    bool Clicks(int Key)
    {
        return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space || Key == Qt::Key_Select;
    }

    // One press of a key is one click. The toolkit clicks on every press of
    // Enter, auto-repeated ones too, and a held Enter would go on to click
    // the button of each window that the first click opens.
    class ButtonWidget final : public QPushButton {
    public:
        using QPushButton::QPushButton;

    protected:
        void keyPressEvent(QKeyEvent* Event) override
        {
            if (Clicks(Event->key())
                && (Event->isAutoRepeat()
                    || platform::RepeatedKeyPress(Event->nativeScanCode(), Event->timestamp()))) {
                Event->accept();
                return;
            }
            QPushButton::keyPressEvent(Event);
        }
    };

} // namespace

TButton::TButton(TCustomForm* AOwner)
    : TControl(AOwner, AOwner, new ButtonWidget(AOwner->Handle()))
{
    auto* button = static_cast<QPushButton*>(handle_);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    QObject::connect(button, &QPushButton::clicked, [this] { Clicked(); });
}

void TButton::Clicked()
{
    // The toolkit's modality stops the pointer and the keys; this stops what
    // reaches a button past it, such as an assistive technology's press.
    if (Form()->Blocked())
        return;
    detail::CallHandler(OnClick, this);
}

void TButton::CaptionChanged()
{
    static_cast<QPushButton*>(handle_)->setText(detail::DecodeText(Caption(), Font().Charset));
}

TLabel::TLabel(TCustomForm* AOwner)
    : TControl(AOwner, AOwner, new QLabel(AOwner->Handle()))
{
    auto* label = static_cast<QLabel*>(handle_);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    BoundsChanged();
}

void TLabel::CaptionChanged()
{
    auto* label = static_cast<QLabel*>(handle_);
    const QString text = detail::DecodeText(Caption(), Font().Charset);
    if (text != label->text()) {
        label->setText(text);
        detail::LabelTextChanged(label);
    }
    BoundsChanged();
}

void TLabel::BoundsChanged()
{
    if (autoSize_) {
        const QFontMetrics metrics(handle_->font());
        // An empty caption measures as one blank, so the label keeps a height.
        const QString text = Caption().empty() ? QStringLiteral(" ") : static_cast<QLabel*>(handle_)->text();
        SizeTo(metrics.horizontalAdvance(text), metrics.height());
    }
    TControl::BoundsChanged();
}

} // namespace forms
