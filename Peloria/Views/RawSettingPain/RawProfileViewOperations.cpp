// The profile pane's save, rename and delete commands.
#include <string_view>

#include "Controller/MainWindowIndicators.h"
#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "Common/UIUtility.h"
#include "Dialogs/DialogService.h"
#include "Dialogs/ProfileNameInputWindowController.h"
#include "Dispatcher.h"
#include "RawProfileView.h"
#include "RawSettingExecutor.h"

namespace {
// Each kind is used both to open a dialog and to close it in closeAlertWindow, so the two uses
// have to share these constants.
constexpr const char* kNameDialog = "ProfileNameInputWindowController";
constexpr const char* kAlert = "PLRAlertWindowController";
constexpr const char* kSlotNameDialog = "CustomNameChangeWindowController";

// An alert that names one profile under its message; with Cancel it is a question.
DialogRequest ProfileAlert(const char* titleKey, const char* messageKey, const std::string& name,
                           bool withCancel) {
    DialogRequest request;
    request.kind = kAlert;
    request.windowTitleKey = titleKey;
    request.messageKey = messageKey;
    request.texts = {name};
    request.values["textSeparator"] = "\n";
    request.values["hideCancel"] = withCancel ? "0" : "1";
    return request;
}
} // namespace

// The status is stored before the callback runs, so whatever the callback updates can already read
// the new one. The job paths set m_status directly and do not trigger the callback.
void RawProfileView::setStatus(int32_t status) {
    m_status.setProcessingStatus(status);
    if (m_updateMenuState)
        m_updateMenuState();
}

// Gives no name when there is no dialog service, when the answer is not OK, or when the answer
// carries no name; callers treat all three as a cancel.
std::optional<std::string> RawProfileView::askProfileName(const std::string& proposal, const char* titleKey) {
    if (m_dialogs == nullptr)
        return std::nullopt;
    DialogRequest request;
    request.kind = kNameDialog;
    request.windowTitleKey = titleKey;
    request.values["profileName"] = proposal;
    request.values["saveProfilePath"] = m_saveProfilePath;
    // While the dialog is open the status is not idle, so clicks that reach the tables through its
    // event loop are turned away. It returns to idle before the answer is looked at, which covers
    // every way out below.
    setStatus(ProcessingStatusDialogOpen);
    const DialogAnswer answer = m_dialogs->runDialog(request);
    setStatus(kIdleStatus);
    const auto name = answer.values.find("profileName");
    if (answer.result != DialogResultOK || name == answer.values.end())
        return std::nullopt;
    return name->second;
}

bool RawProfileView::refusedWithoutEditedRaw() {
    // The core is asked afresh here, not the stored answer that the check marks are painted from,
    // since a command is about to act on the file.
    if (!m_currentFileID.empty() && m_core.fileState(m_currentFileID).supportedRaw)
        return false;
    if (m_delegate != nullptr)
        m_delegate->delegateRawProfileRCNVError(this, kNoEditedFile);
    return true;
}

void RawProfileView::onPushSaveCustomProfile() {
    if (refusedWithoutEditedRaw())
        return;
    const std::string proposal = m_core.MakeUniqueProfileName(m_saveProfilePath, "Profile-", 1);
    if (const auto name = askProfileName(proposal, "RawProfile_SAVE_PROFILE_TITLE"))
        saveCustomProfile(*name);
}

void RawProfileView::onSelectSaveUerProfile() {
    // The menu stores a row counted from 0 and slots count from 1: row 2 is slot 3. After a click
    // on a user profile the row is -1, which gives slot 0 and ends the command below.
    const int64_t slot = m_currentCameraProfileRowIndex + 1;
    if (!m_core.isConnected() || slot < 1 || refusedWithoutEditedRaw())
        return;
    const QString slotName = QString::fromStdString(m_core.CustomSettingName(slot));
    // A name of forbidden characters only would come back unchanged; it proposes a free name like
    // an empty one.
    const std::string proposal =
        ProfileNameInputWindowController::checkInputInhibitCharacter(slotName).isEmpty()
            ? m_core.MakeUniqueProfileName(m_saveProfilePath, "Profile-", 1)
            : UIUtility::replaceInhibitCharacterForFileName(slotName, QStringLiteral("#")).toStdString();
    if (const auto name = askProfileName(proposal, "RawProfile_SAVE_PROFILE_TITLE"))
        saveCustomProfile(*name, slot);
}

void RawProfileView::saveCustomProfile(const std::string& name, int64_t slot) {
    // Slot 0, the default, saves the current settings; a positive slot saves that slot's.
    const int64_t result = slot > 0 ? m_core.RegisterProfileByCustomSettings(m_saveProfilePath, name, slot)
                                    : m_core.RegisterProfile(m_saveProfilePath, name);
    // A write refused for a reason found at the profile folder names the profile and says why; one
    // refused for no reason found says that the profile could not be saved.
    if (showProfileWriteRefusal(result, name))
        return;
    // Reached with this code only when no reason was found at the folder. It returns even without
    // a dialog service, so the delegate does not get a write error as a general one.
    if (result == kProfileWriteError) {
        if (m_dialogs != nullptr) {
            DialogRequest request;
            request.kind = kAlert;
            request.windowTitleKey = "ERROR_TITLE_MSG";
            request.messageKey = "ERROR_ALERT_MESSAGE_ERROR_PROFILE_SAVE_FAILED";
            request.values["hideCancel"] = "1";
            request.values["widthFactor"] = "1.5";
            m_dialogs->runDialog(request);
        }
        return;
    }
    if (result != 0) {
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileRCNVError(this, result);
        return;
    }
    // Only a successful save changes the folder's contents, so only then are the lists read again.
    reloadData();
}

void RawProfileView::onSelectRenameUserProfile() {
    if (!m_core.isConnected())
        return;
    const QString oldName = userProfileName(m_currentRowIndex);
    if (oldName.isEmpty())
        return;
    // The name is copied before any dialog opens. From here on the command works with this copy
    // and not with the row, which may stand for another profile by the time the dialog closes.
    const std::string captured = oldName.toStdString();
    // Its settings cannot be carried under another name: refused before a name is asked.
    if (isUserProfileUnreadable(m_currentRowIndex)) {
        refuseUnreadableProfile(captured);
        return;
    }
    const auto newName = askProfileName(captured, "MENU_RENAME_CONVERSION_PROFILE");
    if (!newName)
        return;
    const int64_t result = m_core.RenameRegisteredProfile(m_saveProfilePath, captured, *newName);
    // The profile was readable when the menu command began, so the list is read again to move it
    // among the unreadable ones before the user is told.
    if (result == kProfileUnreadable) {
        // It could no longer be read when the name came.
        reloadData();
        refuseUnreadableProfile(captured);
        return;
    }
    // showProfileWriteRefusal looks for a reason only when given a write failure, so the write
    // code is passed in place of the rename code. If it finds none, the rename code itself goes to
    // the delegate below.
    if (result == kRenameFailed && showProfileWriteRefusal(kProfileWriteError, *newName))
        return;
    if (result != 0) {
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileRCNVError(this, result);
        return;
    }
    // The entry is found by its name: the list may have been read again while the dialog was open.
    for (size_t index = 0; index < m_rawProfileValueInfo.size(); ++index) {
        if (m_rawProfileValueInfo[index] == captured) {
            // Renamed in the shown list before the new reading, because publish follows the
            // selection by name. If the entry at index 1 is selected and goes from A to Z, publish
            // remembers Z and finds it wherever the new list has it; A would no longer be found.
            replaceProfileName(index, *newName);
            break;
        }
    }
    reloadData();
}

void RawProfileView::onSelectDeleteUserProfile() {
    // Without a dialog service nobody can confirm, so nothing is deleted.
    if (!m_core.isConnected() || m_dialogs == nullptr)
        return;
    const QString name = userProfileName(m_currentRowIndex);
    if (name.isEmpty())
        return;
    const std::string captured = name.toStdString();
    // A question: the user may keep the profile.
    const DialogRequest request = ProfileAlert("MENU_DELETE_CONVERSION_PROFILE",
                                               "WARN_ALERT_MESSAGE_PROFILE_DELETE_MSG", captured, true);
    // The status stays on the dialog state through the question, the deletion and any alert about
    // its failure, and goes back to idle once at the end.
    setStatus(ProcessingStatusDialogOpen);
    const DialogAnswer answer = m_dialogs->runDialog(request);
    if (answer.result == DialogResultOK) {
        const int64_t result = m_core.DeleteRegisteredProfile(m_saveProfilePath, captured);
        if (result != 0) {
            // A folder that refuses the removal is named with why.
            const bool told =
                result == kDeleteFailed && showProfileWriteRefusal(kProfileWriteError, captured);
            // The delegate hears of the failure only if no alert has explained it: for another
            // code, or when no reason was found at the folder.
            if (!told && m_delegate != nullptr)
                m_delegate->delegateRawProfileRCNVError(this, result);
        } else {
            // The selection may hold the index of the entry just removed, so it is replaced by a
            // code that fits the file: shooting condition for a RAW file with no attached profile,
            // otherwise custom. This comes before reloadData, as publish would otherwise try to
            // follow the deleted name. A file the core does not know leaves the value as it is.
            const RawProfileFileState file = m_core.fileState(m_currentFileID);
            if (!m_currentFileID.empty() && file.known)
                setSelectProfileValue(file.supportedRaw && !file.attachedProfile ? kSelectShootingCondition
                                                                                 : kSelectCustom);
            reloadData();
        }
    }
    setStatus(kIdleStatus);
}

void RawProfileView::closeAlertWindow() {
    if (m_dialogs == nullptr)
        return;
    // These are all the kinds opened by the commands here; a new kind has to be added to this list
    // to be closed with the pane's other dialogs.
    m_dialogs->closeDialog(kNameDialog);
    m_dialogs->closeDialog(kAlert);
    m_dialogs->closeDialog(kSlotNameDialog);
}

void RawProfileView::showRefused(const std::weak_ptr<Shared>& alive, ProfileTable table) {
    // Posted in every case, since callers reach this both from a click handler on the main thread
    // and from an executor job.
    m_dispatcher.PostToMain([this, alive, table] {
        if (alive.expired())
            return;
        reloadData();
        // The reflect button reports as Other and has no table row to restore.
        if (m_ui != nullptr && table != ProfileTable::Other)
            m_ui->showRefusedRow(table);
        // refuseFromExecutor changes the status without the menu callback, so the menus catch up
        // here, on the main thread.
        if (m_updateMenuState)
            m_updateMenuState();
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileChoiceRefused(this);
    });
}

void RawProfileView::refuseFromExecutor(const std::weak_ptr<Shared>& alive, ProfileTable table) {
    // No job follows to end the status the click set.
    m_status.setProcessingStatus(ProcessingStatusProfileJobDone);
    showRefused(alive, table);
}

// False means that the step was refused and the caller must stop. `apply` runs at most once and
// before this returns, so it may capture the caller's locals by reference.
bool RawProfileView::storeStepTaken(const RawProfileFileState& file, const std::string& fileID,
                                    const std::function<void()>& apply) {
    // A file that takes no profile (a JPEG or TIFF) has its history pushed where the store allows
    // and the profile goes to the selection alone: no refusal of the file's own.
    if (!file.known || !file.supportedRaw) {
        // The outcome is ignored on purpose of the case above, and `apply` is not run: the
        // caller's result stays 0, its flag stays false, and its report to the delegate still goes
        // out.
        m_core.changeStoreOf(fileID, [&] { m_core.PushHistory(); });
        return true;
    }
    return m_core.changeStoreOf(fileID, [&] {
        // Pushed first, because `apply` replaces the settings. Both calls sit in one store change,
        // so a refusal skips the two together.
        m_core.PushHistory();
        apply();
    });
}

bool RawProfileView::refusedWithoutFile(ProfileTable table) {
    const std::optional<std::string> edited =
        m_delegate != nullptr ? m_delegate->delegateRawProfileEditedFileID(this) : std::nullopt;
    const std::string& fileID = edited ? *edited : m_currentFileID;
    // An arrow held has moved the strip's selection on while its file waits for the key-up: the
    // job would act on a selection the panel's file is not in.
    const std::optional<std::vector<std::string>> selection =
        m_delegate != nullptr ? m_delegate->delegateRawProfileSelection(this) : std::nullopt;
    // With the pane on file A and a selection of B and C, the first entry is not A and the choice
    // is refused; A and C would pass. No answer from the delegate counts as a match, while an
    // empty selection does not.
    const bool selectionStartsWithFile = !selection || (!selection->empty() && selection->front() == fileID);
    if (!fileID.empty() && fileID == m_currentFileID && selectionStartsWithFile)
        return false;
    // The refusal is only queued here, so the caller's handler returns before the lists are read
    // again.
    showRefused(m_shared, table);
    return true;
}

void RawProfileView::didSelectUserProfile(int64_t row) {
    const QString name = userProfileName(row);
    if (row < 0 || m_executor == nullptr || m_status.getProcessingStatus() != kIdleStatus)
        return;
    if (isUserProfileUnreadable(row)) {
        refuseUnreadableProfile(name.toStdString());
        return;
    }
    if (refusedWithoutFile(ProfileTable::User))
        return;
    // Set before the job is submitted, so a second click meets a status that is not idle and is
    // dropped. Once the step is taken, the job does not end this status itself; only the refusal
    // path does.
    m_status.setProcessingStatus(ProcessingStatusProfileJob);
    tellStepBegun();
    // Everything the job needs from the click is copied: the folder, the file and the name may all
    // change in the pane before the executor gets to it.
    m_executor->Submit([this, alive = std::weak_ptr<Shared>(m_shared), folder = m_saveProfilePath,
                        fileID = m_currentFileID, name = name.toStdString()] {
        int64_t result = 0;
        ApplyStep failedStep = ApplyStep::None;
        const RawProfileFileState file = m_core.fileState(fileID);
        bool applied = false;
        // Made for the file the pane showed: once the camera holds another file's settings, or
        // none, the user has left it and nothing is applied, neither to the selection.
        if (!storeStepTaken(file, fileID, [&] {
                if (name.empty())
                    return;
                result = m_core.ApplyRegisteredProfile(folder, name, fileID, failedStep);
                if (result != 0)
                    return;
                // Set before the attached profile is loaded: the profile is applied by then, so
                // the check mark and the delegate's push follow even if loading fails. The load's
                // code then becomes the reported result.
                applied = true;
                result = m_core.LoadAttachedProfile(fileID);
            })) {
            refuseFromExecutor(alive, ProfileTable::User);
            return;
        }
        if (applied) {
            // The check goes to the profile by its name, in whatever list the tables show then.
            m_dispatcher.PostToMain([this, alive, name] {
                if (alive.expired())
                    return;
                // The index is searched on the main thread, which owns the list. The value is set
                // before reloadData so that publish follows the new profile's name and not that of
                // the former choice.
                for (size_t index = 0; index < m_rawProfileValueInfo.size(); ++index)
                    if (m_rawProfileValueInfo[index] == name)
                        setSelectProfileValue(static_cast<int32_t>(index));
                reloadData();
            });
            if (m_delegate != nullptr)
                m_delegate->delegateRawProfilePushUserProfile(this);
        }
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileApplyUserProfile(this, folder, name, result, failedStep);
        // The highlight is taken off after failed applies too; it shows the click, while the check
        // mark shows the profile in use.
        m_dispatcher.PostToMain([this, alive] {
            if (!alive.expired() && m_ui != nullptr)
                m_ui->deselectRow(ProfileTable::User);
        });
    });
}

void RawProfileView::didSelectCameraProfile(int64_t row) {
    const int64_t slot = row + 1;
    // refusedWithoutFile comes last because it shows a refusal as a side effect: an invalid row or
    // a busy status has to end the click silently before it is asked.
    if (slot <= 0 || m_executor == nullptr || m_status.getProcessingStatus() != kIdleStatus ||
        refusedWithoutFile(ProfileTable::Camera))
        return;
    m_status.setProcessingStatus(ProcessingStatusProfileJob);
    tellStepBegun();
    m_executor->Submit([this, alive = std::weak_ptr<Shared>(m_shared), fileID = m_currentFileID, slot] {
        int64_t result = 0;
        const RawProfileFileState file = m_core.fileState(fileID);
        bool loaded = false;
        if (!storeStepTaken(file, fileID, [&] {
                result = m_core.LoadCustomSettings(slot, fileID);
                if (result != 0)
                    return;
                // As with a user profile, the slot counts as loaded before the attached profile is
                // read, so a failure there changes the reported result but not the selection.
                loaded = true;
                result = m_core.LoadAttachedProfile(fileID);
            })) {
            refuseFromExecutor(alive, ProfileTable::Camera);
            return;
        }
        if (loaded) {
            // Slot 3 gives -303, the value cameraProfileCheck looks for on row 2. The code depends
            // on no list and the value is atomic, so it can be set here on the executor without a
            // search on the main thread.
            setSelectProfileValue(static_cast<int32_t>(kSelectCameraSlotBase - slot));
            if (m_delegate != nullptr)
                m_delegate->delegateRawProfilePushCustomSettings(this, slot);
            m_dispatcher.PostToMain([this, alive] {
                if (!alive.expired())
                    reloadData();
            });
        }
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileApplyCameraProfile(this, slot, result);
        m_dispatcher.PostToMain([this, alive] {
            if (!alive.expired() && m_ui != nullptr)
                m_ui->deselectRow(ProfileTable::Camera);
        });
    });
}

void RawProfileView::onPushPhotographingCondition() {
    PLR_TRACE();
    if (m_status.getProcessingStatus() != kIdleStatus || refusedWithoutFile(ProfileTable::Other))
        return;
    m_status.setProcessingStatus(ProcessingStatusProfileJob);
    tellStepBegun();
    const RawProfileFileState file = m_core.fileState(m_currentFileID);
    // Shared by both ways out, and run on the main thread in each: directly for a file with
    // nothing to reflect, or posted after the job.
    const auto finish = [this, alive = std::weak_ptr<Shared>(m_shared)] {
        if (alive.expired())
            return;
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfilePushShootingCondition(this);
        reloadData();
    };
    // No settings are changed for a file that takes none or without an executor, yet the press was
    // accepted, so the delegate is told and the lists are read again.
    if (!file.known || !file.supportedRaw || m_executor == nullptr) {
        finish();
        return;
    }
    m_executor->Submit([this, finish, alive = std::weak_ptr<Shared>(m_shared), fileID = m_currentFileID] {
        if (!m_core.changeStoreOf(fileID, [&] {
                m_core.PushHistory();
                // The selection moves only when the core reports success. A failure leaves it
                // unchanged, and finish still runs, because the store step itself was taken.
                if (m_core.ReflectShootingCond() == 0)
                    setSelectProfileValue(kSelectShootingCondition);
            })) {
            refuseFromExecutor(alive, ProfileTable::Other);
            return;
        }
        m_dispatcher.PostToMain(finish);
    });
}

void RawProfileView::onPushCustomSettingsCopy() {
    // The delegate is tested first, as refusedWithoutEditedRaw reports through it and the copy is
    // made by it.
    if (m_delegate != nullptr && !refusedWithoutEditedRaw())
        m_delegate->delegateRawProfileCopyToCustomSettings(this, std::string(), std::string());
}

void RawProfileView::onSelectChangeCustomName() {
    const int64_t slot = m_currentCameraProfileRowIndex + 1;
    if (!m_core.isConnected() || slot < 1 || m_dialogs == nullptr)
        return;
    // Any status but idle keeps the tables from starting a job while the slot's name is being
    // edited.
    setStatus(ProcessingStatusCopyToCustomSettings);
    DialogAnswer answer;
    {
        // The token lives to the end of this block, so the observer's pause covers the whole
        // dialog and ends before the delegate is told to monitor again.
        const PauseToken paused = m_core.pauseFolderObserver();
        if (m_delegate != nullptr)
            m_delegate->delegateRawProfileSetFolderMonitoring(this, false);
        DialogRequest request;
        request.kind = kSlotNameDialog;
        request.values["lCustomNo"] = std::to_string(slot);
        request.values["profileName"] = m_core.CustomSettingName(slot);
        answer = m_dialogs->runDialog(request);
        if (answer.result == DialogResultOK) {
            m_dispatcher.PostToBackground([this, alive = std::weak_ptr<Shared>(m_shared)] {
                if (alive.expired())
                    return;
                // The slots are enumerated off the main thread. A plain table reload is enough
                // afterwards, because the camera rows take their count and names from the core and
                // not from a Reading.
                m_core.EnumCustomSettings();
                m_dispatcher.PostToMain([this, alive] {
                    if (!alive.expired() && m_ui != nullptr)
                        m_ui->reloadTables();
                });
            });
        }
    }
    // Runs after a cancel as well as after an OK, to match the switch-off before the dialog.
    if (m_delegate != nullptr)
        m_delegate->delegateRawProfileSetFolderMonitoring(this, true);
    setStatus(kIdleStatus);
}

// The commands take no row: each reads the index that menuForEvent stored, so the menu has to be
// asked for before its action is performed.
void RawProfileView::performMenuAction(ProfileMenuItem::Action action) {
    using Action = ProfileMenuItem::Action;
    switch (action) {
    case Action::DeleteUserProfile:
        onSelectDeleteUserProfile();
        break;
    case Action::RenameUserProfile:
        onSelectRenameUserProfile();
        break;
    case Action::SaveUserProfile:
        onSelectSaveUerProfile();
        break;
    case Action::ChangeCustomName:
        onSelectChangeCustomName();
        break;
    case Action::CopyToCustomSettings: {
        const QString name = userProfileName(m_currentRowIndex);
        // Nothing can be read from it for the camera: refused before the slot is asked.
        if (!name.isEmpty() && isUserProfileUnreadable(m_currentRowIndex)) {
            refuseUnreadableProfile(name.toStdString());
            break;
        }
        // The name is empty when the stored row is -1 or lies past the end of a list that has
        // shrunk since; nothing is copied then.
        if (!name.isEmpty() && m_delegate != nullptr)
            m_delegate->delegateRawProfileCopyToCustomSettings(this, m_saveProfilePath, name.toStdString());
        break;
    }
    }
}

void RawProfileView::refuseUnreadableProfile(const std::string& name) {
    // Told once the selection's handler has returned: the alert runs an event loop of its own.
    m_dispatcher.PostToMain([this, alive = std::weak_ptr<Shared>(m_shared), name] {
        if (alive.expired())
            return;
        // The row loses its highlight even if no alert can be shown below.
        if (m_ui != nullptr)
            m_ui->deselectRow(ProfileTable::User);
        // Tested again here, since a job or another dialog may have begun between the click and
        // this task; setting the status back to idle afterwards would cut that one short.
        if (m_dialogs == nullptr || m_status.getProcessingStatus() != kIdleStatus)
            return;
        setStatus(ProcessingStatusDialogOpen);
        m_dialogs->runDialog(ProfileAlert(
            "ERROR_TITLE_MSG", "ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_UNREADABLE_MSG", name, false));
        setStatus(kIdleStatus);
    });
}

bool RawProfileView::showProfileWriteRefusal(int64_t result, const std::string& name) {
    // Other codes return before the folder is asked. False leaves the report to the caller, which
    // has a more general message or the delegate for it.
    if (!IsWriteFailure(result))
        return false;
    const std::optional<CameraErrorText> refusal =
        CameraErrorTextFor(m_core.RegisteredProfileWriteRefusal(m_saveProfilePath, name));
    if (!refusal)
        return false;
    if (m_dialogs != nullptr) {
        // The status is not touched here: onSelectDeleteUserProfile calls this while its own
        // dialog state is still set and resets it itself.
        DialogRequest request;
        request.kind = kAlert;
        request.windowTitleKey = "ERROR_TITLE_MSG";
        // The link message of an image's settings file would not name what was refused here.
        request.messageKey = std::string_view(refusal->key) == "ERROR_ALERT_MESSAGE_ERROR_PROFILE_LINK_MSG"
                                 ? "ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_LINK_MSG"
                                 : refusal->key;
        request.texts = {name};
        request.values["hideCancel"] = "1";
        request.values["widthFactor"] = "1.5";
        m_dialogs->runDialog(request);
    }
    // True also without a dialog service: a reason was found, so the caller must not report the
    // failure a second time.
    return true;
}

// Called after the job status is set and before the job is submitted, so the delegate hears of the
// step ahead of the results that the job reports.
void RawProfileView::tellStepBegun() {
    if (m_delegate != nullptr)
        m_delegate->delegateRawProfileStepBegun(this);
}
