// The image of a preview pane while it is being turned freely. The view covers its parent (the
// pane's document view) and draws its layer there: the image fitted, centred, in the layer's
// bounds, turned about the anchor point that sits at the layer's position. Two debug markers
// follow: red on the anchor point, blue on the point of the layer's position.
#pragma once

#include <QImage>
#include <QTransform>
#include <QWidget>

#include "Views/PreviewPain/PreviewGeometry.h"

class RotateView : public QWidget {
    Q_OBJECT
public:
    explicit RotateView(QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);
    // The layer in the parent's coordinates, y up.
    const TurnedLayer& layer() const { return m_layer; }
    void setLayer(const TurnedLayer& layer);

    // From the layer's own coordinates (y up) to this view's pixels.
    QTransform layerTransform() const;
    // Where the image is drawn in the layer's own coordinates: fitted into the bounds, centred.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    TurnedLayer m_layer;
};
