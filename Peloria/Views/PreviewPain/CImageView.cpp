/*
 * Paints a picture stretched over the label's whole area, whatever its proportions. setImage only
 * stores the picture and requests a repaint; paintEvent then chooses between a cached, smoothly
 * reduced copy and the picture itself.
 */
#include "CImageView.h"

#include <QPaintEvent>
#include <QPainter>

CImageView::CImageView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void CImageView::setImage(const QImage& image) {
    image_ = image;
    // paintEvent checks the copy by size alone, so one left from the previous picture would still
    // be drawn.
    scaled_ = QImage();
    update();
}

void CImageView::paintEvent(QPaintEvent* event) {
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.width() < image_.width() && pixels.height() < image_.height()) {
        if (scaled_.size() != pixels)
            scaled_ = image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // At ratio 2 a view 800 wide has a copy 1600 pixels wide, which this makes span 800 units.
        scaled_.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), scaled_);
        return;
    }
    scaled_ = QImage();
    // Only the part exposed, from the picture itself: no copy of a whole picture is made.
    const QRectF target = event->rect();
    const double sx = image_.width() / static_cast<double>(width());
    const double sy = image_.height() / static_cast<double>(height());
    const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_, source);
}
