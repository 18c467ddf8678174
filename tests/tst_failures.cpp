// Failures that escape event handlers: the application object reports them
// in a message box and the program goes on.

#include "Fixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <forms/Exceptions.h>
#include <stdexcept>

using test::TFixture;

// Drives small fixture windows whose handlers throw, then checks the report, the state of the
// windows and what is left alive. Each test hands test::Steps a list of lambdas, and later ones
// run while an earlier one is still inside a modal call, which is how an open box or dialog can be
// inspected and closed. ExpectReport reads the box and dismisses it, so the steps after it see the
// program as it is once the failure is over. After each test, cleanup requires that no fixture and
// no top-level window remains, so a test must release whatever it opens.
class FailuresTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handlerFailureIsReportedAndTheLoopGoesOn_data();
    void handlerFailureIsReportedAndTheLoopGoesOn();
    void failureInOnShowStillShowsTheWindow();
    void failureInAModalWindowLeavesItUsable();
    void failureWhileBuildingAWindowLeavesNoneBehind();
    void failureAfterAModalWindowReleasesIt();
};

// Qt Test runs this before each test function and each data row. The pattern is set again each
// time because Qt Test drops it when the test function ends.
void FailuresTest::init()
{
    // What the toolkit says when an exception reaches it.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("exception"), QRegularExpression::CaseInsensitiveOption));
}

void FailuresTest::cleanup()
{
    // Objects passed to deleteLater live until that event is delivered, so pending deletions are
    // carried out before anything is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TFixture::Alive, 0);
    QCOMPARE(test::TopLevelCount(), 0);
}

// Checks that a message box reports Message, and closes it as a user would.
static void ExpectReport(const QString& Message)
{
    QMessageBox* box = test::MessageBox();
    QVERIFY2(box, "no message box is open");
    QCOMPARE(box->text(), Message);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->windowTitle(), QStringLiteral("tst_failures"));
    // Clicked last, because the checks above need the box still open.
    test::Click(static_cast<QWidget*>(box->button(QMessageBox::Ok)));
}

void FailuresTest::handlerFailureIsReportedAndTheLoopGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("the layer's exception") << 0 << QStringLiteral("Cannot do that");
    // The non-ASCII letter shows that the bytes from what() come back as the same text.
    QTest::newRow("a standard exception") << 1 << QStringLiteral("disk on fire: naïve");
    // An int carries no text, so a fixed message is expected.
    QTest::newRow("anything else thrown") << 2 << QStringLiteral("An unknown failure occurred");
}

void FailuresTest::handlerFailureIsReportedAndTheLoopGoesOn()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    std::unique_ptr<TFixture> form(test::NewFixture("Failing"));
    form->Action = [kind] {
        switch (kind) {
        case 0:
            throw forms::Exception("Cannot do that");
        case 1:
            throw std::runtime_error("disk on fire: naïve");
        default:
            throw 42;
        }
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Handle()));
    // The button is clicked twice: the second report shows that the first exception ended neither
    // the event loop nor the handler's connection to the button.
    test::Steps({
        [&] { test::Click(form->Button1); },
        [&] {
            QVERIFY(form->Blocked()); // the box is modal
            ExpectReport(message);
        },
        [&] {
            QVERIFY(!test::MessageBox());
            QVERIFY(!form->Blocked());
            test::Click(form->Button1);
        },
        [&] { ExpectReport(message); },
    });
    QCOMPARE(form->Presses, 2);
    QVERIFY(form->Visible());
}

void FailuresTest::failureInOnShowStillShowsTheWindow()
{
    TFixture* form = test::NewFixture("Dialog");
    form->OnShow = [](forms::TObject*) { throw forms::Exception("OnShow failed"); };
    forms::TModalResult result = forms::mrNone;
    test::Steps({
        [&] {
            // Declared before ShowModal so that its destructor runs however this step is left. It
            // also clears the test's own pointer, which the last check relies on.
            const forms::TReleaseOnExit release(form);
            result = form->ShowModal();
        },
        [&] { ExpectReport(QStringLiteral("OnShow failed")); },
        [&] {
            QVERIFY(form->Visible());
            QVERIFY(!form->Blocked());
            test::CloseRequest(form);
        },
    });
    // The result started as mrNone, so mrCancel shows that ShowModal returned normally, after the
    // close request, despite the exception in OnShow.
    QCOMPARE(result, forms::mrCancel);
    QVERIFY(!form); // released and forgotten
}

void FailuresTest::failureInAModalWindowLeavesItUsable()
{
    std::unique_ptr<TFixture> main(test::NewFixture("Main"));
    TFixture* dialog = test::NewFixture("Dialog", 150, 150);
    // Captures by reference so that the release clears the test's dialog variable, which a later
    // step expects to be null.
    main->Action = [&] {
        const forms::TReleaseOnExit release(dialog);
        dialog->ShowModal();
    };
    dialog->Action = [] { throw forms::Exception("Not now"); };
    main->Show();
    QVERIFY(QTest::qWaitForWindowActive(main->Handle()));
    test::Steps({
        [&] { test::Click(main->Button1); },
        [&] { test::Click(dialog->Button1); },
        [&] { ExpectReport(QStringLiteral("Not now")); },
        [&] {
            QVERIFY(dialog->Visible());
            QVERIFY(main->Blocked());
            QCOMPARE(QApplication::activeWindow(), dialog->Handle());
            test::Click(dialog->Button1);
        },
        [&] { ExpectReport(QStringLiteral("Not now")); },
        [&] { test::CloseRequest(dialog); },
        [&] {
            QVERIFY(!dialog);
            QVERIFY(!main->Blocked());
        },
    });
    // The dialog's two failures stayed inside its own modal loop and did not run the main window's
    // handler again.
    QCOMPARE(main->Presses, 1);
}

void FailuresTest::failureWhileBuildingAWindowLeavesNoneBehind()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Main"));
    form->Action = [] {
        // The line break inside the raw string matters: the button with the unknown handler name
        // stands on the text's second line, hence "broken.json:2" in the expected message.
        TFixture* dialog
            = forms::CreateFromDescription<TFixture>(nullptr, R"({"class": "TFixture", "name": "Bad",
            "children": [{"class": "TButton", "name": "Button1", "OnClick": "Button1Clack"}]})",
                "broken.json");
        dialog->ShowModal(); // not reached
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Handle()));
    test::Steps({
        [&] { test::Click(form->Button1); },
        [&] {
            QCOMPARE(test::TopLevelCount(), 2); // the main window and the message box
            ExpectReport(
                QStringLiteral("broken.json:2: Bad.Button1.OnClick: TFixture publishes no handler named "
                               "\"Button1Clack\""));
        },
        [&] {
            // Just the main window's fixture is left; a half-built dialog would make this 2.
            QCOMPARE(TFixture::Alive, 1);
            test::Click(form->Button1); // still usable
        },
        [&] {
            ExpectReport(
                QStringLiteral("broken.json:2: Bad.Button1.OnClick: TFixture publishes no handler named "
                               "\"Button1Clack\""));
        },
    });
    QCOMPARE(form->Presses, 2);
}

void FailuresTest::failureAfterAModalWindowReleasesIt()
{
    std::unique_ptr<TFixture> form(test::NewFixture("Main"));
    QPointer<QWidget> opened;
    form->Action = [&] {
        TFixture* dialog = test::NewFixture("Dialog", 150, 150);
        // Stored before ShowModal, which does not return until the dialog closes; the next step
        // needs it to send the close request.
        opened = dialog->Handle();
        // The throw below unwinds through this object, so the dialog is released although the
        // handler never finishes. The QPointer then turns null by itself.
        const forms::TReleaseOnExit release(dialog);
        dialog->ShowModal();
        throw std::runtime_error("failed once the dialog had closed");
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Handle()));
    test::Steps({
        [&] { test::Click(form->Button1); },
        [&] { test::CloseRequest(opened); },
        [&] { ExpectReport(QStringLiteral("failed once the dialog had closed")); },
        [&] {
            QVERIFY(!opened);
            QCOMPARE(TFixture::Alive, 1);
            QVERIFY(!form->Blocked());
        },
    });
}

FORMS_TEST_MAIN(FailuresTest)
#include "tst_failures.moc"
