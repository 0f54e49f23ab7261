// The image view a pane shows a non-HEIF image in: the picture drawn over the view's whole area.
// It holds the picture once: at 1:1 and larger the exposed part is drawn from it directly, smaller
// from one copy scaled smoothly to the view.
#pragma once

#include <QImage>
#include <QLabel>

class CImageView : public QLabel {
    Q_OBJECT

public:
    explicit CImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    // image_ scaled to the view's pixels, when they are fewer than the picture's.
    QImage scaled_;
};
