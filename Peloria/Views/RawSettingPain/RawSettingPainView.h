// The development settings panel of the main window: the profile pane above the settings table in
// one vertical split. It is the delegate of both and passes their reports on to the main window.
#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindowPanes.h"
#include "RawProfileView.h"
#include "RawSettingView.h"

class QLabel;
class QPushButton;
class RawProfileCore;
class RawProfileViewWidget;
class RawSettingCore;
class RawSettingPainView;
class RawSettingViewWidget;

class RawSettingPainViewDelegate {
public:
    virtual ~RawSettingPainViewDelegate() = default;
    virtual void delegateRawSettingPainKeyDown(RawSettingPainView* pane, int key,
                                               Qt::KeyboardModifiers modifiers) = 0;
    virtual void delegateRawSettingPainKeyUp(RawSettingPainView* pane, int key) = 0;
    // From a worker, after the profile selection became custom.
    virtual void delegateRawSettingPainRedisplay(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainRedisplay(RawSettingPainView* pane, bool isNeedAttachProfile,
                                                 bool isNeedPreviewImage) = 0;
    virtual void delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView* pane) = 0;
    // Main thread, at the end of a custom-profile update.
    virtual void delegateRawSettingPainUpdateThumbnail(RawSettingPainView* pane) = 0;
    virtual bool delegateRawSettingPainIsORW(RawSettingPainView* pane) = 0;
    // Main thread: a profile, camera slot or shooting-conditions step began; its job follows.
    virtual void delegateRawSettingPainStepBegun(RawSettingPainView* pane) { (void)pane; }
    // Main thread: a profile choice was refused; a step it began has no job to end it.
    virtual void delegateRawSettingPainStepRefused(RawSettingPainView* pane) { (void)pane; }
    // Main thread: a value was chosen in the settings table; the window is busy from here.
    virtual void delegateRawSettingPainChoiceBegun(RawSettingPainView* pane) { (void)pane; }
    // From a worker, behind the redisplay a chosen value asked for: the choice's part is over.
    virtual void delegateRawSettingPainChoiceSettled(RawSettingPainView* pane) { (void)pane; }
    virtual void delegateRawSettingPainPushShootingCondition(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainPushUserProfile(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainApplyUserProfile(RawSettingPainView* pane, const std::string& folder,
                                                        const std::string& name, int64_t result,
                                                        ApplyStep failedStep) = 0;
    virtual void delegateRawSettingPainSetFolderMonitoring(RawSettingPainView* pane, bool monitoring) = 0;
    // A user profile to copy into a camera slot (main thread).
    virtual void delegateRawSettingPainCopyToCustomSettings(RawSettingPainView* pane,
                                                            const std::string& folder,
                                                            const std::string& name) {
        (void)pane, (void)folder, (void)name;
    }
    virtual void delegateRawSettingPainPushCameraProfile(RawSettingPainView* pane, int64_t slot) = 0;
    virtual void delegateRawSettingPainApplyCameraProfile(RawSettingPainView* pane, int64_t slot,
                                                          int64_t result) = 0;
    virtual void delegateRawSettingPainRCNVError(RawSettingPainView* pane, int64_t errcode) = 0;
    // Main thread: the file the window edits (its active pane's), which a profile choice is for;
    // none: the panel's own file.
    virtual std::optional<std::string> delegateRawSettingPainEditedFileID(RawSettingPainView* pane) {
        (void)pane;
        return std::nullopt;
    }
    // Main thread: the strip's selection, which a profile choice's file must start; none: no strip.
    virtual std::optional<std::vector<std::string>>
    delegateRawSettingPainSelection(RawSettingPainView* pane) {
        (void)pane;
        return std::nullopt;
    }
};

// The panel's geometry and blinking rules, free of widgets.
namespace RawSettingPainLayout {

// Heights of the upper and lower pane after the split view became `height` high with a divider
// `divider` thick: the upper pane keeps `upperHeight` (at least 205) unless the lower one would
// fall below 105.
struct SplitHeights {
    double upper;
    double lower;
};
SplitHeights resizeSplit(double height, double divider, double upperHeight);
// The x that centres a width in the pane.
double centeredX(double paneWidth, double width);
// Whole seconds of the configured milliseconds; below one second the timers' smallest interval.
std::chrono::milliseconds blinkInterval(int64_t milliseconds);
// The label's colours: grey 45 at rest, white in the other blink phase.
QColor cameraNameColor();
QColor blinkColorAfter(const QColor& current);

} // namespace RawSettingPainLayout

class RawSettingPainView : public QWidget,
                           public IRawSettingPainView,
                           public RawSettingViewDelegate,
                           public RawProfileDelegate,
                           public CustomSplitViewDelegate {
public:
    static constexpr double kMinSplitPosition = 310.0;
    static constexpr double kMinUpperHeight = 205.0;
    static constexpr double kMinLowerHeight = 105.0;

    struct Services {
        RawSettingCore* settingCore = nullptr;
        RawProfileCore* profileCore = nullptr;
        RawSettingExecutor* settingsQueue = nullptr;
        // Runs the panel's setting redisplay. Its owner drains it before the panel goes: the jobs
        // reach the profile pane and the delegate.
        RawSettingExecutor* jobs = nullptr;
        // The main window's preview executor, lent for the core calls that change the settings of the
        // file in the camera: the custom-profile update and the profile pane's applies. Its owner
        // drains it before the panel goes, serving the main thread meanwhile.
        RawSettingExecutor* previewExecutor = nullptr;
        Dispatcher* dispatcher = nullptr;
        MainThreadTimers* timers = nullptr;
        ProcessingStatus* status = nullptr;
        IDialogService* dialogs = nullptr;
        std::function<void()> updateMenuState;
        PreferenceLayout* layout = nullptr;
    };

    explicit RawSettingPainView(Services services, QWidget* parent = nullptr);
    ~RawSettingPainView() override;

    void setDelegate(RawSettingPainViewDelegate* delegate) { m_delegate = delegate; }
    RawSettingPainViewDelegate* delegate() const { return m_delegate; }
    RawProfileView& profileView() { return m_profileView; }
    RawSettingView& settingView() { return m_settingView; }
    RawProfileViewWidget* profileWidget() const { return m_profileWidget; }
    RawSettingViewWidget* settingWidget() const { return m_settingWidget; }
    CustomSplitView* splitView() const { return m_splitView; }
    QPushButton* convertImageButton() const { return m_convertImageButton; }
    QPushButton* saveCustomProfileBtn() const { return m_saveCustomProfileBtn; }
    QLabel* lblCameraName() const { return m_lblCameraName; }
    bool isBlinking() const { return m_blinkTimer != 0; }
    double minSplitPosition() const { return kMinSplitPosition; }
    void setProfileValue(int32_t value) override { m_profileView.setSelectProfileValue(value); }
    void setViewColor();
    void closeAlertWindow();
    // One blink phase; the timer calls it.
    void blinkCameraName();

    // IRawSettingPainView.
    void initializePrpperty() override;
    void setProfileSectionsOpen(bool userProfiles, bool cameraProfiles) override;
    void setControlsEnabled(bool enabled) override;
    void setSettingListsEnabled(bool enabled) override;
    void setButtonStates(bool profileButtons, bool supportOrwControls) override;
    void setProfileButtonsEnabled(bool enabled) override;
    void setHideSetting(bool hide) override;
    void reloadData() override;
    void setCurrentFileID(const std::string& fileID) override;
    // The profile pane's file, readable from the jobs.
    std::string currentFileID() const override;
    void setCameraName(const std::string& name) override;
    void startBlinkCameraName() override;
    void stopBlinkCameraName() override;
    void centerConvertImageButton() override;

    // RawSettingViewDelegate.
    void delegateRawSettingViewKeyDown(RawSettingView* view, int key,
                                       Qt::KeyboardModifiers modifiers) override;
    void delegateRawSettingViewKeyUp(RawSettingView* view, int key) override;
    bool delegateRawSettingViewIsORW(RawSettingView* view) override;
    void delegateRawSettingViewRedisplay(RawSettingView* view) override;
    void delegateRawSettingViewUpdateCustomProfile(RawSettingView* view) override;
    void delegateRawSettingViewRedisplay(RawSettingView* view, bool isNeedAttachProfile,
                                         bool isNeedPreviewImage) override;
    void delegateRawSettingViewHoverChangeRawSetting(RawSettingView* view) override;
    void delegateRawSettingViewUpdateThumbnail(RawSettingView* view) override;
    std::optional<std::string> delegateRawSettingViewEditedFileID(RawSettingView* view) override;
    void delegateRawSettingViewGreyed(RawSettingView* view, bool greyed) override;
    void delegateRawSettingViewChoiceBegun(RawSettingView* view) override;
    void delegateRawSettingViewChoiceSettled(RawSettingView* view) override;

    // RawProfileDelegate.
    void delegateRawProfileRCNVError(RawProfileView* view, int64_t errcode) override;
    void delegateRawProfilePushUserProfile(RawProfileView* view) override;
    void delegateRawProfileApplyUserProfile(RawProfileView* view, const std::string& folder,
                                            const std::string& name, int64_t result,
                                            ApplyStep failedStep) override;
    void delegateRawProfilePushCustomSettings(RawProfileView* view, int64_t slot) override;
    void delegateRawProfileApplyCameraProfile(RawProfileView* view, int64_t slot, int64_t result) override;
    void delegateRawProfileSetFolderMonitoring(RawProfileView* view, bool monitoring) override;
    void delegateRawProfilePushShootingCondition(RawProfileView* view) override;
    void delegateRawProfileStepBegun(RawProfileView* view) override;
    void delegateRawProfileChoiceRefused(RawProfileView* view) override;
    std::optional<std::string> delegateRawProfileEditedFileID(RawProfileView* view) override;
    std::optional<std::vector<std::string>> delegateRawProfileSelection(RawProfileView* view) override;
    void delegateRawProfileCopyToCustomSettings(RawProfileView* view, const std::string& folder,
                                                const std::string& name) override;

    // CustomSplitViewDelegate: the divider stays 205 below the top and 105 above the bottom.
    double constrainMinCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    double constrainMaxCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    // Only "RawSettingSplitView": the upper pane keeps its height, the lower takes the change.
    bool resizeSubviews(CustomSplitView& splitView) override;
    void didResizeSubviews(CustomSplitView&) override {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCameraNameColor(const QColor& color);
    // The profile lists and the shooting-conditions button: as the window asks, and greyed with
    // the settings rows.
    void showProfileControlsEnabled();

    Services m_services;
    RawProfileView m_profileView;
    RawSettingView m_settingView;
    RawSettingPainViewDelegate* m_delegate = nullptr;
    CustomSplitView* m_splitView;
    RawProfileViewWidget* m_profileWidget;
    RawSettingViewWidget* m_settingWidget;
    QPushButton* m_saveCustomProfileBtn;
    // The camera name above the convert button, both centred in their own area.
    QWidget* m_convertArea;
    QLabel* m_lblCameraName;
    QPushButton* m_convertImageButton;
    int64_t m_blinkIntervalMs = 1000;
    MainThreadTimers::TimerId m_blinkTimer = 0;
    // The lists as the shown file allows them, and as the window's lock (a job, crop mode) does.
    bool m_profileListsOn = false;
    bool m_listsUnlocked = true;
    bool m_reflectButtonOn = false;
    mutable std::mutex m_fileIDLock;
    std::string m_currentFileID;
    // Posted main-thread steps check it: the panel may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
