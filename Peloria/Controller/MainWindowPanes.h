// The panes of the main window as the main window controller reaches them: the thumbnail pane and
// its strip, the folder and information outlines of the left pane, the preview pane with its
// toolbar, and the development settings panel. Until each pane is built, a placeholder with the
// pane's colours answers these messages.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Views/PreviewPain/PreviewPicture.h"
#include "Views/ThumbnailPain/ThumbnailListReason.h"
#include "Views/ThumbnailPain/ThumbnailToolMenu.h"
class PLRImageInfo;
struct PreviewPicture;

// A press on a preview pane that the busy overlay swallowed: the pane, the split mode then, and the
// point in the pane's content (y up).
struct PanePress {
    int32_t paneIndex = -1;
    int32_t splitMode = 0;
    double x = 0.0;
    double y = 0.0;
};

// A thumbnail list entry: the file ID under the key "fileId".
using ThumbnailDataSource = std::vector<std::string>;

class IThumbnailPainView {
public:
    virtual ~IThumbnailPainView() = default;
    virtual std::vector<std::string> getSelectedFileIDList() const = 0;
    virtual std::vector<std::string> getSelectedFileIDListToCopy() const = 0;
    virtual void setSelectedFileIDList(const std::vector<std::string>& list) = 0;
    virtual void setDataSource(const ThumbnailDataSource& data, ThumbnailListReason reason) = 0;
    virtual bool isExistValidData() const = 0;
    virtual void reloadData() = 0;
    virtual void setIsManualScrolled(bool manual) = 0;
    virtual void setActivePreviewIndex(int32_t index) = 0;
    virtual void setSplitMode(int32_t mode) = 0;
    virtual void setSortButtonState(int32_t sortOrder) = 0;
    virtual void setSelectedPath(const std::string& path) = 0;
    virtual void setSelectedPathViewHidden(bool hidden) = 0;
    // The modifiers are those of the key's own event.
    virtual void keyDown(int key, Qt::KeyboardModifiers modifiers, bool fromOtherController) = 0;
    virtual void keyUp(int key) = 0;
    // An arrow's key-down (with Shift) or key-up carried out now: a key-down steps the selection,
    // the key-up loads the selection's file. Whether an arrow is held, from its key-down carried out
    // to its key-up.
    virtual void takeArrow(uint16_t code, bool shift, bool down) { (void)code, (void)shift, (void)down; }
    virtual bool isArrowHeld() const { return false; }
    // The list commands' view of the pane; the defaults serve panes without the tools.
    // The re-select list when it holds entries, else the selection.
    virtual std::vector<std::string> getReSelectThumbnailList() const { return getSelectedFileIDList(); }
    virtual void clearSelectedList() { setSelectedFileIDList({}); }
    virtual void selectAll() {}
    virtual bool isSelectAll() const { return false; }
    virtual void setIsSelectAll(bool) {}
    virtual bool isDeSelectAll() const { return false; }
    virtual void setIsDeSelectAll(bool) {}
    // The number of items of the strip's data source.
    virtual int64_t itemCount() const { return 0; }
    // The origin of the strip's visible bounds and its document width; false without a document.
    virtual bool stripScrollPosition(double& x, double& y, double& width) const {
        (void)x, (void)y, (void)width;
        return false;
    }
    // Scrolls the strip so that its visible bounds start at this point of its document.
    virtual void scrollStripPoint(double, double) {}
    // Places the tool buttons (or the dock button) in the middle of the bar again.
    virtual void centerToolsButton() {}
    virtual void updateThumbnailItem(const std::string&) {}
    virtual void setFilteringButtonState(uint32_t) {}
    virtual void setToolButtonsEnabled(const ThumbnailToolButtonsEnabled&) {}
    virtual void popUpMenu(ThumbnailMenuButton, const std::vector<ThumbnailPopupEntry>&) {}
    virtual void setProgressHidden(bool) {}
    virtual void showProgress() {}
    virtual void setProgressNum(int32_t) {}
    virtual void resetProgressNum() {}
    virtual void setIsFolderLoading(bool) {}
    virtual void closeDocMenu() {}
    virtual void pushToolDocButton() {}
    // The load-progress panel (hidden by true).
    virtual bool isLoadProgressVisible() const { return false; }
    virtual void showProgressIndicator(bool hide) { (void)hide; }
    // The shown list's file IDs in display order.
    virtual std::vector<std::string> displayFileIDList() const { return {}; }
    // The strip's cells are made anew for a new list.
    virtual void recycleView() {}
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
    // The picture a pane shows of the image; an empty one when no pane shows it.
    virtual PreviewPicture pictureOf(const PLRImageInfo* image) const {
        (void)image;
        return {};
    }
    virtual void setPreviewIndicatorHidden(int32_t paneIndex, bool hidden) = 0;
    // Pane 0's slide direction for the file shown next: 0 left, 1 right, 2 other.
    virtual void setImageViewSlideDirection(int32_t, const std::string&) {}

    // Crop mode and rotation. The container: rotation of the active pane with mask and grid, and
    // the commit of a rotation.
    virtual void setRotate(double angle) { (void)angle; }
    virtual void didChangedRotateValue() {}
    // The active pane's rotation state; nothing happens without an active pane.
    virtual double activePreviewAngle() const { return 0.0; }
    virtual int32_t activePreviewPrevActionMode() const { return 1; }
    virtual void setActivePreviewPrevActionMode(int32_t mode) { (void)mode; }
    virtual bool isActivePreviewChangedAngle() const { return false; }
    virtual void setActivePreviewChangedAngle(bool changed) { (void)changed; }
    virtual void setActivePreviewRotCompleteWait(bool wait) { (void)wait; }
    virtual void setActivePreviewRotate90(bool rotate90) { (void)rotate90; }
    virtual void setActivePreviewRotateArbitaryOff(bool off) { (void)off; }
    virtual void setActivePreviewCropConfirming(bool confirming) { (void)confirming; }
    virtual void updateActivePreviewCropFrame() {}
    virtual void setActivePreviewRotate(double angle, bool mask, bool grid, bool updatePrev) {
        (void)angle, (void)mask, (void)grid, (void)updatePrev;
    }
    // The size of the image shown in the active pane's image view; 0 x 0 without one.
    virtual double activePreviewImageWidth() const { return 0.0; }
    virtual double activePreviewImageHeight() const { return 0.0; }
    // What a conversion batch does with the panes: the active pane's update-preview button and
    // scroll position, every pane emptied, a developed image shown in a pane (the image stays the
    // caller's; false when the pane gave way to a change served meanwhile), and the layout before a
    // before/after split.
    virtual void hideUpdatePreviewButton() {}
    virtual void backupScrollPosition() {}
    virtual void restoreScrollPosition() {}
    virtual void clearAllPreviewImage() {}
    virtual bool setImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                                     const PreviewPicture& picture) {
        (void)image, (void)index, (void)fileID, (void)picture;
        return false;
    }
    // The image at thumbnail quality, for the middle preview speed of a conversion.
    virtual bool setThumbnailImageDataAtIndex(PLRImageInfo* image, int32_t index, const std::string& fileID,
                                              const PreviewPicture& picture) {
        return setImageDataAtIndex(image, index, fileID, picture);
    }
    virtual int32_t getSaveBeforeSplitMode() const { return 0; }
    // Split mode and zoom: the focus pane's index (-1 without one), whether the pane at an index
    // hides its update-preview button, and one zoom step of the active pane (+1 in, -1 out).
    virtual int32_t focusPreviewIndex() const { return -1; }
    virtual bool isUpdatePreviewButtonHiddenAt(int32_t index) const {
        (void)index;
        return true;
    }
    virtual void setStepScale(int32_t direction) { (void)direction; }
    // An animated arrangement of the panes is running; its end is reported.
    virtual bool isLayoutAnimating() const { return false; }
    // The pane under a point of the screen, with its split mode, file and the point in its content.
    virtual std::optional<PanePress> paneAt(double globalX, double globalY) const {
        (void)globalX, (void)globalY;
        return std::nullopt;
    }
    // The press given to its pane as a press and release there would be, when the pane is still
    // there in the same split mode and is not the active one, whatever it shows by now; false
    // otherwise.
    virtual bool takePress(const PanePress& press) {
        (void)press;
        return false;
    }
};

class IToolbarView {
public:
    virtual ~IToolbarView() = default;
    virtual void setPreviewActionMode(int32_t mode) = 0;
    virtual void setPreviewSplitMode(int32_t mode) = 0;
    virtual void setScaleValue(int32_t step) = 0;
    virtual void setHiddenCropControl(bool hidden) = 0;
    // The tool buttons' states in crop mode.
    virtual bool isMoveButtonOn() const { return false; }
    virtual bool isZoomInButtonOn() const { return false; }
    virtual bool isZoomOutButtonOn() const { return false; }
    // The remembered split mode, the split buttons, the crop style and the angle and ratio timers.
    virtual int32_t getSaveBeforeSplitMode() const { return 0; }
    virtual void setSplitButtonEnable(bool enable) { (void)enable; }
    virtual void setBeforeAfterButtonEnable(bool enable) { (void)enable; }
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
    virtual std::string currentFileID() const { return {}; }
    // The profile pane's selection: a user-list index, or -200 custom settings, -100 shooting
    // conditions.
    virtual void setProfileValue(int32_t value) { (void)value; }
    // The window's lock of the profile pane's two lists and the settings table; the lists also
    // follow the shown file (setButtonStates).
    virtual void setSettingListsEnabled(bool enabled) { (void)enabled; }
    // The save-profile and copy-to-camera buttons; the convert button, the shooting-conditions
    // button and the two profile lists.
    virtual void setButtonStates(bool profileButtons, bool supportOrwControls) {
        (void)profileButtons;
        (void)supportOrwControls;
    }
    // The save-profile and copy-to-camera buttons alone.
    virtual void setProfileButtonsEnabled(bool enabled) { (void)enabled; }
    // The camera recorded for the selected file, and its blinking.
    virtual void setCameraName(const std::string& name) { (void)name; }
    virtual void startBlinkCameraName() {}
    virtual void stopBlinkCameraName() {}
    virtual void centerConvertImageButton() {}
};

class IFolderSelectOutLineView {
public:
    virtual ~IFolderSelectOutLineView() = default;
    virtual void restoreExpandState() = 0;
    virtual void makeRootOnly() = 0;
    virtual void setSelectPath(const std::string& path, bool reload) = 0;
    // A selection still being resolved in the background reports nothing any more, not even its
    // fallback for a folder found gone: a newer choice of folder supersedes it.
    virtual void cancelSelectPath() {}
    virtual void setEnabled(bool enabled) = 0;
    // Reloads the tree.
    virtual void folderRefresh() {}
    // The tree's file-system monitoring.
    virtual void setFolderMonitoring(bool monitoring) { (void)monitoring; }
};

class IPhotoInfoOutLineView {
public:
    virtual ~IPhotoInfoOutLineView() = default;
    virtual void restoreExpandState() = 0;
    // The histogram pane reads its preferences again and asks for the shown image.
    virtual void initializeHistogramPain() {}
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
