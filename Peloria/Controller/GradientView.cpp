/*
 * Fills the rectangle of each paint event with a horizontal ramp, black at that rectangle's left
 * edge and white at its right.
 */
#include "GradientView.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

void GradientView::paintEvent(QPaintEvent* event) {
    // The gradient spans the rectangle being painted.
    const QRectF area(event->rect());
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0.0, Qt::black);
    gradient.setColorAt(1.0, Qt::white);
    QPainter painter(this);
    painter.fillRect(area, gradient);
}
