// Modal showing: what a modal window blocks beneath it, how it ends, where
// the activation goes, and how released windows go away.

#include "Fixture.h"
#include "TestSupport.h"

#include <FormWindow.h>
#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <forms/Exceptions.h>

using test::TFixture;

// Drives nested modal windows through running event loops and checks what they block, what
// ShowModal returns, where the activation goes and when forms are destroyed. The tests build
// TFixture forms whose button runs Action, and hand a list of lambdas to test::Steps. A step that
// enters ShowModal, directly or through a click, stays inside that modal loop while the later
// steps run, so whatever the lambdas capture by reference must outlive the whole list. QVERIFY and
// QCOMPARE inside a lambda return from that lambda alone. Each test has to destroy or release its
// own forms, because cleanup() counts what is left.
class ModalTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void blocksEveryWayIntoTheWindowsBeneath_data();
    void blocksEveryWayIntoTheWindowsBeneath();
    void screenReadersSeeBlockedButtonsAsUnavailable();
    void closeBoxEndsWithCancel();
    void handlerSettingModalResultEndsIt();
    void activationGoesBackLevelByLevel();
    void showModalOfAVisibleWindowFails();
    void onShowRunsBeforeTheWindowIsShown();
    void releaseWaitsForTheLoopThatRunsTheHandler();
    void releaseOnExitReleasesOnEveryPathOut();
    void aHeldKeyClicksOnce_data();
    void aHeldKeyClicksOnce();
    void aWindowDestroyedByAnotherClientCountsAsClosed();
};

void ModalTest::cleanup()
{
    // An object given to deleteLater lives until its DeferredDelete event is delivered. The null
    // receiver takes in the objects of this thread, so that the counts below do not see objects
    // already on their way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TFixture::Alive, 0);
    QCOMPARE(test::TopLevelCount(), 0);
}

// The ways differ in where the event enters. QTest's mouseClick and keyClick on a widget hand the
// event straight to that widget, so blocking done at the window level alone would not stop them.
enum class Way {
    WindowSystemClick,
    WidgetClick,
    SpaceKey,
    EnterKey,
    WidgetSpaceKey,
    AccessiblePress,
    CloseRequest
};

void ModalTest::blocksEveryWayIntoTheWindowsBeneath_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("a click through the window system") << Way::WindowSystemClick;
    QTest::newRow("a click sent to the button itself") << Way::WidgetClick;
    QTest::newRow("Space on the window") << Way::SpaceKey;
    QTest::newRow("Enter on the window") << Way::EnterKey;
    QTest::newRow("Space sent to the button itself") << Way::WidgetSpaceKey;
    QTest::newRow("the accessibility press action") << Way::AccessiblePress;
    QTest::newRow("the window manager's close request") << Way::CloseRequest;
}

// Tries the way on the button of Form, or on Form itself; returns whether a
// close request was accepted.
static bool TryWay(Way way, TFixture* Form)
{
    QWidget* button = Form->Button1->Handle();
    switch (way) {
    case Way::WindowSystemClick:
        test::Click(button);
        break;
    case Way::WidgetClick:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Way::SpaceKey:
        test::Key(button, Qt::Key_Space);
        break;
    case Way::EnterKey:
        test::Key(button, Qt::Key_Return);
        break;
    case Way::WidgetSpaceKey:
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Way::AccessiblePress:
        test::AccessiblePress(button); // it clicks once its animation ends
        break;
    case Way::CloseRequest:
        return test::CloseRequest(Form);
    }
    // The other ways give false whether or not the button reacted, so a negated TryWay says
    // something only for CloseRequest. Clicks and keys are judged afterwards by the Presses
    // counters.
    return false;
}

// Opens middle from main's handler and top from middle's, and tries the way on each window while
// it is blocked. The windows are then closed from the top down, and the way is tried once more on
// main, to show that it was the blocking that stopped it.
void ModalTest::blocksEveryWayIntoTheWindowsBeneath()
{
    QFETCH(Way, way);
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    TFixture* middle = test::NewFixture("Middle", 150, 150);
    TFixture* top = test::NewFixture("Top", 200, 200);
    // ShowModal returns only when its window has ended, so this handler stays on the stack, with
    // middle's nested in it, until the steps below close the windows.
    main->Action = [&] { middle->ShowModal(); };
    middle->Action = [&] { top->ShowModal(); };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));

    // Qt's accessible press action on a button releases it again on a timer, so a click let
    // through by mistake would come after the step that asked for it. The pause lets it arrive
    // before Presses is compared; the other ways need none.
    const int animation = way == Way::AccessiblePress ? 300 : 0;
    test::Steps({
        [&] { test::Click(main->Button1); },
        [&] {
            QVERIFY(middle->Visible());
            QVERIFY(main->Blocked());
            QVERIFY(!middle->Blocked());
            QVERIFY(!TryWay(way, main.get()));
        },
        test::Pause(animation),
        [&] { test::Click(middle->Button1); },
        [&] {
            QVERIFY(top->Visible());
            QVERIFY(middle->Blocked());
            // Main is tried a second time, now two levels down: opening top must not lift the
            // block that middle put on it.
            QVERIFY(!TryWay(way, main.get()));
            QVERIFY(!TryWay(way, middle));
        },
        test::Pause(animation),
        [&] {
            // Only the click that opened the next window counts. By now the way has been tried
            // twice on main and once on middle, so any try let through would push a counter above
            // 1.
            QCOMPARE(main->Presses, 1);
            QCOMPARE(middle->Presses, 1);
            QVERIFY(main->Visible());
            QVERIFY(middle->Visible());
            QVERIFY(test::CloseRequest(top) == false); // taken: the modal loop hides it
        },
        [&] {
            // Closing top frees middle alone; main stays beneath a modal window until middle ends
            // too.
            QVERIFY(!top->Visible());
            QVERIFY(!middle->Blocked());
            QVERIFY(test::CloseRequest(middle) == false);
        },
        [&] {
            QVERIFY(!middle->Visible());
            QVERIFY(!main->Blocked());
            // Unblocked, the same way reaches the main window again.
            main->Action = nullptr;
            if (way == Way::CloseRequest) {
                // Without a modal loop of its own, the main window accepts the request and hides,
                // whereas the modal windows above answered false.
                QVERIFY(TryWay(way, main.get()));
                QVERIFY(!main->Visible());
            } else {
                // The activation has to be back before the way is tried, since keys sent through
                // the window system depend on it.
                QCOMPARE(QApplication::activeWindow(), main->Handle());
                TryWay(way, main.get());
            }
        },
        test::Pause(animation),
    });
    // The opening click and the one try after unblocking make 2. For a close request main is
    // hidden by now and nothing has pressed its button again.
    if (way != Way::CloseRequest)
        QCOMPARE(main->Presses, 2);
    // Deleted only after Steps has returned, when no ShowModal of either is still running. Both
    // must be gone before cleanup() counts the fixtures.
    delete middle;
    delete top;
}

void ModalTest::screenReadersSeeBlockedButtonsAsUnavailable()
{
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    std::unique_ptr<TFixture> dialog(test::NewFixture("Dialog", 150, 150));
    main->Action = [&] { dialog->ShowModal(); };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));
    // Qt's accessibility cache owns the interface, so it is not deleted here. The state is a value
    // worked out at the call and has to be asked for again at each check.
    const auto accessible
        = [](TFixture* Form) { return QAccessible::queryAccessibleInterface(Form->Button1->Handle()); };
    QCOMPARE(accessible(main.get())->role(), QAccessible::Button);
    QCOMPARE(accessible(main.get())->text(QAccessible::Name), QStringLiteral("Press"));
    QVERIFY(!accessible(main.get())->state().disabled);
    test::Steps({
        [&] { test::Click(main->Button1); },
        [&] {
            QVERIFY(accessible(main.get())->state().disabled);
            QVERIFY(!accessible(dialog.get())->state().disabled);
            test::CloseRequest(dialog.get());
        },
    });
    QVERIFY(!accessible(main.get())->state().disabled);
}

void ModalTest::closeBoxEndsWithCancel()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Dialog"));
    // Starts at mrNone so that the mrCancel compared below can only have come from ShowModal.
    forms::TModalResult result = forms::mrNone;
    test::Steps({
        [&] { result = form->ShowModal(); },
        [&] {
            QVERIFY(form->Visible());
            QCOMPARE(form->ModalResult(), forms::mrNone);
            test::CloseRequest(form.get());
        },
    });
    QCOMPARE(result, forms::mrCancel);
    QVERIFY(!form->Visible());
}

void ModalTest::handlerSettingModalResultEndsIt()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Dialog"));
    // Nothing closes the window in this test: a result other than mrNone, set while the loop runs,
    // is enough to end it and is what ShowModal returns.
    form->Action = [&] { form->SetModalResult(forms::mrOk); };
    forms::TModalResult result = forms::mrNone;
    test::Steps({
        [&] { result = form->ShowModal(); },
        [&] { test::Click(form->Button1); },
    });
    QCOMPARE(result, forms::mrOk);
    QVERIFY(!form->Visible());
}

void ModalTest::activationGoesBackLevelByLevel()
{
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    std::unique_ptr<TFixture> middle(test::NewFixture("Middle", 150, 150));
    std::unique_ptr<TFixture> top(test::NewFixture("Top", 200, 200));
    main->Action = [&] { middle->ShowModal(); };
    middle->Action = [&] { top->ShowModal(); };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));
    test::Steps({
        [&] { test::Click(main->Button1); },
        [&] {
            QCOMPARE(QApplication::activeWindow(), middle->Handle());
            test::Click(middle->Button1);
        },
        [&] {
            QCOMPARE(QApplication::activeWindow(), top->Handle());
            test::CloseRequest(top.get());
        },
        [&] {
            // The activation goes to the window directly beneath, not to the main window, which is
            // still blocked.
            QCOMPARE(QApplication::activeWindow(), middle->Handle());
            test::CloseRequest(middle.get());
        },
        [&] { QCOMPARE(QApplication::activeWindow(), main->Handle()); },
    });
}

void ModalTest::showModalOfAVisibleWindowFails()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Shown"));
    form->Show();
    // The failure must leave the form as it was: still shown, and not blocked by a modal state
    // entered halfway.
    QVERIFY_THROWS_EXCEPTION(forms::EInvalidOperation, form->ShowModal());
    QVERIFY(form->Visible());
    QVERIFY(!form->Blocked());
}

void ModalTest::onShowRunsBeforeTheWindowIsShown()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Dialog"));
    int shows = 0;
    // Starts true, so the final check holds only if the handler ran and found the window hidden.
    bool visibleInOnShow = true;
    form->OnShow = [&](forms::TObject* Sender) {
        ++shows;
        visibleInOnShow = form->Visible();
        QCOMPARE(Sender, form.get());
        form->SetCaption("Set in OnShow");
    };
    test::Steps({
        [&] { form->ShowModal(); },
        [&] {
            QCOMPARE(form->Handle()->windowTitle(), QStringLiteral("Set in OnShow"));
            test::CloseRequest(form.get());
        },
        [&] { form->ShowModal(); },
        [&] { test::CloseRequest(form.get()); },
    });
    // Two ShowModal calls, two events: OnShow belongs to each showing, not to the first one alone.
    QCOMPARE(shows, 2);
    QVERIFY(!visibleInOnShow);
}

void ModalTest::releaseWaitsForTheLoopThatRunsTheHandler()
{
    // Held by a plain pointer because Release destroys the form; an owner here would delete it a
    // second time.
    TFixture* form = test::NewFixture("Released");
    const QPointer<QWidget> window = form->Handle();
    bool aliveAfterRelease = false;
    bool aliveInLaterLoop = false;
    // Action is a member of the form, so destroying the form in here would also destroy the
    // closure that is running. What it sees goes into flags that are checked after the click.
    form->Action = [&] {
        form->Release();
        form->Release(); // once is enough; twice is harmless
        aliveAfterRelease = TFixture::Alive == 1;
        // A loop entered later from the same handler must not destroy it.
        QEventLoop later;
        QTimer::singleShot(20, &later, &QEventLoop::quit);
        later.exec();
        aliveInLaterLoop = TFixture::Alive == 1 && window;
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Handle()));
    test::Click(form->Button1); // the handler runs here, its own loop included
    QVERIFY(aliveAfterRelease);
    QVERIFY(aliveInLaterLoop);
    QVERIFY(window);
    // QTRY_COMPARE runs events while it waits, which gives the release its chance now that the
    // handler has returned.
    QTRY_COMPARE(TFixture::Alive, 0);
    QVERIFY(!window);
}

void ModalTest::releaseOnExitReleasesOnEveryPathOut()
{
    TFixture* normal = test::NewFixture("Normal");
    TFixture* failing = test::NewFixture("Failing");
    failing->Show(); // so that ShowModal fails
    bool failed = false;
    test::Steps({
        [&] {
            // The guard takes the pointer variable itself: it releases the form when the scope
            // ends and leaves the variable null, as checked at the end.
            const forms::TReleaseOnExit release(normal);
            normal->ShowModal();
        },
        [&] { test::CloseRequest(normal); },
        [&] {
            try {
                // Declared inside the try block, so the form is released while the exception
                // unwinds, before the catch body runs.
                const forms::TReleaseOnExit release(failing);
                failing->ShowModal();
            } catch (const forms::EInvalidOperation&) {
                failed = true;
            }
        },
        [&] {},
    });
    QVERIFY(failed);
    QVERIFY(!normal);
    QVERIFY(!failing);
    QCOMPARE(TFixture::Alive, 0);
}

void ModalTest::aHeldKeyClicksOnce_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers() << QStringLiteral("\r");
    // Qt has separate key codes for Return and for Enter on the keypad, so each needs its own row.
    QTest::newRow("Enter on the keypad")
        << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << QStringLiteral("\r");
    QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers() << QStringLiteral(" ");
}

// A key held down: one press, then pairs of auto-repeated release and
// press, as the window system sends them, to whichever window is active,
// then the last release.
void ModalTest::aHeldKeyClicksOnce()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    std::unique_ptr<TFixture> dialog(test::NewFixture("Dialog", 150, 150));
    main->Action = [&] { dialog->ShowModal(); };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));
    const auto send = [&](QEvent::Type Type, bool Repeated) {
        // The active window is looked up at each call. Once the dialog has opened and become
        // active, the rest of the same key hold goes to the dialog, whose button must not take it
        // for a new press.
        qt_handleKeyEvent(QApplication::activeWindow()->windowHandle(), Type, key, modifiers, text, Repeated);
    };
    test::Steps({
        [&] { send(QEvent::KeyPress, false); },
        [&] {
            // With the first press and the last release these make 12 events, which must come to
            // one click in all.
            for (int i = 0; i < 5; ++i) {
                send(QEvent::KeyRelease, true);
                send(QEvent::KeyPress, true);
            }
        },
        [&] { send(QEvent::KeyRelease, false); },
        [&] {
            QCOMPARE(main->Presses, 1);
            QCOMPARE(dialog->Presses, 0);
            QVERIFY(dialog->Visible());
            test::CloseRequest(dialog.get());
        },
    });
    QCOMPARE(main->Presses, 1);
    QCOMPARE(dialog->Presses, 0);
}

// What the window module hands on when another client has destroyed the
// form's window on the screen.
static void DestroyedByAnotherClient(TFixture* Form)
{
    // internalWinId() does not create a native window as winId() would, so this shows that there
    // really is one to lose.
    QVERIFY(Form->Handle()->internalWinId());
    static_cast<forms::FormWindow*>(Form->Handle())->Screen().DestroyedOutside();
}

void ModalTest::aWindowDestroyedByAnotherClientCountsAsClosed()
{
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    TFixture* middle = test::NewFixture("Middle", 150, 150);
    TFixture* top = test::NewFixture("Top", 200, 200);
    forms::TModalResult middleResult = forms::mrNone;
    forms::TModalResult topResult = forms::mrNone;
    bool middleWentOn = false;
    main->Action = [&] {
        // Middle belongs to this guard once the handler has run, which is why the test deletes top
        // at its end but not middle.
        const forms::TReleaseOnExit release(middle);
        middleResult = middle->ShowModal();
    };
    middle->Action = [&] {
        topResult = top->ShowModal();
        middleWentOn = true;
    };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));
    WId destroyed = 0;
    test::Steps({
        [&] { test::Click(main->Button1); },
        [&] { test::Click(middle->Button1); },
        [&] {
            QVERIFY(top->Visible());
            // Noted before the loss, to be compared with the id that top has when it is shown
            // again.
            destroyed = top->Handle()->internalWinId();
            DestroyedByAnotherClient(top);
        },
        [&] {
            QCOMPARE(topResult, forms::mrCancel);
            // The loop must return to its caller as after an ordinary close. The handler has then
            // finished, and its Action can be replaced below.
            QVERIFY(middleWentOn);
            QVERIFY(!top->Visible());
            QVERIFY(!middle->Blocked());
            QCOMPARE(QApplication::activeWindow(), middle->Handle());
            // Shown again, it gets a window of its own.
            middle->Action = [&] { topResult = top->ShowModal(); };
            test::Click(middle->Button1);
        },
        [&] {
            QVERIFY(top->Visible());
            QVERIFY(top->Handle()->internalWinId() != destroyed);
            QVERIFY(test::CloseRequest(top) == false);
        },
        [&] { DestroyedByAnotherClient(middle); },
        [&] {
            QCOMPARE(middleResult, forms::mrCancel);
            QVERIFY(!main->Blocked());
            QCOMPARE(QApplication::activeWindow(), main->Handle());
            main->Action = nullptr;
            test::Click(main->Button1);
        },
    });
    // The click that opened middle and the one after its loss: main takes input again.
    QCOMPARE(main->Presses, 2);
    delete top;
}

FORMS_TEST_MAIN(ModalTest)
#include "tst_modal.moc"
