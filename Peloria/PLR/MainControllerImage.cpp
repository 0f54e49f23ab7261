// The current image: which file the camera holds, its pending settings change, previews into the
// image slots and the conversion of the held file.
#include "MainController.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "DebugLog.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PathFunctions.h"
#include "PreferenceController.h"
#include "TestLogger.h"
#include "ThreadObserveCamera.h"

namespace {

// The library writes a path of up to 2048 bytes with its terminator.
constexpr size_t kSentPathSize = 2048;
constexpr size_t kImageFileNameSize = 1024;

void LogPreview(bool ok, const std::string& path) {
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogConversionPreview(ok, path);
}

void LogConversion(bool ok, const std::string& path, const std::string& second) {
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogConversionImage(ok, path, second);
}

// Sets the record's first-failure code unless an earlier failure is kept.
void KeepFirstFailure(PLRFileInfo* info, int64_t result) {
    int64_t none = 0;
    info->m_firstError.compare_exchange_strong(none, result);
}

std::string SentPath(RCNVResultCode& result) {
    char buffer[kSentPathSize] = {};
    result = RCNV_GetSentImage(buffer);
    buffer[kSentPathSize - 1] = '\0';
    return buffer;
}

// The output's extension for the file type the settings hold.
std::string OutputExtension() {
    long type = 0;
    RCNV_GetFileType(&type);
    switch (type) {
    case 9:
    case 11:
        return ".tif";
    case 18:
        return ".heic";
    default:
        return ".jpg";
    }
}

} // namespace

int64_t MainController::PreviewModeFor(int32_t mode) const {
    switch (mode) {
    case 0: {
        PreferenceController* preferences = m_preferenceController;
        return preferences != nullptr && preferences->m_preferenceConfig->DevelopmentMode != 0 ? 1 : 0;
    }
    case 2:
        return 1;
    default:
        return 0;
    }
}

bool MainController::IsSizeChanged(int32_t slot, uint32_t width, uint32_t height) const {
    ImageController* imageSlots = m_imageController;
    if (imageSlots == nullptr)
        return true;
    HeldRef<PLRImageInfo> present(imageSlots->GetSlotImage(slot));
    return !present || present->m_width != width || present->m_height != height;
}

int64_t MainController::PreSendImage(const std::string& fileID) {
    PLR_TRACE();
    return SendSequence(SendRoad::PreSend, fileID, nullptr);
}

MainController::FileStamp MainController::StampOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return {};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<uint64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

int64_t MainController::SendImagePreConv(const std::string& fileID) {
    PLR_TRACE();
    return SendSequence(SendRoad::SendPreConv, fileID, nullptr);
}

int64_t MainController::PreviewImage(const std::string& fileID, int32_t slot, int32_t mode, bool* sizeChanged,
                                     bool forceResend) {
    PLR_TRACE();
    DevelopRequest develop;
    develop.slot = slot;
    develop.mode = mode;
    develop.sizeChanged = sizeChanged;
    develop.forceResend = forceResend;
    return SendSequence(SendRoad::Preview, fileID, &develop);
}

int64_t MainController::SendSequence(SendRoad road, const std::string& fileID,
                                     const DevelopRequest* develop) {
    SendOutcome outcome;
    {
        CriticalSectionLock lock(m_previewLock);
        outcome = SendUnderLock(road, fileID, develop);
    }
    if (outcome.log == SendOutcome::kSendFailed)
        PLR_TRACE_LOG("\tReturn Code = 0x%08x", static_cast<unsigned>(outcome.code));
    if (outcome.log == SendOutcome::kNone)
        return outcome.code;
    const bool ok = outcome.log == SendOutcome::kOk;
    if (road == SendRoad::SendPreConv)
        LogConversion(ok, outcome.fullPath, "");
    else
        LogPreview(ok, outcome.fullPath);
    return outcome.code;
}

MainController::SendOutcome MainController::SendUnderLock(SendRoad road, const std::string& fileID,
                                                          const DevelopRequest* develop) {
    const bool preview = road == SendRoad::Preview;
    const bool keepsFailure = road != SendRoad::SendPreConv;
    SendOutcome outcome;
    const std::string effectiveID = fileID.empty() ? GetSentFileID() : fileID;
    HeldRef<PLRFileInfo> info(GetFileInfo(effectiveID));
    if (!info) {
        outcome.code = MC_ERR_NOT_REGISTERED;
        return outcome;
    }
    // Settings are loaded by the profile as it lies now, not as it lay when the file was inspected.
    FollowProfileLocked(info);
    outcome.fullPath = info->getFilePath();
    const std::string& fullPath = outcome.fullPath;
    auto fail = [&](int64_t code) {
        outcome.code = code;
        outcome.log = SendOutcome::kNg;
        return outcome;
    };
    // A conversion would pass by settings the user cannot see: asked afresh, not from an old mark.
    if (road == SendRoad::SendPreConv && HasUnreadableProfile(*info.get()))
        return fail(MC_ERR_PROFILE_UNREADABLE);
    RCNVResultCode result;
    std::string sentPath;
    {
        PLR_TRACE_TEXT("RCNV_GetSentImage()");
        sentPath = SentPath(result);
    }
    if (result != RCNV_OK && result != RCNV_ERR_STATE)
        return fail(result);
    {
        PLR_TRACE_TEXT("changeImage()");
        // A pending change that could not be stored has been told and stays pending; the file the
        // user is on is still developed. A conversion tries it too before it takes the file in
        // place, so that the file's profile holds what its output is made with.
        changeImage();
    }
    // In place only while the store holds the file's settings too: a file whose settings were
    // cleared or replaced since it was sent has them loaded again, without a second send.
    const bool inPlace =
        fullPath == sentPath && effectiveID == GetSentFileID() && m_pending.StoreFileID() == effectiveID;
    const bool force = preview && develop->forceResend;
    // The camera converts the bytes it was sent: a file rewritten since (a new rating) goes again.
    const bool rewritten =
        road == SendRoad::SendPreConv && fullPath == sentPath && StampOf(fullPath) != m_sentStamp;
    if (inPlace && road == SendRoad::SendPreConv && !rewritten)
        return outcome;
    if (!(inPlace && preview && !force)) {
        bool sent = false;
        if (fullPath != sentPath || force || rewritten) {
            if (road != SendRoad::Preview) {
                PLR_TRACE_TEXT("changeImage()");
                changeImage();
            }
            {
                PLR_TRACE_TEXT("RCNV_ClearRAWSettings()");
                result = RCNV_ClearRAWSettings();
            }
            if (result != RCNV_OK)
                return fail(result);
            // A change refused above went with the cleared settings. Its file sent again stays
            // shown with its own settings: the user learns that the edit is gone.
            if (const std::string dropped = m_pending.SettingsCleared(); dropped == effectiveID)
                NotifyProfileWriteFailed(fullPath, MC_ERR_CHANGE_NOT_STORED);
            else
                NotifyRefusedChangeDropped(dropped);
            ThreadObserveCamera* monitor = m_threadObserveCamera;
            if (monitor == nullptr || !monitor->isConnected())
                return fail(MC_ERR_NO_CAMERA);
            {
                PLR_TRACE_TEXT("RCNV_SendImage()");
                m_sentStamp = StampOf(outcome.fullPath);
                result = RCNV_SendImage(outcome.fullPath.data());
            }
            if (keepsFailure)
                KeepFirstFailure(info.get(), result);
            if (result != RCNV_OK) {
                PLR_TRACE_LOG(">>>\tError RCNV_SendImage():0x%08x", static_cast<unsigned>(result));
                fail(result == RCNV_ERR_COMBINATION || result == kSendRefusedOther ? MC_ERR_SEND_REFUSED
                                                                                   : result);
                outcome.log = SendOutcome::kSendFailed;
                return outcome;
            }
            sent = true;
        }
        SetSentFileID(effectiveID);
        // The camera keeps the settings of a change refused above, to be tried again: reloaded,
        // they would be lost while the panel still showed them.
        const PendingSettingsChange::Snapshot pending = m_pending.Take();
        const bool keepsRefused = !sent && pending.changed && pending.refusedOf == effectiveID;
        if (road == SendRoad::PreSend && !sent && !keepsRefused && RCNV_RenewRAWSettings() != RCNV_OK)
            return fail(RCNV_OK);
        // Settings loaded over a store that still held another file's refused change: it goes, and
        // the user is told.
        if (!sent && !keepsRefused && pending.storeFileID != effectiveID)
            NotifyRefusedChangeDropped(m_pending.FileLeft());
        if (keepsRefused) {
            // Nothing is loaded over them.
        } else if (info->m_attachedProfile != 1) {
            if (!sent)
                ReflectShootingCond();
            m_pending.FileSettingsLoaded(false, effectiveID);
        } else {
            {
                PLR_TRACE_TEXT("RCNV_LoadAttachedProfile()");
                result = RCNV_LoadAttachedProfile(fullPath.c_str());
            }
            if (keepsFailure)
                KeepFirstFailure(info.get(), result);
            if (result != RCNV_OK)
                return fail(result);
            m_pending.FileSettingsLoaded(true, effectiveID);
        }
        if (!preview)
            return outcome;
    }
    info.reset();
    return Develop(std::move(outcome), *develop);
}

MainController::SendOutcome MainController::Develop(SendOutcome outcome, const DevelopRequest& develop) {
    const int64_t previewMode = PreviewModeFor(develop.mode);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    RCNVResultCode result;
    {
        PLR_TRACE_TEXT("RCNV_PreviewImage()");
        result = RCNV_PreviewImage(previewMode, &buffer, &size);
    }
    PLR_TRACE_LOG("result=0x%08x", static_cast<unsigned>(result));
    if (result != RCNV_OK) {
        outcome.code = result;
        outcome.log = SendOutcome::kNg;
        return outcome;
    }
    HeldRef<PLRImageInfo> image(new PLRImageInfo);
    if (!image->SetImageBuffer(buffer, size, true)) {
        PLR_TRACE_LOG("Error SetImageBuffer Size = %lu", size);
        // The library's buffer goes back all the same; the slot keeps what it held.
        RCNV_DeletePreviewImage(buffer);
        outcome.code = MC_ERR_IMAGE_COPY;
        outcome.log = SendOutcome::kNg;
        return outcome;
    }
    image->m_previewMode = static_cast<uint8_t>(previewMode);
    {
        PLR_TRACE_TEXT("GetImageWidthAndHeight()");
        GetImageWidthAndHeight(buffer, size, image->m_width, image->m_height);
    }
    bool sizeChanged;
    {
        PLR_TRACE_TEXT("CheckImageSizeChanged()");
        sizeChanged = IsSizeChanged(develop.slot, image->m_width, image->m_height);
    }
    if (develop.sizeChanged != nullptr)
        *develop.sizeChanged = sizeChanged;
    {
        PLR_TRACE_TEXT("SetImageInfo()");
        if (ImageController* imageSlots = m_imageController)
            imageSlots->SetImageInfo(develop.slot, image.get());
    }
    {
        PLR_TRACE_TEXT("RCNV_DeletePreviewImage()");
        result = RCNV_DeletePreviewImage(buffer);
    }
    outcome.code = result;
    outcome.log = result == RCNV_OK ? SendOutcome::kOk : SendOutcome::kNg;
    return outcome;
}

int64_t MainController::changeImage() {
    return StoreChange(nullptr);
}

int64_t MainController::StoreChange(PLRFileInfo* held) {
    // Every road that loads, clears or edits the store holds the preview lock, so the store keeps
    // the file it held at the snapshot until the write has ended. The snapshot is still committed
    // only when no edit came meanwhile: an edit made on this thread during the write (a
    // notification's handler) stays pending, and its own write tells its refusal.
    CriticalSectionLock lock(m_previewLock);
    PendingSettingsChange::Snapshot before = m_pending.Take();
    if (!before.changed)
        return RCNV_OK;
    HeldRef<PLRFileInfo> info(GetFileInfo(before.storeFileID));
    // A rename moves the store's ID as it replaces the record, under the registry's lock: a lookup
    // that misses takes the state again rather than taking the file for gone.
    for (int attempt = 0; !info && attempt < 3; ++attempt) {
        PendingSettingsChange::Snapshot again = m_pending.Take();
        if (again.storeFileID == before.storeFileID)
            break;
        before = std::move(again);
        if (!before.changed)
            return RCNV_OK;
        info.reset(GetFileInfo(before.storeFileID));
    }
    // A file the registry let go while the write was on its way (another folder chosen) is written
    // through the record its caller holds, and not registered again.
    const bool registered = static_cast<bool>(info);
    if (!registered && held != nullptr && !before.storeFileID.empty() &&
        held->m_fileID == before.storeFileID) {
        held->AddRef();
        info.reset(held);
    }
    if (!info) {
        m_pending.FileLeft(&before);
        return MC_ERR_NOT_REGISTERED;
    }
    // A refused change belongs to the file it was made on, and is never written into another.
    if (!before.refusedOf.empty() && before.refusedOf != before.storeFileID) {
        NotifyRefusedChangeDropped(m_pending.FileLeft(&before));
        return RCNV_OK;
    }
    auto inspect = [&] {
        return registered ? Inspect(info->m_folder, info->m_fileName, info->m_rejected) : RCNV_OK;
    };
    int64_t result = RCNV_OK;
    if (before.atShootingCond) {
        if (registered && inspect() == RCNV_OK) {
            if (PLRFileInfo* refreshed = GetFileInfo(before.storeFileID))
                info.reset(refreshed);
        }
        if (info->m_attachedProfile == 1 && info->m_supportCode == 1) {
            result = RCNV_DeleteAttachedProfile(info->getFilePath().c_str());
            if (result == RCNV_OK)
                info->m_attachedProfile = 0;
        }
    } else if (info->m_supportCode == 1 && !before.saved) {
        const bool unreadable = ProfileUnreadableNow(*info.get());
        result = RCNV_AttachProfile(info->m_fileType == PLR_FILE_ORW ? 0 : 1, info->getFilePath().c_str());
        if (result == RCNV_OK) {
            info->m_attachedProfile = 1;
            TellProfileTrashed(info->getFilePath(), unreadable);
        }
    }
    // Read again also after a failure, and its thumbnail drawn again: the record then shows what
    // lies on disk, not what an edit marked beforehand.
    if (inspect() != RCNV_OK || result != RCNV_OK) {
        std::string fileID = info->m_fileID;
        Notify(NOTIFY_THUMBNAIL_CHANGED, reinterpret_cast<intptr_t>(&fileID), 0, 0);
    }
    if (result == RCNV_OK) {
        m_pending.WriteSucceeded(before);
    } else if (m_pending.WriteRefused(before)) {
        // Kept pending, the change is tried again by the next changeImage while its file stays
        // current (a full disk may pass); it is told once, not at every try.
        NotifyProfileWriteFailed(info->getFilePath(), result);
    }
    return result;
}

int64_t MainController::LeavePreviewedFile(PLRFileInfo* held) {
    CriticalSectionLock lock(m_previewLock);
    // A failure is told by the write itself.
    StoreChange(held);
    // What the file left could not store goes with it, and that is told.
    NotifyRefusedChangeDropped(m_pending.FileLeft());
    const int64_t result = ClearRAWSettings();
    SetSentFileID(std::string());
    return result;
}

int64_t MainController::ClearSettingsIfHeld(PLRFileInfo* record) {
    CriticalSectionLock lock(m_previewLock);
    changeImage();
    RCNVResultCode result;
    const std::string held = SentPath(result);
    if (result != RCNV_OK || record == nullptr || record->getFilePath() != held)
        return result;
    return ClearRAWSettings();
}

bool MainController::ChangeStoreOf(const std::string& fileID, const std::function<void()>& change) {
    CriticalSectionLock lock(m_previewLock);
    if (fileID.empty() || m_pending.StoreFileID() != fileID)
        return false;
    change();
    return true;
}

void MainController::ReadStore(const std::function<void(const std::string& fileID)>& read) {
    CriticalSectionLock lock(m_previewLock);
    read(m_pending.StoreFileID());
}

int64_t MainController::MakeOverStore(const std::function<int64_t()>& make) {
    CriticalSectionLock lock(m_previewLock);
    if (m_pending.StoreFileID().empty()) {
        PLR_TRACE_LOG("a profile over cleared settings refused.");
        return MC_ERR_NOT_HELD;
    }
    return make();
}

int64_t MainController::ReflectShootingCond() {
    CriticalSectionLock lock(m_previewLock);
    std::string sentID;
    HeldRef<PLRFileInfo> info(GetSentFileInfo(sentID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    RCNVResultCode result = RCNV_ReflectShootingCond();
    if (result == RCNV_OK)
        result = RCNV_RenewRAWSettings();
    if (result != RCNV_OK)
        return result;
    ClearRejectedFlag(sentID);
    info->m_attachedProfile = 0;
    m_pending.Edit(true);
    return RCNV_OK;
}

int64_t MainController::LoadFileSettings(PLRFileInfo* info) {
    CriticalSectionLock lock(m_previewLock);
    std::string path = info->getFilePath();
    const bool attached = info->m_attachedProfile == 1 && info->m_supportCode == 1;
    // Sent again, the camera reads the file's own values; reflecting its shooting conditions would
    // keep the values of the settings being dropped.
    int64_t result = RCNV_ClearRAWSettings();
    ThreadObserveCamera* monitor = m_threadObserveCamera;
    if (result == RCNV_OK && (monitor == nullptr || !monitor->isConnected()))
        result = MC_ERR_NO_CAMERA;
    if (result == RCNV_OK) {
        m_sentStamp = StampOf(path);
        result = RCNV_SendImage(path.data());
    }
    if (result == RCNV_OK && attached)
        result = RCNV_LoadAttachedProfile(path.c_str());
    if (result == RCNV_OK)
        m_pending.FileSettingsLoaded(attached, info->m_fileID);
    else
        // Whatever the settings hold now is not the file's: nothing of it is written.
        m_pending.FileLeft();
    return result;
}

int64_t MainController::RenewRAWSettings() {
    return RCNV_RenewRAWSettings();
}

int64_t MainController::LoadAttachedProfile(const std::string& fileID, bool reload) {
    // The store's change, its clear and the load happen together: no edit or write of another road
    // comes between them.
    CriticalSectionLock lock(m_previewLock);
    ThreadObserveCamera* monitor = m_threadObserveCamera;
    const bool connected = monitor != nullptr && monitor->isConnected();
    if (reload) {
        // A profile applied to a file the store no longer holds is read when the file is taken.
        if (fileID.empty() || m_pending.StoreFileID() != fileID)
            return RCNV_OK;
        HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
        if (info)
            FollowProfileLocked(info);
        if (!info || info->m_attachedProfile != 1 || info->m_supportCode != 1 || !connected)
            return RCNV_OK;
        const RCNVResultCode result = RCNV_LoadAttachedProfile(info->getFilePath().c_str());
        if (result != RCNV_OK)
            return result;
        m_pending.SetSaved(false);
        m_pending.Edit(false);
        return RCNV_OK;
    }
    m_pending.SetSaved(false);
    // A failed store of the file left behind has been told; the next file's settings load all the
    // same.
    changeImage();
    if (fileID == GetSentFileID() && fileID == m_pending.StoreFileID())
        return RCNV_OK;
    // What the file left behind could not store goes with it, never into the next file.
    NotifyRefusedChangeDropped(m_pending.FileLeft());
    if (const RCNVResultCode cleared = RCNV_ClearRAWSettings(); cleared != RCNV_OK)
        return cleared;
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (info)
        FollowProfileLocked(info);
    if (info && info->m_attachedProfile == 1 && info->m_supportCode == 1 && connected) {
        const RCNVResultCode result = RCNV_LoadAttachedProfile(info->getFilePath().c_str());
        if (result != RCNV_OK)
            return result;
        m_pending.FileSettingsLoaded(true, fileID);
    }
    return RCNV_OK;
}

int64_t MainController::StorePendingChangeBeforeConversion(const std::vector<std::string>& fileIDs) {
    PLR_TRACE();
    CriticalSectionLock lock(m_previewLock);
    // The change pending is one of the file whose settings the store holds.
    const std::string storeID = m_pending.StoreFileID();
    if (!IsSettingsChanged() || std::find(fileIDs.begin(), fileIDs.end(), storeID) == fileIDs.end())
        return RCNV_OK;
    const int64_t stored = changeImage();
    const PendingSettingsChange::Snapshot after = m_pending.Take();
    if (!after.changed || after.storeFileID != storeID)
        return stored;
    HeldRef<PLRFileInfo> info(GetFileInfo(storeID));
    if (!info) {
        m_pending.FileLeft();
        return stored;
    }
    // Still refused: the file is converted as its profile stands, wherever it comes in the batch.
    LoadFileSettings(info.get());
    NotifyProfileWriteFailed(info->getFilePath(), MC_ERR_CONVERTED_WITHOUT_CHANGE);
    return stored;
}

int64_t MainController::SendAndConvertImage(const std::string& fileID, const std::string& outputFolder,
                                            std::string* newFileID) {
    PLR_TRACE();
    // The lock is taken again inside both steps; held here, it is not let go between them.
    CriticalSectionLock lock(m_previewLock);
    const int64_t sent = SendImagePreConv(fileID);
    if (sent != 0)
        return sent;
    return ConvertImage(fileID, outputFolder, newFileID);
}

int64_t MainController::ConvertImage(const std::string& fileID, const std::string& outputFolder,
                                     std::string* newFileID) {
    PLR_TRACE();
    // Held through the conversion: no development of another file takes the camera or the store
    // between the check and the output.
    CriticalSectionLock lock(m_previewLock);
    RCNVResultCode result;
    const std::string sentPath = SentPath(result);
    {
        HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
        if (result != RCNV_OK || !info || sentPath != info->getFilePath() || GetSentFileID() != fileID ||
            m_pending.StoreFileID() != fileID) {
            PLR_TRACE_LOG("conversion of a file not held. [%s]", fileID.c_str());
            LogConversion(false, sentPath, "");
            return MC_ERR_NOT_HELD;
        }
    }
    std::string folder = outputFolder;
    char nameBuffer[kImageFileNameSize] = {};
    result = RCNV_ConvertImage(folder.data(), nameBuffer);
    nameBuffer[kImageFileNameSize - 1] = '\0';
    const std::string name = nameBuffer;
    if (result != RCNV_OK) {
        LogConversion(false, sentPath, name);
        // An output that could not be written is told with its reason where one is found.
        if (IsWriteFailure(result)) {
            std::string stem, rawExtension;
            SplitExtension(GetFileName(sentPath), stem, rawExtension);
            if (const int64_t refusal = NewFileWriteRefusal(outputFolder, stem + OutputExtension());
                refusal != 0)
                return refusal;
        }
        return result;
    }
    const std::string outputID = MakeFileID(outputFolder, name);
    const std::string fullPath = JoinPath(outputFolder, name);
    std::string stem, extension;
    SplitExtension(name, stem, extension);
    result = RCNV_AttachProfile(strcasecmp(extension.c_str(), "ORW") == 0 ? 0 : 1, fullPath.c_str());
    if (result != RCNV_OK) {
        LogConversion(false, sentPath, name);
        return result;
    }
    if (Inspect(outputFolder, name, 0) != RCNV_OK) {
        LogConversion(false, sentPath, name);
        return MC_ERR_NOT_REGISTERED;
    }
    if (newFileID != nullptr)
        *newFileID = outputID;
    LogConversion(true, sentPath, name);
    return RCNV_OK;
}
