#pragma once
// The window descriptions embedded in the program, found by the class they describe.

#include "Json.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace forms::detail {

struct Description {
    std::string ClassName; // of the forms it is made for
    std::string Source; // its file, as messages name it
    json::Value Root;
};

// Reads a description's text, which must be a JSON object; Source names it
// in messages.
json::Value ReadDescription(std::string_view Text, const std::string& Source);

// The description of the forms of class Type, read on first use; it stays
// for the process. Throws EResNotFound where the program holds none, or
// more than one, and EParserError where it is not JSON.
const Description& EmbeddedDescription(const std::type_info& Type);

// Every description that the program holds, each read where it was not yet;
// one that cannot be read is left out, to fail when its form is made.
std::vector<const Description*> EmbeddedDescriptions();

} // namespace forms::detail
