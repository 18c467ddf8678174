#pragma once
// The toolkit's start, in its order, and what the start leaves running until the toolkit goes.

#include <memory>
#include <string>

class QApplication;

namespace forms::detail {

class FontsAwaited;
class ToolkitMessages;

class Startup {
public:
    // Starts the toolkit with the program's name as its only argument, and
    // a platform where the system wants one; Title names the program in
    // messages. Where no display can be opened, says so in one line on
    // stderr and ends the process with status 1; so too once DisplayLost
    // tells that the display has gone away.
    Startup(const std::string& ProgramName, const std::string& Title, bool (*DisplayLost)());
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Before the toolkit goes.
    void AwaitFonts();

private:
    std::string programName_;
    std::string platformOption_ = "-platform";
    std::string platform_;
    int argc_ = 1;
    char* argv_[4] = {}; // the program's name, and a platform the start chooses
    std::unique_ptr<ToolkitMessages> messages_;
    std::unique_ptr<QApplication> toolkit_;
    FontsAwaited* fonts_ = nullptr; // owned by the toolkit
};

} // namespace forms::detail
