// What the start sets for the toolkit's start where the system needs nothing of it.

#include "start/Environment.h"

namespace forms::detail {

// The toolkit's own platform, variables and signals serve as they are.
StartEnvironment::StartEnvironment() {}

void StartEnvironment::Restore() {}

} // namespace forms::detail
