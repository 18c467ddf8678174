// What screen readers read of a form: its description, made of what its
// labels show in reading order, each paired with the label beside it; the
// relations between the two; and the event that tells them it changed.

#include "Fixture.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#include <memory>

using namespace forms;

namespace {

struct Placed {
    int Left;
    int Top;
    int Width;
    int Height;
    QByteArray Caption;
};
using Layout = QList<Placed>;

// The labels of the second window as it is designed: the texts stand 6
// pixels lower than the letters of the second and third rows, and the
// third letter is 49 pixels high.
const Layout Rows = {
    { 78, 156, 11, 29, "x" },
    { 78, 186, 11, 29, "y" },
    { 78, 222, 25, 49, "z" },
    { 114, 156, 73, 29, "I " },
    { 114, 192, 73, 29, "love " },
    { 114, 228, 73, 29, "you  " },
};

QAccessibleInterface* Accessible(const TControl* Control)
{
    return QAccessible::queryAccessibleInterface(Control->Handle());
}

QString Description(const TControl* Form)
{
    return Accessible(Form)->text(QAccessible::Description);
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class Test : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TFixture> form;

    // Labels of a fixed size, so that the rows stand where the layout says.
    QList<TLabel*> AddLabels(const Layout& Labels)
    {
        QList<TLabel*> added;
        for (const Placed& placed : Labels) {
            auto* label = new TLabel(form.get());
            label->SetAutoSize(false);
            label->SetBounds(placed.Left, placed.Top, placed.Width, placed.Height);
            label->SetCaption(placed.Caption.toStdString());
            added << label;
        }
        return added;
    }

private slots:
    void init() { form.reset(test::NewFixture(QStringLiteral("Labelled"))); }

    void cleanup()
    {
        form.reset();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void describedByItsLabels_data()
    {
        QTest::addColumn<Layout>("labels");
        QTest::addColumn<QString>("description");

        Layout reversed = Rows;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("rows of letters and texts, blanks trimmed") << Rows << "x: I, y: love, z: you";
        QTest::newRow("made in another order") << reversed << "x: I, y: love, z: you";
        QTest::newRow("a heading above a row") << Layout { { 10, 40, 10, 20, "x" }, { 40, 40, 30, 20, "1" },
            { 10, 10, 200, 20, "Results" } } << "Results, x: 1";
        QTest::newRow("the nearest on the right")
            << Layout { { 10, 10, 20, 20, "a" }, { 100, 10, 20, 20, "far" }, { 50, 10, 20, 20, "near" } }
            << "a: near, far";
        QTest::newRow("a text of the next row nearer") << Layout { { 10, 10, 10, 20, "a" },
            { 60, 10, 30, 20, "one" }, { 10, 40, 10, 20, "b" }, { 40, 40, 30, 20, "two" } }
                                                       << "a: one, b: two";
        QTest::newRow("a text a little higher than its letter")
            << Layout { { 10, 20, 10, 20, "x" }, { 40, 14, 30, 20, "up" } } << "x: up";
        QTest::newRow("rows that only touch")
            << Layout { { 10, 10, 10, 20, "a" }, { 40, 30, 30, 20, "b" } } << "a, b";
        QTest::newRow("labels that overlap across")
            << Layout { { 10, 10, 50, 20, "a" }, { 40, 10, 50, 20, "b" } } << "a, b";
        QTest::newRow("an empty text beside its letter")
            << Layout { { 10, 10, 10, 20, "x" }, { 40, 10, 30, 20, "" } } << "x";
        QTest::newRow("blanks inside a text")
            << Layout { { 10, 10, 100, 20, "  two   words  " } } << "two words";
    }

    void describedByItsLabels()
    {
        QFETCH(Layout, labels);
        QFETCH(QString, description);

        AddLabels(labels);
        QAccessibleInterface* window = Accessible(form.get());
        QCOMPARE(window->text(QAccessible::Description), description);
        // It stays a window named by its caption.
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Labelled"));
    }

    void withoutLabelsDescribesNothing()
    {
        QCOMPARE(Description(form.get()), QString());
        QCOMPARE(Accessible(form.get())->role(), QAccessible::Window);
    }

    // The event that tells of it is checked end to end: the toolkit hands
    // events on only while a screen reader listens, which it cannot here.
    void aCaptionChangeChangesTheDescription()
    {
        const QList<TLabel*> labels = AddLabels(Rows);
        QCOMPARE(Description(form.get()), QStringLiteral("x: I, y: love, z: you"));
        labels[5]->SetCaption("myself");
        QCOMPARE(Description(form.get()), QStringLiteral("x: I, y: love, z: myself"));
        labels[0]->SetCaption("");
        QCOMPARE(Description(form.get()), QStringLiteral("I, y: love, z: myself"));
    }

    void labelsRelateToTheLabelBeside()
    {
        const QList<TLabel*> labels = AddLabels(Rows);
        const auto related = [](const TLabel* Label, QAccessible::Relation Match) {
            QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
            for (const auto& relation : Accessible(Label)->relations(Match))
                if (relation.second & (QAccessible::Label | QAccessible::Labelled))
                    found << relation;
            return found;
        };
        for (int row = 0; row < 3; ++row) {
            const TLabel* letter = labels[row];
            const TLabel* text = labels[row + 3];
            const QByteArray where = "row " + QByteArray::number(row);
            // The letter is the label for the text; the text is labelled by the letter.
            QVERIFY2((related(letter, QAccessible::AllRelations)
                         == QList<QPair<QAccessibleInterface*, QAccessible::Relation>> { { Accessible(text),
                             QAccessible::Labelled } }),
                where);
            QVERIFY2((related(text, QAccessible::AllRelations)
                         == QList<QPair<QAccessibleInterface*, QAccessible::Relation>> { { Accessible(letter),
                             QAccessible::Label } }),
                where);
            // Asked for one kind, each gives only that.
            QVERIFY2(related(letter, QAccessible::Label).isEmpty(), where);
            QVERIFY2(related(text, QAccessible::Labelled).isEmpty(), where);
        }
    }

    void aLabelAloneRelatesToNone()
    {
        const QList<TLabel*> labels = AddLabels({ { 10, 10, 200, 20, "Results" }, { 10, 40, 10, 20, "x" } });
        for (const TLabel* label : labels)
            for (const auto& relation : Accessible(label)->relations(QAccessible::AllRelations))
                QVERIFY(!(relation.second & (QAccessible::Label | QAccessible::Labelled)));
    }
};

FORMS_TEST_MAIN(Test)
#include "tst_accessible.moc"
