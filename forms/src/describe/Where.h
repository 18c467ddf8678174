#pragma once
// Where a value stands in a description, as a failure names it: the file, the line, the path.

#include <string>
#include <string_view>

namespace forms::detail {

// Built as the loader walks down; the path is spelt out only for a message.
class Where {
public:
    // The window, or another root of paths, that starts at Line of Source.
    Where(const std::string& Source, std::string_view Root, int Line);
    // A part of Outer: a component or a property, whose key is on Line.
    Where(const Where& Outer, std::string_view Key, int Line);

    int Line() const { return line_; }
    std::string Path() const;

    // Throws EDescriptionError: "Source:Line: Path: Problem".
    [[noreturn]] void Fail(const std::string& Problem) const;

private:
    const std::string* source_;
    const Where* outer_ = nullptr;
    std::string_view key_;
    int line_;
};

} // namespace forms::detail
