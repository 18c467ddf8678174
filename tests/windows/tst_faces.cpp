// The faces the program's windows are drawn in on Windows, at the screen's
// DPI: a TrueType face of Windows' dialogs at the descriptions' pixel sizes,
// the texts as tall as the windows' TextHeight gives, scaled with the
// screen, and every caption inside its button.
//
// Run on the windows platform in a Wine session whose fonts are Wine's own
// in C:\windows\Fonts, at the DPI in HANDOFF_TEST_DPI (96 by default).

#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <memory>

namespace {

// The faces Windows' own dialogs take for the classic dialog face, in order.
const char* const DialogFaces[] = { "Microsoft Sans Serif", "Tahoma", "Segoe UI" };

QString ExpectedFace()
{
    const QStringList families = QFontDatabase::families();
    for (const char* face : DialogFaces)
        if (families.contains(QLatin1String(face)))
            return QLatin1String(face);
    return {};
}

double ExpectedScale()
{
    const QByteArray dpi = qgetenv("HANDOFF_TEST_DPI");
    return (dpi.isEmpty() ? 96 : dpi.toInt()) / 96.0;
}

std::unique_ptr<forms::TForm> Make(const QString& Name)
{
    if (Name == QLatin1String("Form1"))
        return std::unique_ptr<forms::TForm>(forms::Create<TForm1>(nullptr));
    if (Name == QLatin1String("Form2"))
        return std::unique_ptr<forms::TForm>(forms::Create<TForm2>(nullptr));
    return std::unique_ptr<forms::TForm>(forms::Create<TForm3>(nullptr));
}

// A control's text as tall and as wide as the screen draws it, in the
// screen's pixels: the toolkit lays it out in the font at its pixel size and
// scales it to the screen.
QSizeF Extent(const QWidget& Widget, const QString& Text)
{
    const QFontMetricsF metrics(Widget.font(), &Widget);
    const double ratio = Widget.devicePixelRatioF();
    return QSizeF(metrics.horizontalAdvance(Text) * ratio, metrics.height() * ratio);
}

} // namespace

class FacesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!ExpectedFace().isEmpty(), "the system has none of the dialogs' faces");
        qInfo("face %s, %g x", qPrintable(ExpectedFace()), ExpectedScale());
    }

    void everyTextIsInADialogFace_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : { "Form1", "Form2", "Form3" })
            QTest::newRow(form) << form;
    }

    // Each control that shows text, and the form itself.
    void everyTextIsInADialogFace()
    {
        QFETCH(QString, form);
        const auto window = Make(form);
        QWidget* handle = window->Handle();
        QList<QWidget*> widgets { handle };
        for (QWidget* child : handle->findChildren<QWidget*>())
            if (qobject_cast<QLabel*>(child) || qobject_cast<QPushButton*>(child))
                widgets << child;
        QVERIFY(widgets.size() > 1);
        QCOMPARE(handle->devicePixelRatioF(), ExpectedScale());
        for (const QWidget* widget : std::as_const(widgets)) {
            const QFont font = widget->font();
            const QFontInfo shown(font);
            const QByteArray what = (form + '.' + widget->objectName() + ": " + shown.family()).toUtf8();
            QVERIFY2(shown.family() == ExpectedFace(), what);
            // Not a raster face, which draws a strike of its own size and
            // cannot scale with the screen.
            QVERIFY2(QFontDatabase::isSmoothlyScalable(shown.family(), shown.styleName()), what);
            QVERIFY2(!QFontDatabase::isBitmapScalable(shown.family(), shown.styleName()), what);
            QCOMPARE(shown.pixelSize(), font.pixelSize());
            QVERIFY2(font.pixelSize() == 11 || font.pixelSize() == 24, what);
        }
    }

    void buttonTextsAreAsDesigned_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Call Form2") << "Form1"
                                    << "Call Form2";
        QTest::newRow("call Form3") << "Form2"
                                    << "call Form3";
        QTest::newRow("Yuo Change Myself") << "Form3"
                                           << "Yuo Change Myself";
    }

    // As tall as the window's TextHeight, within a pixel, scaled with the
    // screen, and clear of the button's frame on either side.
    void buttonTextsAreAsDesigned()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        const auto window = Make(form);
        const auto* button = window->Handle()->findChild<QPushButton*>(QStringLiteral("Button1"));
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        const double scale = ExpectedScale();
        const QSizeF extent = Extent(*button, caption);
        qInfo("%s: %.1f x %.1f px; button %.1f x %.1f px", qPrintable(caption), extent.width(),
            extent.height(), button->width() * scale, button->height() * scale);
        QVERIFY2(std::abs(extent.height() - window->TextHeight() * scale) <= 1.0,
            qPrintable(QStringLiteral("%1 px high, TextHeight %2 x %3")
                           .arg(extent.height())
                           .arg(window->TextHeight())
                           .arg(scale)));
        // The frame and the focus rectangle take some 4 pixels a side.
        QVERIFY2(extent.width() + 2 * 6 * scale <= button->width() * scale,
            qPrintable(QStringLiteral("%1 px wide in a %2 px button")
                           .arg(extent.width())
                           .arg(button->width() * scale)));
    }

    // The 24-pixel labels are as tall as the design sized them (they size
    // themselves to their text).
    void labelTextsAreAsDesigned()
    {
        const auto window = Make(QStringLiteral("Form2"));
        const double scale = ExpectedScale();
        const auto* label = window->Handle()->findChild<QLabel*>(QStringLiteral("Label1"));
        QVERIFY(label);
        const QSizeF extent = Extent(*label, label->text());
        qInfo("Label1: %.1f px high", extent.height());
        QVERIFY2(std::abs(extent.height() - 29 * scale) <= 1.0, qPrintable(QString::number(extent.height())));
    }
};

FORMS_TEST_MAIN(FacesTest)

#include "tst_faces.moc"
