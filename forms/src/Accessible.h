#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace forms::detail {

// What screen readers see of forms, buttons and labels: a window named by
// its caption, buttons that can be pressed and say when their window is
// blocked, labels named by their text; all placed in the screen's own
// pixels, as the toolkit's bridge to the desktop does not scale them.
QAccessibleInterface* AccessibleFactory(const QString& ClassName, QObject* Object);

} // namespace forms::detail
