#pragma once
// JSON values with the line of every value and every key, and the reading of a text into them.

#include <string>
#include <string_view>
#include <vector>

namespace forms::detail::json {

enum class Type { Null, Boolean, Number, String, Array, Object };

struct Member;

struct Value {
    Type Kind = Type::Null;
    int Line = 1; // of the value's first character
    bool Boolean = false;
    double Number = 0;
    std::string Text; // a string's, in UTF-8
    std::vector<Value> Elements; // an array's
    std::vector<Member> Members; // an object's, in the order of their keys, each key once

    bool Is(Type Kind) const { return this->Kind == Kind; }
    // The member of an object with this key, or null.
    const Member* Find(std::string_view Key) const;
    // The line of the member Key, or the value's own where there is none.
    int LineOf(std::string_view Key) const;
    // The value written as JSON on one line.
    std::string Compact() const;
};

struct Member {
    std::string Key;
    int Line; // of the key
    json::Value Value;
};

// Reads a JSON text whole. Of two members with one key, the last written
// stands. A text that is not JSON throws EParserError, naming Source, the
// line and the fault in RapidJSON's words.
Value Read(std::string_view Text, const std::string& Source);

} // namespace forms::detail::json
