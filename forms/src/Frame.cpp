#include "Frame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace forms::detail {

namespace {

    using namespace std::chrono_literals;

    // A window manager that answers the frame request does so within a
    // round trip or two, mutter once it has settled after its start (about
    // 0.1 s). One that says it answers but does not (fluxbox) costs this
    // much once, and is not asked again.
    constexpr auto FrameAnswerWait = 300ms;
    // How long a move or resize of a managed window may take the window
    // manager (fluxbox does the two apart, slowly on a busy machine) before
    // the window is drawn regardless.
    constexpr auto PlacementWait = 1000ms;
    constexpr auto Poll = 1ms;

    template <class Reply>
    using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

    template <class Reply>
    ReplyPtr<Reply> Own(Reply* Value)
    {
        return ReplyPtr<Reply>(Value, &std::free);
    }

    struct X11 {
        xcb_connection_t* Connection = nullptr;
        xcb_window_t Window = 0;
        xcb_window_t Root = 0;
        double Ratio = 1; // device pixels per device-independent pixel
    };

    // The toolkit's connection to the X server; none away from X11.
    xcb_connection_t* Connection()
    {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return native ? native->connection() : nullptr;
    }

    // The window's own X window, or where it has none yet, none.
    std::optional<X11> Display(QWidget& Window, bool Made = true)
    {
        xcb_connection_t* connection = Connection();
        if (!connection || (Made && !Window.windowHandle()))
            return std::nullopt;
        X11 x11;
        x11.Connection = connection;
        x11.Window = Made ? static_cast<xcb_window_t>(Window.winId()) : xcb_window_t(XCB_WINDOW_NONE);
        x11.Root = xcb_setup_roots_iterator(xcb_get_setup(x11.Connection)).data->root;
        x11.Ratio = Made ? Window.windowHandle()->devicePixelRatio() : Window.devicePixelRatio();
        return x11;
    }

    // An atom stays what it is while the connection lasts, so each is asked
    // of the X server once rather than on every look at a frame. Names are
    // the program's own literals, which last as long.
    xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name)
    {
        static std::map<std::pair<xcb_connection_t*, std::string_view>, xcb_atom_t> known;
        const auto key = std::make_pair(Connection, std::string_view(Name));
        if (const auto found = known.find(key); found != known.end())
            return found->second;
        const auto reply = Own(xcb_intern_atom_reply(Connection,
            xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr));
        if (!reply)
            return XCB_ATOM_NONE;
        known.emplace(key, reply->atom);
        return reply->atom;
    }

    // _NET_FRAME_EXTENTS: left, right, top, bottom, in device pixels.
    std::optional<QMargins> PublishedExtents(const X11& X, xcb_atom_t Extents)
    {
        const auto reply = Own(xcb_get_property_reply(X.Connection,
            xcb_get_property(X.Connection, 0, X.Window, Extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
            return std::nullopt;
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
    }

    xcb_window_t Parent(const X11& X, xcb_window_t Window)
    {
        const auto reply
            = Own(xcb_query_tree_reply(X.Connection, xcb_query_tree(X.Connection, Window), nullptr));
        return reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
    }

    // The client area on the screen, in device pixels.
    std::optional<QRect> ClientOnScreen(const X11& X)
    {
        const auto geometry
            = Own(xcb_get_geometry_reply(X.Connection, xcb_get_geometry(X.Connection, X.Window), nullptr));
        const auto origin = Own(xcb_translate_coordinates_reply(
            X.Connection, xcb_translate_coordinates(X.Connection, X.Window, X.Root, 0, 0), nullptr));
        if (!geometry || !origin)
            return std::nullopt;
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    // The margins between the client and the window that the window
    // manager put around it, the one just beneath the root.
    std::optional<QMargins> FrameWindowMargins(const X11& X)
    {
        xcb_window_t frame = X.Window;
        for (xcb_window_t parent = Parent(X, frame); parent != X.Root; parent = Parent(X, frame)) {
            if (parent == XCB_WINDOW_NONE)
                return std::nullopt;
            frame = parent;
        }
        const auto outer
            = Own(xcb_get_geometry_reply(X.Connection, xcb_get_geometry(X.Connection, frame), nullptr));
        const std::optional<QRect> client = ClientOnScreen(X);
        if (!outer || !client)
            return std::nullopt;
        const int border = outer->border_width;
        const QRect around(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border);
        return QMargins(client->left() - around.left(), client->top() - around.top(),
            around.right() - client->right(), around.bottom() - client->bottom());
    }

    QMargins ToIndependent(const QMargins& Native, double Ratio)
    {
        const auto scale = [Ratio](int Value) { return int(std::lround(Value / Ratio)); };
        return QMargins(
            scale(Native.left()), scale(Native.top()), scale(Native.right()), scale(Native.bottom()));
    }

    xcb_get_property_cookie_t AskSupported(xcb_connection_t* Connection, xcb_window_t Root)
    {
        return xcb_get_property(
            Connection, 0, Root, Atom(Connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096);
    }

    bool Lists(const xcb_get_property_reply_t* Supported, xcb_atom_t Wanted)
    {
        if (!Supported || Supported->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(Supported));
        const int count = xcb_get_property_value_length(Supported) / 4;
        return std::find(atoms, atoms + count, Wanted) != atoms + count;
    }

    bool Supported(const X11& X, xcb_atom_t Wanted)
    {
        const auto reply
            = Own(xcb_get_property_reply(X.Connection, AskSupported(X.Connection, X.Root), nullptr));
        return Lists(reply.get(), Wanted);
    }

    // What the X server tells of the window manager.
    struct Manager {
        bool Redirects = true; // it takes the root's windows to frame them
        xcb_window_t Check = XCB_WINDOW_NONE; // its check window, which tells one from another
        bool AnswersRequests = false; // it says it answers _NET_REQUEST_FRAME_EXTENTS
    };

} // namespace

// The questions in flight, all three at once.
struct ManagerQuestions::Asked {
    xcb_connection_t* Connection;
    std::chrono::steady_clock::time_point When;
    xcb_get_window_attributes_cookie_t Root;
    xcb_get_property_cookie_t Check;
    xcb_get_property_cookie_t Supported;

    explicit Asked(xcb_connection_t* Connection)
        : Connection(Connection)
        , When(std::chrono::steady_clock::now())
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
        Root = xcb_get_window_attributes(Connection, root);
        Check = xcb_get_property(
            Connection, 0, root, Atom(Connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        Supported = AskSupported(Connection, root);
        xcb_flush(Connection);
    }

    Manager Read() const
    {
        Manager manager;
        const auto root = Own(xcb_get_window_attributes_reply(Connection, Root, nullptr));
        const auto check = Own(xcb_get_property_reply(Connection, Check, nullptr));
        const auto supported = Own(xcb_get_property_reply(Connection, Supported, nullptr));
        manager.Redirects = !root || (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        if (check && xcb_get_property_value_length(check.get()) == 4)
            manager.Check = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
        manager.AnswersRequests = Lists(supported.get(), Atom(Connection, "_NET_REQUEST_FRAME_EXTENTS"));
        return manager;
    }

    // Answers that nobody reads would wait in the connection as long as it
    // lasts.
    void Drop() const
    {
        if (Connection != detail::Connection())
            return; // gone with the toolkit
        xcb_discard_reply(Connection, Root.sequence);
        xcb_discard_reply(Connection, Check.sequence);
        xcb_discard_reply(Connection, Supported.sequence);
    }
};

ManagerQuestions::ManagerQuestions()
{
    if (xcb_connection_t* connection = Connection())
        asked_ = std::make_unique<Asked>(connection);
}

ManagerQuestions::~ManagerQuestions()
{
    if (asked_)
        asked_->Drop();
}

namespace {

    // Passes on what may make a window's frame known: the window manager
    // framing it, publishing its extents, moving it in its frame.
    class FrameWatch final : public QAbstractNativeEventFilter {
    public:
        FrameWatch(xcb_connection_t* Connection, void (*Seen)(QWidget&))
            : extents_(Atom(Connection, "_NET_FRAME_EXTENTS"))
            , seen_(Seen)
        {
        }

        bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
        {
            if (Type != "xcb_generic_event_t")
                return false;
            const auto* event = static_cast<const xcb_generic_event_t*>(Message);
            xcb_window_t window = XCB_WINDOW_NONE;
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (property->atom == extents_)
                    window = property->window;
                break;
            }
            case XCB_REPARENT_NOTIFY:
                window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
                break;
            case XCB_CONFIGURE_NOTIFY:
                window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
                break;
            default:
                break;
            }
            if (window != XCB_WINDOW_NONE)
                if (QWidget* widget = QWidget::find(WId(window)); widget && widget->isWindow())
                    seen_(*widget);
            return false;
        }

    private:
        xcb_atom_t extents_;
        void (*seen_)(QWidget&);
    };

} // namespace

void WatchFrames(void (*Seen)(QWidget&))
{
    static std::unique_ptr<FrameWatch> watch;
    static QPointer<QCoreApplication> watched;
    xcb_connection_t* connection = Connection();
    if (watched == QCoreApplication::instance() || !connection)
        return;
    watch = std::make_unique<FrameWatch>(connection, Seen);
    watched = QCoreApplication::instance();
    watched->installNativeEventFilter(watch.get());
}

FrameAnswer RequestFrame(QWidget& Window, ManagerQuestions& Questions)
{
    // A window not made yet is asked for with a stand-in, so that it can be
    // made at its place and size.
    const bool made = Window.testAttribute(Qt::WA_WState_Created);
    std::optional<X11> x = Display(Window, made);
    if (!x)
        return {};
    // Answers that have waited long may be out of date.
    constexpr auto fresh = 1s;
    if (!Questions.asked_ || Questions.asked_->Connection != x->Connection
        || std::chrono::steady_clock::now() - Questions.asked_->When > fresh) {
        if (Questions.asked_)
            Questions.asked_->Drop();
        Questions.asked_ = std::make_unique<ManagerQuestions::Asked>(x->Connection);
    }
    const Manager manager = Questions.asked_->Read();
    Questions.asked_.reset();

    // Where no window manager redirects the root's windows, none frames them.
    if (!manager.Redirects)
        return { QMargins(), false };
    // The window manager is known by its check window.
    static xcb_window_t silent = XCB_WINDOW_NONE;
    if (!manager.AnswersRequests || (manager.Check != XCB_WINDOW_NONE && manager.Check == silent))
        return {};
    const xcb_atom_t request = Atom(x->Connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(x->Connection, "_NET_FRAME_EXTENTS");
    if (!made) {
        x->Window = xcb_generate_id(x->Connection);
        xcb_create_window(x->Connection, XCB_COPY_FROM_PARENT, x->Window, x->Root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const auto done = qScopeGuard([&] {
        if (!made) {
            xcb_destroy_window(x->Connection, x->Window);
            xcb_flush(x->Connection);
        }
    });

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = x->Window;
    message.type = request;
    xcb_send_event(x->Connection, 0, x->Root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(x->Connection);

    const auto deadline = std::chrono::steady_clock::now() + FrameAnswerWait;
    while (true) {
        if (const std::optional<QMargins> answer = PublishedExtents(*x, extents))
            return { ToIndependent(*answer, x->Ratio) };
        if (std::chrono::steady_clock::now() > deadline) {
            silent = manager.Check;
            return {};
        }
        std::this_thread::sleep_for(Poll);
    }
}

std::optional<QMargins> CurrentFrame(QWidget& Window)
{
    const std::optional<X11> x = Display(Window);
    if (!x) {
        // Elsewhere the toolkit knows the frame once the window is shown.
        const QMargins frame = Window.windowHandle() ? Window.windowHandle()->frameMargins() : QMargins();
        return frame.isNull() ? std::nullopt : std::optional(frame);
    }
    // Some window managers publish the extents while they are still making
    // the frame (kwin, at 0,0): the frame is the one the window is seen in.
    const auto attributes = Own(xcb_get_window_attributes_reply(
        x->Connection, xcb_get_window_attributes(x->Connection, x->Window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    // A window that still stands on the root has not been framed: extents
    // of nothing published then are not its frame yet.
    const bool framed = Parent(*x, x->Window) != x->Root;
    if (const std::optional<QMargins> published
        = PublishedExtents(*x, Atom(x->Connection, "_NET_FRAME_EXTENTS"))) {
        if (framed || !published->isNull())
            return ToIndependent(*published, x->Ratio);
        return std::nullopt;
    }
    // A window manager that publishes extents does so once it has framed
    // the window; until then its frame windows may be anything.
    if (!framed || Supported(*x, Atom(x->Connection, "_NET_FRAME_EXTENTS")))
        return std::nullopt;
    if (const std::optional<QMargins> margins = FrameWindowMargins(*x); margins && margins->left() >= 0
        && margins->top() >= 0 && margins->right() >= 0 && margins->bottom() >= 0)
        return ToIndependent(*margins, x->Ratio);
    return std::nullopt;
}

std::optional<QRect> OuterFrame(QWidget& Window)
{
    const std::optional<X11> x = Display(Window);
    if (!x || Parent(*x, x->Window) == x->Root)
        return std::nullopt;
    const std::optional<QMargins> frame = CurrentFrame(Window);
    const std::optional<QRect> client = ClientOnScreen(*x);
    if (!frame || !client)
        return std::nullopt;
    const auto scale = [&](int Value) { return int(std::lround(Value / x->Ratio)); };
    return QRect(scale(client->x()), scale(client->y()), scale(client->width()), scale(client->height()))
        .marginsAdded(*frame);
}

bool StandsAt(QWidget& Window, const QPoint& Client)
{
    const std::optional<X11> x = Display(Window);
    if (!x)
        return true;
    const std::optional<QRect> now = ClientOnScreen(*x);
    const QPoint wanted = Client * x->Ratio;
    return now && std::abs(now->x() - wanted.x()) <= 1 && std::abs(now->y() - wanted.y()) <= 1;
}

void TellToolkitPlace(QWidget& Window)
{
    const std::optional<X11> x = Display(Window);
    if (!x || Parent(*x, x->Window) == x->Root)
        return;
    const std::optional<QRect> now = ClientOnScreen(*x);
    const QPoint believed = Window.windowHandle()->geometry().topLeft() * x->Ratio;
    if (!now || (std::abs(now->x() - believed.x()) <= 1 && std::abs(now->y() - believed.y()) <= 1))
        return;
    // What a window manager sends when it moves a frame: the client's place
    // on the screen.
    xcb_configure_notify_event_t event {};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = x->Window;
    event.window = x->Window;
    event.above_sibling = XCB_WINDOW_NONE;
    event.x = int16_t(now->x());
    event.y = int16_t(now->y());
    event.width = uint16_t(now->width());
    event.height = uint16_t(now->height());
    xcb_send_event(
        x->Connection, 0, x->Window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(x->Connection);
}

bool Unframed(QWidget& Window)
{
    const std::optional<X11> x = Display(Window);
    return x && Parent(*x, x->Window) == x->Root;
}

void PlaceClient(QWidget& Window, const QRect& Client)
{
    Window.setGeometry(Client);
    const std::optional<X11> x = Display(Window);
    if (!x)
        return;
    const auto native = [&](int Value) { return int(std::lround(Value * x->Ratio)); };
    const QRect wanted(
        native(Client.x()), native(Client.y()), native(Client.width()), native(Client.height()));
    const auto near = [](const QRect& A, const QRect& B) {
        return std::abs(A.x() - B.x()) <= 1 && std::abs(A.y() - B.y()) <= 1
            && std::abs(A.width() - B.width()) <= 1 && std::abs(A.height() - B.height()) <= 1;
    };
    if (const std::optional<QRect> now = ClientOnScreen(*x); !now || near(*now, wanted))
        return;
    // The toolkit may think the window is there already, and ask nothing.
    const uint32_t values[]
        = { uint32_t(wanted.x()), uint32_t(wanted.y()), uint32_t(wanted.width()), uint32_t(wanted.height()) };
    xcb_configure_window(x->Connection, x->Window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(x->Connection);
    if (!Window.isVisible())
        return; // an unmapped window is where it is asked to be at once
    const auto deadline = std::chrono::steady_clock::now() + PlacementWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<QRect> now = ClientOnScreen(*x); !now || near(*now, wanted))
            return;
        std::this_thread::sleep_for(Poll);
    }
}

} // namespace forms::detail
