// The toolkit's start, in its order, and what the start leaves running until the toolkit goes.

#include "Startup.h"

#include "Environment.h"
#include "Fonts.h"
#include "Messages.h"

#include <QApplication>

namespace forms::detail {

Startup::Startup(const std::string& ProgramName, const std::string& Title, bool (*DisplayLost)())
    : programName_(ProgramName)
    , messages_(std::make_unique<ToolkitMessages>(Title))
{
    StartEnvironment environment;
    argv_[0] = programName_.data();
    platform_ = environment.Platform();
    if (!platform_.empty()) {
        argv_[1] = platformOption_.data();
        argv_[2] = platform_.data();
        argc_ = 3;
    }
    toolkit_ = std::make_unique<QApplication>(argc_, argv_);
    environment.Restore();
    fonts_ = LoadFontsAhead();
    messages_->Started(DisplayLost);
}

Startup::~Startup()
{
    AwaitFonts();
    toolkit_.reset();
}

void Startup::AwaitFonts()
{
    detail::AwaitFonts(fonts_);
    // The toolkit deletes the object later; with the pointer cleared, a second call, as from the
    // destructor, does nothing.
    fonts_ = nullptr;
}

} // namespace forms::detail
