#include "CustomScrollView.h"

#include <QWheelEvent>

CustomScrollView::CustomScrollView(QWidget* parent) : QScrollArea(parent) {
    // A click on the picture leaves the keys to the window, which passes them on to the strip.
    setFocusPolicy(Qt::NoFocus);
}

void CustomScrollView::wheelEvent(QWheelEvent* event) {
    if (isCropMode_) {
        // Taken and dropped, so no enclosing view scrolls either.
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}
