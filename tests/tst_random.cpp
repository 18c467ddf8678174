// Seeded random use of the program, compared after every action with a small
// model of what the user should see. A divergence prints the seed and the
// shortest sequence of actions found that still diverges.
//
// HANDOFF_RANDOM_SEEDS=FIRST-LAST and HANDOFF_RANDOM_LENGTH=N choose a longer
// run than the default, for instance:
//   HANDOFF_RANDOM_SEEDS=1-100000 build/bin/tst_random

#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <optional>

namespace {

// Sequence casts a random 0 to 2 to this type, so the values must stay contiguous from zero and a
// new window needs a wider bound there.
enum class Window { Form1, Form2, Form3 };
// The order is shared with the inputs table in Describe, which is indexed by these values, and the
// count with the bound of 7 in Sequence. Adding or moving a value means changing them together.
enum class Input { Click, Space, Enter, Tab, Escape, AltF4, Close };

struct Action {
    Window Target;
    Input Do;
};

// The result is also the key that Find uses to look up Form2 and Form3, so it has to match the
// windows' real names and is not just report text.
const char* Name(Window Target)
{
    switch (Target) {
    case Window::Form1:
        return "Form1";
    case Window::Form2:
        return "Form2";
    case Window::Form3:
        return "Form3";
    }
    return "?";
}

QString Describe(const Action& A)
{
    static const char* const inputs[] = { "click", "Space", "Enter", "Tab", "Escape", "Alt+F4", "close" };
    return QStringLiteral("%1 on %2")
        .arg(QLatin1String(inputs[static_cast<int>(A.Do)]), QLatin1String(Name(A.Target)));
}

// What the user should see, from the program's description alone.
struct Model {
    bool Form2Open = false;
    bool Form3Open = false;
    // Text3 and Label6 are kept apart because they change at different moments: a press on Form3
    // sets Text3 at once, while Label6 follows only when Form3 closes.
    std::string Text3;
    QString Label6;

    bool Open(Window Target) const
    {
        return Target == Window::Form1 || (Target == Window::Form2 && Form2Open)
            || (Target == Window::Form3 && Form3Open);
    }
    // An open window blocks the one that opened it. Form2 cannot close while Form3 is open, so
    // Form3Open implies Form2Open and Form1 stays blocked through both levels.
    bool Blocked(Window Target) const
    {
        return (Target == Window::Form1 && Form2Open) || (Target == Window::Form2 && Form3Open);
    }

    // Pressing Form1, Form2 and Form3 in turn leaves Text3 as "myself" and Label6 as "you  ";
    // closing Form3 then copies "myself" to Label6. Pressing Form1 again after Form2 closes resets
    // both to "you  ".
    void Apply(const Action& A)
    {
        if (!Open(A.Target) || Blocked(A.Target))
            return;
        const bool press = A.Do == Input::Click || A.Do == Input::Space || A.Do == Input::Enter;
        if (press && A.Target == Window::Form1) {
            Form2Open = true;
            Text3 = "you  ";
            Label6 = QStringLiteral("you  ");
        } else if (press && A.Target == Window::Form2) {
            Form3Open = true;
        } else if (press && A.Target == Window::Form3) {
            Text3 = "myself";
        } else if (A.Do == Input::Close && A.Target == Window::Form3) {
            Form3Open = false;
            Label6 = QString::fromStdString(Text3);
        } else if (A.Do == Input::Close && A.Target == Window::Form2) {
            Form2Open = false;
        }
        // Tab has one button to go to, Escape closes nothing, and with no
        // window manager Alt+F4 is just a key.
    }
};

QWidget* Find(Window Target)
{
    if (Target == Window::Form1)
        return Form1->Handle();
    return test::Window(QLatin1String(Name(Target)));
}

void Perform(const Action& A)
{
    // A target that is not open is skipped, just as Model::Apply ignores it. A blocked one is
    // still sent the input, which checks that the program ignores it too.
    QWidget* window = Find(A.Target);
    if (!window)
        return;
    auto* button = window->findChild<QPushButton*>(QStringLiteral("Button1"));
    switch (A.Do) {
    case Input::Click:
        test::Click(button);
        break;
    case Input::Space:
        test::Key(button, Qt::Key_Space);
        break;
    case Input::Enter:
        test::Key(button, Qt::Key_Return);
        break;
    case Input::Tab:
        test::Key(button, Qt::Key_Tab);
        break;
    case Input::Escape:
        test::Key(button, Qt::Key_Escape);
        break;
    case Input::AltF4:
        test::Key(button, Qt::Key_F4, Qt::AltModifier);
        break;
    case Input::Close:
        test::CloseRequest(window);
        break;
    }
}

// The first difference between the program and the model, if any.
std::optional<QString> Compare(const Model& M)
{
    // Presence is compared before contents, so a missing or surplus window is reported as such and
    // not as a wrong label.
    for (const Window target : { Window::Form2, Window::Form3 }) {
        if (bool(Find(target)) != M.Open(target))
            return QStringLiteral("%1 is %2")
                .arg(QLatin1String(Name(target)), M.Open(target) ? "missing" : "open");
    }
    // Form1 counts as one and each flag adds 0 or 1, so both open gives 3. This also catches extra
    // windows that the lookup by name would not reveal.
    const int expected = 1 + M.Form2Open + M.Form3Open;
    if (test::TopLevelCount() != expected)
        return QStringLiteral("%1 windows exist, not %2").arg(test::TopLevelCount()).arg(expected);
    if (M.Form2Open) {
        if (!Form2)
            return QStringLiteral("Form2 refers to no window");
        if (Form2->Text3 != M.Text3)
            return QStringLiteral("Text3 is \"%1\", not \"%2\"")
                .arg(QString::fromStdString(Form2->Text3), QString::fromStdString(M.Text3));
        const QString shown[]
            = { test::Shown(Form2->Label4), test::Shown(Form2->Label5), test::Shown(Form2->Label6) };
        const QString wanted[] = { QStringLiteral("I "), QStringLiteral("love "), M.Label6 };
        for (int i = 0; i < 3; ++i)
            if (shown[i] != wanted[i])
                return QStringLiteral("Label%1 shows \"%2\", not \"%3\"").arg(i + 4).arg(shown[i], wanted[i]);
    }
    return std::nullopt;
}

// Runs the actions from a fresh start; returns the first divergence.
std::optional<QString> Run(const std::vector<Action>& Actions)
{
    Model model;
    std::optional<QString> divergence;
    std::vector<test::Step> steps;
    // There is one more step than there are actions: step i first checks action i - 1, then
    // performs action i. Fifty actions make 51 steps, the first without a check and the last
    // without an action.
    for (size_t i = 0; i <= Actions.size(); ++i) {
        // The index is captured by value because it changes as the loop goes on. Everything else
        // is a reference to a local of Run, so no step may outlive this call.
        steps.push_back([&, i] {
            if (i > 0) {
                model.Apply(Actions[i - 1]);
                if (const auto difference = Compare(model)) {
                    divergence = QStringLiteral("after action %1 (%2): %3")
                                     .arg(i)
                                     .arg(Describe(Actions[i - 1]), *difference);
                    test::Abandon();
                    return;
                }
            }
            if (i < Actions.size())
                Perform(Actions[i]);
        });
    }
    test::Steps(std::move(steps), 60000);
    // Windows released with deleteLater exist until their deferred delete is handled; without this
    // they would still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!divergence && test::TopLevelCount() != 1)
        divergence
            = QStringLiteral("%1 windows are left once every window is closed").arg(test::TopLevelCount());
    return divergence;
}

// The same seed gives the same actions. Each action takes two draws, even when its input is
// replaced, so a longer sequence begins with the shorter one. Form1 gets Click for two of the
// seven inputs and never Close, for which Model has no case.
std::vector<Action> Sequence(quint32 Seed, int Length)
{
    QRandomGenerator random(Seed);
    std::vector<Action> actions;
    for (int i = 0; i < Length; ++i) {
        const auto target = static_cast<Window>(random.bounded(3));
        auto input = static_cast<Input>(random.bounded(7));
        // Closing the main window ends the run: that way out is tested on its
        // own. Here the request goes only to a main window that is blocked.
        if (input == Input::Close && target == Window::Form1)
            input = Input::Click;
        actions.push_back({ target, input });
    }
    return actions;
}

// Drops actions while the sequence still diverges.
std::vector<Action> Shorten(std::vector<Action> Actions)
{
    // Going from the end keeps the lower indices valid after a removal. Three actions are tried as
    // 2, 1, 0. A removal is kept if any divergence remains, even a different one, and each try
    // costs a full Run.
    for (size_t i = Actions.size(); i-- > 0;) {
        std::vector<Action> shorter = Actions;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
        if (Run(shorter))
            Actions = std::move(shorter);
    }
    return Actions;
}

// A single number such as "7" is both first and last, giving one seed. Text that is not a number
// becomes 0, which the test rejects, as it does a reversed range.
std::pair<quint32, quint32> Seeds()
{
    const QString range = qEnvironmentVariable("HANDOFF_RANDOM_SEEDS", QStringLiteral("1-1000"));
    const QStringList ends = range.split(QLatin1Char('-'));
    return { ends.value(0).toUInt(), ends.value(ends.size() - 1).toUInt() };
}

} // namespace

class RandomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomUseMatchesTheModel();
};

void RandomTest::initTestCase()
{
    // This one Form1 serves every run, including those of Shorten, so a run has to end with only
    // Form1 left for the next to start fresh.
    forms::TApplication::Instance()->CreateForm(Form1);
    QVERIFY(Form1);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowActive(Form1->Handle()));
}

void RandomTest::randomUseMatchesTheModel()
{
    const auto [first, last] = Seeds();
    // An unset, non-numeric, zero or negative value falls back to 50.
    const int length = qEnvironmentVariableIntValue("HANDOFF_RANDOM_LENGTH") > 0
        ? qEnvironmentVariableIntValue("HANDOFF_RANDOM_LENGTH")
        : 50;
    QVERIFY(first > 0 && first <= last);
    for (quint32 seed = first; seed <= last; ++seed) {
        const std::vector<Action> actions = Sequence(seed, length);
        if (const auto divergence = Run(actions)) {
            const std::vector<Action> shortest = Shorten(actions);
            QStringList steps;
            for (const Action& action : shortest)
                steps << Describe(action);
            // The shortened sequence is run once more because its divergence may differ from the
            // first one. The "?" appears if that run happens to match.
            const QString diverged = QStringLiteral("seed %1 diverges %2\n   shortest: %3 (%4)")
                                         .arg(seed)
                                         .arg(*divergence, steps.join(QStringLiteral(", ")),
                                             Run(shortest).value_or(QStringLiteral("?")));
            // QFAIL returns from the function, so the first diverging seed ends the test and the
            // summary below is printed only when all of them matched.
            QFAIL(qPrintable(diverged));
        }
    }
    qInfo("%u sequences of %d actions matched the model", last - first + 1, length);
}

FORMS_TEST_MAIN(RandomTest)
#include "tst_random.moc"
