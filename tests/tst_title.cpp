// The program's name in messages and message box titles, taken from the
// path it was started by, whichever system's path that is.

#include <QTest>
#include <forms/Application.h>

// Builds a TApplication from a start path and compares the Title it derives. Qt Test feeds each
// row of the _data function to the function of the same name, as a path and the title expected for
// it. No row depends on the system the test runs on, so backslash paths are checked everywhere.
class TitleTest : public QObject {
    Q_OBJECT

private slots:
    void titleIsTheProgramFileName_data()
    {
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("title");

        QTest::newRow("bare name") << "handoff"
                                   << "handoff";
        QTest::newRow("absolute path") << "/usr/bin/handoff"
                                       << "handoff";
        QTest::newRow("relative path") << "build/bin/handoff"
                                       << "handoff";
        QTest::newRow("Windows path") << R"(C:\Program Files\Handoff\handoff.exe)"
                                      << "handoff";
        // The extension is matched regardless of case, while the rest of the name keeps its own.
        QTest::newRow("Windows path, capital extension") << R"(C:\bin\HANDOFF.EXE)"
                                                         << "HANDOFF";
        QTest::newRow("mixed separators") << R"(C:\tools/bin\handoff.exe)"
                                          << "handoff";
        QTest::newRow("extension inside the name") << "/opt/handoff.exe.old"
                                                   << "handoff.exe.old";
        // A name that is nothing but the extension stays whole rather than becoming empty.
        QTest::newRow("only an extension") << "/opt/.exe"
                                           << ".exe";
        QTest::newRow("nothing") << ""
                                 << "";
    }

    void titleIsTheProgramFileName()
    {
        QFETCH(QString, started);
        QFETCH(QString, title);

        // Held in a local so that the pointer from constData stays valid as long as the
        // application object.
        const QByteArray name = started.toUtf8();
        const forms::TApplication application(name.constData());
        QCOMPARE(QString::fromStdString(application.Title()), title);
    }

    void noNameGivesAnEmptyTitle()
    {
        const forms::TApplication application(nullptr);
        QCOMPARE(QString::fromStdString(application.Title()), QString());
    }
};

QTEST_APPLESS_MAIN(TitleTest)
#include "tst_title.moc"
