#include "ThumbnailCell.h"

ImageOnlyThumbnailCell::ImageOnlyThumbnailCell() : m_imageView(std::make_unique<ThumbnailImageView>()) {
    m_imageView->setDelegate(this);
}

ImageOnlyThumbnailCell::~ImageOnlyThumbnailCell() = default;

void ImageOnlyThumbnailCell::replaceContentItemFileID() {
    if (m_imageView->fileID() != m_fileID) {
        m_imageView->setFileID(m_fileID);
        m_imageView->resetRetryCounter();
    }
}

QWidget* ImageOnlyThumbnailCell::cellWidget() {
    return m_imageView.get();
}

void ImageOnlyThumbnailCell::setFrame(const QRectF& frame) {
    ItemCell::setFrame(frame);
}

void ImageOnlyThumbnailCell::setThumbnailImage(const ThumbnailImage& image) {
    m_imageView->setImage(image);
}
