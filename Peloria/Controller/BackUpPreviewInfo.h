// What one preview pane showed before a conversion batch took it over: its image and picture, its
// file and whether its update-preview button was hidden. The entry holds one reference on the image.
#pragma once

#include <string>

#include "Views/PreviewPain/PreviewPicture.h"

class PLRImageInfo;

class BackUpPreviewInfo {
public:
    BackUpPreviewInfo() = default;
    ~BackUpPreviewInfo();
    BackUpPreviewInfo(const BackUpPreviewInfo&) = delete;
    BackUpPreviewInfo& operator=(const BackUpPreviewInfo&) = delete;

    // Takes a reference on the new image (null allowed) and gives back the one held.
    void setImageInfo(PLRImageInfo* image);
    // Without a reference for the caller.
    PLRImageInfo* getImageInfo() const { return m_imageInfo; }
    PLRImageInfo* imageInfo() const { return m_imageInfo; }

    // The pane's picture, shown again without a second decode.
    void setPicture(const PreviewPicture& picture) { m_picture = picture; }
    const PreviewPicture& picture() const { return m_picture; }

    void setFileID(const std::string& fileID) { m_fileID = fileID; }
    const std::string& getFileID() const { return m_fileID; }
    const std::string& fileID() const { return m_fileID; }

    void setIsUpdatePreviewHidden(bool hidden) { m_isUpdatePreviewHidden = hidden; }
    bool getIsUpdatePreviewHidden() const { return m_isUpdatePreviewHidden; }
    bool isUpdatePreviewHidden() const { return m_isUpdatePreviewHidden; }

    // Back to the initial values; the image is given back.
    void clear();

private:
    bool m_isUpdatePreviewHidden = true;
    PLRImageInfo* m_imageInfo = nullptr;
    PreviewPicture m_picture;
    std::string m_fileID;
};
