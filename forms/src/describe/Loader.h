#pragma once
// What the loader does ahead of the forms it builds.

namespace forms::detail {

// Reads every description the program holds and makes ready the fonts they
// name, so that the first form made of each finds them: for when the event
// loop has nothing else to do. A description that cannot be read is left to
// fail when its form is made.
void PrepareDescriptions();

} // namespace forms::detail
