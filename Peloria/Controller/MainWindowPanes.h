// The panes of the main window as the main window controller reaches them: the thumbnail pane and
// its strip, the folder and information outlines of the left pane, the preview pane with its
// toolbar, and the development settings panel. Until each pane is built, a placeholder with the
// pane's colours answers these messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A thumbnail list entry: the file ID under the key "fileId".
using ThumbnailDataSource = std::vector<std::string>;

class IThumbnailPainView {
public:
    virtual ~IThumbnailPainView() = default;
    virtual std::vector<std::string> getSelectedFileIDList() const = 0;
    virtual std::vector<std::string> getSelectedFileIDListToCopy() const = 0;
    virtual void setSelectedFileIDList(const std::vector<std::string>& list) = 0;
    virtual void setDataSource(const ThumbnailDataSource& data) = 0;
    virtual bool isExistValidData() const = 0;
    virtual void reloadData() = 0;
    virtual void setIsManualScrolled(bool manual) = 0;
    virtual void setActivePreviewIndex(int32_t index) = 0;
    virtual void setSplitMode(int32_t mode) = 0;
    virtual void setSortButtonState(int32_t sortOrder) = 0;
    virtual void setSelectedPath(const std::string& path) = 0;
    virtual void setSelectedPathViewHidden(bool hidden) = 0;
    virtual void keyDown(int key, bool fromOtherController) = 0;
    virtual void keyUp(int key) = 0;
};

class IPreviewPainView {
public:
    virtual ~IPreviewPainView() = default;
    virtual void setActionMode(int32_t mode) = 0;
    virtual void setIsAnimation(bool on) = 0;
    virtual void setSplitMode(int32_t mode) = 0;
    virtual int32_t splitMode() const = 0;
    virtual int32_t scaleMode() const = 0;
    virtual int32_t activePreviewIndex() const = 0;
    virtual void setScaleValue(int32_t step) = 0;
    virtual void changeInformationDisplay(bool on) = 0;
    // The active pane: its file, action mode, whether it shows an image and hides its button.
    virtual std::string activePreviewFileID() const = 0;
    virtual int32_t activePreviewActionMode() const = 0;
    virtual bool isShowEnableImage() const = 0;
    virtual bool isUpdatePreviewButtonHidden() const = 0;
    virtual void setPreviewIndicatorHidden(int32_t paneIndex, bool hidden) = 0;
};

class IToolbarView {
public:
    virtual ~IToolbarView() = default;
    virtual void setPreviewActionMode(int32_t mode) = 0;
    virtual void setPreviewSplitMode(int32_t mode) = 0;
    virtual void setScaleValue(int32_t step) = 0;
    virtual void setHiddenCropControl(bool hidden) = 0;
    // The remembered split mode, the split buttons, the crop style and the angle and ratio timers.
    virtual int32_t getSaveBeforeSplitMode() const { return 0; }
    virtual void setSplitButtonEnable(bool enable) { (void)enable; }
    virtual bool isCropButtonOn() const { return false; }
    virtual void setCropStyle(int32_t index) { (void)index; }
    virtual void setRotateValue(double degrees) { (void)degrees; }
    virtual void setTimerRotateCompleted() {}
    virtual bool isChangedRoteteValue() const { return false; }
    virtual void invalidateRoteteTimer() {}
    virtual bool isChangedRatioValue() const { return false; }
    virtual void invalidateRatioTimer() {}
    virtual void doCompletedChangeText() {}
};

class IRawSettingPainView {
public:
    virtual ~IRawSettingPainView() = default;
    virtual void initializePrpperty() = 0;
    virtual void setProfileSectionsOpen(bool userProfiles, bool cameraProfiles) = 0;
    // The convert and save-custom-profile buttons, the profile pane's buttons and lists.
    virtual void setControlsEnabled(bool enabled) = 0;
    virtual void setHideSetting(bool hide) = 0;
    virtual void reloadData() = 0;
    virtual void setCurrentFileID(const std::string& fileID) = 0;
};

class IFolderSelectOutLineView {
public:
    virtual ~IFolderSelectOutLineView() = default;
    virtual void restoreExpandState() = 0;
    virtual void makeRootOnly() = 0;
    virtual void setSelectPath(const std::string& path, bool reload) = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class IPhotoInfoOutLineView {
public:
    virtual ~IPhotoInfoOutLineView() = default;
    virtual void restoreExpandState() = 0;
};

// The panes of one main window.
struct MainWindowPanes {
    IThumbnailPainView& thumbnailPainView;
    IPreviewPainView& previewPainView;
    IToolbarView& toolbarView;
    IRawSettingPainView& rawSettingPainView;
    IFolderSelectOutLineView& folderSelectOutLineView;
    IPhotoInfoOutLineView& photoInfoOutlineView;
};
