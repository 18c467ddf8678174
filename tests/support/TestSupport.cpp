#include "TestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <forms/Controls.h>
#include <memory>

namespace test {

// QTest's window-system input handles pending events after each event it
// sends, which would start the next step inside this one; these send the
// same events to the window system and leave the event loop alone.
namespace {

    int timestamp = 0;

} // namespace

void Click(QWidget* Widget)
{
    QVERIFY(Widget);
    QWidget* window = Widget->window();
    QVERIFY(window->windowHandle());
    const QPointF at = Widget->mapTo(window, Widget->rect().center());
    const QPointF global = window->mapToGlobal(at);
    const QPointer<QWindow> handle = window->windowHandle();
    timestamp += 1000; // far enough apart not to make double clicks
    qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
        Qt::NoModifier, timestamp);
    if (handle)
        qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
            Qt::NoModifier, ++timestamp);
}

void Click(forms::TControl* Control)
{
    Click(Control->Handle());
}

void Key(QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers)
{
    QVERIFY(Widget && Widget->window()->windowHandle());
    const QPointer<QWindow> handle = Widget->window()->windowHandle();
    const QString text = Key == Qt::Key_Space ? QStringLiteral(" ")
        : Key == Qt::Key_Return               ? QStringLiteral("\r")
                                              : QString();
    qt_handleKeyEvent(handle, QEvent::KeyPress, Key, Modifiers, text);
    if (handle)
        qt_handleKeyEvent(handle, QEvent::KeyRelease, Key, Modifiers, text);
}

bool CloseRequest(QWidget* Window)
{
    // QWindow::close goes the way of the window manager's request, through
    // the toolkit's modality checks to the widget's close event.
    return Window && Window->windowHandle() && Window->windowHandle()->close();
}

bool CloseRequest(forms::TControl* Form)
{
    return CloseRequest(Form->Handle());
}

void AccessiblePress(QWidget* Button)
{
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Button);
    QVERIFY(button && button->actionInterface());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QWidget* Window(const QString& Name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == Name && widget->isVisible())
            return widget;
    return nullptr;
}

int TopLevelCount()
{
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

QMessageBox* MessageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QString Shown(forms::TControl* Label)
{
    auto* label = qobject_cast<QLabel*>(Label->Handle());
    return label ? label->text() : QStringLiteral("<not a label>");
}

namespace {

    bool abandoned = false;

    struct Runner {
        std::vector<Step> steps;
        size_t next = 0;
        bool failed = false;
        int unwinding = 0;
        QEventLoop done;

        // Hops through the queue of posted events so that what the last
        // step posted is handled before the next step starts.
        void Schedule(int hops)
        {
            QMetaObject::invokeMethod(
                &done, [this, hops] { hops > 0 ? Schedule(hops - 1) : RunNext(); }, Qt::QueuedConnection);
        }

        void RunNext()
        {
            if (QTest::currentTestFailed() || abandoned)
                failed = true;
            if (failed || next == steps.size()) {
                Unwind();
                return;
            }
            const Step step = steps[next++];
            if (step.PauseMs >= 0) {
                QTimer::singleShot(step.PauseMs, &done, [this] { Schedule(2); });
                return;
            }
            Schedule(2);
            step.Run();
        }

        void Unwind()
        {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && unwinding++ < 100) {
                // A modal form takes the request and hides once its loop ends.
                if (modal->windowHandle())
                    modal->windowHandle()->close();
                Schedule(2);
                return;
            }
            done.quit();
        }
    };

} // namespace

void Abandon()
{
    abandoned = true;
}

Step Pause(int Ms)
{
    Step pause([] {});
    pause.PauseMs = Ms;
    return pause;
}

void Steps(std::vector<Step> Steps, int TimeoutMs)
{
    auto runner = std::make_unique<Runner>();
    runner->steps = std::move(Steps);
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        runner->failed = true;
        runner->Unwind();
    });
    watchdog.start(TimeoutMs);
    abandoned = false;
    runner->Schedule(0);
    runner->done.exec();
    abandoned = false;
    if (timedOut) {
        const QString stalled = QStringLiteral("the steps stalled before step %1 of %2")
                                    .arg(runner->next + 1)
                                    .arg(runner->steps.size());
        QFAIL(qPrintable(stalled));
    }
}

} // namespace test
