// Window placement on X11, against a fake X server and window manager that behave as real ones do.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTest>
#include <cstdint>
#include <optional>
#include <platform/linux/FrameMemory.h>
#include <platform/linux/Placement.h>
#include <vector>

using forms::platform::Actions;
using forms::platform::FrameWindowAlphas;
using forms::platform::Look;
using forms::platform::Manager;
using forms::platform::Placement;
using forms::platform::Remembered;

namespace {

// How a window manager frames a window; each row of the table is one.
struct Behaviour {
    bool Present = true; // there is a window manager
    bool Frames = true; // it frames windows at all (one that hangs does not)
    bool Reparents = true; // into a frame window of its own, before it maps a window
    bool AnswersBeforeMap = false; // it has answered the frame request when the first window is shown
    bool PublishesExtents = true; // else the frame is only its frame window
    bool ExtentsAfterMap = false; // publishes them only once the window is mapped and shown
    std::optional<QPoint> FirstAt; // frames a window there first, and places it after
    QPoint ShiftAtMap; // puts the client off where it was asked by this, at the map
    bool FrameAtRequest = false; // puts the frame, not the client, where the client asked, at the map
    bool MovesOnlyAtMap = false; // once a window is mapped, changes its size alone
    bool FrameAtMove = false; // once a window is mapped, puts the frame where the client asks
    // The margins its frame window shows at the map, before it has its size.
    std::optional<QMargins> FirstFrameWindow;
    // Does what the client asked at FirstAt, and then moves the frame to
    // its place without a word to the client.
    bool PlacesUntold = false;
    // Draws the frame window anew as it places it: it shows no frame for a
    // moment there.
    bool RedrawsWhenPlaced = false;
    QMargins Frame = QMargins(1, 20, 1, 4); // around a window that is not modal
    std::optional<QMargins> ModalFrame; // around a modal one, where another
    // What an earlier run of the program saw of a window manager of its name.
    std::optional<QMargins> Remembered;
};

// What one window went through on its way to its place.
struct Trace {
    std::vector<QRect> Client; // each place and size that the X server had for the client
    std::optional<QRect> DrawnAt; // where the client stood when it was first allowed to draw
    std::vector<QRect> Drawn; // each place and size at which it was on the screen, drawn
    bool Held = false; // drawing was held from the show
    bool TimedOut = false; // the timer had to draw it
    std::vector<QRect> Told; // what the toolkit was told of the client's place
    std::optional<QMargins> Learned;
};

// The X server and a window manager behaving as the row says, for one
// window at a time.
class FakeDesktop {
public:
    explicit FakeDesktop(const Behaviour& Behaviour)
        : wm_(Behaviour)
    {
    }

    // What the layer knows of the window manager as a window of this kind
    // is shown.
    Manager Known(bool Modal) const
    {
        Manager manager;
        manager.Present = wm_.Present;
        manager.PublishesExtents = wm_.PublishesExtents;
        manager.Frame = learned_[Modal] ? learned_[Modal]
            : learned_[!Modal]          ? learned_[!Modal]
            : answered()                ? answered()
                                        : wm_.Remembered;
        manager.FrameAtRequest = frameAtRequest_;
        manager.FrameAtMove = frameAtMove_;
        return manager;
    }

    QMargins FrameFor(bool Modal) const { return Modal && wm_.ModalFrame ? *wm_.ModalFrame : wm_.Frame; }

    // Shows a window at Outer and lets the window manager do all it does,
    // until nothing more happens; then the timer runs out, if it was set.
    Trace Show(Placement& Window, const QRect& Outer, bool Modal)
    {
        window_ = &Window;
        modal_ = Modal;
        trace_ = Trace();
        viewable_ = framed_ = false;
        extents_.reset();
        timer_ = false;
        const Manager manager = Known(Modal);
        Do(Window.Show(Outer, manager));
        trace_.Held = held_;
        if (!wm_.Present) {
            viewable_ = true;
            Notice();
        } else if (wm_.Frames) {
            Map();
        }
        if (timer_ && held_) {
            trace_.TimedOut = true;
            Do(Window.TimedOut());
        }
        return trace_;
    }

    // The window manager, or the user, moves the window's frame; Tells says
    // whether the client hears of it.
    void MoveFrame(const QPoint& By, bool Tells)
    {
        client_.translate(By);
        if (Tells)
            believed_ = client_.topLeft();
        Notice();
    }

    // Maximized: the window manager takes the client to fill the screen.
    void Fill(const QRect& Client)
    {
        client_ = Client;
        believed_ = client_.topLeft();
        Notice();
    }

    // The window manager goes, and leaves the client on the root where it
    // was; then another comes and frames it with Frame.
    void Replace(const QMargins& Frame, const QPoint& LeavesAt)
    {
        framed_ = false;
        client_.moveTopLeft(LeavesAt);
        believed_ = client_.topLeft();
        Notice();
        wm_.Frame = Frame;
        wm_.ModalFrame.reset();
        framed_ = true;
        extents_ = Frame;
        Notice();
        Settle();
    }

    const QRect& Client() const { return client_; }
    // Where the toolkit believes the client stands.
    const QPoint& Believed() const { return believed_; }
    const Trace& Last() const { return trace_; }

private:
    std::optional<QMargins> answered() const
    {
        return wm_.AnswersBeforeMap ? std::optional(wm_.Frame) : std::nullopt;
    }

    void Map()
    {
        // Reparented into its frame first, unmapped, and told nothing.
        framed_ = wm_.Reparents;
        Notice();
        client_.translate(wm_.ShiftAtMap);
        if (wm_.FrameAtRequest)
            client_.translate(FrameFor(modal_).left(), FrameFor(modal_).top());
        const QRect asked = client_;
        if (wm_.FirstAt)
            client_.moveTopLeft(*wm_.FirstAt);
        if (wm_.PublishesExtents && !wm_.ExtentsAfterMap)
            extents_ = FrameFor(modal_);
        frameWindow_ = wm_.FirstFrameWindow;
        viewable_ = true;
        believed_ = client_.topLeft();
        Notice();
        if (wm_.FirstAt) {
            if (wm_.PlacesUntold)
                Settle();
            // Its own placement done, where the client asked to be.
            frameWindow_.reset();
            client_.moveTopLeft(asked.topLeft());
            if (!wm_.PlacesUntold)
                believed_ = client_.topLeft();
            undrawn_ = wm_.RedrawsWhenPlaced;
            Notice();
            undrawn_ = false;
            if (wm_.RedrawsWhenPlaced)
                Notice();
        }
        if (wm_.PublishesExtents && wm_.ExtentsAfterMap) {
            extents_ = FrameFor(modal_);
            Notice();
        }
        Settle();
    }

    // Carries out the configure requests asked meanwhile, each with its
    // notice, until none is left.
    void Settle()
    {
        for (int round = 0; round < 16 && requested_; ++round) {
            if (wm_.MovesOnlyAtMap)
                client_.setSize(requested_->size());
            else if (wm_.FrameAtRequest || wm_.FrameAtMove)
                client_ = requested_->translated(FrameFor(modal_).left(), FrameFor(modal_).top());
            else
                client_ = *requested_;
            requested_.reset();
            believed_ = client_.topLeft();
            Notice();
        }
        QVERIFY2(!requested_, "the placement goes on asking to be moved");
    }

    void Notice()
    {
        Look look;
        look.Viewable = viewable_;
        look.Framed = framed_;
        look.Extents = extents_;
        look.Client = client_;
        look.Believed = believed_;
        Manager manager;
        manager.PublishesExtents = wm_.PublishesExtents;
        if (Placement::NeedsFrameWindow(look, manager) && !undrawn_)
            look.FrameWindow = frameWindow_ ? *frameWindow_ : FrameFor(modal_);
        Do(window_->Seen(look, manager));
    }

    void Do(const Actions& Actions)
    {
        if (Actions.Configure) {
            // Not managed yet, or by nobody: the X server does it at once,
            // and the toolkit knows it; else the window manager does it, after.
            if ((!viewable_ && !framed_) || !wm_.Present) {
                client_ = *Actions.Configure;
                believed_ = client_.topLeft();
            } else {
                requested_ = Actions.Configure;
            }
        }
        if (Actions.Hold)
            held_ = true;
        if (Actions.Draw && !trace_.DrawnAt)
            trace_.DrawnAt = client_;
        if (Actions.Draw)
            held_ = false;
        if (Actions.StartTimer)
            timer_ = true;
        if (Actions.Learned) {
            learned_[modal_] = *Actions.Learned;
            trace_.Learned = Actions.Learned;
        }
        if (Actions.LearnedFrameAtRequest)
            frameAtRequest_ = true;
        if (Actions.LearnedFrameAtMove)
            frameAtMove_ = true;
        if (Actions.Tell) {
            trace_.Told.push_back(*Actions.Tell);
            believed_ = Actions.Tell->topLeft();
        }
        if (trace_.Client.empty() || trace_.Client.back() != client_)
            trace_.Client.push_back(client_);
        if (trace_.DrawnAt && !held_ && viewable_ && (trace_.Drawn.empty() || trace_.Drawn.back() != client_))
            trace_.Drawn.push_back(client_);
    }

    Behaviour wm_;
    Placement* window_ = nullptr;
    bool modal_ = false;
    Trace trace_;
    QRect client_;
    QPoint believed_;
    bool viewable_ = false;
    bool framed_ = false;
    std::optional<QMargins> extents_;
    std::optional<QMargins> frameWindow_; // what the frame window shows, where not the frame
    bool undrawn_ = false; // the frame window shows nothing of the frame
    std::optional<QRect> requested_;
    bool held_ = false;
    bool timer_ = false;
    std::optional<QMargins> learned_[2];
    bool frameAtRequest_ = false;
    bool frameAtMove_ = false;
};

// The program's first window, and a modal one opened over it.
const QRect MainOuter(121, 110, 696, 480);
const QRect ModalOuter(81, 154, 344, 406);

} // namespace

Q_DECLARE_METATYPE(Behaviour)
Q_DECLARE_METATYPE(Remembered)

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void windowsComeOutAtTheirFrames_data();
    void windowsComeOutAtTheirFrames();
    void aReplacedWindowManagerLeavesTheWindowsWhereTheyWere();
    void whatTheWindowManagerDoesAfterwardsStands();
    void codeMovesAShownWindowByItsFrame();
    void aFrameWindowShowsItsFrameOnceDrawn_data();
    void aFrameWindowShowsItsFrameOnceDrawn();
    void publishedExtentsStandForTheFrameSeen_data();
    void publishedExtentsStandForTheFrameSeen();
    void framesAreRememberedByWindowManager_data();
    void framesAreRememberedByWindowManager();
};

void PlacementTest::windowsComeOutAtTheirFrames_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    // Whether the first window is made at its place and size, and whether it
    // is drawn only by the timer.
    QTest::addColumn<bool>("firstExact");
    QTest::addColumn<bool>("byTimer");

    Behaviour answers;
    answers.AnswersBeforeMap = true;
    QTest::newRow("answers the frame request before the map") << answers << true << false;
    QTest::newRow("answers only after the map, or never") << Behaviour() << false << false;
    Behaviour afterMap;
    afterMap.ExtentsAfterMap = true;
    afterMap.ShiftAtMap = QPoint(0, 9);
    afterMap.Frame = QMargins(5, 23, 5, 5);
    QTest::newRow("publishes extents only after the map, shifted") << afterMap << false << false;
    Behaviour frameWindow;
    frameWindow.PublishesExtents = false;
    frameWindow.Frame = QMargins(2, 29, 2, 2);
    QTest::newRow("only a frame window") << frameWindow << false << false;
    Behaviour firstAtOrigin;
    firstAtOrigin.AnswersBeforeMap = true;
    firstAtOrigin.FirstAt = QPoint(0, 0);
    QTest::newRow("answers, and frames at 0,0 first") << firstAtOrigin << true << false;
    Behaviour silentAtOrigin = firstAtOrigin;
    silentAtOrigin.AnswersBeforeMap = false;
    QTest::newRow("frames at 0,0 first, unasked") << silentAtOrigin << false << false;
    Behaviour modalOtherwise;
    modalOtherwise.AnswersBeforeMap = true;
    modalOtherwise.ModalFrame = QMargins(3, 30, 3, 3);
    QTest::newRow("frames a modal window otherwise") << modalOtherwise << true << false;
    Behaviour none;
    none.Present = false;
    none.Frame = QMargins();
    QTest::newRow("no window manager") << none << true << false;
    // weston's: a frame window, at 0,0 first, then put where the client
    // asked to stand, as the frame's place; later requests change the size.
    Behaviour frameAtRequest;
    frameAtRequest.PublishesExtents = false;
    frameAtRequest.Frame = QMargins(6, 27, 6, 6);
    frameAtRequest.FirstAt = QPoint(6, 27);
    frameAtRequest.FrameAtRequest = true;
    frameAtRequest.MovesOnlyAtMap = true;
    QTest::newRow("puts the frame where the client asks, moving only at the map")
        << frameAtRequest << false << false;
    // weston's as it comes: its frame window is sized after the client, and
    // placed after what the client asked is done at 0,0, untold.
    Behaviour frameAtRequestInSteps = frameAtRequest;
    frameAtRequestInSteps.FirstFrameWindow = QMargins(6, 27, 0, 6);
    frameAtRequestInSteps.PlacesUntold = true;
    QTest::newRow("puts the frame where the client asks, its frame window in steps, untold")
        << frameAtRequestInSteps << false << false;
    // weston 14's: its frame window drawn anew as it is placed.
    Behaviour redrawnWhenPlaced = frameAtRequestInSteps;
    redrawnWhenPlaced.RedrawsWhenPlaced = true;
    QTest::newRow("puts the frame where the client asks, untold, redrawn as it is placed")
        << redrawnWhenPlaced << false << false;
    // pekwm's: a frame window alone, the gravity honoured at the map, and
    // after it the frame put where the client asks.
    Behaviour frameAtMove;
    frameAtMove.PublishesExtents = false;
    frameAtMove.Frame = QMargins(2, 22, 2, 2);
    frameAtMove.FrameAtMove = true;
    QTest::newRow("puts the frame where a mapped client asks") << frameAtMove << false << false;
    // sway's: its compositor draws the frame; X sees none.
    Behaviour frameless;
    frameless.Reparents = false;
    frameless.PublishesExtents = false;
    frameless.Frame = QMargins();
    QTest::newRow("maps without a frame window") << frameless << true << false;
    // Silent before the map, but its frame seen in an earlier run; and the
    // same once its theme has changed since.
    Behaviour remembered;
    remembered.Remembered = remembered.Frame;
    QTest::newRow("its frame remembered from an earlier run") << remembered << true << false;
    Behaviour rethemed = afterMap;
    rethemed.Remembered = QMargins(1, 20, 1, 4);
    QTest::newRow("its frame changed since an earlier run") << rethemed << false << false;
    Behaviour hangs;
    hangs.Frames = false;
    QTest::newRow("a window manager that frames nothing") << hangs << false << true;
}

// Nothing of a window is drawn anywhere but at its place in its frame; only
// the first window of a run may be made at another size, and each ends with
// its outer frame at its bounds.
void PlacementTest::windowsComeOutAtTheirFrames()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, firstExact);
    QFETCH(bool, byTimer);
    FakeDesktop desktop(behaviour);

    Placement main;
    const Trace first = desktop.Show(main, MainOuter, false);
    const QRect mainClient
        = MainOuter.marginsRemoved(behaviour.Frames ? desktop.FrameFor(false) : QMargins());
    QCOMPARE(first.TimedOut, byTimer);
    QVERIFY(first.DrawnAt);
    if (!byTimer) {
        QCOMPARE(*first.DrawnAt, mainClient);
        QCOMPARE(first.Drawn, std::vector<QRect> { mainClient });
        QCOMPARE(desktop.Client(), mainClient);
    }
    if (firstExact)
        QCOMPARE(first.Client.front(), mainClient);
    QCOMPARE(desktop.Believed(), desktop.Client().topLeft());
    if (!behaviour.Frames)
        return;

    Placement modal;
    const Trace second = desktop.Show(modal, ModalOuter, true);
    const QRect modalClient = ModalOuter.marginsRemoved(desktop.FrameFor(true));
    QVERIFY(!second.TimedOut);
    QVERIFY(second.DrawnAt);
    QCOMPARE(*second.DrawnAt, modalClient);
    QCOMPARE(second.Drawn, std::vector<QRect> { modalClient });
    QCOMPARE(desktop.Client(), modalClient);
    QCOMPARE(desktop.Believed(), modalClient.topLeft());
    // Made at its size in its frame once the frame has been seen around a
    // window, but for a modal window framed otherwise.
    if (!behaviour.ModalFrame)
        QCOMPARE(second.Client.front().size(), modalClient.size());

    // A second modal window is framed as the first was, and made where the
    // window manager puts the client or, for one that puts the frame there,
    // the frame.
    Placement again;
    const Trace third = desktop.Show(again, ModalOuter, true);
    QCOMPARE(third.Client.front(),
        behaviour.FrameAtRequest ? QRect(ModalOuter.topLeft(), modalClient.size()) : modalClient);
    QCOMPARE(third.Drawn, std::vector<QRect> { modalClient });
    // Told where it stands only by a window manager that does not tell it.
    QCOMPARE(third.Told.empty(), !behaviour.PlacesUntold);
    QCOMPARE(desktop.Believed(), modalClient.topLeft());
}

// The window manager goes and another frames the windows anew, with another
// frame: each outer frame stays where it was.
void PlacementTest::aReplacedWindowManagerLeavesTheWindowsWhereTheyWere()
{
    Behaviour behaviour;
    behaviour.AnswersBeforeMap = true;
    FakeDesktop desktop(behaviour);
    Placement main;
    desktop.Show(main, MainOuter, false);
    const QMargins next(4, 30, 4, 4);
    desktop.Replace(next, QPoint(MainOuter.left(), MainOuter.top()));
    QCOMPARE(desktop.Client(), MainOuter.marginsRemoved(next));
    // From then on what the new window manager does stands.
    desktop.MoveFrame(QPoint(50, 40), true);
    QCOMPARE(desktop.Client(), MainOuter.marginsRemoved(next).translated(50, 40));
}

// Once a window stands at its place, the user and the window manager have
// it: a maximized window is not put back, and a frame moved without a word
// to the client is told to the toolkit.
void PlacementTest::whatTheWindowManagerDoesAfterwardsStands()
{
    Behaviour behaviour;
    behaviour.AnswersBeforeMap = true;
    FakeDesktop desktop(behaviour);
    Placement main;
    desktop.Show(main, MainOuter, false);
    const QRect screen(0, 20, 1280, 1000);
    desktop.Fill(screen);
    QCOMPARE(desktop.Client(), screen);
    desktop.Fill(MainOuter.marginsRemoved(behaviour.Frame));

    desktop.MoveFrame(QPoint(30, 0), false);
    const QRect moved = MainOuter.marginsRemoved(behaviour.Frame).translated(30, 0);
    QCOMPARE(desktop.Client(), moved);
    QCOMPARE(desktop.Last().Told.size(), size_t(1));
    QCOMPARE(desktop.Last().Told.front(), moved);
}

void PlacementTest::codeMovesAShownWindowByItsFrame()
{
    Behaviour behaviour;
    behaviour.AnswersBeforeMap = true;
    FakeDesktop desktop(behaviour);
    Placement main;
    desktop.Show(main, MainOuter, false);
    const QRect bounds(300, 200, 500, 400);
    const Actions actions = main.Move(bounds);
    QVERIFY(actions.Configure);
    QCOMPARE(*actions.Configure, bounds.marginsRemoved(behaviour.Frame));
    QVERIFY(!actions.Hold);
}

namespace {

// A side's alphas from the frame window's edge in: Shadow pixels of a
// shadow, then the frame's opaque ones up to the client.
std::vector<std::uint8_t> Side(int Shadow, int Frame)
{
    std::vector<std::uint8_t> alphas;
    for (int i = 0; i < Shadow; ++i)
        alphas.push_back(std::uint8_t(i * 64 / Shadow));
    alphas.insert(alphas.end(), size_t(Frame), 0xff);
    return alphas;
}

} // namespace

Q_DECLARE_METATYPE(FrameWindowAlphas)
Q_DECLARE_METATYPE(std::optional<QMargins>)

void PlacementTest::aFrameWindowShowsItsFrameOnceDrawn_data()
{
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<FrameWindowAlphas>("alphas");
    QTest::addColumn<std::optional<QMargins>>("frame");

    // weston's: a 32 pixel shadow around a frame of 6, 27, 6, 6.
    const QMargins margins(38, 59, 38, 38);
    const FrameWindowAlphas drawn { Side(32, 6), Side(32, 27), Side(32, 6), Side(32, 6) };
    QTest::newRow("drawn, with its shadow") << margins << drawn << std::optional(QMargins(6, 27, 6, 6));
    const FrameWindowAlphas clear { Side(38, 0), Side(59, 0), Side(38, 0), Side(38, 0) };
    QTest::newRow("not drawn yet") << margins << clear << std::optional<QMargins>();
    const FrameWindowAlphas shadowOnly { Side(32, 0), Side(32, 0), Side(32, 0), Side(32, 0) };
    QTest::newRow("its shadow drawn, not the frame") << margins << shadowOnly << std::optional<QMargins>();
    // weston draws the top, the bottom, then the sides.
    const FrameWindowAlphas topOnly { clear.Left, drawn.Top, clear.Right, clear.Bottom };
    QTest::newRow("its top drawn, not its sides") << margins << topOnly << std::optional<QMargins>();
    const FrameWindowAlphas noRight { drawn.Left, drawn.Top, clear.Right, drawn.Bottom };
    QTest::newRow("all but one side drawn") << margins << noRight << std::optional<QMargins>();
    QTest::newRow("fullscreen: no margins") << QMargins() << FrameWindowAlphas() << std::optional(QMargins());
    // The X server's answer an error (the frame window gone or resized).
    const FrameWindowAlphas unread { {}, drawn.Top, drawn.Right, drawn.Bottom };
    QTest::newRow("a side not read") << margins << unread << std::optional<QMargins>();
}

void PlacementTest::aFrameWindowShowsItsFrameOnceDrawn()
{
    QFETCH(QMargins, margins);
    QFETCH(FrameWindowAlphas, alphas);
    QFETCH(std::optional<QMargins>, frame);
    QCOMPARE(Placement::DrawnFrame(margins, alphas), frame);
}

void PlacementTest::publishedExtentsStandForTheFrameSeen_data()
{
    QTest::addColumn<QMargins>("extents");
    // Where the frame window stands around the client.
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<FrameWindowAlphas>("alphas");
    QTest::addColumn<bool>("held");
    QTest::addColumn<std::optional<QMargins>>("frame");

    // weston's from its version 14 on: extents of the whole frame window,
    // its shadow taken in.
    const QMargins whole(38, 59, 38, 38);
    const FrameWindowAlphas drawn { Side(32, 6), Side(32, 27), Side(32, 6), Side(32, 6) };
    const FrameWindowAlphas clear { Side(38, 0), Side(59, 0), Side(38, 0), Side(38, 0) };
    const FrameWindowAlphas topOnly { clear.Left, drawn.Top, clear.Right, clear.Bottom };
    QTest::newRow("shadow taken in") << whole << whole << drawn << false
                                     << std::optional(QMargins(6, 27, 6, 6));
    QTest::newRow("shadow taken in, held back")
        << whole << whole << drawn << true << std::optional<QMargins>();
    QTest::newRow("shadow taken in, drawn in part")
        << whole << whole << topOnly << false << std::optional<QMargins>();
    QTest::newRow("shadow taken in, not drawn yet")
        << whole << whole << clear << false << std::optional<QMargins>();
    // Its frame window resized after the client, held back meanwhile.
    QTest::newRow("a frame window held back as it is resized")
        << whole << QMargins(38, 59, 26, 5) << FrameWindowAlphas() << true << std::optional<QMargins>();
    // A frame window wider than the frame published (mutter's invisible
    // borders): the extents stand, unread.
    const QMargins visible(1, 30, 1, 1);
    QTest::newRow("a frame window beyond the extents")
        << visible << QMargins(11, 40, 11, 11) << FrameWindowAlphas() << false << std::optional(visible);
}

void PlacementTest::publishedExtentsStandForTheFrameSeen()
{
    QFETCH(QMargins, extents);
    QFETCH(QMargins, margins);
    QFETCH(FrameWindowAlphas, alphas);
    QFETCH(bool, held);
    QFETCH(std::optional<QMargins>, frame);
    QCOMPARE(Placement::PublishedFrame(extents, margins, alphas, held), frame);
}

void PlacementTest::framesAreRememberedByWindowManager_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Remembered>("memory");
    // What is recalled of that name once the memory has been written
    // into the text before.
    QTest::addColumn<Remembered>("recalled");
    // What is recalled of another window manager named in the text before.
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<Remembered>("otherRecalled");

    Remembered full;
    full.Frames = { QMargins(1, 20, 1, 4), QMargins(0, 41, 0, 0) };
    full.FrameAtRequest = full.FrameAtMove = true;
    full.WrongAnswer = QMargins();
    Remembered kwin;
    kwin.Frames[0] = QMargins(0, 41, 0, 0);
    Remembered fluxbox;
    fluxbox.Frames = { QMargins(1, 20, 1, 4), QMargins(1, 20, 1, 4) };
    const QByteArray fluxboxLine = "Fluxbox\twindow=1,20,1,4\tmodal=1,20,1,4\n";

    QTest::newRow("written and read back")
        << QByteArray() << QByteArray("KWin") << full << full << QByteArray() << Remembered();
    QTest::newRow("written anew") << QByteArray("KWin\tmodal=3,3,3,3\tframe-at-move\n") + fluxboxLine
                                  << QByteArray("KWin") << kwin << kwin << QByteArray("Fluxbox") << fluxbox;
    QTest::newRow("beside another, whose name begins the same")
        << QByteArray("KWin 6\twindow=9,9,9,9\n") << QByteArray("KWin") << kwin << kwin
        << QByteArray("KWin 6") << Remembered { { QMargins(9, 9, 9, 9), std::nullopt }, false, false, {} };
    // A name that would break its line is not remembered, and costs the
    // others nothing.
    QTest::newRow("a name with a tab")
        << fluxboxLine << QByteArray("Open\tbox") << full << Remembered() << QByteArray("Fluxbox") << fluxbox;
    QTest::newRow("a name with a line break")
        << fluxboxLine << QByteArray("Open\nbox") << full << Remembered() << QByteArray("Fluxbox") << fluxbox;
    QTest::newRow("an empty name") << fluxboxLine << QByteArray() << full << Remembered()
                                   << QByteArray("Fluxbox") << fluxbox;
    // Words that cannot be read are no memory; those beside them are.
    const Remembered moves { {}, false, true, {} };
    for (const char* broken : { "window=1,20,1", "window=1,20,1,4,5", "window=a,b,c,d", "window=-1,20,1,4",
             "window=1,20,1,99999", "window=", "windows=1,20,1,4", "wrong-answer=0,0,0" }) {
        QTest::addRow("unreadable: %s", broken)
            << QByteArray("Twm\t") + broken + "\tframe-at-move\n"
            << QByteArray("KWin") << kwin << kwin << QByteArray("Twm") << moves;
    }
}

void PlacementTest::framesAreRememberedByWindowManager()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, name);
    QFETCH(Remembered, memory);
    QFETCH(Remembered, recalled);
    QFETCH(QByteArray, other);
    QFETCH(Remembered, otherRecalled);

    const QByteArray after = forms::platform::RememberIn(before, name, memory);
    QVERIFY(forms::platform::RecallFrom(after, name) == recalled);
    if (!other.isEmpty())
        QVERIFY(forms::platform::RecallFrom(after, other) == otherRecalled);
    // Written once more, the text says the same.
    QCOMPARE(forms::platform::RememberIn(after, name, memory), after);
}

QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_placement.moc"
