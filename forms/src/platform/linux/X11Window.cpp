// The window module on X11: the connection's one watch of X events, and each window's placement on it.
#include "FrameMemory.h"
#include "Placement.h"
#include "platform/GenericWindow.h"
#include "platform/Window.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace forms::platform {

namespace {

    using namespace std::chrono_literals;

    // How long a window waits for a window manager to frame it before it is
    // drawn as it stands.
    constexpr auto FrameWait = 1000ms;

    template <class Reply>
    using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

    template <class Reply>
    ReplyPtr<Reply> Own(Reply* Value)
    {
        return ReplyPtr<Reply>(Value, &std::free);
    }

    xcb_connection_t* ToolkitConnection()
    {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return native ? native->connection() : nullptr;
    }

    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    std::optional<QMargins> Extents(const xcb_get_property_reply_t* Reply)
    {
        if (!Reply || Reply->format != 32 || xcb_get_property_value_length(Reply) != 16)
            return std::nullopt;
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(Reply));
        return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
    }

    // The alpha of the pixels of a frame window with an alpha channel across
    // each of its Margins, from its edge in, along the middle of each side;
    // none for a side without a margin.
    FrameWindowAlphas Alphas(
        xcb_connection_t* X, xcb_window_t Frame, const QSize& Size, const QMargins& Margins)
    {
        const int middleX = Size.width() / 2;
        const int middleY = Size.height() / 2;
        FrameWindowAlphas alphas;
        // Each side: the strip's rectangle, whether its pixels run towards
        // the frame window's edge, and where its alphas go.
        const struct {
            QRect Strip;
            bool Inward;
            std::vector<uint8_t>* Into;
        } sides[] = {
            { QRect(0, middleY, Margins.left(), 1), true, &alphas.Left },
            { QRect(middleX, 0, 1, Margins.top()), true, &alphas.Top },
            { QRect(Size.width() - Margins.right(), middleY, Margins.right(), 1), false, &alphas.Right },
            { QRect(middleX, Size.height() - Margins.bottom(), 1, Margins.bottom()), false, &alphas.Bottom },
        };
        std::optional<xcb_get_image_cookie_t> cookies[std::size(sides)];
        for (size_t i = 0; i < std::size(sides); ++i) {
            const QRect& strip = sides[i].Strip;
            if (strip.width() > 0 && strip.height() > 0)
                cookies[i] = xcb_get_image(X, XCB_IMAGE_FORMAT_Z_PIXMAP, Frame, int16_t(strip.x()),
                    int16_t(strip.y()), uint16_t(strip.width()), uint16_t(strip.height()), ~0u);
        }
        const bool lsbFirst = xcb_get_setup(X)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        for (size_t i = 0; i < std::size(sides); ++i) {
            if (!cookies[i])
                continue;
            const auto image = Own(xcb_get_image_reply(X, *cookies[i], nullptr));
            const int count = image && image->depth == 32 ? xcb_get_image_data_length(image.get()) / 4 : 0;
            const uint8_t* data = image ? xcb_get_image_data(image.get()) : nullptr;
            for (int step = 0; step < count; ++step) {
                const int pixel = sides[i].Inward ? step : count - 1 - step;
                sides[i].Into->push_back(data[4 * pixel + (lsbFirst ? 3 : 0)]);
            }
        }
        return alphas;
    }

    // Xwayland's window managers hold a frame window's pictures back from
    // the screen (_XWAYLAND_ALLOW_COMMITS set to 0) while they size and draw
    // it: until they let it go, what it shows is on its way.
    bool CommitsHeld(xcb_connection_t* X, xcb_get_property_cookie_t Cookie)
    {
        const auto reply = Own(xcb_get_property_reply(X, Cookie, nullptr));
        return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) == 0;
    }

    QRect Scaled(const QRect& Rect, double Ratio)
    {
        const auto scale = [Ratio](int Value) { return int(std::lround(Value * Ratio)); };
        return QRect(scale(Rect.x()), scale(Rect.y()), scale(Rect.width()), scale(Rect.height()));
    }

    class X11Window;

    // The toolkit's connection to the X server, as the windows on it need
    // it: its atoms, what its window manager is and says, and its events,
    // each decoded once here.
    class Connection final : public QObject, public QAbstractNativeEventFilter {
    public:
        explicit Connection(xcb_connection_t* Connection);
        ~Connection() override;

        // The one of the application, made on first use and owned by it;
        // none away from X11.
        static Connection* Of(QCoreApplication* Application);

        xcb_connection_t* X() const { return x_; }
        xcb_window_t Root() const { return root_; }
        xcb_atom_t ExtentsAtom() const { return extentsAtom_; }
        xcb_atom_t CommitsAtom() const { return commitsAtom_; }
        bool PublishesExtents() const { return publishesExtents_; }
        // A window of ours was put into Parent.
        void Reparented(const X11Window& Window, xcb_window_t Parent);

        // What a window of this kind is shown with.
        Manager ManagerFor(bool Modal);
        void Learn(bool Modal, const QMargins& Frame);
        void LearnFrameAtRequest();
        void LearnFrameAtMove();

        void Add(X11Window* Window) { windows_.push_back(Window); }
        void Remove(X11Window* Window)
        {
            windows_.erase(std::remove(windows_.begin(), windows_.end(), Window), windows_.end());
        }

        bool Repeated(quint32 Keycode, quint64 Time) const
        {
            return Time != 0 && Keycode < repeatedAt_.size() && repeatedAt_[Keycode] == Time;
        }

        bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override;

    private:
        void AskManager();
        void ReadAnswer();
        // What was seen of this window manager, for the next run.
        void Keep();
        bool Key(const xcb_generic_event_t* Event);
        X11Window* Find(xcb_window_t Window) const;
        X11Window* FindFramed(xcb_window_t Frame) const;

        xcb_connection_t* x_;
        xcb_window_t root_ = XCB_WINDOW_NONE;
        xcb_window_t standIn_ = XCB_WINDOW_NONE; // asked about, for the windows to come
        xcb_atom_t extentsAtom_ = XCB_ATOM_NONE;
        xcb_atom_t commitsAtom_ = XCB_ATOM_NONE;
        xcb_atom_t requestAtom_ = XCB_ATOM_NONE;
        xcb_atom_t supportedAtom_ = XCB_ATOM_NONE;
        xcb_atom_t checkAtom_ = XCB_ATOM_NONE;
        xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
        xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
        xcb_window_t check_ = XCB_WINDOW_NONE; // the window manager's, which tells one from another
        QByteArray name_; // the name it gives on that window
        // A window manager takes the screen's windows: as the root said when
        // last asked, or as it has since framed or let go a window of ours.
        bool managed_ = true;
        bool publishesExtents_ = false;
        bool answers_ = false;
        // In device pixels, for windows that are not modal and for those
        // that are.
        std::optional<QMargins> answered_;
        std::array<std::optional<QMargins>, 2> learned_;
        bool frameAtRequest_ = false;
        bool frameAtMove_ = false;
        // What an earlier run saw of the window manager of the same name;
        // changed since it was read, it is written back as the program ends.
        Remembered remembered_;
        bool changed_ = false;
        // The X server repeats a held key as a release and a press with the
        // same time. The toolkit marks the pair as repeated only if it has
        // read both at once, and only for the window that gets them; here
        // every key event of the connection passes, in order.
        std::array<std::uint32_t, 256> releasedAt_ {};
        std::array<std::uint32_t, 256> repeatedAt_ {};
        std::vector<X11Window*> windows_;
    };

    // One top-level window placed on X11: the adapter between its
    // Placement and the X server.
    class X11Window final : public QObject, public Window {
    public:
        X11Window(QWidget& Widget, Connection& Connection, std::function<void()> Destroyed);
        ~X11Window() override;

        void ShowAt(const QRect& Outer) override;
        void ShowAgain() override;
        void MoveTo(const QRect& Outer) override;
        // Not on X11: with GNOME's attach-modal-dialogs on, mutter would put
        // a transient modal window in the middle of its parent, off its
        // place; the window managers have the modality from the toolkit.
        void StayAbove(QWidget*) override {}

        xcb_window_t Id() const { return widget_ ? xcb_window_t(widget_->internalWinId()) : 0; }
        // The window manager's frame window around it, where read.
        xcb_window_t Frame() const { return frame_; }
        bool Shown() const { return widget_ && widget_->isVisible(); }
        // Something happened to the window on the X server.
        void Notice();

    protected:
        bool eventFilter(QObject* Watched, QEvent* Event) override;

    private:
        bool Modal() const { return widget_->windowModality() != Qt::NonModal; }
        void Show();
        void LookNow();
        void Do(const Actions& Actions);
        Look LookAt();

        QPointer<QWidget> widget_;
        QPointer<Connection> connection_;
        xcb_window_t frame_ = XCB_WINDOW_NONE;
        // The window the client was last seen in, and whether it has an
        // alpha channel.
        struct {
            xcb_window_t Window = XCB_WINDOW_NONE;
            bool Alpha = false;
        } parent_;
        Placement placement_;
        QTimer fallback_;
        bool lookQueued_ = false;
    };

    Connection::Connection(xcb_connection_t* X)
        : x_(X)
    {
        // The screen that the toolkit took from the display's name.
        int display = 0;
        int screen = 0;
        if (char* host = nullptr; !xcb_parse_display(nullptr, &host, &display, &screen))
            screen = 0;
        else
            std::free(host);
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(x_));
        for (int i = 0; i < screen && roots.rem > 1; ++i)
            xcb_screen_next(&roots);
        root_ = roots.data->root;

        const char* names[] = { "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED",
            "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING", "_XWAYLAND_ALLOW_COMMITS" };
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(x_, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t* atoms[] = { &extentsAtom_, &requestAtom_, &supportedAtom_, &checkAtom_, &nameAtom_,
            &utf8Atom_, &commitsAtom_ };
        for (size_t i = 0; i < std::size(names); ++i)
            if (const auto reply = Own(xcb_intern_atom_reply(x_, cookies[i], nullptr)))
                *atoms[i] = reply->atom;

        // The root's properties tell when a window manager comes or goes.
        const auto attributes
            = Own(xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, root_), nullptr));
        managed_ = !attributes || (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        const uint32_t rootMask
            = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &rootMask);

        standIn_ = xcb_generate_id(x_);
        const uint32_t standInMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, standIn_, root_, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &standInMask);
        AskManager();
        QCoreApplication::instance()->installNativeEventFilter(this);
        QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { Keep(); });
    }

    Connection::~Connection()
    {
        if (x_ == ToolkitConnection()) {
            xcb_destroy_window(x_, standIn_);
            xcb_flush(x_);
        }
    }

    Connection* Connection::Of(QCoreApplication* Application)
    {
        // The application's child: it goes with the application, and a new
        // application gets one of its own.
        static QPointer<Connection> made;
        if (!Application)
            return nullptr;
        if (made && made->parent() == Application)
            return made;
        xcb_connection_t* x = ToolkitConnection();
        if (!x)
            return nullptr;
        made = new Connection(x);
        made->setParent(Application);
        return made;
    }

    // What the window manager that runs now supports, and the question of
    // the frame it puts around a window; the answer comes as an event.
    void Connection::AskManager()
    {
        const auto checkCookie = xcb_get_property(x_, 0, root_, checkAtom_, XCB_ATOM_WINDOW, 0, 1);
        const auto supportedCookie = xcb_get_property(x_, 0, root_, supportedAtom_, XCB_ATOM_ATOM, 0, 4096);
        const auto rootCookie = xcb_get_window_attributes(x_, root_);
        const auto checkReply = Own(xcb_get_property_reply(x_, checkCookie, nullptr));
        const auto supportedReply = Own(xcb_get_property_reply(x_, supportedCookie, nullptr));
        if (const auto root = Own(xcb_get_window_attributes_reply(x_, rootCookie, nullptr)))
            managed_ = root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        const xcb_window_t check = checkReply && xcb_get_property_value_length(checkReply.get()) == 4
            ? *static_cast<const xcb_window_t*>(xcb_get_property_value(checkReply.get()))
            : xcb_window_t(XCB_WINDOW_NONE);
        // What was seen of the frames holds while the same window manager
        // runs, and what an earlier run saw of one of the same name is
        // what to expect of it.
        if (check != check_ || check == XCB_WINDOW_NONE) {
            Keep();
            learned_ = {};
            name_.clear();
            if (check != XCB_WINDOW_NONE) {
                const auto nameReply = Own(xcb_get_property_reply(
                    x_, xcb_get_property(x_, 0, check, nameAtom_, utf8Atom_, 0, 64), nullptr));
                if (nameReply && nameReply->format == 8)
                    name_ = QByteArray(static_cast<const char*>(xcb_get_property_value(nameReply.get())),
                        xcb_get_property_value_length(nameReply.get()));
            }
            remembered_ = name_.isEmpty() ? Remembered() : Recall(name_);
            frameAtRequest_ = remembered_.FrameAtRequest;
            frameAtMove_ = remembered_.FrameAtMove;
        }
        check_ = check;
        publishesExtents_ = answers_ = false;
        if (supportedReply && supportedReply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supportedReply.get()));
            const auto* end = atoms + xcb_get_property_value_length(supportedReply.get()) / 4;
            publishesExtents_ = std::find(atoms, end, extentsAtom_) != end;
            answers_ = std::find(atoms, end, requestAtom_) != end;
        }
        answered_.reset();
        xcb_delete_property(x_, standIn_, extentsAtom_);
        if (answers_) {
            xcb_client_message_event_t message {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = standIn_;
            message.type = requestAtom_;
            xcb_send_event(x_, 0, root_,
                XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&message));
        }
        xcb_flush(x_);
    }

    void Connection::ReadAnswer()
    {
        const auto reply = Own(xcb_get_property_reply(
            x_, xcb_get_property(x_, 0, standIn_, extentsAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (const std::optional<QMargins> extents = Extents(reply.get()))
            answered_ = extents;
    }

    Manager Connection::ManagerFor(bool Modal)
    {
        Manager manager;
        manager.Present = managed_;
        manager.PublishesExtents = publishesExtents_;
        // The answer may be in, its event not read yet: one look settles it.
        if (answers_ && !answered_)
            ReadAnswer();
        // Seen around a window of the same kind, else of the other, else
        // told, else seen in an earlier run: a modal window may be framed
        // otherwise.
        // An answer that proved wrong in an earlier run is not gone by.
        const std::optional<QMargins> answered
            = answered_ != remembered_.WrongAnswer ? answered_ : std::nullopt;
        manager.Frame = learned_[Modal] ? learned_[Modal]
            : learned_[!Modal]          ? learned_[!Modal]
            : answered                  ? answered
            : remembered_.Frames[Modal] ? remembered_.Frames[Modal]
                                        : remembered_.Frames[!Modal];
        manager.FrameAtRequest = frameAtRequest_;
        manager.FrameAtMove = frameAtMove_;
        return manager;
    }

    void Connection::Learn(bool Modal, const QMargins& Frame)
    {
        learned_[Modal] = Frame;
        changed_ = changed_ || remembered_.Frames[Modal] != Frame;
        remembered_.Frames[Modal] = Frame;
        // The answer is of a window that is not modal; a modal one may be
        // framed otherwise.
        if (!Modal && answered_ && *answered_ != Frame && remembered_.WrongAnswer != answered_) {
            remembered_.WrongAnswer = answered_;
            changed_ = true;
        }
    }

    void Connection::LearnFrameAtRequest()
    {
        frameAtRequest_ = true;
        changed_ = changed_ || !remembered_.FrameAtRequest;
        remembered_.FrameAtRequest = true;
    }

    void Connection::LearnFrameAtMove()
    {
        frameAtMove_ = true;
        changed_ = changed_ || !remembered_.FrameAtMove;
        remembered_.FrameAtMove = true;
    }

    void Connection::Keep()
    {
        if (changed_ && !name_.isEmpty())
            Remember(name_, remembered_);
        changed_ = false;
    }

    void Connection::Reparented(const X11Window& Window, xcb_window_t Parent)
    {
        // Only a window manager puts a window into another. One that ends
        // hands the windows it framed back to the root as they are, shown;
        // a window hidden goes back to the root under one that stays.
        if (Parent != root_)
            managed_ = true;
        else if (Window.Shown())
            managed_ = false;
    }

    X11Window* Connection::Find(xcb_window_t Window) const
    {
        for (X11Window* window : windows_)
            if (window->Id() == Window)
                return window;
        return nullptr;
    }

    X11Window* Connection::FindFramed(xcb_window_t Frame) const
    {
        for (X11Window* window : windows_)
            if (window->Frame() == Frame)
                return window;
        return nullptr;
    }

    bool Connection::Key(const xcb_generic_event_t* Event)
    {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(Event);
        if ((Event->response_type & 0x7f) == XCB_KEY_RELEASE) {
            releasedAt_[key->detail] = key->time;
            return false;
        }
        const bool repeated = releasedAt_[key->detail] == key->time;
        repeatedAt_[key->detail] = repeated ? key->time : 0;
        if (!repeated)
            return false;
        // The toolkit would stamp the blocked window's user time from the
        // repeat, and a window manager that prevents focus stealing would
        // then keep the modal window just mapped below it. The blocked
        // window takes no keys anyway.
        const QWidget* modal = QApplication::activeModalWidget();
        const QWidget* target = QWidget::find(WId(key->event));
        return modal && target && target->window() != modal;
    }

    bool Connection::nativeEventFilter(const QByteArray& Type, void* Message, qintptr*)
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        X11Window* window = nullptr;
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            return Key(event);
        case XCB_DESTROY_NOTIFY:
            // Another client may destroy a window of ours (xdotool
            // windowclose does); the toolkit notices only that it has been
            // unmapped.
            if ((window = Find(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window)))
                window->DestroyedOutside();
            return false;
        case XCB_REPARENT_NOTIFY: {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if ((window = Find(reparent->window)))
                Reparented(*window, reparent->parent);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const xcb_window_t moved = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            window = Find(moved);
            if (!window)
                window = FindFramed(moved);
            break;
        }
        case XCB_MAP_NOTIFY:
            window = Find(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window == root_
                && (property->atom == checkAtom_ || property->atom == supportedAtom_)) {
                // Another window manager: another frame, perhaps.
                AskManager();
            } else if (property->atom == extentsAtom_) {
                if (property->window == standIn_)
                    ReadAnswer();
                else
                    window = Find(property->window);
            } else if (property->atom == commitsAtom_) {
                // A frame window drawn or sized, and let go to the screen.
                window = FindFramed(property->window);
            }
            break;
        }
        default:
            break;
        }
        if (window)
            window->Notice();
        return false;
    }

    X11Window::X11Window(QWidget& Widget, Connection& Connection, std::function<void()> Destroyed)
        : Window(std::move(Destroyed))
        , widget_(&Widget)
        , connection_(&Connection)
    {
        connection_->Add(this);
        fallback_.setSingleShot(true);
        fallback_.setInterval(FrameWait);
        QObject::connect(&fallback_, &QTimer::timeout, this, [this] { Do(placement_.TimedOut()); });
    }

    X11Window::~X11Window()
    {
        if (connection_)
            connection_->Remove(this);
    }

    void X11Window::Show()
    {
        widget_->show();
        // Seen before the toolkit paints what an exposure asks for, so that a
        // window fitted to its frame now is drawn only at its place.
        if (QWindow* window = widget_->windowHandle()) {
            window->removeEventFilter(this);
            window->installEventFilter(this);
        }
    }

    void X11Window::ShowAt(const QRect& Outer)
    {
        if (!connection_)
            return widget_->show();
        // Until the window is made, the ratio is its screen's.
        const double ratio = widget_->devicePixelRatio();
        Do(placement_.Show(Scaled(Outer, ratio), connection_->ManagerFor(Modal())));
        Show();
    }

    void X11Window::ShowAgain()
    {
        Do(placement_.ShowAgain());
        Show();
    }

    void X11Window::MoveTo(const QRect& Outer)
    {
        const double ratio = widget_->windowHandle() ? widget_->windowHandle()->devicePixelRatio() : 1;
        Do(placement_.Move(Scaled(Outer, ratio)));
    }

    // A window held from drawing looks at once, before the toolkit draws;
    // one that stands looks once the toolkit has read what came, so that it
    // compares with what the toolkit then believes.
    void X11Window::Notice()
    {
        if (placement_.Holding()) {
            LookNow();
            return;
        }
        if (lookQueued_)
            return;
        lookQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                lookQueued_ = false;
                LookNow();
            },
            Qt::QueuedConnection);
    }

    bool X11Window::eventFilter(QObject* Watched, QEvent* Event)
    {
        if (widget_ && Watched == widget_->windowHandle() && Event->type() == QEvent::Expose)
            Notice();
        return false;
    }

    void X11Window::LookNow()
    {
        if (!widget_ || !connection_ || !widget_->testAttribute(Qt::WA_WState_Created))
            return;
        Manager manager;
        manager.PublishesExtents = connection_->PublishesExtents();
        Do(placement_.Seen(LookAt(), manager));
    }

    // One round trip, and where the window manager publishes no extents, a
    // walk up to its frame window.
    Look X11Window::LookAt()
    {
        xcb_connection_t* x = connection_->X();
        const xcb_window_t id = Id();
        const xcb_window_t root = connection_->Root();
        const auto attributesCookie = xcb_get_window_attributes(x, id);
        const auto treeCookie = xcb_query_tree(x, id);
        const auto extentsCookie
            = xcb_get_property(x, 0, id, connection_->ExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4);
        const auto geometryCookie = xcb_get_geometry(x, id);
        const auto originCookie = xcb_translate_coordinates(x, id, root, 0, 0);
        const auto attributes = Own(xcb_get_window_attributes_reply(x, attributesCookie, nullptr));
        const auto tree = Own(xcb_query_tree_reply(x, treeCookie, nullptr));
        const auto extents = Own(xcb_get_property_reply(x, extentsCookie, nullptr));
        const auto geometry = Own(xcb_get_geometry_reply(x, geometryCookie, nullptr));
        const auto origin = Own(xcb_translate_coordinates_reply(x, originCookie, nullptr));

        Look look;
        if (!attributes || !tree || !geometry || !origin)
            return look;
        look.Viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        look.Framed = tree->parent != root;
        look.Extents = Extents(extents.get());
        look.Client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const double ratio = widget_->windowHandle()->devicePixelRatio();
        look.Believed = Scaled(widget_->windowHandle()->geometry(), ratio).topLeft();

        Manager manager;
        manager.PublishesExtents = connection_->PublishesExtents();
        const bool needed = Placement::NeedsFrameWindow(look, manager);
        // Published extents may take in a shadow drawn around the frame
        // (weston's): its frame window, with an alpha channel, tells.
        const bool published = look.Viewable && look.Framed && look.Extents;
        if (!needed && !published)
            return look;
        // A window's depth stays what it was made with: asked once for each
        // window the client is put into.
        if (!needed && tree->parent != parent_.Window) {
            const auto parent = Own(xcb_get_geometry_reply(x, xcb_get_geometry(x, tree->parent), nullptr));
            if (!parent)
                return look;
            parent_ = { tree->parent, parent->depth == 32 };
        }
        if (!needed && !parent_.Alpha)
            return look;
        xcb_window_t frame = tree->parent;
        for (int depth = 0; depth < 8; ++depth) {
            const auto up = Own(xcb_query_tree_reply(x, xcb_query_tree(x, frame), nullptr));
            if (!up)
                return look;
            if (up->parent == root)
                break;
            frame = up->parent;
        }
        // Some move the frame alone, without a word to the client in it
        // (weston's window manager, from 0,0 to its place), and draw it
        // after.
        if (frame != frame_) {
            frame_ = frame;
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(x, frame, XCB_CW_EVENT_MASK, &mask);
        }
        // The client read again with its frame window, at one moment.
        const auto commitsCookie
            = xcb_get_property(x, 0, frame, connection_->CommitsAtom(), XCB_ATOM_CARDINAL, 0, 1);
        const auto outerCookie = xcb_get_geometry(x, frame);
        const auto againCookie = xcb_get_geometry(x, id);
        const auto movedCookie = xcb_translate_coordinates(x, id, root, 0, 0);
        const auto outer = Own(xcb_get_geometry_reply(x, outerCookie, nullptr));
        const auto again = Own(xcb_get_geometry_reply(x, againCookie, nullptr));
        const auto moved = Own(xcb_translate_coordinates_reply(x, movedCookie, nullptr));
        bool held = CommitsHeld(x, commitsCookie);
        if (!outer || !again || !moved)
            return look;
        look.Client = QRect(moved->dst_x, moved->dst_y, again->width, again->height);
        const int border = outer->border_width;
        const QRect around(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border);
        const QMargins margins(look.Client.left() - around.left(), look.Client.top() - around.top(),
            around.right() - look.Client.right(), around.bottom() - look.Client.bottom());
        look.FrameWindowAtOrigin = outer->x == 0 && outer->y == 0;
        if (outer->depth != 32) {
            if (needed)
                look.FrameWindow = margins;
            return look;
        }
        // Held back while it is read, or before, it shows no frame yet: the
        // window manager's letting it go brings another look.
        FrameWindowAlphas alphas;
        if (!held && (needed || *look.Extents == margins))
            alphas = Alphas(x, frame, QSize(outer->width, outer->height), margins);
        held = held
            || CommitsHeld(
                x, xcb_get_property(x, 0, frame, connection_->CommitsAtom(), XCB_ATOM_CARDINAL, 0, 1));
        if (needed) {
            if (!held)
                look.FrameWindow = Placement::DrawnFrame(margins, alphas);
        } else {
            look.Extents = Placement::PublishedFrame(*look.Extents, margins, alphas, held);
        }
        return look;
    }

    void X11Window::Do(const Actions& Actions)
    {
        if (!widget_)
            return;
        const double ratio = widget_->windowHandle() ? widget_->windowHandle()->devicePixelRatio()
                                                     : widget_->devicePixelRatio();
        if (Actions.Configure) {
            const QRect& native = *Actions.Configure;
            const auto independent = [ratio](int Value) { return int(std::lround(Value / ratio)); };
            widget_->setGeometry(QRect(independent(native.x()), independent(native.y()),
                independent(native.width()), independent(native.height())));
            // The toolkit may think the window is there already, and ask
            // nothing.
            if (connection_ && widget_->isVisible()) {
                const uint32_t values[] = { uint32_t(native.x()), uint32_t(native.y()),
                    uint32_t(native.width()), uint32_t(native.height()) };
                xcb_configure_window(connection_->X(), Id(),
                    XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                        | XCB_CONFIG_WINDOW_HEIGHT,
                    values);
                xcb_flush(connection_->X());
            }
        }
        if (Actions.Hold)
            widget_->setUpdatesEnabled(false);
        if (Actions.Draw) {
            fallback_.stop();
            widget_->setUpdatesEnabled(true);
        }
        if (Actions.StartTimer)
            fallback_.start();
        if (Actions.Learned && connection_)
            connection_->Learn(Modal(), *Actions.Learned);
        if (Actions.LearnedFrameAtRequest && connection_)
            connection_->LearnFrameAtRequest();
        if (Actions.LearnedFrameAtMove && connection_)
            connection_->LearnFrameAtMove();
        if (Actions.Tell && connection_) {
            // What a window manager sends when it moves a frame: the client's
            // place on the screen. With no event mask it goes to the window's
            // creator alone, this program, not to others watching it.
            xcb_configure_notify_event_t event {};
            event.response_type = XCB_CONFIGURE_NOTIFY;
            event.event = Id();
            event.window = Id();
            event.above_sibling = XCB_WINDOW_NONE;
            event.x = int16_t(Actions.Tell->x());
            event.y = int16_t(Actions.Tell->y());
            event.width = uint16_t(Actions.Tell->width());
            event.height = uint16_t(Actions.Tell->height());
            xcb_send_event(
                connection_->X(), 0, Id(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(connection_->X());
        }
    }

} // namespace

std::unique_ptr<Window> MakeWindow(QWidget& Widget, std::function<void()> Destroyed)
{
    if (Connection* connection = Connection::Of(QCoreApplication::instance()))
        return std::make_unique<X11Window>(Widget, *connection, std::move(Destroyed));
    return std::make_unique<GenericWindow>(Widget, std::move(Destroyed));
}

void Start()
{
    Connection::Of(QCoreApplication::instance());
}

bool DisplayLost()
{
    xcb_connection_t* x = ToolkitConnection();
    return x && xcb_connection_has_error(x) != 0;
}

bool RepeatedKeyPress(quint32 Keycode, quint64 Time)
{
    const Connection* connection = Connection::Of(QCoreApplication::instance());
    return connection && connection->Repeated(Keycode, Time);
}

} // namespace forms::platform
