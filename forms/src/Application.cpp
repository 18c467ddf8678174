#include "Accessible.h"
#include "Dispatch.h"
#include "platform/Window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPointer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <forms/Application.h>
#include <forms/Exceptions.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace forms {

namespace detail {

    void CallHandler(const TNotifyEvent& Handler, TObject* Sender) noexcept
    {
        if (!Handler)
            return;
        try {
            Handler(Sender);
        } catch (...) {
            if (TApplication* application = TApplication::Instance())
                application->HandleException(Sender);
            else
                std::fputs("a failure escaped an event handler\n", stderr);
        }
    }

} // namespace detail

namespace {

    // While the toolkit starts, its messages are held back: if it cannot
    // open a display it ends the process, and one plain line should say why.
    struct HeldMessage {
        QtMsgType Type;
        QByteArray Category;
        QString Text;
    };
    std::vector<HeldMessage> heldMessages;
    const char* programName = "";

    void HoldStartupMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (Type != QtFatalMsg) {
            heldMessages.push_back({ Type, Context.category, Text });
            return;
        }
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland))
            std::fprintf(stderr,
                "%s: cannot open a display: DISPLAY is not set (on a headless machine, try xvfb-run)\n",
                programName);
        else
            std::fprintf(stderr, "%s: cannot open a display: %s%s%s could not be reached\n", programName,
                display && *display ? "DISPLAY=" : "WAYLAND_DISPLAY=",
                display && *display ? display : wayland,
                display && *display && wayland && *wayland ? " (nor the Wayland display)" : "");
        std::fflush(stderr);
        std::_Exit(1);
    }

    // Where messages went before the layer watched them.
    QtMessageHandler toolkitHandler = nullptr;

    // The toolkit's notice that it falls back to a runtime directory of its
    // own tells the user nothing they can act on.
    bool Unwanted(const QString& Text)
    {
        return Text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
    }

    bool Set(const char* Name)
    {
        const char* value = std::getenv(Name);
        return value && *value;
    }

    // Natively on Wayland the compositor places every window; through
    // XWayland they stand where they are designed to. So an X display is
    // taken where there is one, unless the user has chosen a platform.
    const char* ChosenPlatform()
    {
        if (std::getenv("QT_QPA_PLATFORM") || !Set("DISPLAY"))
            return nullptr;
        return Set("WAYLAND_DISPLAY") ? "xcb;wayland" : "xcb";
    }

    // The toolkit ends the process when the display goes away under it; it
    // is ended here first, with a line of the program's own, for with the
    // display gone there is nothing left to tidy.
    void WatchForLostDisplay(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (Text.contains(QLatin1String("connection broke"))) {
            std::fprintf(
                stderr, "%s: the display has gone away (%s); ending\n", programName, qPrintable(Text));
            std::fflush(stderr);
            std::_Exit(1);
        }
        if (!Unwanted(Text))
            toolkitHandler(Type, Context, Text);
    }

    // Fontconfig reads its configuration, and the toolkit fills its font
    // database from it, on first use: inside the first paint. On a thread,
    // both run alongside the first window's building and mapping. The thread
    // starts once the toolkit has started and the environment is as it
    // stays, for fontconfig reads the environment and nothing guards that
    // against a change. It is joined at the first paint event, which comes
    // after the window's backing store is made, so that a display lost
    // meanwhile fails where it would without the thread.
    class FontsAwaited : public QObject {
    public:
        FontsAwaited()
            : thread_([] { QFontDatabase::families(); })
        {
        }
        ~FontsAwaited() override { Await(); }

        void Await()
        {
            if (thread_.joinable())
                thread_.join();
        }

    protected:
        bool eventFilter(QObject* Watched, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint) {
                Await();
                QCoreApplication::instance()->removeEventFilter(this);
            }
            return QObject::eventFilter(Watched, Event);
        }

    private:
        std::thread thread_;
    };

    // What the start leaves out, or does alongside, because the program does
    // not need it in line: the cuts. HANDOFF_START_CUTS names the ones to take
    // ("fonts", "input-method", "bus", "gtk-bridge", comma-separated); unset,
    // all are taken. The benchmark compares them one by one.
    bool CutWanted(const char* Name)
    {
        const char* list = std::getenv("HANDOFF_START_CUTS");
        if (!list)
            return true;
        const std::string_view cuts(list), name(Name);
        for (size_t at = 0; at <= cuts.size();) {
            const size_t end = std::min(cuts.find(',', at), cuts.size());
            if (cuts.substr(at, end - at) == name)
                return true;
            at = end + 1;
        }
        return false;
    }

    // Where libdbus looks for dbus-launch: its own directory, then the PATH.
    bool CanAutolaunchBus()
    {
        if (access("/usr/bin/dbus-launch", X_OK) == 0)
            return true;
        const char* path = std::getenv("PATH");
        const std::string_view directories(path ? path : "");
        for (size_t at = 0; at < directories.size();) {
            const size_t end = std::min(directories.find(':', at), directories.size());
            const std::string tool = std::string(directories.substr(at, end - at)) + "/dbus-launch";
            if (end > at && access(tool.c_str(), X_OK) == 0)
                return true;
            at = end + 1;
        }
        return false;
    }

    // The variables the start sets for the toolkit's start alone, where the
    // user has not set them, to be removed once it has started.
    std::vector<const char*> setForStart;

    void SetForStart(const char* Name, const char* Value)
    {
        if (std::getenv(Name))
            return;
        setenv(Name, Value, 1);
        setForStart.push_back(Name);
    }

    // Owned by the toolkit's application object, which would delete it only
    // after its font database.
    FontsAwaited* fontsAwaited = nullptr;

    // Before the toolkit starts.
    void PrepareStart()
    {
        // The windows have no text entry, so an input method has nothing to
        // compose; one the user names is still loaded.
        if (CutWanted("input-method"))
            SetForStart("QT_IM_MODULE", "none");

        // On GNOME the toolkit's GTK theme starts GTK, whose own accessibility
        // bridge would put a second application of this name, with no
        // windows in it, before a screen reader, and costs the start a
        // connection to the display and one to the accessibility bus. The
        // toolkit's own bridge serves the windows; GTK draws none of them.
        if (CutWanted("gtk-bridge"))
            SetForStart("NO_AT_BRIDGE", "1");

        // With no session bus to be found, libdbus forks dbus-launch to find or
        // start one; where that tool is missing the fork can only fail, so an
        // address that fails at once stands in (the program starts no other
        // program that could miss the variable). An accessibility bus named
        // on the display (AT_SPI_BUS) still serves a screen reader.
        if (CutWanted("bus") && !Set("DBUS_SESSION_BUS_ADDRESS") && !CanAutolaunchBus()) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            struct stat socket { };
            const std::string userBus = std::string(runtime ? runtime : "") + "/bus";
            if (!runtime || !*runtime || stat(userBus.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode))
                setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        }
    }

    // Once the toolkit has started: the variables as the user left them,
    // then the font thread.
    void FinishStart()
    {
        for (const char* name : setForStart)
            unsetenv(name);
        setForStart.clear();
        if (CutWanted("fonts")) {
            fontsAwaited = new FontsAwaited;
            fontsAwaited->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(fontsAwaited);
        }
    }

    // Before the toolkit goes.
    void EndStart()
    {
        if (fontsAwaited)
            fontsAwaited->Await();
        fontsAwaited = nullptr;
    }

} // namespace

TApplication* TApplication::instance_ = nullptr;

TApplication::TApplication(const char* ProgramName)
    : TComponent(nullptr)
    , programName_(ProgramName && *ProgramName ? ProgramName : "handoff")
{
    if (instance_)
        throw EInvalidOperation("There is an application object already");
    instance_ = this;
    argv_[0] = programName_.data();
    title_ = programName_.substr(programName_.find_last_of('/') + 1);
}

TApplication::~TApplication()
{
    if (toolkit_)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EndStart();
    DestroyComponents();
    toolkit_.reset();
    instance_ = nullptr;
}

void TApplication::Initialize()
{
    if (toolkit_)
        return;
    programName = title_.c_str();
    // A standard error that nobody reads must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (const char* platform = ChosenPlatform()) {
        static char option[] = "-platform";
        argv_[1] = option;
        argv_[2] = const_cast<char*>(platform);
        argc_ = 3;
    }
    toolkitHandler = qInstallMessageHandler(HoldStartupMessage);
    PrepareStart();
    toolkit_ = std::make_unique<QApplication>(argc_, argv_);
    FinishStart();
    qInstallMessageHandler(WatchForLostDisplay);
    for (const HeldMessage& message : heldMessages) {
        if (Unwanted(message.Text))
            continue;
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
        toolkitHandler(message.Type, context, message.Text);
    }
    heldMessages.clear();

    // Only the main form's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(detail::AccessibleFactory);
    platform::Start();
}

void TApplication::SetDesktopFileName(const std::string& Name)
{
    QGuiApplication::setDesktopFileName(QString::fromStdString(Name));
}

void TApplication::Run()
{
    if (!toolkit_ || !mainForm_ || terminated_)
        return;
    mainForm_->Show();
    if (!terminated_)
        QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (toolkit_)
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
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
    }
}

void TApplication::ShowException(const std::string& Message)
{
    if (!toolkit_) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), Message.c_str());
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
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), failure.what());
    } catch (...) {
    }
    HandleException(this);
    Terminate();
}

} // namespace forms
