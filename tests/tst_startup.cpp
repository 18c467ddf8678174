// How a run of the program ends: by closing the main window, or at once when
// the main window cannot be built. Each case ends its application object's
// run, so CTest starts each in a process of its own.

#include "TestSupport.h"
#include "Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// A window whose class no embedded description describes.
class TUndescribed : public forms::TForm {
public:
    using TForm::TForm;
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheMainWindowEndsTheRun();
    void aMainWindowThatCannotBeBuiltIsReported();
};

void StartupTest::closingTheMainWindowEndsTheRun()
{
    forms::TApplication& application = *forms::TApplication::Instance();
    application.CreateForm(Form1);
    QVERIFY(Form1);
    QCOMPARE(application.MainForm(), Form1);
    bool shown = false;
    bool accepted = false;
    QTimer::singleShot(0, [&] {
        shown = Form1->Visible();
        accepted = test::CloseRequest(Form1);
    });
    application.Run();
    QVERIFY(shown);
    QVERIFY(accepted);
    QVERIFY(application.Terminated());
    QCOMPARE(application.ExitCode(), 0);
}

void StartupTest::aMainWindowThatCannotBeBuiltIsReported()
{
    forms::TApplication& application = *forms::TApplication::Instance();
    QString reported;
    QTimer::singleShot(0, [&] {
        if (QMessageBox* box = test::MessageBox()) {
            reported = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    TUndescribed* form = nullptr;
    application.CreateForm(form);
    QVERIFY(!form);
    QCOMPARE(reported, QStringLiteral("The program holds no window description of class TUndescribed"));
    QVERIFY(application.Terminated());
    QCOMPARE(application.ExitCode(), 1);
    application.Run(); // returns at once
    QCOMPARE(test::TopLevelCount(), 0);
}

FORMS_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
