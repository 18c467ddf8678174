#include "Dispatch.h"
#include "FormState.h"
#include "FormWindow.h"
#include "Text.h"
#include "Toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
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

    // Frame extents are known only once a window is on screen; until then a
    // new window assumes the frame that the last one had.
    QMargins lastFrame;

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

void TCustomForm::BoundsChanged()
{
    QMargins frame = lastFrame;
    if (handle_->isVisible() && handle_->windowHandle()->isExposed())
        frame = handle_->windowHandle()->frameMargins();
    state_->Frame = frame;
    handle_->resize(std::max(1, Width() - frame.left() - frame.right()),
        std::max(1, Height() - frame.top() - frame.bottom()));
    handle_->move(Left(), Top()); // a window's position is its frame's
}

void TCustomForm::FrameChanged()
{
    if (!state_ || !handle_->isVisible() || !handle_->windowHandle()->isExposed())
        return;
    const QMargins frame = handle_->windowHandle()->frameMargins();
    if (frame == state_->Frame)
        return;
    lastFrame = frame;
    BoundsChanged();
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
        BoundsChanged();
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

void TCustomForm::PublishComponent(
    const char* Name, const std::type_info& Type, std::function<bool(TComponent*)> Bind)
{
    state_->Fields.push_back({ Name, &Type, std::move(Bind) });
}

void TCustomForm::PublishHandler(const char* Name, TNotifyEvent Handler)
{
    state_->Handlers.push_back({ Name, std::move(Handler) });
}

} // namespace forms
