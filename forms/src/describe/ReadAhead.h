#pragma once
// Reading the descriptions ahead of their forms, once the main window has been drawn.

class QWidget;

namespace forms::detail {

// Once Window has first been drawn, on the next turn of the event loop,
// prepares every description: the windows to come find theirs read and
// their fonts made before the user asks for them.
void ReadAheadOnceDrawn(QWidget* Window);

// Reads every description the program holds and makes ready the fonts they
// name. A description that cannot be read is left to fail when its form is
// made.
void PrepareDescriptions();

} // namespace forms::detail
