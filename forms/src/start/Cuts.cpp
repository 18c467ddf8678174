// Which of the start-up cuts the environment asks for.

#include "Cuts.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace forms::detail {

StartCuts StartCuts::FromEnvironment()
{
    const char* list = std::getenv("FORMS_START_CUTS");
    // Only an unset variable takes every cut; set but empty, it names none and turns all of them
    // off.
    if (!list)
        return {};
    const std::string_view cuts(list);
    const auto named = [&](std::string_view Name) {
        for (size_t at = 0; at <= cuts.size();) {
            const size_t end = std::min(cuts.find(',', at), cuts.size());
            // Whole entries are compared, spaces included: "bus-ahead" alone leaves Bus false.
            if (cuts.substr(at, end - at) == Name)
                return true;
            at = end + 1;
        }
        return false;
    };
    // Positional, so the order must stay that of the fields in StartCuts.
    return { named("fonts"), named("input-method"), named("bus"), named("gtk-bridge"), named("bus-ahead") };
}

} // namespace forms::detail
