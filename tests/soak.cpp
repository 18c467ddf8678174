// Opens and closes the second and third windows over and over, headless,
// every other cycle with the change to "myself", and watches that what a
// cycle opens is gone at its end. Prints the figures; exits non-zero if a
// window outlives its cycle or any count grows. Resident memory grows for a
// while as the style's pixmap cache fills to its bound.
//
//   build/bin/soak [--cycles N]      (10000 by default)

#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QPushButton* ThirdButton()
{
    QWidget* window = test::Window(QStringLiteral("Form3"));
    return window ? window->findChild<QPushButton*>(QStringLiteral("Button1")) : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::stoi(argv[i + 1]);
    const int warmUp = std::min(100, cycles / 2);

    forms::TApplication application(argv[0]);
    application.Initialize();
    application.CreateForm(Form1);
    Form1->Show();

    int windowsAfterCycle = 1;
    int widgetsAfterWarmUp = 0;
    int widgetsAtMost = 0;
    int finished = 0;
    long residentAfterWarmUp = 0;
    bool faulty = false;
    std::vector<test::Step> steps;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const bool change = cycle % 2 == 0;
        steps.push_back([] { test::Click(Form1->Button1); });
        steps.push_back([] { test::Click(Form2->Button1); });
        if (change)
            steps.push_back([] { test::Click(ThirdButton()); });
        steps.push_back([] { test::CloseRequest(test::Window(QStringLiteral("Form3"))); });
        steps.push_back([change, &faulty] {
            if (test::Shown(Form2->Label6) != (change ? QStringLiteral("myself") : QStringLiteral("you  ")))
                faulty = true;
            test::CloseRequest(Form2);
        });
        steps.push_back([&, cycle] {
            finished = cycle;
            windowsAfterCycle = test::TopLevelCount();
            const int widgets = static_cast<int>(QApplication::allWidgets().size());
            if (windowsAfterCycle != 1 || Form2 || test::Window(QStringLiteral("Form3")))
                faulty = true;
            if (cycle == warmUp) {
                widgetsAfterWarmUp = widgets;
                residentAfterWarmUp = ResidentKiB();
            }
            if (cycle > warmUp && widgets > widgetsAfterWarmUp)
                faulty = true;
            widgetsAtMost = std::max(widgetsAtMost, widgets);
            if (cycle % 1000 == 0)
                std::printf("after %d cycles: %d window, %d widgets, %ld KiB resident\n", cycle,
                    windowsAfterCycle, widgets, ResidentKiB());
            if (faulty)
                test::Abandon();
        });
    }
    test::Steps(std::move(steps), 24 * 3600 * 1000);

    std::printf("cycles: %d of %d (every other one with the change to \"myself\")\n", finished, cycles);
    std::printf("windows after each cycle: %s (last: %d)\n",
        faulty ? "NOT always the main window alone" : "1, the main window", windowsAfterCycle);
    std::printf("widgets: %d after warm-up, %d at most\n", widgetsAfterWarmUp, widgetsAtMost);
    std::printf("resident memory: %ld KiB after %d cycles of warm-up, %ld KiB at the end\n",
        residentAfterWarmUp, warmUp, ResidentKiB());
    return faulty || finished != cycles ? 1 : 0;
}
