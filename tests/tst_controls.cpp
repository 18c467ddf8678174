// Controls as the toolkit shows them: labels that size themselves to their
// text, captions in Windows-1252, fonts, colours and the geometry of forms
// and of the controls on them.

#include "Fixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QWidget>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#ifdef Q_OS_WIN
// Not windows.h, whose character-set macros would hide the layer's names.
#include <windef.h>
#include <winuser.h>
#endif

using namespace forms;

// A form with a label in the form's font, a label in a font of its own, a
// label of a fixed size and a button in the form's font.
class TControlsFixture : public TForm {
public:
    using TForm::TForm;

    // The four names match those in Description below. The loader refuses a component that the
    // class does not publish and a published one that the description leaves out, so a control
    // added here needs an entry there as well.
    PUBLISHED(TLabel, Label1);
    PUBLISHED(TLabel, Label2);
    PUBLISHED(TLabel, Label3);
    PUBLISHED(TButton, Button1);
};

// Lets a TFontCharset travel through QVariant, which addColumn and QFETCH need for the charset
// column of captionsShowThroughWindows1252.
Q_DECLARE_METATYPE(forms::TFontCharset)

namespace {

// What the descriptions' face and system colours are shown in: on Windows
// the first TrueType face of Windows' dialogs that the system has and
// Windows' own colours, on Linux a metric stand-in and the style's palette.
QString ShownSansSerif()
{
#ifdef Q_OS_WIN
    // The order of the list decides. A system with both Tahoma and Segoe UI but without Microsoft
    // Sans Serif yields Tahoma.
    const QStringList families = QFontDatabase::families();
    for (const char* face : { "Microsoft Sans Serif", "Tahoma", "Segoe UI" })
        if (families.contains(QLatin1String(face)))
            return QLatin1String(face);
    // This is no family name, so a font comparison fails with the reason printed in place of the
    // expected face.
    return QStringLiteral("none of the dialogs' faces");
#else
    return QStringLiteral("Liberation Sans");
#endif
}

// Tells only two colours apart: clBtnFace, and anything else as the window text. The tests pass no
// other than clBtnFace and clWindowText, so a third colour needs a branch of its own on both
// platforms.
QColor Shown(TColor Color, [[maybe_unused]] const QPalette& Palette)
{
#ifdef Q_OS_WIN
    const COLORREF color = GetSysColor(Color == clBtnFace ? COLOR_BTNFACE : COLOR_WINDOWTEXT);
    // The low byte is red. 0x00C8D0D4 gives red 0xD4, green 0xD0 and blue 0xC8, the order in which
    // QColor takes them.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff); // COLORREF: 0x00BBGGRR
#else
    return Palette.color(Color == clBtnFace ? QPalette::Button : QPalette::WindowText);
#endif
}

// Label1 and Label2 give no size because they fit themselves to their text. Label2 alone has a
// font of its own, 24 pixels high, while the others follow the form's 11 pixels. Label3 turns
// AutoSize off and so needs its 200 by 40. Many tests repeat these numbers literally, so a change
// here has to be carried over to them.
const char* const Description = R"({
    "class": "TControlsFixture", "name": "Controls", "Left": 150, "Top": 120, "Width": 400, "Height": 300,
    "Caption": "Contrôles €",
    "Font": { "Charset": "DEFAULT_CHARSET", "Color": "clWindowText", "Height": -11, "Name": "MS Sans Serif", "Style": [] },
    "children": [
        { "class": "TLabel", "name": "Label1", "Left": 10, "Top": 10, "Caption": "Label1" },
        { "class": "TLabel", "name": "Label2", "Left": 10, "Top": 40, "Caption": "Label2", "ParentFont": false,
          "Font": { "Charset": "ANSI_CHARSET", "Color": "clWindowText", "Height": -24, "Name": "MS Sans Serif", "Style": [] } },
        { "class": "TLabel", "name": "Label3", "Left": 10, "Top": 80, "Width": 200, "Height": 40, "Caption": "Label3",
          "AutoSize": false },
        { "class": "TButton", "name": "Button1", "Left": 10, "Top": 140, "Width": 75, "Height": 25, "Caption": "Press",
          "TabOrder": 0 }
    ]
})";

// The form has no owner, so whoever calls this has to delete it, as cleanup and
// colorsComeFromThePalette do.
TControlsFixture* NewControls()
{
    return CreateFromDescription<TControlsFixture>(nullptr, Description, "controls.json");
}

// Reads the rectangle that the control reports, not that of its widget. The tests compare it with
// Handle()->geometry() to catch the two drifting apart.
QRect Bounds(const TControl* Control)
{
    return QRect(Control->Left(), Control->Top(), Control->Width(), Control->Height());
}

// If the handle is no QPushButton, the cast gives null and the marker text makes the comparison
// fail legibly instead of crashing the test.
QString PushButtonText(const TControl* Button)
{
    auto* button = qobject_cast<QPushButton*>(Button->Handle());
    return button ? button->text() : QStringLiteral("<not a push button>");
}

} // namespace

// Qt Test runs init before and cleanup after each test function, and for a test with data around
// each row. Every test therefore starts from a freshly loaded form and may change captions, fonts
// and bounds without putting them back.
class Test : public QObject {
    Q_OBJECT

    TControlsFixture* form = nullptr;

    // Knows only the two labels that size themselves. Another name, Label3 included, gives null,
    // which the caller has to check before use.
    TLabel* LabelNamed(const QString& Name) const
    {
        for (TLabel* label : { static_cast<TLabel*>(form->Label1), static_cast<TLabel*>(form->Label2) })
            if (QString::fromStdString(label->Name()) == Name)
                return label;
        return nullptr;
    }

    // The size of the text in the font that the label shows it in.
    static QSize TextSize(const TLabel* Label, const QString& Text)
    {
        // The metrics come from the font set on the widget, so the expected size follows whatever
        // face the system substitutes. horizontalAdvance counts trailing blanks, which a bounding
        // rectangle would drop, and height is that of the font, the same for "x" and for an empty
        // text.
        const QFontMetrics metrics(Label->Handle()->font());
        return QSize(metrics.horizontalAdvance(Text), metrics.height());
    }

private slots:
    void init() { form = NewControls(); }

    void cleanup()
    {
        // The form has to go before the windows are listed, or its own would count as left behind.
        // Clearing the pointer keeps it from dangling until the next init.
        delete form;
        form = nullptr;
        QStringList left;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            left << widget->objectName();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("windows left behind: ") + left.join(u' ')));
    }

    // Label1 takes its font from the form and Label2 has its own, so the rows cover both ways in
    // which a label comes by the font it is measured in.
    void autoSizeFollowsText_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("caption");

        QTest::newRow("form's font, one letter") << "Label1" << QByteArray("x");
        QTest::newRow("form's font, trailing blanks") << "Label1" << QByteArray("you  ");
        QTest::newRow("own font, a word") << "Label2" << QByteArray("Label4");
        QTest::newRow("own font, trailing blanks") << "Label2" << QByteArray("you  ");
        // In Windows-1252 these bytes are é and the euro sign. The label has to be measured by the
        // characters shown, not by its raw bytes.
        QTest::newRow("own font, letters past ASCII") << "Label2" << QByteArray("caf\xE9 \x80");
    }

    void autoSizeFollowsText()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, caption);

        TLabel* control = LabelNamed(label);
        QVERIFY(control);
        control->SetCaption(caption.toStdString());
        // The expected text is the one on display, so this checks the size alone. Whether the
        // bytes turn into the right characters is the concern of captionsShowThroughWindows1252.
        QCOMPARE(Bounds(control).size(), TextSize(control, test::Shown(control)));
        QCOMPARE(control->Handle()->geometry(), Bounds(control));
    }

    void autoSizeFollowsCaptionChanges()
    {
        TLabel* label = form->Label2;
        label->SetCaption("you");
        QCOMPARE(Bounds(label).size(), TextSize(label, QStringLiteral("you")));
        QCOMPARE(label->Handle()->geometry(), Bounds(label));
        const int word = label->Width();

        // The blanks are part of the text, and they take room.
        label->SetCaption("you  ");
        QCOMPARE(Bounds(label).size(), TextSize(label, QStringLiteral("you  ")));
        QCOMPARE(label->Handle()->geometry(), Bounds(label));
        QVERIFY2(label->Width() > word, qPrintable(QString::number(label->Width())));

        // An empty caption leaves the label one line high rather than collapsing it. Its width is
        // not checked.
        label->SetCaption("");
        QCOMPARE(label->Height(), QFontMetrics(label->Handle()->font()).height());
        QVERIFY(label->Height() > 0);
        QCOMPARE(label->Handle()->geometry(), Bounds(label));
    }

    void autoSizeFollowsFontChanges()
    {
        TLabel* shared = form->Label1;
        TLabel* own = form->Label2;
        // Taken before the form's font changes, to prove that the change passes Label2 by.
        const QRect ownBefore = Bounds(own);
        const int sharedBefore = shared->Height();

        // The font is a copy. Changing its height has no effect on the form until SetFont hands it
        // back.
        TFont large = form->Font();
        large.Height = -30;
        form->SetFont(large);
        QCOMPARE(Bounds(shared).size(), TextSize(shared, QStringLiteral("Label1")));
        QCOMPARE(shared->Handle()->geometry(), Bounds(shared));
        QVERIFY(shared->Height() > sharedBefore);
        // Label2 does not follow the form's font, so neither its size nor its place may move when
        // the form goes from -11 to -30.
        QCOMPARE(Bounds(own), ownBefore);

        TFont small = own->Font();
        small.Height = -11;
        own->SetFont(small);
        QCOMPARE(Bounds(own).size(), TextSize(own, QStringLiteral("Label2")));
        QCOMPARE(own->Handle()->geometry(), Bounds(own));
        QVERIFY(own->Height() < ownBefore.height());
    }

    void labelWithoutAutoSizeKeepsItsSize()
    {
        TLabel* label = form->Label3;
        QVERIFY(!label->AutoSize());
        QCOMPARE(Bounds(label), QRect(10, 80, 200, 40));
        label->SetCaption("a caption longer than the label is wide");
        QCOMPARE(Bounds(label), QRect(10, 80, 200, 40));
        QCOMPARE(label->Handle()->geometry(), QRect(10, 80, 200, 40));

        // Switching AutoSize on has to fit the label at once, to the caption set while it was off,
        // without waiting for another change of caption or font.
        label->SetAutoSize(true);
        QCOMPARE(
            Bounds(label).size(), TextSize(label, QStringLiteral("a caption longer than the label is wide")));
        QCOMPARE(label->Handle()->geometry(), Bounds(label));
    }

    void captionsShowThroughWindows1252_data()
    {
        QTest::addColumn<TFontCharset>("charset");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QString>("shown");

        // The samples take both ends of 0x80 to 0x9F, where Windows-1252 departs from Latin-1, and
        // bytes above it, where the two agree. 0x81 has no character in Windows-1252 and is
        // expected to pass through as the code point of the same number.
        const struct {
            const char* Name;
            QByteArray Caption;
            QString Shown;
        } samples[] = {
            { "0x80 is U+20AC", "price \x80 5",
                QStringLiteral("price ") + QChar(0x20AC) + QStringLiteral(" 5") },
            { "0x8C is U+0152", "\x8C", QString(QChar(0x0152)) },
            { "0x9F is U+0178", "\x9F", QString(QChar(0x0178)) },
            { "0xE9 is U+00E9", "caf\xE9", QStringLiteral("caf") + QChar(0x00E9) },
            { "0xFF is U+00FF", "\xFF", QString(QChar(0x00FF)) },
            { "undefined 0x81 is U+0081", "\x81", QString(QChar(0x0081)) },
            { "plain ASCII", "Call Form2", QStringLiteral("Call Form2") },
        };
        // Both charsets are held to the same results, so the seven samples make fourteen rows.
        for (const auto& [charset, charsetName] :
            { std::pair { ANSI_CHARSET, "ANSI_CHARSET" }, { DEFAULT_CHARSET, "DEFAULT_CHARSET" } })
            for (const auto& sample : samples)
                QTest::addRow("%s, %s", charsetName, sample.Name)
                    << charset << sample.Caption << sample.Shown;
    }

    void captionsShowThroughWindows1252()
    {
        QFETCH(TFontCharset, charset);
        QFETCH(QByteArray, caption);
        QFETCH(QString, shown);

        // The button shows the form's font; the label has its own.
        TFont font = form->Font();
        font.Charset = charset;
        form->SetFont(font);
        TFont labelFont = form->Label2->Font();
        labelFont.Charset = charset;
        form->Label2->SetFont(labelFont);
        // Confirms that the charset reached the button by way of the form's font. Otherwise the
        // button's text below would be checked under the old charset, and the row would prove less
        // than its name says.
        QCOMPARE(form->Button1->Font().Charset, charset);

        const std::string bytes = caption.toStdString();
        form->SetCaption(bytes);
        form->Label2->SetCaption(bytes);
        form->Button1->SetCaption(bytes);
        // The control hands back the very bytes it was given; only the widget's text is decoded.
        // For "caf\xE9" that is four bytes here and "café" on the screen.
        QCOMPARE(QByteArray::fromStdString(form->Label2->Caption()), caption);
        QCOMPARE(test::Shown(form->Label2), shown);
        QCOMPARE(PushButtonText(form->Button1), shown);
        QCOMPARE(form->Handle()->windowTitle(), shown);
    }

    void describedCaptionsBecomeWindows1252()
    {
        // The description is UTF-8, where ô takes two bytes and the euro sign three. The caption
        // holds one byte for each, 0xF4 and 0x80.
        QCOMPARE(QByteArray::fromStdString(form->Caption()), QByteArray("Contr\xF4les \x80"));
        QCOMPARE(
            form->Handle()->windowTitle(), QStringLiteral("Contr") + QChar(0x00F4) + "les " + QChar(0x20AC));
    }

    void fontsMapToTheToolkit_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("family");

        const QString substitute = ShownSansSerif();
        // A negative height is the character height in pixels, so -24 asks for a pixel size of 24.
        // The face is expected to be the substitute, not the name written in the font.
        QTest::newRow("-24") << "MS Sans Serif" << -24 << 0 << 24 << substitute;
        QTest::newRow("-11") << "MS Sans Serif" << -11 << 0 << 11 << substitute;
        QTest::newRow("bold italic") << "MS Sans Serif" << -13 << (fsBold | fsItalic) << 13 << substitute;
        QTest::newRow("underline strike-out")
            << "MS Sans Serif" << -13 << (fsUnderline | fsStrikeOut) << 13 << substitute;
        QTest::newRow("a face Linux has") << "DejaVu Sans" << -16 << 0 << 16 << "DejaVu Sans";
    }

    void fontsMapToTheToolkit()
    {
        QFETCH(QString, face);
        QFETCH(int, height);
        QFETCH(int, style);
        QFETCH(int, pixelSize);
        QFETCH(QString, family);

        TFont font;
        font.Name = face.toStdString();
        font.Height = height;
        font.Style = style;
        form->Label2->SetFont(font);
        // The control keeps the font as it was set, with the name "MS Sans Serif". The
        // substitution shows only in the widget's font.
        QVERIFY(form->Label2->Font() == font);

        const QFont shown = form->Label2->Handle()->font();
        QCOMPARE(shown.pixelSize(), pixelSize);
        // QFont::family() would merely repeat the family asked for; QFontInfo tells which one the
        // system really uses.
        QCOMPARE(QFontInfo(shown).family(), family);
        // QCOMPARE wants the same type on both sides, so the masked flag is turned into a bool.
        QCOMPARE(shown.bold(), bool(style & fsBold));
        QCOMPARE(shown.italic(), bool(style & fsItalic));
        QCOMPARE(shown.underline(), bool(style & fsUnderline));
        QCOMPARE(shown.strikeOut(), bool(style & fsStrikeOut));
    }

    void parentFontFollowsTheForm()
    {
        // A copy from before the form's font changes, when the button and Label1 still share the
        // described font of 11 pixels.
        const QFont formFont = form->Handle()->font();
        QCOMPARE(formFont.pixelSize(), 11);
        QCOMPARE(QFontInfo(formFont).family(), ShownSansSerif());
        QCOMPARE(form->Button1->Handle()->font(), formFont);
        QCOMPARE(form->Label1->Handle()->font(), formFont);
        QCOMPARE(form->Label2->Handle()->font().pixelSize(), 24);

        TFont font = form->Font();
        font.Height = -16;
        font.Style = fsBold;
        form->SetFont(font);
        for (const TControl* control :
            { static_cast<TControl*>(form->Button1), static_cast<TControl*>(form->Label1) }) {
            QVERIFY(control->Font() == font);
            QCOMPARE(control->Handle()->font().pixelSize(), 16);
            QVERIFY(control->Handle()->font().bold());
        }
        // A control with a font of its own keeps it.
        QCOMPARE(form->Label2->Font().Height, -24);
        QCOMPARE(form->Label2->Handle()->font().pixelSize(), 24);
        QVERIFY(!form->Label2->Handle()->font().bold());

        // Label2 gives up its own font for the one that the form has now, -16 and bold, not for
        // the -11 it was described with.
        form->Label2->SetParentFont(true);
        QVERIFY(form->Label2->Font() == font);
        QCOMPARE(form->Label2->Handle()->font().pixelSize(), 16);
    }

    void colorsComeFromThePalette()
    {
        // The standard palette gives the window and the button one colour,
        // so this one tells every role apart.
        const QPalette standard = QApplication::palette();
        // A failing QCOMPARE returns from the function at once. The guard puts the application's
        // palette back on that path too, so that later tests do not run in these colours.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(standard); });
        QPalette palette = standard;
        palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
        palette.setColor(QPalette::Button, QColor(0x40, 0x50, 0x60));
        palette.setColor(QPalette::WindowText, QColor(0x70, 0x80, 0x90));
        palette.setColor(QPalette::ButtonText, QColor(0xA0, 0xB0, 0xC0));
        palette.setColor(QPalette::Text, QColor(0xD0, 0xE0, 0xF0));
        QApplication::setPalette(palette);
        // The form from init was made under the old palette, so it is made again. Storing the new
        // one in the same field leaves its deletion to cleanup.
        delete form;
        form = NewControls();

        QCOMPARE(form->Color(), clBtnFace);
        // What the window shows where no control stands.
        const QImage shown = form->Handle()->grab().toImage();
        // Near the bottom right corner the form is bare: Label3 ends at x = 210 and the button at
        // y = 165, well inside the described 400 by 300.
        QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), Shown(clBtnFace, palette));
        for (const TLabel* label :
            { static_cast<TLabel*>(form->Label1), static_cast<TLabel*>(form->Label2) }) {
            QCOMPARE(label->Font().Color, clWindowText);
            QCOMPARE(label->Handle()->palette().color(QPalette::WindowText), Shown(clWindowText, palette));
        }
    }

    void geometryIsTheDescribedOne()
    {
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle()));
        // The frame is known once the window is on screen; the client area
        // is then fitted so that the frame has the described outer size.
        QTRY_COMPARE(form->Handle()->frameGeometry(), QRect(150, 120, 400, 300));
        // Where the platform draws no frame, the check above proves nothing.
        QVERIFY(form->Handle()->geometry() != form->Handle()->frameGeometry());

        // A control's position counts from the form's client area, so the frame around the window
        // does not shift it.
        QCOMPARE(form->Button1->Handle()->geometry(), QRect(10, 140, 75, 25));
        for (const auto& [control, at] : { std::pair<TControl*, QPoint> { form->Label1, { 10, 10 } },
                 { form->Label2, { 10, 40 } }, { form->Label3, { 10, 80 } } })
            QCOMPARE(control->Handle()->geometry(), QRect(at, QSize(control->Width(), control->Height())));

        // For a form the bounds are the outer size, frame included, when set by code as well as
        // when described. The window system may apply them late, hence the retrying comparison; a
        // control inside the form, as below, has to follow at once.
        form->SetBounds(90, 60, 350, 250);
        QTRY_COMPARE(form->Handle()->frameGeometry(), QRect(90, 60, 350, 250));

        form->Button1->SetBounds(20, 30, 100, 40);
        QCOMPARE(form->Button1->Handle()->geometry(), QRect(20, 30, 100, 40));
    }
};

// Test is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here for its
// meta-object code to be compiled.
FORMS_TEST_MAIN(Test)
#include "tst_controls.moc"
