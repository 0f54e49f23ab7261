// The image view a pane shows a non-HEIF image in: a plain image view.
#pragma once

#include <QImage>
#include <QLabel>

class CImageView : public QLabel {
    Q_OBJECT

public:
    explicit CImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

private:
    QImage image_;
};
