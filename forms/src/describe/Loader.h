#pragma once
// The loader's entry: a form built from its description; and what it does ahead of the forms it builds.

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

// Reads every description the program holds and makes ready the fonts they
// name, so that the first form made of each finds them: for when the event
// loop has nothing else to do. A description that cannot be read is left to
// fail when its form is made.
void PrepareDescriptions();

} // namespace forms::detail
