#include "Dispatch.h"
#include "FormState.h"
#include "FormWindow.h"
#include "Frame.h"
#include "Text.h"
#include "Toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <forms/Application.h>
#include <forms/Exceptions.h>
#include <forms/Forms.h>

namespace forms {

// Destroys a released form when the event loop deletes the token.
class ReleaseToken final : public QObject {
public:
    explicit ReleaseToken(TCustomForm* Form)
        : form_(Form)
    {
    }
    ~ReleaseToken() override
    {
        firing_ = true;
        delete form_;
    }
    // The form goes first, by another way.
    void Forget()
    {
        if (firing_)
            return;
        form_ = nullptr;
        delete this;
    }

private:
    TCustomForm* form_;
    bool firing_ = false;
};

namespace {

    using namespace std::chrono_literals;

    // How long a window shown waits for a window manager to frame it.
    constexpr auto FrameWait = 1000ms;

    // The client area that puts the window's outer frame at its bounds.
    QRect ClientBounds(const TControl& Form, const QMargins& Frame)
    {
        return QRect(Form.Left() + Frame.left(), Form.Top() + Frame.top(),
            std::max(1, Form.Width() - Frame.left() - Frame.right()),
            std::max(1, Form.Height() - Frame.top() - Frame.bottom()));
    }

} // namespace

TCustomForm::TCustomForm(const TFormCreation& Creation)
    : TControl(Creation.Owner, nullptr, new FormWindow(*this))
    , state_(std::make_unique<State>())
{
    form_ = this;
    SetColor(clBtnFace);
    FontChanged();
}

TCustomForm::~TCustomForm()
{
    if (state_->Release)
        state_->Release->Forget();
    DestroyComponents();
    delete handle_;
    handle_ = nullptr;
}

void TCustomForm::SetColor(TColor Value)
{
    color_ = Value;
    handle_->update();
}

// The bounds are the window's outer frame. They are applied when the window
// is first shown and when code sets them; what the user and the window
// manager do with the window afterwards stands.
void TCustomForm::BoundsChanged()
{
    state_->Placed = false;
    if (!Visible())
        return; // Show places it
    if (const std::optional<QMargins> frame = detail::CurrentFrame(*handle_))
        state_->Frame = *frame;
    detail::PlaceClient(*handle_, ClientBounds(*this, state_->Frame));
    state_->Outer = QRect(Left(), Top(), Width(), Height());
    state_->Placed = true;
}

void TCustomForm::PlaceBeforeShow()
{
    state_->Outer = QRect(Left(), Top(), Width(), Height());
    // The window manager is asked which frame it will put around the window
    // before the window is made, and again once it is, before the map.
    const detail::FrameAnswer answer = detail::RequestFrame(*handle_, state_->Questions);
    state_->Frame = answer.Frame.value_or(QMargins());
    handle_->setGeometry(ClientBounds(*this, state_->Frame));
    if (answer.Frame && answer.Managed) {
        handle_->winId();
        if (const std::optional<QMargins> own = detail::RequestFrame(*handle_, state_->Questions).Frame)
            state_->Frame = *own;
        detail::PlaceClient(*handle_, ClientBounds(*this, state_->Frame));
    }
    // With no window manager the window is made where it is to stand, on
    // the root, and nothing frames it until one comes.
    state_->Unframed = !answer.Managed;
    state_->Placed = answer.Frame.has_value();
}

void TCustomForm::FrameSeen()
{
    if (state_->Placed) {
        KeepPlace();
        return;
    }
    // Where the window manager did not say before the map which frame it
    // puts around the window, it is known once it has framed it and put it
    // where it was asked to (kwin frames it at 0,0 first): the window is
    // fitted into its bounds then, before anything is drawn in it.
    const std::optional<QMargins> frame = detail::CurrentFrame(*handle_);
    if (!frame || !detail::StandsAt(*handle_, ClientBounds(*this, state_->Frame).topLeft()))
        return; // not framed yet
    state_->Placed = true;
    state_->Frame = *frame;
    detail::PlaceClient(*handle_, ClientBounds(*this, state_->Frame));
    handle_->setUpdatesEnabled(true);
}

// An exposure may come with the frame that a window waits for, or from a
// frame moved without a word to the window. A window on the root with no
// window manager learns nothing from it: one that comes frames it anew,
// which its events tell.
void TCustomForm::Exposed()
{
    if (!state_->Placed || !state_->Unframed)
        FrameSeen();
}

// Where the user and the window manager put the window stands. Only when a
// window manager goes and another frames the window anew is it put back
// where its outer frame was: window managers that leave do not all put
// their windows back where they found them.
void TCustomForm::KeepPlace()
{
    if (detail::Unframed(*handle_)) {
        state_->Unframed = true;
        return;
    }
    if (!state_->Unframed) {
        if (const std::optional<QRect> outer = detail::OuterFrame(*handle_))
            state_->Outer = *outer;
        detail::TellToolkitPlace(*handle_);
        return;
    }
    const std::optional<QMargins> frame = detail::CurrentFrame(*handle_);
    if (!frame)
        return;
    state_->Unframed = false;
    state_->Frame = *frame;
    detail::PlaceClient(*handle_, state_->Outer.marginsRemoved(*frame));
}

void TCustomForm::CaptionChanged()
{
    handle_->setWindowTitle(detail::DecodeText(Caption(), Font().Charset));
}

void TCustomForm::FontChanged()
{
    TControl::FontChanged();
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->ParentFont())
            control->FontChanged();
    }
}

bool TCustomForm::Visible() const
{
    return handle_->isVisible();
}

void TCustomForm::Show()
{
    if (Visible()) {
        handle_->raise();
    } else {
        detail::CallHandler(OnShow, this);
        if (!state_->Placed)
            PlaceBeforeShow();
        if (!state_->Placed) {
            // Nothing is drawn until the window is fitted to its frame, or
            // where no window manager frames it, after a while as it stands.
            handle_->setUpdatesEnabled(false);
            QTimer::singleShot(FrameWait, handle_, [this] {
                if (!state_->Placed) {
                    state_->Placed = true;
                    handle_->setUpdatesEnabled(true);
                }
            });
        }
        handle_->show();
    }
    handle_->activateWindow();
}

bool TCustomForm::Blocked() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != handle_;
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || state_->ModalLoop)
        throw EInvalidOperation("Cannot make a visible window modal");

    const QPointer<QWidget> previous = QApplication::activeWindow();
    QEventLoop loop;
    state_->ModalLoop = &loop;
    modalResult_ = mrNone;
    const auto done = qScopeGuard([this] {
        state_->ModalLoop = nullptr;
        handle_->hide();
        handle_->setWindowModality(Qt::NonModal);
    });

    handle_->setWindowModality(Qt::ApplicationModal);
    StayAbove(previous);
    Show();
    const TApplication* application = TApplication::Instance();
    while (modalResult_ == mrNone) {
        if (application && application->Terminated())
            modalResult_ = mrCancel;
        else
            loop.exec(QEventLoop::DialogExec);
    }

    // The toolkit does not always hand the activation back by itself, nor
    // does every window manager when a window has been destroyed.
    if ((handle_->isActiveWindow() || !QApplication::activeWindow()) && previous && previous != handle_) {
        handle_->hide();
        previous->activateWindow();
    }
    return modalResult_;
}

// A Wayland compositor stacks and places every window itself; it keeps a
// modal window above the window it blocks only if told that it belongs to
// it. Window managers on X have the modality from the toolkit already, and
// some would move a transient window to the middle of its parent.
void TCustomForm::StayAbove(QWidget* Active)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QWidget* beneath = QApplication::activeModalWidget();
    if (!beneath)
        beneath = Active;
    if (!beneath)
        if (const TApplication* application = TApplication::Instance();
            application && application->MainForm())
            beneath = application->MainForm()->Handle();
    if (!beneath || beneath == handle_ || !beneath->isVisible())
        return;
    handle_->winId(); // makes the window that the parent is set on
    handle_->windowHandle()->setTransientParent(beneath->windowHandle());
}

void TCustomForm::SetModalResult(TModalResult Value)
{
    modalResult_ = Value;
    if (Value != mrNone && state_->ModalLoop)
        state_->ModalLoop->quit();
}

void TCustomForm::Release()
{
    if (state_->Release)
        return;
    state_->Release = new ReleaseToken(this);
    // Deferred deletion waits for the event loop that is running the
    // current handler, not for one entered later inside it.
    state_->Release->deleteLater();
}

bool TCustomForm::CloseRequested()
{
    if (Blocked())
        return false;
    if (state_->ModalLoop) {
        SetModalResult(mrCancel);
        return false; // ShowModal hides it once its loop has ended
    }
    if (TApplication* application = TApplication::Instance(); application && application->MainForm() == this)
        application->Terminate();
    return true;
}

// A window destroyed from outside is closed with no say: a modal one ends
// with mrCancel, the main one ends the program.
void TCustomForm::WindowDestroyed()
{
    if (state_->ModalLoop)
        SetModalResult(mrCancel);
    else if (TApplication* application = TApplication::Instance();
             application && application->MainForm() == this)
        application->Terminate();
}

// A class publishes a few names of each kind: room for several is made at
// once, rather than by steps as its members publish them.
void TCustomForm::PublishComponent(
    const char* Name, const std::type_info& Type, std::function<bool(TComponent*)> Bind)
{
    if (state_->Fields.capacity() == 0)
        state_->Fields.reserve(8);
    state_->Fields.push_back({ Name, &Type, std::move(Bind) });
}

void TCustomForm::PublishHandler(const char* Name, TNotifyEvent Handler)
{
    if (state_->Handlers.capacity() == 0)
        state_->Handlers.reserve(8);
    state_->Handlers.push_back({ Name, std::move(Handler) });
}

} // namespace forms
