#pragma once
// What the start sets in the process for the toolkit's start alone, as the system needs.

#include <string>
#include <vector>

namespace forms::detail {

// Made before the toolkit starts, restored once it has. Each system has its
// own file; the build picks one.
class StartEnvironment {
public:
    StartEnvironment();
    StartEnvironment(const StartEnvironment&) = delete;
    StartEnvironment& operator=(const StartEnvironment&) = delete;

    // The platform to ask the toolkit for; empty leaves it its own choice.
    const std::string& Platform() const { return platform_; }

    // Once the toolkit has started: the variables as the user left them.
    void Restore();

private:
    std::string platform_;
    std::vector<const char*> set_; // the variables set for the start alone
};

} // namespace forms::detail
