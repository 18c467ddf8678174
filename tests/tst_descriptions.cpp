// The description loader: the program's own windows load as designed, and a
// description that does not fit its class fails with a message that names
// the file, the line, the window, the component and the property.

#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QApplication>
#include <QWidget>
#include <describe/ReadAhead.h>
#include <forms/Exceptions.h>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#include <map>
#include <memory>

using namespace forms;

// Described by fixtures/TDescribedFixture.json, embedded in this test.
class TDescribedFixture : public TForm {
public:
    using TForm::TForm;
};

// Described by fixtures/TMisfitFixture.json, which names a property that
// no form has.
class TMisfitFixture : public TForm {
public:
    using TForm::TForm;
};

// Described by fixtures/TFontMisfitFixture.json, whose font gives a height
// that is not a number.
class TFontMisfitFixture : public TForm {
public:
    using TForm::TForm;
};

// The form that the broken descriptions below try to describe; nothing
// describes it in the test's resources.
class TBroken : public TForm {
public:
    using TForm::TForm;

    // brokenDescription counts on these two fields and on the two handlers. The loader demands
    // that a description list each published component and name each published handler, so another
    // one added here makes Head, Label, Button and Tail a misfit until they mention it.
    PUBLISHED(TLabel, Label1);
    PUBLISHED(TButton, Button1);

    PUBLISHED_HANDLER(FormShow);
    PUBLISHED_HANDLER(Button1Click);
};

// The bodies stay empty because the tests of this form only check whether a handler's name can be
// bound.
void TBroken::FormShow(TObject*) {}
void TBroken::Button1Click(TObject*) {}

namespace {

// Latin-1 gives each byte the code point of the same number, so no byte is lost or merged and two
// texts are equal just when their bytes are. The byte 0x80 comes out as U+0080, not as the euro
// sign.
QString Text(const std::string& Bytes)
{
    return QString::fromLatin1(Bytes.data(), qsizetype(Bytes.size()));
}

// Writes a font in the form that the expected lines use, such as {DEFAULT_CHARSET clWindowText -11
// "MS Sans Serif" []}. It tells apart only two charsets and two colours: anything but ANSI_CHARSET
// prints as DEFAULT_CHARSET, and anything but clBtnFace as clWindowText.
QString Describe(const TFont& Font)
{
    QStringList styles;
    // The styles are listed in this fixed order, whatever the order in the description.
    for (const auto& [flag, name] : { std::pair { fsBold, "fsBold" }, { fsItalic, "fsItalic" },
             { fsUnderline, "fsUnderline" }, { fsStrikeOut, "fsStrikeOut" } })
        if (Font.Style & flag)
            styles << QLatin1String(name);
    // Each arg call fills the lowest places still open: charset and colour first, then the height,
    // then the name and the styles. The calls have to stay in that order.
    return QStringLiteral("{%1 %2 %3 \"%4\" [%5]}")
        .arg(Font.Charset == ANSI_CHARSET ? "ANSI_CHARSET" : "DEFAULT_CHARSET",
            Font.Color == clBtnFace ? "clBtnFace" : "clWindowText")
        .arg(Font.Height)
        .arg(Text(Font.Name), styles.join(QLatin1Char(' ')));
}

// One line per component, with what its description sets. An auto-sized
// label's size follows its text in the substitute face, so it is left out.
QString Dump(const TComponent* Component)
{
    const auto* control = dynamic_cast<const TControl*>(Component);
    // A component that is no control has no bounds, caption or font, so its class and name are all
    // there is to write.
    if (!control)
        return QStringLiteral("%1 %2").arg(Text(Component->ClassName()), Text(Component->Name()));
    const auto* label = dynamic_cast<const TLabel*>(control);
    QString line = QStringLiteral("%1 %2 %3,%4")
                       .arg(Text(control->ClassName()), Text(control->Name()))
                       .arg(control->Left())
                       .arg(control->Top());
    // Controls other than labels and labels of a fixed size show their size. For the rest the size
    // would depend on the fonts of the machine that runs the test.
    if (!label || !label->AutoSize())
        line += QStringLiteral(" %1x%2").arg(control->Width()).arg(control->Height());
    line += QStringLiteral(" \"%1\"").arg(Text(control->Caption()));
    // A form is its own Form(), and the comparison uses that to print a window's font in full even
    // if ParentFont is set. Other controls print theirs only when they do not follow the form.
    line += control->ParentFont() && control->Form() != control
        ? QStringLiteral(" ParentFont")
        : QStringLiteral(" Font=") + Describe(control->Font());
    // An event prints as "bound" or "none" according to whether it holds a handler. Which handler
    // it is has to be shown by calling it, as programWindowsLoadAsDesigned does at its end.
    if (const auto* form = dynamic_cast<const TCustomForm*>(control))
        line += QStringLiteral(" Color=%1 PixelsPerInch=%2 TextHeight=%3 OnShow=%4")
                    .arg(form->Color() == clBtnFace ? "clBtnFace" : "clWindowText")
                    .arg(form->PixelsPerInch())
                    .arg(form->TextHeight())
                    .arg(form->OnShow ? "bound" : "none");
    if (const auto* button = dynamic_cast<const TButton*>(control))
        line += QStringLiteral(" TabOrder=%1 OnClick=%2")
                    .arg(button->TabOrder())
                    .arg(button->OnClick ? "bound" : "none");
    if (label)
        line += label->AutoSize() ? QStringLiteral(" AutoSize") : QStringLiteral(" FixedSize");
    return line;
}

// One program window with what is expected of it. Form owns the window, and the pointers in Fields
// lead to components that belong to it, so they are good only as long as Form lives.
struct Loaded {
    std::unique_ptr<TCustomForm> Form;
    // The published fields, by name.
    std::map<QString, TComponent*> Fields;
    // The lines of Dump: first the window, then its components in the order of Components().
    QStringList Expected;
};

// What a failed construction raised.
struct Failure {
    // The name of the exception class as text, or "no failure", so that a test compares it like
    // any other string and a wrong kind shows in the output.
    QString Kind;
    QString Message;
};

// Runs a construction that is expected to throw and turns the outcome into text. The callable has
// to return a pointer that may be deleted.
template <class Construct>
Failure FailureOf(Construct Construction)
{
    try {
        // If the construction succeeds against expectation, the form is destroyed again. The test
        // then fails on the kind alone, without a stray window upsetting cleanup as well.
        delete Construction();
    } catch (const EResNotFound& failure) {
        return { QStringLiteral("EResNotFound"), QString::fromStdString(failure.what()) };
    } catch (const EParserError& failure) {
        return { QStringLiteral("EParserError"), QString::fromStdString(failure.what()) };
    } catch (const EDescriptionError& failure) {
        return { QStringLiteral("EDescriptionError"), QString::fromStdString(failure.what()) };
    } catch (const std::exception& failure) {
        return { QStringLiteral("another exception"), QString::fromStdString(failure.what()) };
    }
    // Reached only when the construction and the deletion both went through.
    return { QStringLiteral("no failure"), QString() };
}

// A description of TBroken that fits; the rows of brokenDescription break
// it in one place each. The line numbers in their messages refer to it.
const QString Head = QStringLiteral(R"({
    "class": "TBroken",
    "name": "Broken",
    "Left": 10,
    "Top": 20,
    "Width": 300,
    "Height": 200,
    "Caption": "Broken",
    "Font": { "Charset": "DEFAULT_CHARSET", "Color": "clWindowText", "Height": -11, "Name": "MS Sans Serif", "Style": [] },
    "PixelsPerInch": 96,
    "OnShow": "FormShow",
    "children": [
)");
const QString Label = QStringLiteral(R"(        {
            "class": "TLabel",
            "name": "Label1",
            "Left": 8,
            "Top": 8,
            "Width": 40,
            "Height": 20,
            "Caption": "Label1",
            "Font": { "Charset": "ANSI_CHARSET", "Color": "clWindowText", "Height": -24, "Name": "MS Sans Serif", "Style": [] },
            "ParentFont": false
        })");
const QString Button = QStringLiteral(R"(,
        {
            "class": "TButton",
            "name": "Button1",
            "Left": 8,
            "Top": 40,
            "Width": 75,
            "Height": 25,
            "Caption": "Press",
            "TabOrder": 0,
            "OnClick": "Button1Click"
        })");
const QString Tail = QStringLiteral(R"(
    ]
}
)");

// The fitting description with its one occurrence of From replaced by To.
QByteArray Edited(const QString& From, const QString& To)
{
    QString text = Head + Label + Button + Tail;
    // A row whose pattern is missing or not unique would break the wrong place or none, so the
    // program stops. "Left": 8, for instance, stands in the label and in the button; rows that
    // mean the button add the next line, "Top": 40.
    if (text.count(From) != 1)
        qFatal("the edit \"%s\" does not name one place of the description", qPrintable(From));
    // The loader reads UTF-8, so the edited text is encoded here, after the replacement. That
    // carries a character such as Ω through.
    return text.replace(From, To).toUtf8();
}

} // namespace

class Test : public QObject {
    Q_OBJECT

private slots:
    // Runs after each row as well, so a failed load that leaves a half-made window behind is
    // pinned to the row that caused it.
    void cleanup()
    {
        QStringList left;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            left << widget->objectName();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("windows left behind: ") + left.join(u' ')));
    }

    void programWindowsLoadAsDesigned()
    {
        const QString font11 = QStringLiteral("{DEFAULT_CHARSET clWindowText -11 \"MS Sans Serif\" []}");
        // Shared by the lines of all three windows, since they agree in font, colour, resolution
        // and text height. A window that differs needs its own ending.
        const QString form = QStringLiteral(" Font=") + font11
            + QStringLiteral(" Color=clBtnFace PixelsPerInch=96 TextHeight=13");
        // %1 is filled in with the charset for each label, the one thing in which the six labels'
        // fonts differ.
        const QString label = QStringLiteral(" Font={%1 clWindowText -24 \"MS Sans Serif\" []} AutoSize");

        std::vector<Loaded> windows;
        auto* form1 = Create<TForm1>(nullptr);
        // The map pairs each published name with the pointer that the loader put in the field. It
        // is compared below with the components that the form itself lists.
        windows.push_back({ std::unique_ptr<TCustomForm>(form1), { { "Button1", form1->Button1 } },
            {
                "TForm1 Form1 121,110 696x480 \"Form1\"" + form + " OnShow=none",
                "TButton Button1 180,150 75x25 \"Call Form2\" ParentFont TabOrder=0 OnClick=bound",
            } });
        auto* form2 = Create<TForm2>(nullptr);
        windows.push_back({ std::unique_ptr<TCustomForm>(form2),
            { { "Label1", form2->Label1 }, { "Label2", form2->Label2 }, { "Label3", form2->Label3 },
                { "Label4", form2->Label4 }, { "Label5", form2->Label5 }, { "Label6", form2->Label6 },
                { "Button1", form2->Button1 } },
            {
                "TForm2 Form2 81,154 344x406 \"Form2\"" + form + " OnShow=bound",
                "TLabel Label1 78,156 \"x\"" + label.arg("DEFAULT_CHARSET"),
                "TLabel Label2 78,186 \"y\"" + label.arg("DEFAULT_CHARSET"),
                "TLabel Label3 78,222 \"z\"" + label.arg("DEFAULT_CHARSET"),
                "TLabel Label4 114,156 \"Label4\"" + label.arg("DEFAULT_CHARSET"),
                "TLabel Label5 114,192 \"Label5\"" + label.arg("ANSI_CHARSET"),
                "TLabel Label6 114,228 \"Label6\"" + label.arg("ANSI_CHARSET"),
                "TButton Button1 84,78 75x25 \"call Form3\" ParentFont TabOrder=0 OnClick=bound",
            } });
        auto* form3 = Create<TForm3>(nullptr);
        windows.push_back({ std::unique_ptr<TCustomForm>(form3), { { "Button1", form3->Button1 } },
            {
                "TForm3 Form3 456,159 239x292 \"Form3\"" + form + " OnShow=none",
                "TButton Button1 36,78 163x25 \"Yuo Change Myself\" ParentFont TabOrder=0 OnClick=bound",
            } });

        for (const Loaded& window : windows) {
            // The window goes first, then its components by index, so the comparison fixes the
            // order of the components as well as their properties.
            QStringList dump { Dump(window.Form.get()) };
            for (int i = 0; i < window.Form->ComponentCount(); ++i)
                dump << Dump(window.Form->Components(i));
            QCOMPARE(dump, window.Expected);

            // Equal counts together with the lookups below show that the fields and the form's
            // components match one to one, with no component that lacks a field.
            QCOMPARE(window.Form->ComponentCount(), int(window.Fields.size()));
            for (int i = 0; i < window.Form->ComponentCount(); ++i) {
                TComponent* component = window.Form->Components(i);
                const QString name = Text(component->Name());
                // at() in the next check throws for an unknown name, so the name is checked first
                // and printed if it is missing.
                QVERIFY2(window.Fields.count(name), qPrintable(name));
                QCOMPARE(window.Fields.at(name), component);
                QCOMPARE(component->Owner(), window.Form.get());
                // Tests find windows and widgets by these names.
                QCOMPARE(static_cast<TControl*>(component)->Handle()->objectName(), name);
            }
            QCOMPARE(window.Form->Handle()->objectName(), Text(window.Form->Name()));
        }

        // The names bind the handlers of the class that publishes them.
        form2->OnShow(form2);
        QCOMPARE(Text(form2->Label6->Caption()), u"you  ");
        // The click on the third window is expected to change the second one's Text3, so the
        // global Form2 points at the form made here for that one call. It is cleared again because
        // the form dies with the vector.
        Form2 = form2;
        form3->Button1->OnClick(form3->Button1);
        Form2 = nullptr;
        QCOMPARE(Text(form2->Text3), u"myself");
    }

    void brokenDescription_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        QTest::newRow("malformed JSON") << Edited(R"("Top": 20,)", R"("Top": 20,,)") << "EParserError"
                                        << "fixture.json:5: Missing a name for object member.";
        QTest::newRow("root not an object") << QByteArray("[ { \"class\": \"TBroken\" } ]") << "EParserError"
                                            << "fixture.json:1: a window description is a JSON object";
        // The null QByteArray is a signal to brokenDescription to load TBroken by its class alone.
        // No description of that class is embedded, so the search itself fails.
        QTest::newRow("no embedded description")
            << QByteArray() << "EResNotFound"
            << "The program holds no window description of class TBroken";
        QTest::newRow("wrong root class")
            << Edited(R"("class": "TBroken")", R"("class": "TForm1")") << "EDescriptionError"
            << "fixture.json:2: Broken.class: describes TForm1, not TBroken";
        QTest::newRow("unknown child class")
            << Edited(R"("class": "TLabel")", R"("class": "TMemo")") << "EDescriptionError"
            << "fixture.json:14: Broken.Label1.class: unknown class \"TMemo\"";
        QTest::newRow("component not published")
            << Edited(R"("name": "Label1")", R"("name": "Label9")") << "EDescriptionError"
            << "fixture.json:15: Broken.Label9: TBroken publishes no component named Label9";
        // The extra key sits on the line of "PixelsPerInch", which leaves the numbers of the later
        // lines as they were.
        QTest::newRow("unknown property of a window")
            << Edited(R"("PixelsPerInch": 96,)", R"("PixelsPerInch": 96, "Colour": "clBtnFace",)")
            << "EDescriptionError"
            << "fixture.json:10: Broken.Colour: unknown property";
        QTest::newRow("unknown property of a component")
            << Edited(R"("TabOrder": 0,)", R"("TabStop": true,)") << "EDescriptionError"
            << "fixture.json:32: Broken.Button1.TabStop: unknown property";
        QTest::newRow("unknown charset")
            << Edited(R"("ANSI_CHARSET")", R"("OEM_CHARSET")") << "EDescriptionError"
            << "fixture.json:21: Broken.Label1.Font.Charset: unknown value \"OEM_CHARSET\"";
        QTest::newRow("unknown handler")
            << Edited(R"("OnClick": "Button1Click")", R"("OnClick": "Button2Click")") << "EDescriptionError"
            << "fixture.json:33: Broken.Button1.OnClick: TBroken publishes no handler named \"Button2Click\"";
        QTest::newRow("text for a number")
            << Edited(R"("Top": 40,)", R"("Top": "40",)") << "EDescriptionError"
            << "fixture.json:28: Broken.Button1.Top: expected a whole number";
        QTest::newRow("fraction for a number")
            << Edited(R"("Width": 300,)", R"("Width": 300.5,)") << "EDescriptionError"
            << "fixture.json:6: Broken.Width: expected a whole number";
        QTest::newRow("text for true or false")
            << Edited(R"("ParentFont": false)", R"("ParentFont": "no")") << "EDescriptionError"
            << "fixture.json:22: Broken.Label1.ParentFont: expected true or false";
        QTest::newRow("button described as a label")
            << Edited(R"("class": "TButton")", R"("class": "TLabel")") << "EDescriptionError"
            << "fixture.json:25: Broken.Button1.class: TBroken declares Button1 as TButton, not TLabel";
        QTest::newRow("published component not listed")
            << Edited(Button, "") << "EDescriptionError"
            << "fixture.json:1: Broken: TBroken publishes the component Button1, which the description does "
               "not list";
        QTest::newRow("published handler not named")
            << Edited(R"("OnShow": "FormShow",)", "") << "EDescriptionError"
            << "fixture.json:1: Broken: TBroken publishes the handler FormShow, which no event of the "
               "description names";
        // The path names Label1, since both components now have that name. The line, 26, is that
        // of the second one.
        QTest::newRow("second component of a name")
            << Edited(R"("name": "Button1")", R"("name": "Label1")") << "EDescriptionError"
            << "fixture.json:26: Broken.Label1: a second component of this name";
        // é and the euro sign would pass, as Windows-1252 has them; Ω is not in it. The message
        // repeats the caption with the Ω intact.
        QTest::newRow("caption outside Windows-1252")
            << Edited(R"("Caption": "Press")", R"("Caption": "Press Ω")") << "EDescriptionError"
            << "fixture.json:31: Broken.Button1.Caption: \"Press Ω\" has characters that its font's charset "
               "cannot show";
        QTest::newRow("font height of a window not negative")
            << Edited(R"("Height": -11)", R"("Height": 11)") << "EDescriptionError"
            << "fixture.json:9: Broken.Font.Height: expected a negative height: the character height in "
               "pixels";
        // Zero is refused like the positive 11 of the row before, so the height has to be strictly
        // below zero.
        QTest::newRow("font height of a label not negative")
            << Edited(R"("Height": -24)", R"("Height": 0)") << "EDescriptionError"
            << "fixture.json:21: Broken.Label1.Font.Height: expected a negative height: the character height "
               "in pixels";
        // fsBold is valid and comes first, so the message has to pick out the entry that does not
        // fit and not just the list.
        QTest::newRow("unknown font style")
            << Edited(R"("Height": -24, "Name": "MS Sans Serif", "Style": [])",
                   R"("Height": -24, "Name": "MS Sans Serif", "Style": ["fsBold", "fsShadow"])")
            << "EDescriptionError"
            << "fixture.json:21: Broken.Label1.Font.Style: unknown value \"fsShadow\"";
        QTest::newRow("unknown font property")
            << Edited(R"("Height": -24, "Name": "MS Sans Serif")",
                   R"("Height": -24, "Size": 9, "Name": "MS Sans Serif")")
            << "EDescriptionError"
            << "fixture.json:21: Broken.Label1.Font.Size: unknown property";
        QTest::newRow("pixels per inch other than 96")
            << Edited(R"("PixelsPerInch": 96)", R"("PixelsPerInch": 120)") << "EDescriptionError"
            << "fixture.json:10: Broken.PixelsPerInch: descriptions are made at 96 pixels per inch";
    }

    void brokenDescription()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, kind);
        QFETCH(QString, message);

        // isNull and not isEmpty: an empty but non-null text would still go to the parser. Only
        // the default-made QByteArray of "no embedded description" takes the way through Create.
        const Failure failure
            = text.isNull() ? FailureOf([] { return Create<TBroken>(nullptr); }) : FailureOf([&] {
                  return CreateFromDescription<TBroken>(nullptr, text.toStdString(), "fixture.json");
              });
        QCOMPARE(failure.Kind, kind);
        QCOMPARE(failure.Message, message);
        // The construction threw, so no caller has a form to delete. What had been built by then
        // must be gone already.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The line of a misfit is found whatever the order of the keys around
    // it: before a nested object, with the name written after that object,
    // with the same key elsewhere in the file. The line to be named starts
    // with '>'.
    void misfitLineInEveryLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // The misfit comes before the component's name is known, yet the message has to say
        // Label1. The name must be found further on in the object before the path can be written.
        QTest::newRow("component: key before its font, name after it") << QStringLiteral(R"({
  "class": "TBroken", "name": "Broken", "OnShow": "FormShow",
  "children": [
    {
      "class": "TLabel",
>     "Capton": "x",
      "Font": {
        "Height": -24
      },
      "name": "Label1"
    }
  ]
})") << "Broken.Label1.Capton: unknown property";
        // Here the fault lies one level deeper, so the path gains the step Font, while the
        // component's name still follows after the nested object closes.
        QTest::newRow("component: key in its font, name after it") << QStringLiteral(R"({
  "class": "TBroken", "name": "Broken", "OnShow": "FormShow",
  "children": [
    {
      "class": "TLabel",
      "Font": {
        "Height": -24,
>       "Heigth": -24
      },
      "name": "Label1"
    }
  ]
})") << "Broken.Label1.Font.Heigth: unknown property";
        QTest::newRow("second component: a key the first has too, name last") << QStringLiteral(R"({
  "class": "TBroken", "name": "Broken", "OnShow": "FormShow",
  "children": [
    { "class": "TLabel", "Top": 8, "name": "Label1" },
    {
      "class": "TButton",
>     "Top": "40",
      "Font": {
        "Height": -11
      },
      "name": "Button1"
    }
  ]
})") << "Broken.Button1.Top: expected a whole number";
        QTest::newRow("window: key after its children, which have it too") << QStringLiteral(R"({
  "class": "TBroken",
  "children": [
    { "class": "TLabel", "Capton": "x", "name": "Label1" }
  ],
>  "Capton": "Broken",
  "name": "Broken"
})") << "Broken.Capton: unknown property";
        QTest::newRow("second component of a name, named after its font") << QStringLiteral(R"({
  "class": "TBroken", "name": "Broken", "OnShow": "FormShow",
  "children": [
    { "class": "TLabel", "name": "Label1" },
    {
      "class": "TLabel",
      "Font": {
        "Height": -11
      },
>     "name": "Label1"
    }
  ]
})") << "Broken.Label1: a second component of this name";
        // Without a name the path shows a question mark, and the line is that of the component's
        // opening brace. The name of the component before it must not be carried over.
        QTest::newRow("component without a name after a named one") << QStringLiteral(R"({
  "class": "TBroken", "name": "Broken", "OnShow": "FormShow",
  "children": [
    { "class": "TLabel", "name": "Label1" },
>   {
      "class": "TButton",
      "Font": {
        "Height": -11
      }
    }
  ]
})") << "Broken.?: a component needs a name";
    }

    void misfitLineInEveryLayout()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);

        QStringList lines = text.split(u'\n');
        const auto marked = std::find_if(
            lines.begin(), lines.end(), [](const QString& line) { return line.startsWith(u'>'); });
        // A row without a mark fails here, before the iterator past the end could be used.
        QVERIFY(marked != lines.end());
        // The mark becomes a blank, which JSON ignores, so the text turns valid without any line
        // moving.
        marked->replace(0, 1, u' ');
        const QString description = lines.join(u'\n');
        const Failure failure = FailureOf([&] {
            return CreateFromDescription<TBroken>(nullptr, description.toStdString(), "fixture.json");
        });
        QCOMPARE(failure.Kind, u"EDescriptionError");
        // Lines are counted from 1 and the list from 0. A mark in the seventh entry, at index 6,
        // gives "fixture.json:7: ".
        QCOMPARE(
            failure.Message, QStringLiteral("fixture.json:%1: ").arg(marked - lines.begin() + 1) + message);
    }

    // A text that is not JSON fails with the line of the fault and
    // RapidJSON's words for it.
    void notJsonIsNamedWithItsLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("comma missing between members")
            << Edited(R"("Top": 20,)", R"("Top": 20)") << "6: Missing a comma or '}' after an object member.";
        QTest::newRow("colon missing") << Edited(R"("Width": 300,)", R"("Width" 300,)")
                                       << "6: Missing a colon after a name of object member.";
        QTest::newRow("value missing after a colon")
            << Edited(R"("Height": 200,)", R"("Height": ,)") << "7: Invalid value.";
        QTest::newRow("comma before a closing brace") << Edited(R"("ParentFont": false)",
            R"("ParentFont": false,)") << "23: Missing a name for object member.";
        // The font of the window ends in the same empty style list. Taking in the line with
        // "ParentFont" makes the pattern fit the label's font alone.
        QTest::newRow("comma before a closing bracket") << Edited(R"("Style": [] },
            "ParentFont")",
            R"("Style": ["fsBold",] },
            "ParentFont")") << "21: Invalid value.";
        QTest::newRow("comma missing in a list") << Edited(R"("Style": [] },
            "ParentFont")",
            R"("Style": ["fsBold" "fsItalic"] },
            "ParentFont")") << "21: Missing a comma or ']' after an array element.";
        QTest::newRow("misspelt word")
            << Edited(R"("ParentFont": false)", R"("ParentFont": flase)") << "22: Invalid value.";
        // The exponent has no digits after the e. The pattern runs on to "Top": 40 because the
        // label has the same "Left": 8.
        QTest::newRow("number cut short") << Edited(R"("Left": 8,
            "Top": 40)",
            R"("Left": 8e,
            "Top": 40)") << "27: Miss exponent in number.";
        QTest::newRow("escape cut short") << Edited(R"("Caption": "Press")", "\"Caption\": \"Pr\\u00e\"")
                                          << "31: Incorrect hex digit after \\u escape in string.";
        // Which the toolkit's own parser took for the character itself.
        QTest::newRow("a character escaped for no reason") << Edited(
            R"("Caption": "Press")", R"("Caption": "\q")") << "31: Invalid escape character in string.";
        // A lone byte 0xFF cannot be had from a QString turned into UTF-8. It is put in
        // afterwards, in place of the ~, which stands nowhere else in the text.
        QTest::newRow("byte that is no UTF-8")
            << Edited(R"("Caption": "Press")", R"("Caption": "Pr~ss")").replace('~', '\xff')
            << "31: Invalid encoding in string.";
        QTest::newRow("text after the window")
            << (Edited(R"("Top": 20,)", R"("Top": 20,)") + "{}")
            << "37: The document root must not be followed by other values.";
        QTest::newRow("window cut short")
            << Edited(R"("Top": 20,)", R"("Top": 20,)").left(500) << "19: Missing a name for object member.";
        QTest::newRow("nothing") << QByteArray("") << "1: The document is empty.";
        QTest::newRow("a bare word") << QByteArray("TBroken") << "1: Invalid value.";
        QTest::newRow("nested too deep")
            << QByteArray("{\"children\":\n" + QByteArray(1100, '[')) << "2: Nested more than 1024 deep.";
    }

    void notJsonIsNamedWithItsLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);

        const Failure failure = FailureOf(
            [&] { return CreateFromDescription<TBroken>(nullptr, text.toStdString(), "fixture.json"); });
        // EParserError marks a text that is not JSON at all. A text that parses but does not fit
        // the class gives EDescriptionError, as in misfitLineInEveryLayout.
        QCOMPARE(failure.Kind, u"EParserError");
        QCOMPARE(failure.Message, QStringLiteral("fixture.json:") + message);
    }

    // What the reader makes of JSON's escapes and numbers, and of a key
    // written twice.
    void valuesAreReadAsWritten_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<int>("left");

        // Each row swaps one of these two pieces of the button and leaves the other, so the
        // caption rows expect the left edge to stay 8 and the number rows expect the caption to
        // stay "Press".
        const QString caption = QStringLiteral(R"("Caption": "Press")");
        const QString left = QStringLiteral(R"("Left": 8,
            "Top": 40)");
        // Past the C++ escapes, the JSON string is "\"P\\ress\"", which reads as a P, one
        // backslash and ress, within quotes.
        QTest::newRow("quote and backslash")
            << caption << QStringLiteral("\"Caption\": \"\\\"P\\\\ress\\\"\"") << QByteArray("\"P\\ress\"")
            << 8;
        QTest::newRow("slash, tab and a code")
            << caption << QStringLiteral("\"Caption\": \"a\\/b\\tc\\u0041\"") << QByteArray("a/b\tcA") << 8;
        QTest::newRow("Latin-1 written out and escaped")
            << caption << QStringLiteral("\"Caption\": \"é\\u00e9\"") << QByteArray("\xe9\xe9") << 8;
        // U+20AC becomes the single byte 0x80, its place in Windows-1252, not its three bytes in
        // UTF-8.
        QTest::newRow("the euro sign, escaped")
            << caption << QStringLiteral("\"Caption\": \"\\u20ac\"") << QByteArray("\x80") << 8;
        QTest::newRow("a key written twice: the last stands")
            << caption << QStringLiteral(R"("Caption": "first", "Caption": "last")") << QByteArray("last")
            << 8;
        // What counts is the value, not the spelling: 1.5e1 is 15 and therefore a whole number,
        // while the 300.5 in brokenDescription is refused.
        QTest::newRow("exponent") << left << QStringLiteral(R"("Left": 1.5e1,
            "Top": 40)") << QByteArray("Press")
                                  << 15;
        QTest::newRow("negative") << left << QStringLiteral(R"("Left": -7,
            "Top": 40)") << QByteArray("Press")
                                  << -7;
    }

    void valuesAreReadAsWritten()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, caption);
        QFETCH(int, left);

        const QByteArray text = Edited(from, to);
        // CreateFromDescription returns a form without an owner. The unique_ptr deletes it even
        // when a comparison below returns early, so cleanup finds no window.
        const std::unique_ptr<TBroken> form(
            CreateFromDescription<TBroken>(nullptr, text.toStdString(), "fixture.json"));
        // Compared as bytes, since the caption is kept in Windows-1252 and reading it as UTF-8
        // would garble 0x80 or 0xE9.
        QCOMPARE(QByteArray::fromStdString(form->Button1->Caption()), caption);
        QCOMPARE(form->Button1->Left(), left);
    }

    void embeddedDescriptionsAreFoundByClass()
    {
        // Create is given no text, only the class, and has to find the description by the class's
        // name. The window's own name, DescribedFixture, goes without the T.
        const std::unique_ptr<TDescribedFixture> described(Create<TDescribedFixture>(nullptr));
        QCOMPARE(Text(described->Name()), u"DescribedFixture");
        QCOMPARE(Text(described->Caption()), u"Described");
        QCOMPARE(described->Handle()->windowTitle(), u"Described");

        // An embedded description is named in messages by its file.
        const Failure misfit = FailureOf([] { return Create<TMisfitFixture>(nullptr); });
        QCOMPARE(misfit.Kind, u"EDescriptionError");
        QCOMPARE(misfit.Message, u"TMisfitFixture.json:4: Misfit.Colour: unknown property");
    }

    // What the application does once its main window is drawn: the
    // descriptions read and their fonts made ahead. A description that
    // cannot be made is left to fail, as before, when its form is made.
    void descriptionsPreparedAheadFailOnlyWhenTheirFormIsMade()
    {
        // Two of the embedded descriptions do not fit their classes, and this call must not throw
        // because of them. It comes first, so that the constructions below meet whatever it has
        // prepared.
        detail::PrepareDescriptions();
        const std::unique_ptr<TDescribedFixture> described(Create<TDescribedFixture>(nullptr));
        QCOMPARE(Text(described->Caption()), u"Described");
        // The message is word for word that of embeddedDescriptionsAreFoundByClass. Reading ahead
        // must not change how a misfit is reported.
        const Failure misfit = FailureOf([] { return Create<TMisfitFixture>(nullptr); });
        QCOMPARE(misfit.Message, u"TMisfitFixture.json:4: Misfit.Colour: unknown property");
        // This misfit lies in the font itself, the part that is made ahead. It still has to
        // surface only now, with its line and full path.
        const Failure font = FailureOf([] { return Create<TFontMisfitFixture>(nullptr); });
        QCOMPARE(font.Kind, u"EDescriptionError");
        QCOMPARE(font.Message, u"TFontMisfitFixture.json:4: FontMisfit.Font.Height: expected a whole number");
    }
};

FORMS_TEST_MAIN(Test)
#include "tst_descriptions.moc"
