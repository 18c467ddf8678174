#pragma once
// The loader's entry: a form built from its description.

#include <string_view>

namespace forms {
class TCustomForm;
} // namespace forms

namespace forms::detail {

// Builds Form from the description embedded for its class, or from Text,
// which Source names in messages. Throws EResNotFound, EParserError or
// EDescriptionError.
void LoadDescription(TCustomForm& Form);
void LoadDescription(TCustomForm& Form, std::string_view Text, std::string_view Source);

} // namespace forms::detail
