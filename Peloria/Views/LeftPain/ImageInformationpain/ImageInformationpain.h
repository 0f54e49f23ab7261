// The image-information pane: the 55 shooting and file rows of one image as a title column and a
// value column. Values are built off the main thread from the library's Exif record of the file
// and the registry's record; each request builds its own list and the main thread installs it only
// when no later request or clear came. Plain logic; ImageInformationpainWidget shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RCNV.h"

class Dispatcher;
class FileController;
class PLRImageInfo;

struct ImageInformationpainServices {
    // Background work and main-thread posts; by default a Qt dispatcher of the pane's own.
    Dispatcher* dispatcher = nullptr;
    // The file registry; by default the main controller's.
    std::function<FileController*()> registry;
    // The library's Exif record of a file; by default RCNV_GetImageFileInfo.
    std::function<RCNVResultCode(const char* path, _RCNV_EXIF_INFO* exif)> getImageFileInfo;
};

class ImageInformationpain {
public:
    using Services = ImageInformationpainServices;

    explicit ImageInformationpain(Services services = {});
    ~ImageInformationpain();
    ImageInformationpain(const ImageInformationpain&) = delete;
    ImageInformationpain& operator=(const ImageInformationpain&) = delete;

    // Called on the main thread when the table is to be reloaded.
    void setReload(std::function<void()> reload);

    void initializeProperty();
    // Returns at once; the values arrive later. The image is not used.
    void viewExifInfo(const std::string& fileID, const PLRImageInfo* imageInfo);
    void clearExifInfo();
    // The file last asked for, whose values are shown or on their way; empty after a clear.
    const std::string& fileID() const { return m_fileID; }
    void reloadTableView();
    // "%@%@%@" of prefix, value and unit; "" for a null value.
    void registTableValue(const char* value, const std::string& pre, const std::string& unit);

    // The data source of the table.
    size_t numberOfRowsInTableView() const;
    std::string objectValue(const std::string& columnIdentifier, size_t row) const;

    const std::vector<std::string>& tableTitleList() const { return m_titles; }
    const std::vector<std::string>& tableValueList() const { return m_values; }

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::vector<std::string> m_titles;
    std::vector<std::string> m_values;
    std::string m_fileID;
};

// The text as it is when it is valid UTF-8, else "".
std::string ValidUtf8OrEmpty(const std::string& text);
