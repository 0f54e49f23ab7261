#include "CustomScrollView.h"

#include <QWheelEvent>

CustomScrollView::CustomScrollView(QWidget* parent) : QScrollArea(parent) {}

void CustomScrollView::wheelEvent(QWheelEvent* event) {
    if (isCropMode_) {
        // Taken and dropped, so no enclosing view scrolls either.
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}
