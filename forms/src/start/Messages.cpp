// The toolkit's messages: held back while it starts, then passed on; a lost display ends the run in one line.

#include "Messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace forms::detail {

struct ToolkitMessages::State {
    struct Held {
        QtMsgType Type;
        QByteArray Category;
        QString Text;
    };
    std::string Program;
    bool (*DisplayLost)() = nullptr;
    std::vector<Held> Messages; // while the toolkit starts
    QtMessageHandler Previous = nullptr; // where messages went before
};

namespace {

    // The watcher of the moment: the toolkit calls a plain function with
    // each message, which finds its state here.
    ToolkitMessages::State* watching = nullptr;

    // The toolkit's notice that it falls back to a runtime directory of its
    // own tells the user nothing they can act on.
    bool Unwanted(const QString& Text)
    {
        return Text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
    }

    // While the toolkit starts: if it cannot open a display it ends the
    // process, and one plain line should say why.
    void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (Type != QtFatalMsg) {
            watching->Messages.push_back({ Type, Context.category, Text });
            return;
        }
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool x11 = display && *display;
        const bool both = x11 && wayland && *wayland;
        if (!x11 && (!wayland || !*wayland))
            WriteLine(watching->Program,
                "cannot open a display: DISPLAY is not set (on a headless machine, try xvfb-run)");
        else
            WriteLine(watching->Program,
                std::string("cannot open a display: ") + (x11 ? "DISPLAY=" : "WAYLAND_DISPLAY=")
                    + (x11 ? display : wayland) + " could not be reached"
                    + (both ? " (nor the Wayland display)" : ""));
        std::_Exit(1);
    }

    // The toolkit ends the process when the display goes away under it,
    // after a message, or aborts after a fatal one; it is ended here first,
    // with a line of the program's own, for with the display gone there is
    // nothing left to tidy.
    void Watch(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (watching->DisplayLost && watching->DisplayLost()) {
            WriteLine(watching->Program, "the display has gone away (" + Text.toStdString() + "); ending");
            std::_Exit(1);
        }
        if (Type == QtFatalMsg) {
            WriteLine(watching->Program, "the toolkit cannot go on (" + Text.toStdString() + "); ending");
            std::_Exit(1);
        }
        if (!Unwanted(Text))
            watching->Previous(Type, Context, Text);
    }

} // namespace

void WriteLine(const std::string& Program, const std::string& Text)
{
    if (Program.empty())
        std::fprintf(stderr, "%s\n", Text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", Program.c_str(), Text.c_str());
    std::fflush(stderr);
}

ToolkitMessages::ToolkitMessages(std::string Program)
    : state_(std::make_unique<State>())
{
    state_->Program = std::move(Program);
    watching = state_.get();
    state_->Previous = qInstallMessageHandler(Hold);
}

ToolkitMessages::~ToolkitMessages()
{
    qInstallMessageHandler(state_->Previous);
    watching = nullptr;
}

void ToolkitMessages::Started(bool (*DisplayLost)())
{
    state_->DisplayLost = DisplayLost;
    qInstallMessageHandler(Watch);
    for (const State::Held& message : state_->Messages) {
        if (Unwanted(message.Text))
            continue;
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
        state_->Previous(message.Type, context, message.Text);
    }
    state_->Messages.clear();
}

} // namespace forms::detail
