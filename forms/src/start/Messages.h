#pragma once
// The toolkit's messages: held back while it starts, then passed on; a lost display ends the run in one line.

#include <memory>
#include <string>

namespace forms::detail {

// Writes Text on stderr as one line, after the program's name where it has one.
void WriteLine(const std::string& Program, const std::string& Text);

// Watches the toolkit's messages from its making, which holds them back, to
// its destruction, which gives them back to where they went before.
class ToolkitMessages {
public:
    explicit ToolkitMessages(std::string Program);
    ~ToolkitMessages();
    ToolkitMessages(const ToolkitMessages&) = delete;
    ToolkitMessages& operator=(const ToolkitMessages&) = delete;

    // Once the toolkit has started: the held messages are passed on, and
    // from then on a message that comes with the display lost, as
    // DisplayLost tells, ends the run.
    void Started(bool (*DisplayLost)());

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace forms::detail
