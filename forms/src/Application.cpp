// The application object: the main form, the run and its end, and the failures it reports.

#include "Accessible.h"
#include "Dispatch.h"
#include "describe/ReadAhead.h"
#include "platform/Window.h"
#include "start/Messages.h"
#include "start/Startup.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <exception>
#include <forms/Application.h>
#include <forms/Exceptions.h>
#include <string_view>

namespace forms {

namespace {

    // The program's name as its user knows it: the file's name, on either
    // kind of path, without Windows' ".exe".
    std::string TitleOf(const std::string& ProgramName)
    {
        std::string title = ProgramName.substr(ProgramName.find_last_of("/\\") + 1);
        constexpr std::string_view exe = ".exe";
        if (title.size() > exe.size()
            && std::equal(exe.rbegin(), exe.rend(), title.rbegin(),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            title.resize(title.size() - exe.size());
        return title;
    }

} // namespace

// The one application object, for Instance().
TApplication* TApplication::instance_ = nullptr;

TApplication::TApplication(const char* ProgramName)
    : TComponent(nullptr)
    , programName_(ProgramName ? ProgramName : "")
    , title_(TitleOf(programName_))
{
    if (instance_)
        throw EInvalidOperation("There is an application object already");
    instance_ = this;
    detail::SetFailureSink(
        [](void* Context, TObject* Sender) noexcept {
            static_cast<TApplication*>(Context)->HandleException(Sender);
        },
        this);
}

TApplication::~TApplication()
{
    if (startup_) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startup_->AwaitFonts();
    }
    DestroyComponents();
    startup_.reset();
    detail::SetFailureSink(nullptr, nullptr);
    instance_ = nullptr;
}

void TApplication::Initialize()
{
    if (startup_)
        return;
    startup_ = std::make_unique<detail::Startup>(programName_, title_, platform::DisplayLost);
    // Only the main form's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(detail::AccessibleFactory);
    platform::Start();
}

// The main form ends the run when it closes.
void TApplication::SetMainForm(TCustomForm* Form)
{
    mainForm_ = Form;
    mainForm_->MakeMainForm([this] { Terminate(); });
}

void TApplication::SetDesktopFileName(const std::string& Name)
{
    QGuiApplication::setDesktopFileName(QString::fromStdString(Name));
}

void TApplication::Run()
{
    if (!startup_ || !mainForm_ || terminated_)
        return;
    mainForm_->Show();
    detail::ReadAheadOnceDrawn(mainForm_->Handle());
    if (!terminated_)
        QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (startup_)
        QCoreApplication::exit(0); // ends every running loop, modal ones included
}

void TApplication::HandleException(TObject*) noexcept
{
    std::string message;
    try {
        throw;
    } catch (const std::exception& failure) {
        message = failure.what();
    } catch (...) {
        message = "An unknown failure occurred";
    }
    try {
        ShowException(message);
    } catch (...) {
        detail::WriteLine(title_, message);
    }
}

void TApplication::ShowException(const std::string& Message)
{
    if (!startup_) {
        detail::WriteLine(title_, Message);
        return;
    }
    const QPointer<QWidget> previous = QApplication::activeWindow();
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = previous;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromUtf8(Message),
        QMessageBox::Ok, parent);
    box.exec();
    // As after a modal form, the activation does not always come back by itself.
    if (previous && previous->isVisible())
        previous->activateWindow();
}

void TApplication::CreateFormFailed() noexcept
{
    exitCode_ = 1;
    try {
        throw;
    } catch (const std::exception& failure) {
        detail::WriteLine(title_, failure.what());
    } catch (...) {
    }
    HandleException(this);
    Terminate();
}

} // namespace forms
