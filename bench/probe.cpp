// Starts a program and watches its windows from outside, through the X
// server alone: when each top-level window is created, mapped, first drawn
// and unmapped. It clicks with XTEST and closes windows the way a
// window manager asks, with WM_DELETE_WINDOW. Nothing of it runs inside the
// program it watches, so the program is measured exactly as it ships.
//
//   bench-probe road   [options] -- PROGRAM [ARGS...]
//   bench-probe cycles [options] -- PROGRAM [ARGS...]
//   bench-probe start  [options] -- PROGRAM [ARGS...]
//
// "road" times the start to the first drawing of the main window, the click
// on its button to the first drawing of the second window, and the click on
// that one's button to the first drawing of the third, and each of them to
// the window's settled frame as well; then it presses the
// third window's button, closes the windows one by one and reads the peak
// resident memory before closing the main window. "cycles" opens the second
// window by a click and closes it again, many times over; with
// --count-allocations it asks the program's allocation counter (bench's
// alloc-count library, preloaded) for its count before and after them.
// "start" only times the first drawing of the main window and closes it, for
// programs that have no second window. Each prints one line of JSON on stdout.
//
// Under a window manager the program's windows are put into frames; the probe
// follows each into its frame and counts only the drawing in the window
// itself (a DAMAGE object on it), not the frame's nor a compositor's. A
// window's frame is settled once its place and size, and those of the
// windows that hold it up to the root, are the ones it ends with, and the
// window has been drawn since its size and mapping last changed.

#include "design.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

namespace {

double Now()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rect {
    int X = 0, Y = 0, W = 0, H = 0;
};

Rect ParseRect(const char* text)
{
    Rect rect;
    if (std::sscanf(text, "%d,%d,%d,%d", &rect.X, &rect.Y, &rect.W, &rect.H) != 4)
        throw Failure(std::string("expected X,Y,W,H, not ") + text);
    return rect;
}

// A window as the server reports it: one made on the root (the program's or
// a window manager's frame) or one of a frame's own. "Drawn" counts only
// drawing after the latest map, so a window shown again is timed afresh.
struct TopLevel {
    Rect Bounds; // on its parent, the border left out
    int Border = 0;
    xcb_window_t Parent = XCB_NONE;
    bool OnRoot = false; // made on the root
    bool Frame = false; // holds a window made on the root: a window manager's
    std::optional<bool> Program; // whether its _NET_WM_PID is the program's
    double Mapped = -1;
    double DrawnSinceMap = -1;
    double Unmapped = -1;
    double Destroyed = -1;
    double Changed = -1; // the latest change of place, size, parent or mapping
    double Resized = -1; // the latest change of size
    std::vector<double> Drawing; // its own drawing since the latest map
    unsigned MapSerial = 0;
    bool IsMapped = false;
    bool OverrideRedirect = false;
    bool InputOnly = false; // is never drawn, so it hides nothing beneath
    std::optional<xcb_get_window_attributes_cookie_t> Attributes;
};

bool operator!=(const Rect& a, const Rect& b)
{
    return a.X != b.X || a.Y != b.Y || a.W != b.W || a.H != b.H;
}

bool Intersect(const Rect& a, const xcb_rectangle_t& b)
{
    return a.X < b.x + b.width && b.x < a.X + a.W && a.Y < b.y + b.height && b.y < a.Y + a.H;
}

class Observer {
public:
    Observer()
    {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_))
            throw Failure("cannot connect to the X server named by DISPLAY");
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!damage || !damage->present)
            throw Failure("the X server lacks the DAMAGE extension");
        if (!xtest || !xtest->present)
            throw Failure("the X server lacks the XTEST extension");
        damageEvent_ = damage->first_event;
        // The extension must be told the version we speak before its first use.
        free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));

        wmProtocols_ = Atom("WM_PROTOCOLS");
        wmDeleteWindow_ = Atom("WM_DELETE_WINDOW");
        netWmName_ = Atom("_NET_WM_NAME");
        netWmPid_ = Atom("_NET_WM_PID");
        netFrameExtents_ = Atom("_NET_FRAME_EXTENTS");
        utf8String_ = Atom("UTF8_STRING");

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        // One damage object on the root sees the drawing in every top-level
        // window, in root coordinates. Made before the program starts, it
        // cannot miss a first drawing, however fast the program draws.
        xcb_damage_create(
            connection_, xcb_generate_id(connection_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        Sync();
        Drain();
        fcntl(xcb_get_file_descriptor(connection_), F_SETFD, FD_CLOEXEC);
    }

    ~Observer()
    {
        KillChild();
        xcb_disconnect(connection_);
    }

    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // Starts the program with its output going to Log; returns the time taken
    // just before the fork.
    double Launch(char** argv, const std::string& log)
    {
        const pid_t parent = getpid();
        const double start = Now();
        child_ = fork();
        if (child_ < 0)
            throw Failure("fork failed");
        if (child_ == 0) {
            // The program must not outlive the probe, whatever ends the probe.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            if (const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644); fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
            execvp(argv[0], argv);
            _exit(127);
        }
        return start;
    }

    pid_t Child() const { return child_; }

    // Waits for the program to end; returns its status, or nothing on timeout.
    std::optional<int> WaitExit(double timeout)
    {
        const double deadline = Now() + timeout;
        while (!exited_) {
            if (Now() > deadline)
                return std::nullopt;
            Pump(std::min(deadline, Now() + 0.005));
        }
        return exitStatus_;
    }

    void KillChild()
    {
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            int status = 0;
            waitpid(child_, &status, 0);
            exited_ = true;
        }
    }

    // Handles every event that arrives until the deadline or until Done holds.
    template <class Predicate>
    bool WaitFor(Predicate Done, double timeout, const char* what)
    {
        const double deadline = Now() + timeout;
        for (;;) {
            Drain();
            if (Done())
                return true;
            if (exited_)
                throw Failure(std::string("the program ended while waiting for ") + what);
            if (Now() > deadline)
                throw Failure(std::string("timed out waiting for ") + what);
            Pump(deadline);
        }
    }

    // How long nothing may happen before a step counts as settled.
    void SetQuiet(double quiet) { quiet_ = quiet; }

    // Waits until the server has reported nothing of the program's windows
    // for a while, so that what the program does after a step is not counted
    // in the next one.
    bool Settle(double timeout = 3.0)
    {
        const double quiet = quiet_;
        const double deadline = Now() + timeout;
        for (;;) {
            Drain();
            const double now = Now();
            if (now - lastActivity_ >= quiet)
                return true;
            if (now > deadline)
                return false;
            Pump(std::min(deadline, lastActivity_ + quiet));
        }
    }

    // The first window mapped after serial Since that has been drawn since.
    xcb_window_t WaitForNewDrawnWindow(unsigned since, double timeout, const char* what)
    {
        xcb_window_t found = XCB_NONE;
        WaitFor(
            [&] {
                unsigned earliest = 0;
                for (auto& [id, window] : windows_)
                    if (window.IsMapped && !window.OverrideRedirect && window.OnRoot && !window.Frame
                        && window.MapSerial > since && window.DrawnSinceMap >= 0
                        && (!found || window.MapSerial < earliest) && IsProgram(window, id)) {
                        found = id;
                        earliest = window.MapSerial;
                    }
                return found != XCB_NONE;
            },
            timeout, what);
        return found;
    }

    void WaitUnmapped(xcb_window_t window, double timeout, const char* what)
    {
        WaitFor([&] { return !windows_[window].IsMapped; }, timeout, what);
    }

    const TopLevel& Window(xcb_window_t id) { return windows_[id]; }
    unsigned MapSerial() const { return mapSerial_; }
    int DestroyedCount() const
    {
        return static_cast<int>(std::count_if(
            windows_.begin(), windows_.end(), [](const auto& entry) { return entry.second.Destroyed >= 0; }));
    }

    // Where the window's client area is on the root and how big it is.
    Rect Geometry(xcb_window_t window)
    {
        Rect rect;
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        if (geometry && origin)
            rect = { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
        free(geometry);
        free(origin);
        return rect;
    }

    // When the window's frame settled: the latest change of place, size or
    // mapping of the window and of those that hold it, or the window's first
    // drawing after its size and mapping last changed, whichever came later.
    // Nothing while the window was not drawn since.
    std::optional<double> Settled(xcb_window_t id)
    {
        const TopLevel& client = windows_[id];
        double changed = client.Changed;
        double shown = client.Mapped;
        for (xcb_window_t at = client.Parent; at != root_;) {
            const auto holder = windows_.find(at);
            if (holder == windows_.end() || !holder->second.IsMapped)
                return std::nullopt;
            changed = std::max(changed, holder->second.Changed);
            shown = std::max(shown, holder->second.Mapped);
            at = holder->second.Parent;
        }
        const double since = std::max(client.Resized, shown);
        const auto drawn = std::find_if(
            client.Drawing.begin(), client.Drawing.end(), [&](double when) { return when >= since; });
        if (drawn == client.Drawing.end())
            return std::nullopt;
        return std::max(changed, *drawn);
    }

    // The outer frame as the window manager says it is (the window with the
    // _NET_FRAME_EXTENTS it publishes), else the window that holds it on the
    // root, border included.
    Rect Outer(xcb_window_t window)
    {
        Rect client = Geometry(window);
        auto* reply = xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, window, netFrameExtents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (reply && xcb_get_property_value_length(reply) == 16) {
            const auto* extents = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
            const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
            free(reply);
            return { client.X - left, client.Y - top, client.W + left + right, client.H + top + bottom };
        }
        free(reply);
        xcb_window_t top = window;
        for (;;) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, top), nullptr);
            if (!tree)
                return client;
            const xcb_window_t parent = tree->parent;
            free(tree);
            if (parent == root_ || parent == XCB_NONE)
                break;
            top = parent;
        }
        if (top == window)
            return client;
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, top), nullptr);
        if (!geometry)
            return client;
        const Rect frame { geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
            geometry->height + 2 * geometry->border_width };
        free(geometry);
        return frame;
    }

    std::string Title(xcb_window_t window)
    {
        std::string title = Property(window, netWmName_, utf8String_);
        return title.empty() ? Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
    }

    // A hash of the pixels in a part of a window, to tell whether it changed.
    uint64_t Pixels(xcb_window_t window, Rect part)
    {
        auto* image = xcb_get_image_reply(connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(part.X),
                static_cast<int16_t>(part.Y), static_cast<uint16_t>(part.W), static_cast<uint16_t>(part.H),
                ~0u),
            nullptr);
        if (!image)
            throw Failure("cannot read a window's pixels");
        uint64_t hash = 14695981039346656037ull;
        const uint8_t* data = xcb_get_image_data(image);
        for (int i = 0; i < xcb_get_image_data_length(image); ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
        free(image);
        return hash;
    }

    // Puts the pointer on the centre of a part of a window's client area.
    void PointAt(xcb_window_t window, Rect part)
    {
        const Rect at = Geometry(window);
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
            static_cast<int16_t>(at.X + part.X + part.W / 2),
            static_cast<int16_t>(at.Y + part.Y + part.H / 2), 0);
        Sync();
    }

    // A press and release of the first button where the pointer is, sent
    // together, the release taken at once or after a delay; returns the time
    // just before sending. (Under openbox a press and release taken at the
    // same moment on a window just shown can go unseen: the third window's
    // button, which is not timed, is clicked with a delay.)
    double Click(uint32_t releaseAfterMs = 0)
    {
        const double at = Now();
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // XTEST's time is a delay before the server takes the event.
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, releaseAfterMs, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
        return at;
    }

    // What a window manager sends for the close box.
    void RequestClose(xcb_window_t window)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = wmProtocols_;
        message.data.data32[0] = wmDeleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(
            connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    void Sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (!reply)
            throw Failure(std::string("cannot intern ") + name);
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }

    std::string Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1024), nullptr);
        std::string value;
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<size_t>(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return value;
    }

    // Handles what has arrived already, without blocking.
    void Drain()
    {
        if (xcb_connection_has_error(connection_))
            throw Failure("the connection to the X server broke");
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            Handle(event, Now());
            free(event);
        }
        for (auto& [id, window] : windows_) {
            if (!window.Attributes)
                continue;
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(connection_, window.Attributes->sequence, &reply, &error))
                continue;
            if (reply)
                window.InputOnly = static_cast<xcb_get_window_attributes_reply_t*>(reply)->_class
                    == XCB_WINDOW_CLASS_INPUT_ONLY;
            free(reply);
            free(error);
            window.Attributes.reset();
        }
        Reap();
    }

    // The server stacks a new top-level window above its siblings, and a
    // restacked one right above the sibling that it names.
    void Restack(xcb_window_t window, std::optional<xcb_window_t> above)
    {
        std::erase(stack_, window);
        if (!above)
            return;
        const auto sibling = std::find(stack_.begin(), stack_.end(), *above);
        stack_.insert(*above == XCB_NONE || sibling == stack_.end() ? stack_.begin() : sibling + 1, window);
    }

    // A drawing on the root shows in the topmost mapped window that it
    // touches. It is that window's own drawing where the window is the
    // program's, on the root; in a frame, only the window's own damage counts.
    void Drawn(const xcb_rectangle_t& area, double at)
    {
        for (auto id = stack_.rbegin(); id != stack_.rend(); ++id) {
            TopLevel& window = windows_[*id];
            if (window.IsMapped && !window.InputOnly && Intersect(window.Bounds, area)) {
                if (!window.Frame)
                    OwnDrawing(window, at);
                return;
            }
        }
    }

    void OwnDrawing(TopLevel& window, double at)
    {
        if (window.DrawnSinceMap < 0)
            window.DrawnSinceMap = at;
        window.Drawing.push_back(at);
        lastActivity_ = at;
    }

    // Reports a window's changes of place, size and mapping, those of the
    // windows inside it, and, for one on the root, its own drawing.
    void Watch(xcb_window_t window, bool onRoot)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        if (onRoot)
            xcb_damage_create(
                connection_, xcb_generate_id(connection_), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
    }

    // A window made on the root has gone into a frame: every window between
    // it and the root is a window manager's and is watched from now on.
    void Follow(xcb_window_t parent, double at)
    {
        while (parent != root_ && parent != XCB_NONE) {
            TopLevel& holder = windows_[parent];
            holder.Frame = true;
            if (holder.Parent == XCB_NONE) {
                Watch(parent, false);
                auto* geometry
                    = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent), nullptr);
                auto* attributes = xcb_get_window_attributes_reply(
                    connection_, xcb_get_window_attributes(connection_, parent), nullptr);
                auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
                if (geometry) {
                    holder.Bounds = { geometry->x, geometry->y, geometry->width, geometry->height };
                    holder.Border = geometry->border_width;
                }
                if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
                    holder.IsMapped = true;
                    holder.Mapped = at;
                }
                holder.Changed = at;
                holder.Parent = tree ? tree->parent : XCB_NONE;
                free(geometry);
                free(attributes);
                free(tree);
            }
            parent = holder.Parent;
        }
    }

    bool IsProgram(TopLevel& window, xcb_window_t id)
    {
        if (window.Program)
            return *window.Program;
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, id, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // A window without the property is taken for the program's: the
        // floor sets none.
        bool program = true;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            program = *static_cast<const uint32_t*>(xcb_get_property_value(reply))
                == static_cast<uint32_t>(child_);
            window.Program = program;
        }
        free(reply);
        return program;
    }

    // Blocks until something arrives or the deadline passes; the wait is cut
    // short now and then to notice the program's end.
    void Pump(double deadline)
    {
        Drain();
        const double wait = std::clamp(deadline - Now(), 0.0, 0.005);
        pollfd fd { xcb_get_file_descriptor(connection_), POLLIN, 0 };
        poll(&fd, 1, static_cast<int>(wait * 1000.0) + (wait > 0 ? 1 : 0));
        Drain();
    }

    void Reap()
    {
        if (child_ <= 0 || exited_)
            return;
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            exited_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }

    void Handle(xcb_generic_event_t* event, double at)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0)
            return; // An error: a damage object for an input-only window, which is never drawn.
        if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
            const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (damage->drawable == root_) {
                Drawn(damage->area, at);
                return;
            }
            const auto found = windows_.find(damage->drawable);
            if (found != windows_.end() && found->second.IsMapped && !found->second.Frame)
                OwnDrawing(found->second, at);
            return;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
            const bool onRoot = create->parent == root_;
            if (!onRoot && !windows_.count(create->parent))
                break;
            TopLevel& window = windows_[create->window];
            window = TopLevel {};
            window.Bounds = { create->x, create->y, create->width, create->height };
            window.Border = create->border_width;
            window.Parent = create->parent;
            window.OnRoot = onRoot;
            window.Frame = !onRoot;
            window.Changed = at;
            window.OverrideRedirect = create->override_redirect;
            Watch(create->window, onRoot && !create->override_redirect);
            if (onRoot) {
                window.Attributes = xcb_get_window_attributes(connection_, create->window);
                xcb_flush(connection_);
                std::erase(stack_, create->window);
                stack_.push_back(create->window);
            }
            lastActivity_ = at;
            break;
        }
        case XCB_MAP_NOTIFY: {
            // Each comes twice, to the window and to its parent.
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (const auto found = windows_.find(map->window);
                found != windows_.end() && !found->second.IsMapped) {
                TopLevel& window = found->second;
                window.IsMapped = true;
                window.Mapped = at;
                window.Changed = at;
                window.DrawnSinceMap = -1;
                window.Drawing.clear();
                window.MapSerial = ++mapSerial_;
                window.OverrideRedirect = map->override_redirect;
                lastActivity_ = at;
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (const auto found = windows_.find(unmap->window);
                found != windows_.end() && found->second.IsMapped) {
                found->second.IsMapped = false;
                found->second.Unmapped = at;
                found->second.Changed = at;
                lastActivity_ = at;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroy = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (const auto found = windows_.find(destroy->window); found != windows_.end()) {
                found->second.IsMapped = false;
                found->second.Destroyed = at;
            }
            Restack(destroy->window, std::nullopt);
            lastActivity_ = at;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // A window manager's own, sent to the window, tells where it is on
            // the root; the server's tell the truth.
            if (event->response_type & 0x80)
                break;
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (const auto found = windows_.find(configure->window); found != windows_.end()) {
                TopLevel& window = found->second;
                const Rect bounds { configure->x, configure->y, configure->width, configure->height };
                if (bounds != window.Bounds || configure->border_width != window.Border) {
                    if (bounds.W != window.Bounds.W || bounds.H != window.Bounds.H)
                        window.Resized = at;
                    window.Changed = at;
                    window.Bounds = bounds;
                    window.Border = configure->border_width;
                    lastActivity_ = at;
                }
                if (window.Parent == root_)
                    Restack(configure->window, configure->above_sibling);
            }
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* circulate = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
            if (windows_.count(circulate->window) && windows_[circulate->window].Parent == root_) {
                std::erase(stack_, circulate->window);
                if (circulate->place == XCB_PLACE_ON_TOP)
                    stack_.push_back(circulate->window);
                else
                    stack_.insert(stack_.begin(), circulate->window);
            }
            lastActivity_ = at;
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            // A window taken off the root is followed into its frame.
            const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            const auto found = windows_.find(reparent->window);
            if (found == windows_.end() || found->second.Parent == reparent->parent)
                break;
            TopLevel& window = found->second;
            window.Parent = reparent->parent;
            window.Bounds.X = reparent->x;
            window.Bounds.Y = reparent->y;
            window.Changed = at;
            lastActivity_ = at;
            if (reparent->parent == root_) {
                std::erase(stack_, reparent->window);
                stack_.push_back(reparent->window);
            } else {
                Restack(reparent->window, std::nullopt);
                if (window.OnRoot && !window.Frame)
                    Follow(reparent->parent, at);
            }
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
    xcb_atom_t wmProtocols_ = XCB_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_NONE;
    xcb_atom_t netWmName_ = XCB_NONE;
    xcb_atom_t netWmPid_ = XCB_NONE;
    xcb_atom_t netFrameExtents_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    std::map<xcb_window_t, TopLevel> windows_;
    std::vector<xcb_window_t> stack_; // the top-level windows, bottom first
    unsigned mapSerial_ = 0;
    double lastActivity_ = 0;
    double quiet_ = 0.05;
    pid_t child_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
};

// The peak and the present resident set of a process, in KiB.
std::pair<long, long> Memory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long peak = -1;
    long present = -1;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("VmRSS:", 0) == 0)
            present = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return { peak, present };
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            quoted += c;
    }
    return quoted + "\"";
}

std::string Describe(Observer& observer, xcb_window_t window)
{
    const Rect at = observer.Geometry(window);
    const Rect outer = observer.Outer(window);
    char text[300];
    std::snprintf(text, sizeof text,
        "{\"title\":%s,\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"outer\":[%d,%d,%d,%d]}",
        Quoted(observer.Title(window)).c_str(), at.X, at.Y, at.W, at.H, outer.X, outer.Y, outer.W, outer.H);
    return text;
}

Rect ButtonOf(const design::Window& Window)
{
    const design::Rect& bounds = Window.Button.Bounds;
    return { bounds.Left, bounds.Top, bounds.Width, bounds.Height };
}

struct Options {
    std::string Mode;
    // Where the descriptions place the buttons (design.h, generated from them).
    Rect Buttons[3]
        = { ButtonOf(design::Windows[0]), ButtonOf(design::Windows[1]), ButtonOf(design::Windows[2]) };
    std::optional<Rect> Changes; // a part of the second window that the road should change
    int Cycles = 1000;
    bool CountAllocations = false;
    double StartTimeout = 30;
    double StepTimeout = 10;
    double Quiet = 0.05;
    std::string Shoot; // a directory for photographs of the screen at each settled frame
    std::string Log = "/dev/null";
    char** Program = nullptr;
};

Options Parse(int argc, char** argv)
{
    Options options;
    if (argc < 2)
        throw Failure("usage: bench-probe road|cycles [--button1 X,Y,W,H] [--button2 ...] [--button3 ...] "
                      "[--changes X,Y,W,H] [--cycles N] [--count-allocations] [--quiet SECONDS] [--shoot "
                      "DIR] [--log FILE] "
                      "-- PROGRAM [ARGS...]");
    options.Mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            options.Program = argv + i + 1;
            break;
        }
        if (option == "--count-allocations") {
            options.CountAllocations = true;
            continue;
        }
        if (i + 1 >= argc)
            throw Failure("missing a value after " + option);
        const char* value = argv[++i];
        if (option.rfind("--button", 0) == 0 && option.size() == 9 && option[8] >= '1' && option[8] <= '3')
            options.Buttons[option[8] - '1'] = ParseRect(value);
        else if (option == "--changes")
            options.Changes = ParseRect(value);
        else if (option == "--cycles")
            options.Cycles = std::atoi(value);
        else if (option == "--log")
            options.Log = value;
        else if (option == "--step-timeout")
            options.StepTimeout = std::atof(value);
        else if (option == "--quiet")
            options.Quiet = std::atof(value);
        else if (option == "--shoot")
            options.Shoot = value;
        else
            throw Failure("unknown option " + option);
    }
    if (!options.Program || !*options.Program)
        throw Failure("no program to run after --");
    if (options.Mode != "road" && options.Mode != "cycles" && options.Mode != "start")
        throw Failure("the mode is road, cycles or start, not " + options.Mode);
    return options;
}

double Ms(double seconds)
{
    return seconds * 1000.0;
}

// Once nothing has changed for a while, the time from Since to the window's
// settled frame, as a JSON member.
// With --shoot, the screen is photographed then, as a user sees it, and the
// settled time is given on the monotonic clock too, for a comparison with
// what others saw.
std::string SettledJson(
    Observer& observer, const Options& options, xcb_window_t window, double since, const std::string& key)
{
    observer.Settle();
    const std::optional<double> settled = observer.Settled(window);
    char text[160];
    if (!settled)
        std::snprintf(text, sizeof text, "\"%s\":null,", key.c_str());
    else if (options.Shoot.empty())
        std::snprintf(text, sizeof text, "\"%s\":%.3f,", key.c_str(), Ms(*settled - since));
    else
        std::snprintf(text, sizeof text, "\"%s\":%.3f,\"%s_at\":%.6f,", key.c_str(), Ms(*settled - since),
            key.c_str(), *settled);
    if (!options.Shoot.empty()) {
        const std::string command = "import -window root '" + options.Shoot + "/" + key + ".png'";
        if (std::system(command.c_str()) != 0)
            throw Failure("could not photograph the screen: " + command);
        observer.Settle();
    }
    return text;
}

// Starts the program and waits for its main window's first drawing, then for
// its frame to settle.
xcb_window_t Start(Observer& observer, const Options& options, std::string& json)
{
    const unsigned before = observer.MapSerial();
    const double start = observer.Launch(options.Program, options.Log);
    const xcb_window_t main = observer.WaitForNewDrawnWindow(before, options.StartTimeout, "the main window");
    const TopLevel& window = observer.Window(main);
    char text[200];
    std::snprintf(text, sizeof text, "\"pid\":%d,\"start_to_map_ms\":%.3f,\"start_to_paint_ms\":%.3f,",
        observer.Child(), Ms(window.Mapped - start), Ms(window.DrawnSinceMap - start));
    json += text;
    json += SettledJson(observer, options, main, start, "start_to_settled_ms");
    return main;
}

// Clicks a button of a window and waits for the window it opens to be drawn,
// then for its frame to settle.
xcb_window_t Open(Observer& observer, const Options& options, xcb_window_t from, Rect button, const char* key,
    std::string& json)
{
    observer.PointAt(from, button);
    observer.Settle();
    const unsigned before = observer.MapSerial();
    const double clicked = observer.Click();
    const xcb_window_t opened = observer.WaitForNewDrawnWindow(before, options.StepTimeout, key);
    char text[120];
    std::snprintf(
        text, sizeof text, "\"%s_ms\":%.3f,", key, Ms(observer.Window(opened).DrawnSinceMap - clicked));
    json += text;
    json += SettledJson(observer, options, opened, clicked, std::string(key) + "_settled_ms");
    return opened;
}

void Close(Observer& observer, const Options& options, xcb_window_t window, const char* what)
{
    observer.RequestClose(window);
    observer.WaitUnmapped(window, options.StepTimeout, what);
    observer.Settle();
}

void Finish(Observer& observer, xcb_window_t main, const Options& options, std::string& json)
{
    observer.RequestClose(main);
    const std::optional<int> status = observer.WaitExit(options.StepTimeout);
    if (!status)
        throw Failure("the program did not end when its main window was closed");
    char text[120];
    std::snprintf(text, sizeof text, "\"exit_status\":%d}", *status);
    json += text;
}

void Road(Observer& observer, const Options& options)
{
    std::string json = "{\"mode\":\"road\",";
    const xcb_window_t main = Start(observer, options, json);
    json += "\"main\":" + Describe(observer, main) + ",";

    const xcb_window_t second = Open(observer, options, main, options.Buttons[0], "click_second", json);
    json += "\"second\":" + Describe(observer, second) + ",";
    std::optional<uint64_t> before;
    if (options.Changes)
        before = observer.Pixels(second, *options.Changes);

    const xcb_window_t third = Open(observer, options, second, options.Buttons[1], "click_third", json);
    json += "\"third\":" + Describe(observer, third) + ",";

    observer.PointAt(third, options.Buttons[2]);
    observer.Settle();
    observer.Click(30);
    observer.Settle();
    Close(observer, options, third, "the third window to close");
    if (before)
        json += std::string("\"second_changed\":")
            + (observer.Pixels(second, *options.Changes) != *before ? "true" : "false") + ",";
    Close(observer, options, second, "the second window to close");

    const auto [peak, present] = Memory(observer.Child());
    json += "\"vm_hwm_kib\":" + std::to_string(peak) + ",\"vm_rss_kib\":" + std::to_string(present) + ",";
    Finish(observer, main, options, json);
    std::printf("%s\n", json.c_str());
}

// The preloaded counter writes its count to its log on SIGUSR2; the program
// is idle then, so what it writes is the count between two asks.
void AskForCount(Observer& observer)
{
    kill(observer.Child(), SIGUSR2);
    usleep(100 * 1000);
    observer.Settle();
}

void StartOnly(Observer& observer, const Options& options)
{
    std::string json = "{\"mode\":\"start\",";
    const xcb_window_t main = Start(observer, options, json);
    json += "\"main\":" + Describe(observer, main) + ",";
    Finish(observer, main, options, json);
    std::printf("%s\n", json.c_str());
}

void Cycles(Observer& observer, const Options& options)
{
    std::string json = "{\"mode\":\"cycles\",";
    const xcb_window_t main = Start(observer, options, json);
    observer.PointAt(main, options.Buttons[0]);
    observer.Settle();
    const auto [startPeak, startPresent] = Memory(observer.Child());

    // Back to back: what the program still does after one cycle is part of
    // the cost of the next.
    std::vector<double> cycles;
    std::vector<double> opens;
    cycles.reserve(static_cast<size_t>(options.Cycles));
    if (options.CountAllocations)
        AskForCount(observer);
    const double first = Now();
    for (int i = 0; i < options.Cycles; ++i) {
        const unsigned before = observer.MapSerial();
        const double clicked = observer.Click();
        const xcb_window_t opened
            = observer.WaitForNewDrawnWindow(before, options.StepTimeout, "the second window");
        opens.push_back(Ms(observer.Window(opened).DrawnSinceMap - clicked));
        observer.RequestClose(opened);
        observer.WaitUnmapped(opened, options.StepTimeout, "the second window to close");
        cycles.push_back(Ms(Now() - clicked));
    }
    const double total = Now() - first;
    observer.Settle();
    if (options.CountAllocations)
        AskForCount(observer);
    const auto [peak, present] = Memory(observer.Child());

    char text[400];
    std::snprintf(text, sizeof text,
        "\"cycles\":%d,\"total_s\":%.4f,\"windows_destroyed\":%d,\"vm_rss_before_kib\":%ld,"
        "\"vm_rss_after_kib\":%ld,\"vm_hwm_kib\":%ld,",
        options.Cycles, total, observer.DestroyedCount(), startPresent, present, peak);
    json += text;
    auto list = [](const std::vector<double>& values) {
        std::string out = "[";
        char number[32];
        for (size_t i = 0; i < values.size(); ++i) {
            std::snprintf(number, sizeof number, "%s%.3f", i ? "," : "", values[i]);
            out += number;
        }
        return out + "]";
    };
    json += "\"cycle_ms\":" + list(cycles) + ",\"open_ms\":" + list(opens) + ",";
    Finish(observer, main, options, json);
    std::printf("%s\n", json.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const Options options = Parse(argc, argv);
        Observer observer;
        observer.SetQuiet(options.Quiet);
        try {
            if (options.Mode == "road")
                Road(observer, options);
            else if (options.Mode == "start")
                StartOnly(observer, options);
            else
                Cycles(observer, options);
        } catch (...) {
            observer.KillChild();
            throw;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench-probe: %s\n", failure.what());
        return 1;
    }
}
