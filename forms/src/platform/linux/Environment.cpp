// What the start sets for the toolkit's start on Linux: the platform, the variables, SIGPIPE.

#include "start/Environment.h"

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace forms::detail {

namespace {

    bool Set(const char* Name)
    {
        const char* value = std::getenv(Name);
        return value && *value;
    }

    // Natively on Wayland the compositor places every window; through
    // XWayland they stand where they are designed to. So an X display is
    // taken where there is one, unless the user has chosen a platform.
    std::string ChosenPlatform()
    {
        if (std::getenv("QT_QPA_PLATFORM") || !Set("DISPLAY"))
            return {};
        return Set("WAYLAND_DISPLAY") ? "xcb;wayland" : "xcb";
    }

    // Where libdbus looks for dbus-launch: the directory it was built for
    // (Debian's /usr/bin), then the PATH.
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

    bool UserBusThere()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        struct stat socket {};
        const std::string userBus = std::string(runtime) + "/bus";
        return stat(userBus.c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode);
    }

} // namespace

StartEnvironment::StartEnvironment()
    : platform_(ChosenPlatform())
{
    // A standard error that nobody reads must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Set for the start alone where the user has not set them.
    const auto setForStart = [this](const char* Name, const char* Value) {
        if (std::getenv(Name))
            return;
        setenv(Name, Value, 1);
        set_.push_back(Name);
    };

    // The windows have no text entry, so an input method has nothing to
    // compose; one the user names is still loaded.
    setForStart("QT_IM_MODULE", "none");

    // On GNOME the toolkit's GTK theme starts GTK, whose own accessibility
    // bridge would put a second application of this name, with no windows
    // in it, before a screen reader, and costs the start a connection to the
    // display and one to the accessibility bus. The toolkit's own bridge
    // serves the windows; GTK draws none of them.
    setForStart("NO_AT_BRIDGE", "1");

    // With no session bus to be found, libdbus forks dbus-launch to find or
    // start one; where that tool is missing the fork can only fail, so an
    // address that fails at once stands in (the layer starts no other
    // program that could miss the variable). An accessibility bus named on
    // the display (AT_SPI_BUS) still serves a screen reader.
    if (!Set("DBUS_SESSION_BUS_ADDRESS") && !CanAutolaunchBus() && !UserBusThere())
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void StartEnvironment::Restore()
{
    for (const char* name : set_)
        unsetenv(name);
    set_.clear();
}

} // namespace forms::detail
