/*
 * Draws a progress bar from a value and a maximum. The setters store a number and schedule a
 * repaint, and painting takes its shapes from trackRect and barRect.
 */
#include "CustomProgressIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CustomProgressIndicator::CustomProgressIndicator(QWidget* parent) : QWidget(parent) {
    // The fixed vertical policy holds the height at the size hint's 20, which leaves a track 12
    // high with a corner radius of 6.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CustomProgressIndicator::setMinValue(double value) {
    m_minValue = value;
    update();
}

void CustomProgressIndicator::setMaxValue(double value) {
    m_maxValue = value;
    update();
}

void CustomProgressIndicator::setDoubleValue(double value) {
    m_doubleValue = value;
    update();
}

QRectF CustomProgressIndicator::trackRect(const QRectF& bounds) {
    return bounds.adjusted(2, 4, -2, -4);
}

QRectF CustomProgressIndicator::barRect(const QRectF& bounds) const {
    const QRectF track = trackRect(bounds);
    // No maximum gives no share (and no division by zero).
    const double share = m_maxValue != 0.0 ? m_doubleValue / m_maxValue : 0.0;
    // In a widget 160 wide the track is 156, so 33 of 100 gives 51.48, cut to 51. NaN, infinite
    // and negative widths become 0, and nothing is then drawn over the track.
    double width = std::floor(share * track.width());
    if (!std::isfinite(width) || width < 0.0)
        width = 0.0;
    return {track.x(), track.y(), width, track.height()};
}

void CustomProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bounds(rect());
    const QRectF track = trackRect(bounds);
    const double radius = track.height() / 2.0;
    painter.setBrush(QColor(93, 93, 93));
    painter.drawRoundedRect(track, radius, radius);
    const QRectF bar = barRect(bounds);
    if (bar.width() > 0.0) {
        painter.setBrush(QColor(17, 108, 214));
        painter.drawRoundedRect(bar, radius, radius);
    }
}
