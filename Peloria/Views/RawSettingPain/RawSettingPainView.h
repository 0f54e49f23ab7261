// The development settings panel of the main window: the profile pane above the settings table in
// one vertical split. It is the delegate of both and passes their reports on to the main window.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindowPanes.h"
#include "RawProfileView.h"
#include "RawSettingView.h"

class RawProfileCore;
class RawProfileViewWidget;
class RawSettingCore;
class RawSettingPainView;
class RawSettingViewWidget;

class RawSettingPainViewDelegate {
public:
    virtual ~RawSettingPainViewDelegate() = default;
    virtual void delegateRawSettingPainKeyDown(RawSettingPainView* pane, int key) = 0;
    virtual void delegateRawSettingPainKeyUp(RawSettingPainView* pane, int key) = 0;
    // From a worker, after the profile selection became custom.
    virtual void delegateRawSettingPainRedisplay(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainRedisplay(RawSettingPainView* pane, bool isNeedAttachProfile,
                                                 bool isNeedPreviewImage) = 0;
    virtual void delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView* pane) = 0;
    // Main thread, at the end of a custom-profile update.
    virtual void delegateRawSettingPainUpdateThumbnail(RawSettingPainView* pane) = 0;
    virtual bool delegateRawSettingPainIsORW(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainPushShootingCondition(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainPushUserProfile(RawSettingPainView* pane) = 0;
    virtual void delegateRawSettingPainApplyUserProfile(RawSettingPainView* pane, const std::string& folder,
                                                        const std::string& name, int64_t result) = 0;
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
};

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
        // Runs the profile pane's and the panel's own jobs. Its owner drains it before the panel goes:
        // the jobs reach both panes and the delegate.
        RawSettingExecutor* jobs = nullptr;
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
    double minSplitPosition() const { return kMinSplitPosition; }
    void setProfileValue(int32_t value) { m_profileView.setSelectProfileValue(value); }
    void setViewColor();

    // IRawSettingPainView.
    void initializePrpperty() override;
    void setProfileSectionsOpen(bool, bool) override {}
    void setControlsEnabled(bool enabled) override;
    void setSettingListsEnabled(bool enabled) override;
    void setHideSetting(bool hide) override;
    void reloadData() override;
    void setCurrentFileID(const std::string& fileID) override;
    // The profile pane's file, readable from the jobs.
    std::string currentFileID() const;

    // RawSettingViewDelegate.
    void delegateRawSettingViewKeyDown(RawSettingView* view, int key) override;
    void delegateRawSettingViewKeyUp(RawSettingView* view, int key) override;
    bool delegateRawSettingViewIsORW(RawSettingView* view) override;
    void delegateRawSettingViewRedisplay(RawSettingView* view) override;
    void delegateRawSettingViewUpdateCustomProfile(RawSettingView* view) override;
    void delegateRawSettingViewRedisplay(RawSettingView* view, bool isNeedAttachProfile,
                                         bool isNeedPreviewImage) override;
    void delegateRawSettingViewHoverChangeRawSetting(RawSettingView* view) override;
    void delegateRawSettingViewUpdateThumbnail(RawSettingView* view) override;

    // RawProfileDelegate.
    void delegateRawProfileRCNVError(RawProfileView* view, int64_t errcode) override;
    void delegateRawProfilePushUserProfile(RawProfileView* view) override;
    void delegateRawProfileApplyUserProfile(RawProfileView* view, const std::string& folder,
                                            const std::string& name, int64_t result) override;
    void delegateRawProfilePushCustomSettings(RawProfileView* view, int64_t slot) override;
    void delegateRawProfileApplyCameraProfile(RawProfileView* view, int64_t slot, int64_t result) override;
    void delegateRawProfileSetFolderMonitoring(RawProfileView* view, bool monitoring) override;
    void delegateRawProfilePushShootingCondition(RawProfileView* view) override;
    void delegateRawProfileCopyToCustomSettings(RawProfileView* view, const std::string& folder,
                                                const std::string& name) override;

    // CustomSplitViewDelegate: the divider stays 205 below the top and 105 above the bottom.
    double constrainMinCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    double constrainMaxCoordinate(CustomSplitView& splitView, double proposed, int divider) override;
    bool resizeSubviews(CustomSplitView&) override { return false; }
    void didResizeSubviews(CustomSplitView&) override {}

private:
    Services m_services;
    RawProfileView m_profileView;
    RawSettingView m_settingView;
    RawSettingPainViewDelegate* m_delegate = nullptr;
    CustomSplitView* m_splitView;
    RawProfileViewWidget* m_profileWidget;
    RawSettingViewWidget* m_settingWidget;
    mutable std::mutex m_fileIDLock;
    std::string m_currentFileID;
    // Posted main-thread steps check it: the panel may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
