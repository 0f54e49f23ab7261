// What the strip's scroll view asks of a thumbnail cell, and a cell that shows only the image.
#pragma once

#include <memory>
#include <string>

#include "ThumbnailDocumentView.h"
#include "ThumbnailImageView.h"

class QWidget;
class ThumbnailItemDelegate;

class ThumbnailCell : public ItemCell {
public:
    virtual std::string fileID() const = 0;
    virtual void setFileID(const std::string& fileID) = 0;
    virtual ThumbnailItemDelegate* delegate() const = 0;
    virtual void setDelegate(ThumbnailItemDelegate* delegate) = 0;
    // Takes the cell's file ID into its content view.
    virtual void replaceContentItemFileID() = 0;
    // Fills the content view for the current file.
    virtual void setContentItemView() = 0;
    // Redraws the content for the file's current state.
    virtual void updateItem() = 0;
    virtual ThumbnailImageView* thumbnailImageView() = 0;
    // The widget placed in the strip; null for cells without one.
    virtual QWidget* cellWidget() = 0;
};
using ThumbnailCellPtr = std::shared_ptr<ThumbnailCell>;

// A cell that is its image view: it always may read and shows what it is given.
class ImageOnlyThumbnailCell : public ThumbnailCell, private ThumbnailImageViewDelegate {
public:
    ImageOnlyThumbnailCell();
    ~ImageOnlyThumbnailCell() override;

    std::string fileID() const override { return m_fileID; }
    void setFileID(const std::string& fileID) override { m_fileID = fileID; }
    ThumbnailItemDelegate* delegate() const override { return m_delegate; }
    void setDelegate(ThumbnailItemDelegate* delegate) override { m_delegate = delegate; }
    void replaceContentItemFileID() override;
    void setContentItemView() override {}
    void updateItem() override {}
    ThumbnailImageView* thumbnailImageView() override { return m_imageView.get(); }
    QWidget* cellWidget() override;
    void setFrame(const QRectF& frame) override;

protected:
    bool canReadData() override { return true; }
    void setThumbnailImage(const ThumbnailImage& image) override;

private:
    std::string m_fileID;
    ThumbnailItemDelegate* m_delegate = nullptr;
    std::unique_ptr<ThumbnailImageView> m_imageView;
};
