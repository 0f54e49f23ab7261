// Whether a command makes sense for the current selection, the active image, the camera and the
// preview's mode: the predicates the main menu, the preview's context menu and many commands ask;
// enabling the whole window while a batch runs; and the request to refresh the menus.
// Plain C++: the main window, the panes and the core are reached through interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Dispatcher;
class FileController;
class PLRFileInfo;

// Preview action modes of the active pane.
enum : int32_t {
    PreviewActionCropNoFrame = 0x1001,
    PreviewActionCropRotating = 0x1002,
    PreviewActionCropFrame = 0x1003,
    PreviewActionRotation = 0x1004,
    PreviewActionWaitLevelLine = 0x1005,
    PreviewActionDrawLevelLine = 0x1006,
};

// What the predicates read of the main window, its panes and the application core. The main
// window implements it.
class AvailabilityContext {
public:
    virtual ~AvailabilityContext() = default;
    // The main window's selected-thumbnail list (a copy of its file IDs).
    virtual std::vector<std::string> copySelectedList() const = 0;
    // The thumbnail pane's selected-file list; its first entry is the active file.
    virtual std::vector<std::string> getSelectedFileIDList() const = 0;
    // The file shown by the active preview pane; empty when none.
    virtual std::string activePreviewFileID() const = 0;
    // The file the settings panel edits (the active pane's, taken or being taken); empty when none.
    virtual std::string editedFileID() const { return activePreviewFileID(); }
    virtual int32_t activePreviewActionMode() const = 0;
    // The active preview shows an image.
    virtual bool isShowEnableImage() const = 0;
    // The active preview's update-preview button is hidden.
    virtual bool isUpdatePreviewButtonHidden() const = 0;
    // The thumbnail pane shows at least one item.
    virtual bool isExistValidData() const = 0;
    // A crop confirmation window, or a crop-size alert, is open.
    virtual bool isConfirmCropOpen() const = 0;
    virtual bool isCropSizeAlertOpen() const = 0;
    virtual int32_t getProcessingStatus() const = 0;
    // The camera monitor's connected flag.
    virtual bool isConnected() const = 0;
    // Main controller: the camera reports preview type 2; a copied profile exists; the history's
    // maximum and current numbers; the camera offers custom settings.
    virtual bool IsPreviewType2() const = 0;
    virtual bool CheckCopiedProfile() const = 0;
    virtual void GetHistoryNum(int64_t& maximum, int64_t& current) const = 0;
    virtual bool IsCustomSettingSupported() const = 0;
    // The kind read from the file's first bytes (2 JPEG).
    virtual int32_t GetImageTypeFromFile(const std::string& path) const = 0;
    // The application delegate's menu refresh; called on the main thread.
    virtual void updateMenuState() = 0;
};

// The controls that setEnabledMainWindow switches, in the order it switches them.
class MainWindowControls {
public:
    virtual ~MainWindowControls() = default;
    virtual void setIndicatorVisibility(bool hidden) = 0;
    // Each sets the enabled state and has the view redraw.
    virtual void setFolderTreeEnabled(bool enabled) = 0;
    virtual void setUserProfileViewEnabled(bool enabled) = 0;
    virtual void setCameraProfileViewEnabled(bool enabled) = 0;
    virtual void setSettingsTableEnabled(bool enabled) = 0;
    virtual void setThumbnailScrollerEnabled(bool enabled) = 0;
    virtual void setThumbnailProgressHidden(bool hidden) = 0;
    // Close, minimise and zoom buttons.
    virtual void setWindowButtonsEnabled(bool enabled) = 0;
};

// Tags of the preview pane's context menu.
enum PreviewContextMenuTag : int {
    PreviewMenuCopyProfile = 1,
    PreviewMenuPasteProfile = 2,
    PreviewMenuConvert = 3,
    PreviewMenuImageCopy = 4,
    PreviewMenuImageDelete = 5,
    PreviewMenuOpenFolder = 6,
    PreviewMenuOpenFiles = 7,
    PreviewMenuSetRating = 8,
    PreviewMenuShowFilename = 9,
    PreviewMenuCopyToCustomSetting = 10,
    PreviewMenuCustomSettingSeparator = 11,
    PreviewMenuUpdatePreview = 12,
    PreviewMenuUpdatePreviewSeparator = 13,
};

// What the context-menu rule does to one item; an empty field leaves that state as it is.
struct MenuItemState {
    std::optional<bool> enabled;
    std::optional<bool> hidden;
    bool operator==(const MenuItemState&) const = default;
};

// The preview's context menu as the rule sees it.
class ContextMenuItems {
public:
    virtual ~ContextMenuItems() = default;
    virtual int count() const = 0;
    virtual int tag(int index) const = 0;
    virtual void setEnabled(int index, bool enabled) = 0;
    virtual void setHidden(int index, bool hidden) = 0;
};

class CommandAvailability {
public:
    CommandAvailability(AvailabilityContext& context, FileController& registry, Dispatcher& dispatcher);

    // A camera is connected and some listed file is an ORW the library can convert.
    bool isContainsSupportOrw(const std::vector<std::string>& fileIDs) const;
    // Some listed file carries a rating or a maker rating.
    bool isContainsSupportRating(const std::vector<std::string>& fileIDs) const;

    bool isSelectedThumbnails() const;
    bool isInvalidImagesOnly() const;
    bool isSelectedSupportImages() const;
    bool isSelectedRatingSupportImages() const;
    bool isActiveImagesSupported() const;
    bool isActiveImageHasProfile() const;
    // The edited file is a RAW file the camera develops, whose settings a registration would save.
    bool isActiveImagesSupportedAndHasProfile() const;
    bool isActiveImageMultiOrLarge() const;
    bool isActiveImageSupportedCrop() const;
    bool isSupportedFile(const std::string& fileID) const;
    bool isShowEnableImage() const;
    bool isShowThumbnailImages() const;
    bool isEnableUnDo() const;
    bool isEnableReDo() const;
    bool isHiddenUpdatePreviewButton() const;
    bool isEnableRotate90() const;
    bool isEnableAngleAdjust() const;
    bool isAngleAdjustMode() const;
    // The crop-mode table: item indexes 0..27 available in the active preview's action mode.
    bool isEnableItem(int index) const;

    // The context-menu rule for the item of that tag.
    MenuItemState previewMenuItemState(int tag) const;
    void delegatePreviewPainSetMenuState(ContextMenuItems& menu) const;

    void setEnabledMainWindow(MainWindowControls& controls, bool enabled);
    // From any thread: the menu refresh runs on the main thread; a refresh posted from elsewhere is
    // dropped once this object has gone with its window.
    void updateMenuStatus();

private:
    // The active file: the first entry of the thumbnail pane's selected-file list.
    std::optional<std::string> activeFileID() const;
    // Whether the file has a record without a first library error.
    bool hasValidRecord(const std::string& fileID) const;

    AvailabilityContext& m_context;
    FileController& m_registry;
    Dispatcher& m_dispatcher;
    // Expires with this object; a posted refresh holds it weakly.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
