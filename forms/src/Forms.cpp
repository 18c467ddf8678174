// Forms: showing, modal showing, release, and closing.

#include "Dispatch.h"
#include "FormState.h"
#include "FormWindow.h"
#include "Text.h"
#include "Toolkit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <forms/Exceptions.h>
#include <forms/Forms.h>

namespace forms {

// Destroys a released form once control is back in the event loop that ran
// the handler that released it, or in an outer one, never in a loop started
// later. The toolkit's deferred deletion keeps to that but for a deletion
// asked while no loop runs, which some of its versions carry out in the next
// loop to run, a nested one too. So the token has a stand-in deleted later
// in its place, and when that comes too deep, it has another deleted once
// that loop has nothing to do: asked from there, between events, the
// deletion waits for that loop to end.
class ReleaseToken final : public QObject {
public:
    explicit ReleaseToken(TCustomForm* Form)
        : form_(Form)
        , depth_(QThread::currentThread()->loopLevel())
    {
        AskDeletion();
    }
    ~ReleaseToken() override
    {
        firing_ = true;
        if (standIn_) {
            QObject::disconnect(standIn_, nullptr, this, nullptr);
            delete standIn_;
        }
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
    void AskDeletion()
    {
        QObject::disconnect(idle_);
        QObject::disconnect(quit_);
        standIn_ = new QObject;
        QObject::connect(standIn_, &QObject::destroyed, this, [this] { StandInDeleted(); });
        standIn_->deleteLater();
    }

    void StandInDeleted()
    {
        standIn_ = nullptr;
        if (QThread::currentThread()->loopLevel() <= depth_) {
            delete this;
            return;
        }
        idle_ = QObject::connect(QAbstractEventDispatcher::instance(),
            &QAbstractEventDispatcher::aboutToBlock, this, [this] { AskDeletion(); });
        // A program that ends from within that loop ends it with nothing to do.
        quit_ = QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { AskDeletion(); });
    }

    TCustomForm* form_;
    const int depth_; // of the event loops running when the form was released
    bool firing_ = false;
    QObject* standIn_ = nullptr; // deleted later in the token's place
    QMetaObject::Connection idle_; // while it waits for that loop to have nothing to do
    QMetaObject::Connection quit_;
};

namespace {

    QRect Outer(const TControl& Form)
    {
        return QRect(Form.Left(), Form.Top(), Form.Width(), Form.Height());
    }

    // The window that a modal window is shown over: the modal one open, else
    // the active one, else the main form.
    QWidget* Beneath(QWidget* Window, QWidget* Active)
    {
        QWidget* beneath = QApplication::activeModalWidget();
        if (!beneath)
            beneath = Active;
        if (!beneath)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* form = dynamic_cast<FormWindow*>(window); form && form->Form().IsMainForm())
                    beneath = window;
        return beneath && beneath != Window && beneath->isVisible() ? beneath : nullptr;
    }

} // namespace

TCustomForm::TCustomForm(const TFormCreation& Creation)
    : TControl(Creation.Owner, nullptr, new FormWindow(*this))
    , state_(std::make_unique<detail::FormState>())
{
    form_ = this;
    auto* window = static_cast<FormWindow*>(handle_);
    state_->Window = platform::MakeWindow(*window, [window] { window->NativeWindowDestroyed(); });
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
    state_->Window->MoveTo(Outer(*this));
    state_->Placed = true;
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
        if (state_->Placed) {
            state_->Window->ShowAgain();
        } else {
            state_->Window->ShowAt(Outer(*this));
            state_->Placed = true;
        }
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
    state_->Window->StayAbove(Beneath(handle_, previous));
    Show();
    if (modalResult_ == mrNone) // which the form's OnShow may have set
        loop.exec(QEventLoop::DialogExec);
    // A loop that ends without a result, as every loop does when the
    // program ends, ends as the close box would.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;

    // The toolkit does not always hand the activation back by itself, nor
    // does every window manager when a window has been destroyed.
    if ((handle_->isActiveWindow() || !QApplication::activeWindow()) && previous && previous != handle_) {
        handle_->hide();
        previous->raise();
        previous->activateWindow();
    }
    return modalResult_;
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
}

bool TCustomForm::CloseRequested()
{
    if (Blocked())
        return false;
    if (state_->ModalLoop) {
        SetModalResult(mrCancel);
        return false; // ShowModal hides it once its loop has ended
    }
    if (state_->EndRun)
        state_->EndRun();
    return true;
}

// A window destroyed from outside is closed with no say: a modal one ends
// with mrCancel, the main one ends the program.
void TCustomForm::WindowDestroyed()
{
    if (state_->ModalLoop)
        SetModalResult(mrCancel);
    else if (state_->EndRun)
        state_->EndRun();
}

void TCustomForm::MakeMainForm(std::function<void()> EndRun)
{
    state_->EndRun = std::move(EndRun);
}

bool TCustomForm::IsMainForm() const
{
    return static_cast<bool>(state_->EndRun);
}

} // namespace forms
