#include "CImageView.h"

#include <QPixmap>

CImageView::CImageView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
}

void CImageView::setImage(const QImage& image) {
    image_ = image;
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}
