// The program as a user meets it: the road from the main window through the
// second and third windows and back, and the turns a user can take on it.

#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

// Walks through the real forms of the program by clicks, close requests and keys, checking which
// windows exist, which are blocked and what the labels show. Form1 is created and shown once in
// initTestCase and shared by the tests, while Form2 is set only while a second window is open, and
// the third window is found by its object name. Each test must end with just the main window open
// and active, because cleanup checks this and the next test starts from it. Opening a window is
// modal, so its effects are checked in later steps.
class HandoffTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void roadOfUse();
    void turnsOnTheRoad_data();
    void turnsOnTheRoad();
    void keyboardAloneDoesTheRoad();
};

namespace {

QWidget* ThirdWindow()
{
    return test::Window(QStringLiteral("Form3"));
}

// Gives null when no third window is open, so callers can test the button itself.
QWidget* ThirdButton()
{
    QWidget* window = ThirdWindow();
    return window ? window->findChild<QPushButton*>(QStringLiteral("Button1")) : nullptr;
}

// Hidden windows are left out, so one that is closed but not yet destroyed does not count. Each
// match adds 1, which lets callers detect a duplicate as well as a missing window.
int Visible(const QString& Name)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == Name && widget->isVisible();
    return count;
}

} // namespace

// Runs once, before the first test. Waiting for activation matters because later checks compare
// the active window and the focus widget.
void HandoffTest::initTestCase()
{
    forms::TApplication::Instance()->CreateForm(Form1);
    QVERIFY(Form1);
    QCOMPARE(forms::TApplication::Instance()->MainForm(), Form1);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowActive(Form1->Handle()));
}

// Deferred deletions are delivered first; otherwise a released window could still be counted as a
// top-level one.
void HandoffTest::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(test::TopLevelCount(), 1); // the main window, nothing left behind
    QVERIFY(!Form2);
    QVERIFY(!Form1->Blocked());
    QCOMPARE(QApplication::activeWindow(), Form1->Handle());
}

void HandoffTest::roadOfUse()
{
    // A copy of Form2 taken at the first opening, so a later step can tell that the blocked click
    // did not replace the window.
    TForm2* second = nullptr;
    QPointer<QWidget> secondWindow;
    QPointer<QWidget> thirdWindow;
    test::Steps({
        [&] { test::Click(Form1->Button1); },
        [&] {
            second = Form2;
            QVERIFY(second);
            secondWindow = second->Handle();
            QCOMPARE(test::Window(QStringLiteral("Form2")), secondWindow.data());
            QVERIFY(Form1->Visible());
            QVERIFY(Form1->Blocked());
            QCOMPARE(test::Shown(second->Label1), QStringLiteral("x"));
            QCOMPARE(test::Shown(second->Label2), QStringLiteral("y"));
            QCOMPARE(test::Shown(second->Label3), QStringLiteral("z"));
            QCOMPARE(test::Shown(second->Label4), QStringLiteral("I "));
            QCOMPARE(test::Shown(second->Label5), QStringLiteral("love "));
            QCOMPARE(test::Shown(second->Label6), QStringLiteral("you  "));
            QCOMPARE(second->Text3, std::string("you  "));
            test::Click(Form1->Button1); // blocked: no second one opens
        },
        [&] {
            QCOMPARE(Form2, second);
            QCOMPARE(Visible(QStringLiteral("Form2")), 1);
            test::Click(second->Button1);
        },
        [&] {
            thirdWindow = ThirdWindow();
            QVERIFY(thirdWindow);
            QVERIFY(second->Blocked());
            QVERIFY(Form1->Blocked());
            // The press changes Text3 at once, but Label6 keeps "you  " until the third window
            // closes and the second one takes the text over.
            test::Click(ThirdButton());
        },
        [&] {
            QCOMPARE(second->Text3, std::string("myself"));
            QCOMPARE(test::Shown(second->Label6), QStringLiteral("you  ")); // not before the third closes
            QVERIFY(thirdWindow->isVisible());
            test::CloseRequest(thirdWindow);
        },
        [&] {
            QVERIFY(!thirdWindow); // released, and destroyed
            QCOMPARE(test::Shown(second->Label6), QStringLiteral("myself"));
            QCOMPARE(test::Shown(second->Label4), QStringLiteral("I "));
            QCOMPARE(test::Shown(second->Label5), QStringLiteral("love "));
            QVERIFY(!second->Blocked());
            QCOMPARE(QApplication::activeWindow(), secondWindow.data());
            test::CloseRequest(second);
        },
        [&] {
            QVERIFY(!secondWindow);
            QVERIFY(!Form2);
            QVERIFY(!Form1->Blocked());
        },
    });
}

void HandoffTest::turnsOnTheRoad_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("label6");
    // Actions are split at single spaces, so "open2 open3 close3" gives three actions. Label6 is
    // compared exactly, including the two blanks that end "you  ". Every row must finish with the
    // second window open and the third closed, since the final step reads Form2's labels.
    const auto row = [](const char* Name, const char* Actions, const char* Label6) {
        QTest::newRow(Name) << QString::fromLatin1(Actions).split(QLatin1Char(' '))
                            << QString::fromLatin1(Label6);
    };
    row("the third window closed without its button", "open2 open3 close3", "you  ");
    row("the button, then the third window closed", "open2 open3 press close3", "myself");
    row("the button pressed three times", "open2 open3 press press press close3", "myself");
    // The second visit closes without a press, so the label must still show what the first visit
    // set.
    row("kept across a second third window", "open2 open3 press close3 open3 close3", "myself");
    row("a second window opened again starts afresh", "open2 open3 press close3 close2 open2", "you  ");
    row("a fresh second window each time", "open2 close2 open2 close2 open2", "you  ");
}

// Turns each action into two steps, one that acts and one that checks. They can't be merged: the
// step that opens a window stays inside the modal call until that window closes. Three actions
// thus give six steps, plus the final check of the labels.
void HandoffTest::turnsOnTheRoad()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, label6);
    std::vector<test::Step> steps;
    std::vector<QPointer<QWidget>> seconds;
    for (const QString& action : actions) {
        // The action is copied because the loop variable is gone when the step runs; seconds is
        // shared by reference and outlives the call to Steps.
        steps.push_back([action, &seconds] {
            if (action == QLatin1String("open2")) {
                test::Click(Form1->Button1);
            } else if (action == QLatin1String("close2")) {
                QVERIFY(test::CloseRequest(Form2) == false);
            } else if (action == QLatin1String("open3")) {
                test::Click(Form2->Button1);
            } else if (action == QLatin1String("press")) {
                test::Click(ThirdButton());
                QCOMPARE(Form2->Text3, std::string("myself"));
            } else if (action == QLatin1String("close3")) {
                test::CloseRequest(ThirdWindow());
            }
        });
        steps.push_back([action, &seconds] {
            if (action == QLatin1String("open2")) {
                QVERIFY(Form2);
                QCOMPARE(test::Shown(Form2->Label6), QStringLiteral("you  "));
                // Checked before the new window is added. In the row that opens it three times,
                // the third opening finds two earlier pointers, and both must be null.
                for (const auto& window : seconds)
                    QVERIFY(!window);
                seconds.emplace_back(Form2->Handle());
            } else if (action == QLatin1String("open3")) {
                QVERIFY(ThirdWindow());
            } else if (action == QLatin1String("close3") || action == QLatin1String("close2")) {
                QCOMPARE(Visible(action == QLatin1String("close3") ? "Form3" : "Form2"), 0);
            }
        });
    }
    steps.push_back([&] {
        QCOMPARE(test::Shown(Form2->Label6), label6);
        QCOMPARE(test::Shown(Form2->Label4), QStringLiteral("I "));
        QCOMPARE(test::Shown(Form2->Label5), QStringLiteral("love "));
        QCOMPARE(Visible(QStringLiteral("Form2")), 1);
        QCOMPARE(Visible(QStringLiteral("Form3")), 0);
    });
    test::Steps(std::move(steps)); // closes what is still open when done
    // Each second window was a new one: every one before the last was gone
    // when the next opened.
    for (const auto& window : seconds)
        QVERIFY(!window);
}

// Each window must give its button the focus on opening, as no step sets it. Space, Return and the
// keypad's Enter are each used to press a button.
void HandoffTest::keyboardAloneDoesTheRoad()
{
    test::Steps({
        [&] {
            QCOMPARE(QApplication::focusWidget(), Form1->Button1->Handle());
            test::Key(Form1->Button1->Handle(), Qt::Key_Space);
        },
        [&] {
            QVERIFY(Form2);
            QCOMPARE(QApplication::focusWidget(), Form2->Button1->Handle());
            // With a single stop, Tab wraps round to the same button.
            test::Key(Form2->Button1->Handle(), Qt::Key_Tab); // one stop in the tab order
            QCOMPARE(QApplication::focusWidget(), Form2->Button1->Handle());
            test::Key(Form2->Button1->Handle(), Qt::Key_Return);
        },
        // Opened from inside a key press, the window is activated through the
        // window system's queue, a moment later.
        test::Pause(100),
        [&] {
            QVERIFY(ThirdButton());
            QCOMPARE(QApplication::focusWidget(), ThirdButton());
            test::Key(ThirdButton(), Qt::Key_Enter);
        },
        [&] {
            QCOMPARE(Form2->Text3, std::string("myself"));
            test::Key(ThirdButton(), Qt::Key_Space);
        },
        [&] {
            QVERIFY(ThirdWindow()); // the button does not close it
            test::CloseRequest(ThirdWindow());
        },
        [&] {
            QCOMPARE(test::Shown(Form2->Label6), QStringLiteral("myself"));
            // Closing the third window must hand the focus back to the button that opened it.
            QCOMPARE(QApplication::focusWidget(), Form2->Button1->Handle());
            test::CloseRequest(Form2);
        },
        [&] { QCOMPARE(QApplication::focusWidget(), Form1->Button1->Handle()); },
    });
}

FORMS_TEST_MAIN(HandoffTest)
#include "tst_handoff.moc"
