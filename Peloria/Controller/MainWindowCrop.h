// Crop mode of the main window: entering and leaving it (which locks the rest of the window and
// pauses the monitors), the crop-size and angle tooltips, the crop confirmation with its small-crop
// warning, the crop save through the core, and the rotation commands of the crop frame. Plain
// C++ over the preview and toolbar interfaces, the dialog service and a host for the rest of the
// window, so tests drive it with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/WindowGeometry.h"
#include "Dialogs/DialogService.h"
#include "MainWindowController.h"
#include "MainWindowPanes.h"
#include "PauseCounter.h"

class IDialogService;

// The crop frame in the coordinate space of the image shown in the active pane.
struct CropRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// What the core receives: origin truncated toward zero, size rounded with halves away from zero.
struct CropAreaValues {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const CropAreaValues&) const = default;
};

// The event that ended a drag: a key event carries its key code, a mouse event has none.
struct CropEvent {
    bool isKeyEvent = false;
    int keyCode = 0;
};

constexpr int32_t kActionModeCropNoFrame = 0x1001;
constexpr int32_t kActionModeCropFrame = 0x1003;
constexpr int32_t kActionModeLevelLineWait = 0x1005;
constexpr int32_t kActionModeLevelLineDraw = 0x1006;
// A frame narrower or lower than this is confirmed only after a warning.
constexpr double kSmallCropLimit = 240.0;
// Results of the crop save that are not failures, and the one that keeps crop mode.
constexpr int64_t kCropResultOutsideRotated = 0x91006;
constexpr int64_t kCropResultReadError = 0x91002;
constexpr int64_t kCropResultUnmatch = 0x91005;
constexpr int64_t kCropResultWriteError = 0x2004;

int64_t RoundHalfAwayFromZero(double value);
CropAreaValues CropAreaRecord(const CropRect& rect);
bool IsSmallCrop(const CropRect& rect);
// One 90-degree step, kept in (-180, 180].
double NextRotate90Angle(double angle);
// The tool restored when crop mode is left: hand 4, zoom in 3, zoom out 2, none 1.
int32_t ActionModeAfterCrop(bool moveOn, bool zoomInOn, bool zoomOutOn);
// A save result that tells a failed write of the crop.
bool IsCropWriteFailure(int64_t result);
// The alert message of a save result, with the reason found for a failed write (0: none); empty
// when no alert is shown.
std::string CropSaveMessageKey(int64_t result, int64_t refusal = 0);
// The file a crop is made of.
struct CropSourceFile {
    std::string fileName;
    std::string path;
};

// The rest of the window as crop mode reaches it.
class MainWindowCropHost {
public:
    virtual ~MainWindowCropHost() = default;
    virtual int32_t processingStatus() const = 0;
    virtual void setProcessingStatus(int32_t status) = 0;
    virtual void updateMenuStatus() = 0;
    // Counted pauses of the camera monitor and the folder observer and folder-tree monitoring off.
    virtual PauseToken pauseCameraMonitor() = 0;
    virtual PauseToken pauseFolderObserver() = 0;
    virtual void setFolderMonitoring(bool on) = 0;
    // The profile lists and the settings table of the settings panel.
    virtual void setSettingListsEnabled(bool enabled) = 0;
    virtual bool isThumbnailLoadProgressVisible() const = 0;
    // True hides the thumbnail pane's progress panel.
    virtual void showThumbnailProgressIndicator(bool hide) = 0;
    virtual void setEnabledProfilePain(int32_t status) = 0;
    virtual void setEnabledThumbnailPain(int32_t status) = 0;
    virtual bool isActiveImageSupportedCrop() const = 0;
    virtual void saveCropStyle(int64_t style) = 0;
    // Nothing when the registry does not know the file.
    virtual std::optional<CropSourceFile> cropSourceFile(const std::string& fileID) const = 0;
    virtual int64_t cropImage(const std::string& sourcePath, const std::string& outputPath, int64_t width,
                              int64_t height, const CropAreaValues& area, double angle) = 0;
    // Why the crop could not be written at the path, looked for after the failure; 0 when nothing tells.
    virtual int64_t cropWriteRefusal(const std::string& outputPath) = 0;
    virtual void runInBackground(std::function<void()> job) = 0;
    // The window's one attention dialog, with the request's texts.
    virtual void showAttentionDialog(DialogRequest request) = 0;
    virtual void postToMain(std::function<void()> job) = 0;
    virtual void clearPreviewImageAndRAWSettings() = 0;
    virtual void reloadSettingsPanel() = 0;
    virtual void updatePreviewImage() = 0;
    // Screen geometry, y up.
    virtual ScreenPoint mouseLocation() const = 0;
    virtual ScreenFrames mainWindowScreen() const = 0;
    virtual ScreenRect previewPainFrame() const = 0;
};

class MainWindowCrop {
public:
    MainWindowCrop(MainWindowCropHost& host, IPreviewPainView& preview, IToolbarView& toolbar,
                   IDialogService& dialogs);
    ~MainWindowCrop();
    MainWindowCrop(const MainWindowCrop&) = delete;
    MainWindowCrop& operator=(const MainWindowCrop&) = delete;

    // Crop mode and the crop-size tooltip.
    void didChangePreviewPainCropMode();
    void delegatePreviewPainAbortCropMode() { didChangePreviewPainCropMode(); }
    void delegatePreviewPainCancelCropMode();
    void onCropStyle(int64_t style);
    void delegateToolbarViewUpdateCropRatioValue();
    bool delegatePreviewPainIsUpdatingCropRatio();
    void delegatePreviewPainNoImage();
    void delegatePreviewPainNotifyCropSize(const CropEvent& event, const CropRect& frame);
    void delegatePreviewPainMouseDragged(const CropEvent& event, double width, double height);
    void updateCropArea(double width, double height);
    void delegatePreviewPainOutOfRangeMouseUp();
    void closeWindowCropArea();
    void closeTooltip();
    bool isCropConfirming() const { return isConfirmCropOpen() || isCropSizeAlertOpen(); }
    bool delegateToolbarViewCheckConfirmCropSize() const { return isCropConfirming(); }
    bool isConfirmCropOpen() const { return m_confirmCrop != nullptr; }
    bool isCropSizeAlertOpen() const { return m_cropSizeAlertOpen; }

    // Confirmation and save.
    void delegatePreviewPainConfirmCropArea(const CropRect& rect);
    void delegateConfirmCropSave(const std::string& fileID, const std::string& savePath);
    void didInitalized_CropConfirmWindowController() {}

    // Rotation.
    void onRotate90();
    void didChangePreviewPainRotateArbitaryMode();
    void delegatePreviewPainAbortAngleAdjust();
    void delegatePreviewPainCancelRotation() { closeTooltip(); }
    void delegatePreviewPainUpdateAngle(double angle);
    void updateRotateAngle(double angle);
    void closeWindowAngleTooltip();
    void delegatePreviewPainMouseUp(const CropEvent& event);
    void delegatePreviewViewPushEnter();
    void delegateToolbarViewStartRotate(double angle);
    void delegateToolbarViewStartRotateForSlider(double angle, bool updatePrev);
    void delegateToolbarViewDidChangedRotateValue();

    bool isCropAreaTooltipVisible() const { return m_cropAreaVisible; }
    bool isAngleTooltipVisible() const { return m_angleTooltipVisible; }

private:
    struct ConfirmState {
        CropRect rect;
        std::string fileID;
    };
    void enterCropMode();
    void leaveCropMode();
    // What entering and leaving end with: the status, the action mode of the panes and the
    // toolbar, the menus and the panes' controls.
    void applyCropModeSwitch(int32_t status, int32_t mode);
    // A pending crop-ratio edit is applied now.
    void applyPendingRatio();
    void showTooltip(const char* kind, double offset, std::vector<std::string> texts);
    void closeTooltipWindow(const char* kind, bool& visible);
    void finishSave(int64_t result, const std::string& savePath, int64_t refusal = 0);
    void showSaveAlert(int64_t result, const std::string& savePath, int64_t refusal);
    void clearConfirming();

    MainWindowCropHost& m_host;
    IPreviewPainView& m_preview;
    IToolbarView& m_toolbar;
    IDialogService& m_dialogs;
    PauseToken m_cameraPause;
    PauseToken m_folderPause;
    std::unique_ptr<ConfirmState> m_confirmCrop;
    bool m_cropSizeAlertOpen = false;
    bool m_cropAreaVisible = false;
    bool m_angleTooltipVisible = false;
    // Cleared when the window goes, so that a save ending later touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The host over the main window controller and the application core.
std::unique_ptr<MainWindowCropHost> MakeMainWindowCropHost(MainWindowController& controller);
