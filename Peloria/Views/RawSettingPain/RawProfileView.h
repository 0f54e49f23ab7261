// The conversion-profile pane's logic: the registered user profiles and the camera's custom
// slots, the selection value that says where the edited file's settings come from, the check
// marks, the selection gate, the context menus and the disclosure of both lists.
//
// Threads: everything here belongs to the main thread except the list reading. Each reading
// builds a new list on a background job and the main thread swaps it in with the tables' reload;
// a reading requested while one runs makes that one read once more before it publishes, so the
// list the tables show is never written under them and a change is never missed.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "RawProfileCore.h"

class Dispatcher;
class IDialogService;
class RawSettingExecutor;
class ProcessingStatus;
class RawProfileView;

// The pane's reports to its container.
class RawProfileDelegate {
public:
    virtual ~RawProfileDelegate() = default;
    // Registering, renaming or deleting failed with the library's code.
    virtual void delegateRawProfileRCNVError(RawProfileView* view, int64_t errcode) = 0;
    // From the executor: a user profile was applied to the edited file, and every accepted user
    // profile selection ends with its result.
    virtual void delegateRawProfilePushUserProfile(RawProfileView* view) { (void)view; }
    virtual void delegateRawProfileApplyUserProfile(RawProfileView* view, const std::string& folder,
                                                    const std::string& name, int64_t result,
                                                    ApplyStep failedStep) {
        (void)view, (void)folder, (void)name, (void)result, (void)failedStep;
    }
    // From the executor: the same for a camera slot.
    virtual void delegateRawProfilePushCustomSettings(RawProfileView* view, int64_t slot) {
        (void)view, (void)slot;
    }
    virtual void delegateRawProfileApplyCameraProfile(RawProfileView* view, int64_t slot, int64_t result) {
        (void)view, (void)slot, (void)result;
    }
    // Main thread: off before and on after the camera-slot rename dialog.
    virtual void delegateRawProfileSetFolderMonitoring(RawProfileView* view, bool monitoring) {
        (void)view, (void)monitoring;
    }
    // Main thread: a user profile, a camera slot or the reflect button was taken for the edited
    // file; its job follows.
    virtual void delegateRawProfileStepBegun(RawProfileView* view) { (void)view; }
    // Main thread: after every accepted press of the reflect button.
    virtual void delegateRawProfilePushShootingCondition(RawProfileView* view) { (void)view; }
    // Main thread: a profile chosen for the pane's file was not applied, the camera holds another
    // file's settings or none.
    virtual void delegateRawProfileChoiceRefused(RawProfileView* view) { (void)view; }
    // Main thread: the file the panel edits now, which a choice must be for; none: the pane's own.
    virtual std::optional<std::string> delegateRawProfileEditedFileID(RawProfileView* view) {
        (void)view;
        return std::nullopt;
    }
    // Main thread: the strip's selection, whose first file a choice's file must be; none: no strip.
    virtual std::optional<std::vector<std::string>> delegateRawProfileSelection(RawProfileView* view) {
        (void)view;
        return std::nullopt;
    }
    // Main thread: the user profile of the context menu is to be copied into a camera slot.
    virtual void delegateRawProfileCopyToCustomSettings(RawProfileView* view, const std::string& folder,
                                                        const std::string& name) {
        (void)view, (void)folder, (void)name;
    }
};
struct PreferenceLayout;

enum class ProfileTable { User, Camera, Other };

enum class ProfileCheckMark { None, Check, CheckWhite };

// What the pane needs of its widgets.
class RawProfileViewUi {
public:
    virtual ~RawProfileViewUi() = default;
    // Both tables, the check marks, the sections' visibility and the layout from the pane's state.
    virtual void reloadTables() = 0;
    virtual void deselectRow(ProfileTable table) = 0;
    // A choice in the table was refused: no row stays highlighted but the one ticked, if any.
    virtual void showRefusedRow(ProfileTable table) { deselectRow(table); }
};

struct ProfileMenuItem {
    const char* key;
    enum class Action {
        DeleteUserProfile,
        RenameUserProfile,
        CopyToCustomSettings,
        SaveUserProfile,
        ChangeCustomName
    } action;
};

class RawProfileView {
public:
    // selectProfileValue codes besides the user-list indexes.
    static constexpr int32_t kSelectShootingCondition = -100;
    static constexpr int32_t kSelectCustom = -200;
    // -300 - n for camera slot n (1 to 7).
    static constexpr int32_t kSelectCameraSlotBase = -300;
    static constexpr int32_t kIdleStatus = 1;

    RawProfileView(RawProfileCore& core, Dispatcher& dispatcher, ProcessingStatus& status);
    ~RawProfileView();
    RawProfileView(const RawProfileView&) = delete;
    RawProfileView& operator=(const RawProfileView&) = delete;

    void setUi(RawProfileViewUi* ui) { m_ui = ui; }
    void setDelegate(RawProfileDelegate* delegate) { m_delegate = delegate; }
    // The queue the calls that change the file's settings run on, lent by the main window.
    void setExecutor(RawSettingExecutor* executor) { m_executor = executor; }
    // Where the name dialogs and alerts are asked for, and what follows every status change to a
    // dialog state or back to idle.
    void setDialogs(IDialogService* dialogs, std::function<void()> updateMenuState) {
        m_dialogs = dialogs;
        m_updateMenuState = std::move(updateMenuState);
    }
    // The layout record the disclosures write into; none in tests that do not look.
    void setLayoutRecord(PreferenceLayout* layout) { m_layout = layout; }

    // Repeatable: resets the selection and the file, takes the profile folder and refreshes.
    void initializeProperty();
    void reloadData();

    int32_t selectProfileValue() const { return m_selectProfileValue.load(); }
    void setSelectProfileValue(int32_t value) { m_selectProfileValue.store(value); }
    const std::string& currentFileID() const { return m_currentFileID; }
    void setCurrentFileID(const std::string& fileID);
    const std::string& saveProfilePath() const { return m_saveProfilePath; }
    void setSaveProfilePath(const std::string& path) { m_saveProfilePath = path; }
    void setHideSetting(bool hide) { m_isHideSetting = hide; }
    int32_t viewRedrawExecNum() const { return m_viewRedrawExecNum.load(); }

    bool isSupportOrw();

    // The user list as last published: the profiles that can be read, then those that cannot.
    const std::vector<std::string>& rawProfileValueInfo() const { return m_rawProfileValueInfo; }
    bool isUserProfileUnreadable(int64_t row) const {
        return row >= 0 && static_cast<size_t>(row) >= m_readableProfileCount &&
               static_cast<size_t>(row) < m_rawProfileValueInfo.size();
    }
    // A rename replaces the entry before the next reading follows it.
    void replaceProfileName(size_t index, const std::string& name);

    // Visibility after the last reading.
    // No file edited: no mark, as no list ticks a profile of the file left.
    bool shootingProfileChkHidden() const { return m_shootingChkHidden || m_currentFileID.empty(); }
    bool customProfileChkHidden() const { return m_customChkHidden || m_currentFileID.empty(); }
    bool checkMarksWhite() const { return !m_supportedRaw; }
    bool cameraProfileTitleHidden() const { return !m_cameraSection; }
    bool cameraProfileListHidden() const { return !m_cameraSection || !m_disclosureCameraProfile; }
    bool userProfileListHidden() const { return !m_disclosureUserProfile; }

    // Cells.
    int64_t numberOfRows(ProfileTable table);
    QString userProfileName(int64_t row) const;
    ProfileCheckMark userProfileCheck(int64_t row);
    ProfileCheckMark cameraProfileCheck(int64_t row);
    QString cameraProfileName(int64_t row);

    // The selection gate: a row selected while the application is busy is deselected and nothing
    // happens; otherwise the row's profile or slot is applied. Answers whether it went on.
    bool tableViewSelectionDidChange(ProfileTable table, int64_t row);

    // The context menu for the rows under the click in the camera and the user table (-1 for
    // none); empty for no menu. Stores the rows the commands act on.
    std::vector<ProfileMenuItem> menuForEvent(int64_t cameraRow, int64_t userRow);
    // Runs the command of the item chosen from the menu menuForEvent gave (after the menu closed).
    void performMenuAction(ProfileMenuItem::Action action);
    int64_t currentRowIndex() const { return m_currentRowIndex; }
    int64_t currentCameraProfileRowIndex() const { return m_currentCameraProfileRowIndex; }

    // Disclosure buttons; both write their state into the layout record.
    bool disclosureUserProfile() const { return m_disclosureUserProfile; }
    bool disclosureCameraProfile() const { return m_disclosureCameraProfile; }
    void setDisclosureStates(bool user, bool camera);
    void onPushDisclosureUserProfile(bool on);
    void onPushDisclosureCameraProfile(bool on);
    void onClickUserProfileLabel();

    // Commands. Each takes the profile it acts on when it starts, so a list read again while its
    // dialog is open cannot make it act on another one.
    void onPushSaveCustomProfile();
    void onSelectRenameUserProfile();
    void onSelectDeleteUserProfile();
    // Saves the settings of the slot under the last context-menu click as a user profile.
    void onSelectSaveUerProfile();
    // Renames the slot under the last context-menu click; the slots are read again after an OK.
    void onSelectChangeCustomName();
    // Closes an open name dialog (as its Cancel) and an open alert (as no answer).
    void closeAlertWindow();
    // Applies take the profile's name at the click; the rest runs on the executor.
    void didSelectUserProfile(int64_t row);
    void didSelectCameraProfile(int64_t row);
    void onPushPhotographingCondition();
    // The copy button: the edited file's attached profile goes to the camera.
    void onPushCustomSettingsCopy();
    // The library's code for a profile file or folder that cannot be written.
    static constexpr int64_t kProfileWriteError = 0x2004;
    // The core's code for settings that no edited file gives.
    static constexpr int64_t kNoEditedFile = 90;
    // The library's code for a profile that lies in its place but cannot be read.
    static constexpr int64_t kProfileUnreadable = 0x90002;
    // The library's codes for a user profile it could not rename or delete.
    static constexpr int64_t kRenameFailed = 0x91004;
    static constexpr int64_t kDeleteFailed = 0x91003;

private:
    void setStatus(int32_t status);
    std::optional<std::string> askProfileName(const std::string& proposal, const char* titleKey);
    // Tells the refusal and is true when no RAW file the camera develops is edited: nothing is
    // asked for settings that are no file's.
    bool refusedWithoutEditedRaw();
    // From the current settings, or from camera slot 1 to 7 when one is given.
    void saveCustomProfile(const std::string& name, int64_t slot = 0);
    struct Reading;
    struct Shared;
    // A choice made in the table for the file was not taken: shown once the main thread runs,
    // with the lists read again and greyed until the edited file's values arrive.
    void showRefused(const std::weak_ptr<Shared>& alive, ProfileTable table);
    // From the executor: the store step was refused (the camera holds another file's settings or
    // none); nothing follows for the file or the selection.
    void refuseFromExecutor(const std::weak_ptr<Shared>& alive, ProfileTable table);
    // No file is edited (the active pane shows none), or the lists show another file than the one
    // edited: a profile is applied to nothing, neither to the strip's selection, and the refusal is
    // shown.
    bool refusedWithoutFile(ProfileTable table);
    // From the executor: the history pushed and `apply` run for the file while the camera holds its
    // settings; false when it holds another file's or none, and the file takes profiles.
    bool storeStepTaken(const RawProfileFileState& file, const std::string& fileID,
                        const std::function<void()>& apply);
    // A click on a profile that cannot be read: nothing is applied, and the user is told which.
    void refuseUnreadableProfile(const std::string& name);
    // The alert of a user profile write refused for a reason found at the profile folder, naming
    // the profile; false when no reason is found.
    bool showProfileWriteRefusal(int64_t result, const std::string& name);
    // Tells the delegate that a step began (main thread).
    void tellStepBegun();
    void startReading();
    static Reading read(RawProfileCore& core, const std::string& folder, const std::string& fileID,
                        bool hide);
    void publish(Reading reading);
    ProfileCheckMark checkMark();

    RawProfileCore& m_core;
    Dispatcher& m_dispatcher;
    ProcessingStatus& m_status;
    RawProfileViewUi* m_ui = nullptr;
    RawProfileDelegate* m_delegate = nullptr;
    IDialogService* m_dialogs = nullptr;
    RawSettingExecutor* m_executor = nullptr;
    std::function<void()> m_updateMenuState;
    PreferenceLayout* m_layout = nullptr;
    std::shared_ptr<Shared> m_shared;

    std::atomic<int32_t> m_selectProfileValue{kSelectCustom};
    std::atomic<int32_t> m_viewRedrawExecNum{0};
    std::string m_currentFileID;
    std::string m_saveProfilePath;
    bool m_isHideSetting = false;
    std::vector<std::string> m_rawProfileValueInfo;
    size_t m_readableProfileCount = 0;
    bool m_shootingChkHidden = true;
    bool m_customChkHidden = true;
    bool m_supportedRaw = false;
    // The current file's answer, asked when the file or the list changes: the check marks are
    // painted from it, and a paint never waits for the file registry.
    bool m_currentSupportedRaw = false;
    bool m_cameraSection = false;
    bool m_disclosureUserProfile = true;
    bool m_disclosureCameraProfile = true;
    int64_t m_currentRowIndex = 0;
    int64_t m_currentCameraProfileRowIndex = 0;
};
