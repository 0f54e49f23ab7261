/*
 * Wraps one image view as a strip cell and acts as its delegate. A file ID set on the cell reaches
 * the view only through replaceContentItemFileID.
 */
#include "ThumbnailCell.h"

#include <QWidget>

#include <cmath>

#include <QWidget>

ImageOnlyThumbnailCell::ImageOnlyThumbnailCell() : m_imageView(std::make_unique<ThumbnailImageView>()) {
    m_imageView->setDelegate(this);
}

ImageOnlyThumbnailCell::~ImageOnlyThumbnailCell() = default;

void ImageOnlyThumbnailCell::replaceContentItemFileID() {
    // An unchanged ID leaves the view alone, so its retry counter is reset only for a new file.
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
    // Document coordinates have y growing upwards; the parent's have it growing downwards.
    if (QWidget* parent = m_imageView->parentWidget()) {
        // In a parent 120 high, a frame at y 15 with height 70 gets its top at 120 - 15 - 70 = 35.
        m_imageView->setGeometry(static_cast<int>(std::lround(frame.x())),
                                 static_cast<int>(std::lround(parent->height() - frame.y() - frame.height())),
                                 static_cast<int>(std::lround(frame.width())),
                                 static_cast<int>(std::lround(frame.height())));
    }
}

void ImageOnlyThumbnailCell::setThumbnailImage(const ThumbnailImage& image) {
    m_imageView->setImage(image);
}
