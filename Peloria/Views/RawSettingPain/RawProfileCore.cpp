/*
 * Passes the profile pane's requests on to the MainController, mostly one call for one call with
 * the result handed back unchanged. The connection flag, the file state and the observer pause are
 * reached through objects the controller returns, and each has a default answer for when that
 * object is null. No results are cached here, so each request asks the controller again. The
 * controller is kept by reference and must outlive this object.
 */
#include "RawProfileCore.h"

#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"
#include "RawProfileView.h"

// The view has its own constant for this error code; the build stops if the two values drift
// apart.
static_assert(RawProfileView::kNoEditedFile == MC_ERR_NOT_HELD);

// A vector passed in twice keeps the names of the first call, so clear it before listing again.
int64_t MainControllerRawProfileCore::EnumRegisteredProfile(const std::string& folder,
                                                            std::vector<std::string>& names) {
    return m_controller.EnumRegisteredProfile(folder, names);
}

int64_t MainControllerRawProfileCore::EnumUnreadableRegisteredProfile(const std::string& folder,
                                                                      std::vector<std::string>& names) {
    return m_controller.EnumUnreadableRegisteredProfile(folder, names);
}

int64_t MainControllerRawProfileCore::GetCustomSettingsNum() {
    return m_controller.GetCustomSettingsNum();
}

bool MainControllerRawProfileCore::IsCustomSettingSupported() {
    return m_controller.IsCustomSettingSupported();
}

bool MainControllerRawProfileCore::isConnected() {
    const ThreadObserveCamera* monitor = m_controller.GetThreadObserveCamera();
    // Having no monitor counts as not connected.
    return monitor != nullptr && monitor->isConnected();
}

// An empty ID, a missing registry and an unknown file give the same answer: all three flags false.
// Callers that must tell them apart have to check before calling.
RawProfileFileState MainControllerRawProfileCore::fileState(const std::string& fileID) {
    RawProfileFileState state;
    FileController* registry = m_controller.GetFileController();
    if (fileID.empty() || registry == nullptr)
        return state;
    // The wrapper stays in scope until the return, so the fields below are read while the record
    // is held.
    HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
    if (!info)
        return state;
    state.known = true;
    // Both conditions must hold. An ORW file with support code 0 comes back as known but not as
    // supported RAW.
    state.supportedRaw = info->m_fileType == PLR_FILE_ORW && info->m_supportCode == 1;
    state.attachedProfile = info->m_attachedProfile == 1;
    return state;
}

int64_t MainControllerRawProfileCore::RegisterProfile(const std::string& folder, const std::string& name) {
    return m_controller.RegisterProfile(folder, name);
}

// A result of 0 does not promise that the save will work, so the result of RegisterProfile still
// has to be checked.
int64_t MainControllerRawProfileCore::RegisteredProfileWriteRefusal(const std::string& folder,
                                                                    const std::string& name) {
    return m_controller.RegisteredProfileWriteRefusal(folder, name);
}

int64_t MainControllerRawProfileCore::RenameRegisteredProfile(const std::string& folder,
                                                              const std::string& oldName,
                                                              const std::string& newName) {
    return m_controller.RenameRegisteredProfile(folder, oldName, newName);
}

int64_t MainControllerRawProfileCore::DeleteRegisteredProfile(const std::string& folder,
                                                              const std::string& name) {
    return m_controller.DeleteRegisteredProfile(folder, name);
}

std::string MainControllerRawProfileCore::MakeUniqueProfileName(const std::string& folder,
                                                                const std::string& base, uint32_t first) {
    return m_controller.MakeUniqueProfileName(folder, base, first);
}

// The returned bool is the only sign that `change` was skipped; check it before relying on
// anything the callback was to set. The callback can call this same object for the individual
// steps.
bool MainControllerRawProfileCore::changeStoreOf(const std::string& fileID,
                                                 const std::function<void()>& change) {
    return m_controller.ChangeStoreOf(fileID, change);
}

int64_t MainControllerRawProfileCore::PushHistory() {
    return m_controller.PushHistory();
}

int64_t MainControllerRawProfileCore::ApplyRegisteredProfile(const std::string& folder,
                                                             const std::string& name,
                                                             const std::string& fileID,
                                                             ApplyStep& failedStep) {
    // The interface takes a reference, so the controller is always given a valid place to write
    // the step.
    return m_controller.ApplyRegisteredProfile(folder, name, fileID, &failedStep);
}

int64_t MainControllerRawProfileCore::LoadAttachedProfile(const std::string& fileID) {
    // The second argument is fixed here, so users of the interface cannot choose it.
    return m_controller.LoadAttachedProfile(fileID, true);
}

// The slot is passed on as given, neither range-checked nor shifted, so callers must use the
// controller's own numbering.
int64_t MainControllerRawProfileCore::LoadCustomSettings(int64_t slot, const std::string& fileID) {
    return m_controller.LoadCustomSettings(slot, fileID);
}

int64_t MainControllerRawProfileCore::ReflectShootingCond() {
    return m_controller.ReflectShootingCond();
}

int64_t MainControllerRawProfileCore::RegisterProfileByCustomSettings(const std::string& folder,
                                                                      const std::string& name, int64_t slot) {
    // The controller's call needs this variable, but its value is not read afterwards; the pane
    // gets only the return code.
    bool adjusted = false;
    return m_controller.RegisterProfileByCustomSettings(folder, name, slot, adjusted);
}

int64_t MainControllerRawProfileCore::EnumCustomSettings() {
    return m_controller.EnumCustomSettings();
}

PauseToken MainControllerRawProfileCore::pauseFolderObserver() {
    ThreadObserveFile* observer = m_controller.GetThreadObserveFile();
    // With no observer there is nothing to park, and a default token is returned, so callers can
    // hold the result without a null check. Dropping the token at once would end the pause at
    // once.
    return observer != nullptr ? observer->PauseObserveToken() : PauseToken();
}
