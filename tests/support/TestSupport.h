#pragma once

// What the tests share: an application object for the test process, input
// that goes through the window system as a user's does, and a runner for
// steps that have to happen inside the nested loops of modal windows.

#include <QString>
#include <QTest>
#include <forms/Application.h>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;
namespace forms {
class TControl;
}

namespace test {

// A press of the left button at the widget's centre, delivered through the
// window system, so that modality applies as it does to a real click.
void Click(QWidget* Widget);
void Click(forms::TControl* Control);

// A key pressed and released on the window that holds the widget, through
// the window system.
void Key(QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// The window manager's close request (the close box, Alt+F4); returns
// whether the window accepted it.
bool CloseRequest(QWidget* Window);
bool CloseRequest(forms::TControl* Form);

// The accessibility interface's press action on a button.
void AccessiblePress(QWidget* Button);

// The visible top-level window with this object name, or null.
QWidget* Window(const QString& Name);
// Every top-level widget that still exists, shown or not.
int TopLevelCount();
// The message box that is open, or null.
QMessageBox* MessageBox();

// The label's text as the toolkit shows it.
QString Shown(forms::TControl* Label);

// One step of a test that goes through modal windows: something to do, or a
// pause that lets the event loop run, for what the toolkit does on a timer.
struct Step {
    template <class Action>
    Step(Action Do)
        : Run(std::move(Do))
    {
    }
    std::function<void()> Run;
    int PauseMs = -1;
};
Step Pause(int Ms);

// Runs the steps one at a time. Each starts once the one before it has
// returned, or has entered a nested event loop, such as a modal window's;
// events already posted, deferred deletions among them, are handled first.
// A step must not run an event loop of its own, or the next one starts
// inside it. If a step fails or the steps take longer than the timeout, the
// rest are skipped and every modal window is closed.
void Steps(std::vector<Step> Steps, int TimeoutMs = 10000);

// Skips the rest of the steps that are running, as a failure would, without
// failing the test; for tests that judge the outcome themselves.
void Abandon();

} // namespace test

// A Qt Test main that starts the layer's application object first.
#define FORMS_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        forms::TApplication application(argv[0]);                                                            \
        application.Initialize();                                                                            \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
