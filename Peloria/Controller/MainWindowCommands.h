// The main window's command groups as the set-up, openFiles and the teardown call them. Each group
// is filled by the commands that own it; until then the defaults below keep start-up running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MainWindowPanes.h"

// Folder, filter, sort and the thumbnail list.
class ThumbnailListCommands {
public:
    virtual ~ThumbnailListCommands() = default;
    // The display list of the registry for the order and filter.
    virtual ThumbnailDataSource loadThumbnailData(int32_t sortOrder, uint32_t filterCondition);
    // The IDs of the list that the data shows, in list order.
    virtual std::vector<std::string> getExistSelectedFileList(const std::vector<std::string>& list,
                                                              const ThumbnailDataSource& data);
    // Shows the remembered image of a folder; resumes the monitors when done.
    virtual void restoreActiveThumbnail(const std::string& path);
    virtual void changeFolderRefresh(const std::string& folder) { (void)folder; }
    virtual void updateThumbnailPainOnlySupportButtonEnable(bool enable) { (void)enable; }
};

// Preview pipeline, settings-panel link and crop mode.
class PreviewCommands {
public:
    virtual ~PreviewCommands() = default;
    virtual void updatePreviewImage() {}
    virtual void setRawSettinrPainButtonState() {}
    virtual void didChangePreviewPainCropMode(bool on) { (void)on; }
    virtual void closeTooltip() {}
};

// Divider positions and panel states.
class PaneLayoutCommands {
public:
    virtual ~PaneLayoutCommands() = default;
    virtual void restorePaneLayout() {}
    virtual void savePaneLayout() {}
};

// Camera connection handling, the profile copy dialog and favourites.
class CameraCommands {
public:
    virtual ~CameraCommands() = default;
    virtual void doCameraConnectedProcess(bool connected) { (void)connected; }
    virtual void closeCopyProfileWindow() {}
    virtual void createFavoritesFileIDList(const std::vector<std::string>& list) { (void)list; }
    virtual void doConvertFavorites() {}
    // A file got a new file ID: every reference follows it.
    virtual void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) {
        (void)oldFileID, (void)newFileID, (void)redraw;
    }
};
