#pragma once
// What screen readers see of the layer's windows and controls.

class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

namespace forms::detail {

// What screen readers see of forms, buttons and labels: a window named by
// its caption and described by what its labels show, buttons that can be
// pressed and say when their window is blocked, labels named by their text
// and related to the label beside them; all placed in the screen's own
// pixels, as the toolkit's bridge to the desktop does not scale them.
QAccessibleInterface* AccessibleFactory(const QString& ClassName, QObject* Object);

// A label's text has changed: its window's description changes with it.
void LabelTextChanged(QWidget* Label);

} // namespace forms::detail
