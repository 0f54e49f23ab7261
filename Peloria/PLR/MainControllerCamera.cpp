// The camera connection, the camera's custom-setting slots, and the image file operations.
#include "MainController.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "BatteryInfo.h"
#include "DebugLog.h"
#include "FileController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"

namespace {

constexpr size_t kFileNameSize = 1024;

// True when the camera reported a remark on any value it wrote.
bool AnyRemark(const RCNV_CustomSettingResult& result) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&result);
    for (size_t i = 0; i < sizeof result; ++i) {
        if (bytes[i] != 0)
            return true;
    }
    return false;
}

} // namespace

int64_t MainController::OpenUSB() {
    return RCNV_OpenUSB();
}

int64_t MainController::Close() {
    CriticalSectionLock lock(m_previewLock);
    // A pending edit of the current image is written while the camera is still there.
    changeImage();
    const int64_t result = RCNV_Close();
    ReadCopiedProfile();
    // Whatever the answer: the settings of this session are gone or no longer to be trusted, and an
    // edit is written only with the settings it was made with.
    m_pending.CameraClosed();
    return result;
}

int64_t MainController::Inquire(std::string& cameraName) {
    RCNV_DeviceInformation info;
    std::memset(&info, 0, sizeof info);
    const RCNVResultCode result = RCNV_Inquire(&info);
    if (result != RCNV_OK)
        return result;
    cameraName = "ORVANTIS " + std::string(ObjectInfoText(info.strProduct)) + "    V" +
                 std::string(ObjectInfoText(info.strFirmware));
    // The record is packed: its numbers are read by copy.
    long values[6];
    std::memcpy(values, reinterpret_cast<const char*>(&info) + offsetof(RCNV_DeviceInformation, lBatteryType),
                sizeof values);
    const DeviceInfo inquired{values[0], values[1], values[2], values[3], values[4], values[5]};
    std::lock_guard lock(m_deviceInfoLock);
    m_deviceInfo = inquired;
    return RCNV_OK;
}

int64_t MainController::CheckBatteryInfo(tagBATTERY_INFO& battery) {
    PLR_TRACE_LOG("-->RCNV_CheckBatteryInfo");
    long values[8] = {};
    const RCNVResultCode result = RCNV_CheckBatteryInfo(&values[0], &values[1], &values[2], &values[3],
                                                        &values[4], &values[5], &values[6], &values[7]);
    battery.bodyBatteryInfo = values[0];
    battery.gripBatteryInfo = values[1];
    battery.gripBattery2Info = values[2];
    battery.bodyBatteryRatio = values[3];
    battery.gripBatteryRatio = values[4];
    battery.gripBattery2Ratio = values[5];
    battery.bodyBattery2Info = values[6];
    battery.bodyBattery2Ratio = values[7];
    PLR_TRACE_LOG("<--RCNV_CheckBatteryInfo return [%ld]", static_cast<long>(result));
    return result;
}

int64_t MainController::EnumCustomSettings() {
    m_customSettingsNum = 0;
    long count = 0;
    RCNVResultCode result = RCNV_EnumCustomSettings(&count, nullptr);
    if (result != RCNV_OK || count < 1 || count > kCustomSettingSlots)
        return result;
    result = RCNV_EnumCustomSettings(&count, m_customSettings.data());
    if (result == RCNV_OK && count >= 1 && count <= kCustomSettingSlots)
        m_customSettingsNum = count;
    return result;
}

void MainController::ClearCustomSettings() {
    std::memset(m_customSettings.data(), 0, sizeof(RCNV_CustomSetting) * m_customSettings.size());
    m_customSettingsNum = 0;
    std::lock_guard lock(m_deviceInfoLock);
    m_deviceInfo.customSettingSupport = 0;
}

int64_t MainController::SetCustomName(int64_t slot, const std::string& name) {
    std::string text = name;
    return RCNV_SetCustomName(slot, text.data());
}

int64_t MainController::SetCustomSettingsByAttachedProfile(const std::string& fileID, int64_t slot,
                                                           const std::string& name, bool& adjusted) {
    adjusted = false;
    // Whose settings the store holds and whether the file's profile is there are decided together:
    // without a profile of its own the library takes its current settings, which are this file's
    // only while the store holds them.
    CriticalSectionLock lock(m_previewLock);
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    std::string path = info->getFilePath();
    if (info->m_supportCode != 1)
        return MC_ERR_NO_ATTACHED_PROFILE;
    const std::string profile = AttachedProfilePath(path);
    // The registry's mark may be stale: a profile deleted outside leaves it set.
    bool onDisk = !profile.empty() && IsFileExist(profile);
    if (fileID == m_pending.StoreFileID()) {
        if (onDisk && IsSettingsChanged()) {
            // The profile is what is shown: the change goes into it first, or nothing is copied.
            const int64_t stored = changeImage();
            if (IsSettingsChanged() && m_pending.StoreFileID() == fileID)
                return stored != RCNV_OK ? stored : MC_ERR_STORE_MOVED;
            onDisk = IsFileExist(profile);
        }
        // Without a profile only a RAW file develops with the store's settings.
        if (!onDisk && info->m_fileType != PLR_FILE_ORW)
            return MC_ERR_NO_ATTACHED_PROFILE;
    } else if (!onDisk) {
        return MC_ERR_NO_ATTACHED_PROFILE;
    }
    RCNV_CustomSettingResult remarks;
    std::memset(&remarks, 0, sizeof remarks);
    std::string text = name;
    const RCNVResultCode result =
        RCNV_SetCustomSettingsByAttachedProfile(path.data(), slot, text.data(), &remarks);
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_SetCustomSettingsByAttachedProfile Return Code = 0x%08x",
                      static_cast<unsigned>(result));
    adjusted = AnyRemark(remarks);
    return result;
}

int64_t MainController::SetCustomSettingsByRegisteredProfile(const std::string& folder,
                                                             const std::string& label, int64_t slot,
                                                             const std::string& name, bool& adjusted) {
    RCNV_CustomSettingResult remarks;
    std::memset(&remarks, 0, sizeof remarks);
    std::string folderText = folder, labelText = label, text = name;
    const RCNVResultCode result = RCNV_SetCustomSettingsByRegisteredProfile(
        folderText.data(), labelText.data(), slot, text.data(), &remarks);
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_SetCustomSettingsByRegisteredProfile Return Code = 0x%08x",
                      static_cast<unsigned>(result));
    adjusted = AnyRemark(remarks);
    return result;
}

int64_t MainController::RegisterProfileByCustomSettings(const std::string& folder, const std::string& label,
                                                        int64_t slot, bool& adjusted) {
    RCNV_CustomSettingResult remarks;
    std::memset(&remarks, 0, sizeof remarks);
    std::string folderText = folder, labelText = label;
    // The slot's values fill the library's current settings, which must be a file's.
    const int64_t result = MakeOverStore([&] {
        return RCNV_RegisterProfileByCustomSettings(folderText.data(), labelText.data(), slot, &remarks);
    });
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_RegisterProfileByCustomSettings Return Code = 0x%08x",
                      static_cast<unsigned>(result));
    adjusted = AnyRemark(remarks);
    return result;
}

int64_t MainController::LoadCustomSettings(int64_t slot, const std::string& fileID) {
    // The slot is loaded into the store only while it holds the file it is applied to.
    CriticalSectionLock lock(m_previewLock);
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return RCNV_OK;
    if (m_pending.StoreFileID() != fileID)
        return MC_ERR_STORE_MOVED;
    RCNV_RejectedSettings rejected{};
    const RCNVResultCode result = RCNV_LoadCustomSettings(slot, &rejected);
    if (result != RCNV_OK)
        return result;
    const uint8_t rejectedBefore = info->m_rejected;
    SetRejectedFlag(info.get(), rejected);
    const int64_t attached = AttachProfile(fileID);
    if (attached == RCNV_OK)
        return attached;
    // Nothing was written: the file keeps its mark, as its profile is unchanged, and the shown
    // file's settings go back to what it holds, so that a slot told as not applied is never
    // written later.
    HeldRef<PLRFileInfo> now(GetFileInfo(fileID));
    if (now)
        now->m_rejected = rejectedBefore;
    if (now)
        LoadFileSettings(now.get());
    return attached;
}

int64_t MainController::ApplyCustomSettings(int64_t slot, const std::string& fileID, ApplyStep* failedStep) {
    if (failedStep != nullptr)
        *failedStep = ApplyStep::None;
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_UNKNOWN_FILEID;
    RCNV_RejectedSettings rejected{};
    std::string path = info->getFilePath();
    const bool unreadable = ProfileUnreadableNow(*info.get());
    // What a slot does not hold comes from the library's current settings, which must be a file's.
    const int64_t result =
        MakeOverStore([&] { return RCNV_ApplyCustomSettings(slot, path.data(), &rejected); });
    if (result == RCNV_OK) {
        TellProfileTrashed(info->getFilePath(), unreadable);
        info->m_unreadableProfile = 0;
        SetRejectedFlag(info.get(), rejected);
        info->m_attachedProfile = 1;
    } else {
        PLR_TRACE_LOG("Error RCNV_ApplyCustomSettings Return Code = 0x%08x", static_cast<unsigned>(result));
        if (failedStep != nullptr)
            *failedStep = FailedApplyStep(result, path, nullptr, nullptr);
    }
    return result;
}

int64_t MainController::CopyImage(const std::string& sourcePath, const std::string& destinationFolder,
                                  int64_t fileType, std::string& writtenName) {
    char name[kFileNameSize] = {};
    const RCNVResultCode result =
        RCNV_CopyImage(sourcePath.c_str(), destinationFolder.c_str(), fileType, name);
    // RCNV_ERR_PROFILE: the image was copied without its profile, which cannot be read.
    if (result == RCNV_OK || result == RCNV_ERR_PROFILE)
        writtenName = std::string(ObjectInfoText(name));
    // A copy that could not be written answers why, where a reason is found.
    if (IsWriteFailure(result)) {
        if (const int64_t refusal = NewFileWriteRefusal(destinationFolder, GetFileName(sourcePath));
            refusal != 0)
            return refusal;
    }
    return result;
}

int64_t MainController::DeleteImage(const std::string& path, int64_t index, int64_t fileType) {
    const RCNVResultCode result = RCNV_DeleteImage(path.c_str(), index, fileType, 1);
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error RCNV_DeleteImage File Path = [%s]  Return Code = 0x%08x", path.c_str(),
                      static_cast<unsigned>(result));
    return result;
}

int64_t MainController::SetRating(const std::string& path, int64_t reserved1, int64_t reserved2,
                                  int64_t rating) {
    std::string text = path;
    return RCNV_SetRating(text.data(), reserved1, reserved2, 1, rating);
}

int64_t MainController::ConvertFavoritesToRating(const std::string& fileID, int64_t reserved1,
                                                 int64_t reserved2) {
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    std::string path = info->getFilePath();
    const long makerRating = info->m_objectInfo.OVRating;
    const RCNVResultCode result = RCNV_SetRating(path.data(), reserved1, reserved2, 1, makerRating);
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error ConvertFavoritesToRating File Path = [%s]  Return Code = 0x%08x", path.c_str(),
                      static_cast<unsigned>(result));
    return result;
}

int64_t MainController::CropImage(const std::string& sourcePath, const std::string& outputPath, int64_t width,
                                  int64_t height, const _RCNV_CropArea& area, double angle) {
    PLR_TRACE();
    PLR_TRACE_LOG("\tFile Paht [%s] ", sourcePath.c_str());
    PLR_TRACE_LOG("\tOutput File Path [%s] ", outputPath.c_str());
    _RCNV_CropArea crop;
    std::memcpy(&crop, &area, sizeof crop);
    long values[4];
    std::memcpy(values, &crop, sizeof values);
    PLR_TRACE_LOG("\tCrop Area [%ld,%ld,%ld,%ld] angle[%lf]", values[0], values[1], values[2], values[3],
                  angle);
    std::string source = sourcePath, output = outputPath;
    const RCNVResultCode result = RCNV_CropImage(source.data(), output.data(), width, height, &crop, angle);
    if (result != RCNV_OK)
        PLR_TRACE_LOG("Error CropImage Return Code = 0x%08x", static_cast<unsigned>(result));
    return result;
}

int64_t MainController::ImageWriteRefusal(const std::string& path) {
    std::string target = path;
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path named = std::filesystem::canonical(path, error);
        if (!error)
            target = named.string();
    }
    const WriteRefusal refusal = FindWriteRefusal(target);
    // A link left is one that names nothing: no reason the user can act on here.
    return refusal == WriteRefusal::Link ? 0 : WriteRefusalResult(refusal);
}
