// A ring round the focused control of a window wherever the style draws no focus of its own: the
// lists, trees and tables, the thumbnail strip, flat buttons and plain widgets.
#pragma once

class QWidget;

namespace FocusRing {
// From now until the window is destroyed.
void Attach(QWidget& window);
} // namespace FocusRing
