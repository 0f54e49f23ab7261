/*
 * Paints an image turned about an anchor point. The setters only store the image or the layer and
 * request a repaint; paintEvent() then works out the placement afresh from both.
 */
#include "RotateView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

RotateView::RotateView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RotateView::setImage(const QImage& image) {
    m_image = image;
    update();
}

void RotateView::setLayer(const TurnedLayer& layer) {
    m_layer = layer;
    update();
}

QTransform RotateView::layerTransform() const {
    // The anchor is a fraction of the bounds: (0.5, 0.5) is their centre.
    const double ax = m_layer.anchorPoint.real() * m_layer.bounds.width;
    const double ay = m_layer.anchorPoint.imag() * m_layer.bounds.height;
    // Counter-clockwise in y-up coordinates.
    const double c = std::cos(m_layer.rotation);
    const double s = std::sin(m_layer.rotation);
    // Qt applies the factors from left to right: anchor to the origin, turn, move to the position,
    // then flip y against the view's height. Another order would turn about a different point.
    return QTransform::fromTranslate(-ax, -ay) * QTransform(c, s, -s, c, 0.0, 0.0) *
           QTransform::fromTranslate(m_layer.position.real(), m_layer.position.imag()) *
           QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height());
}

QRectF RotateView::imageRect() const {
    const double bw = m_layer.bounds.width;
    const double bh = m_layer.bounds.height;
    if (m_image.isNull() || bw <= 0.0 || bh <= 0.0)
        return {};
    // The smaller ratio keeps the whole image inside. 400 x 300 in bounds of 200 x 200 gives 0.5,
    // so 200 x 150 at (0, 25).
    const double scale = std::min(bw / m_image.width(), bh / m_image.height());
    const double w = m_image.width() * scale;
    const double h = m_image.height() * scale;
    return {(bw - w) / 2.0, (bh - h) / 2.0, w, h};
}

void RotateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform toView = layerTransform();
    const QRectF target = imageRect();
    if (!target.isEmpty()) {
        // Images run downwards: flip within the image's rectangle so it stands upright.
        const QTransform upright(1.0, 0.0, 0.0, -1.0, 0.0, 2.0 * target.y() + target.height());
        // The flip comes first, in layer coordinates. For y 25 and height 150 it maps 25 to 175
        // and back, so the rectangle stays in place.
        painter.setTransform(upright * toView);
        painter.drawImage(target, m_image);
    }
    painter.setTransform(toView);
    painter.setPen(Qt::NoPen);
    const QPointF anchor(m_layer.anchorPoint.real() * m_layer.bounds.width,
                         m_layer.anchorPoint.imag() * m_layer.bounds.height);
    painter.setBrush(Qt::red);
    painter.drawEllipse(anchor, 5.0, 5.0);
    painter.setBrush(Qt::blue);
    painter.drawEllipse(QPointF(m_layer.position.real(), m_layer.position.imag()), 5.0, 5.0);
}
