// Attached and registered profiles: the library's profile files, kept in step with the file records'
// marks and with the current image's settings state.
#include "MainController.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <locale>
#include <memory>
#include <tuple>

#include "DebugLog.h"
#include "FileController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "ThreadObserveCamera.h"

namespace {

// Whether the inspection's answer tells of settings beside the image that cannot be read: a folder
// in the profile's place holds none, and stays a place the profile cannot be written to.
bool HoldsUnreadableSettings(const std::string& imagePath, int64_t inspected) {
    if (inspected != RCNV_ERR_PROFILE)
        return false;
    struct stat status {};
    return stat(AttachedProfilePath(imagePath).c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

using ProfileListing = RCNVResultCode (*)(const char*, long*, _RCNV_PROFILE_LIST*);

// The library's listing: asked for its count, then with room for one more.
int64_t ListRegisteredProfiles(ProfileListing listing, const std::string& folder,
                               std::vector<std::string>& labels) {
    long count = 0;
    RCNVResultCode result = listing(folder.c_str(), &count, nullptr);
    if (result != RCNV_OK)
        return result;
    if (count < 0)
        count = 0;
    const size_t room = static_cast<size_t>(count) + 1;
    auto list = std::make_unique<_RCNV_PROFILE_LIST[]>(room);
    result = listing(folder.c_str(), &count, list.get());
    if (result != RCNV_OK)
        return result;
    const size_t written = count < 0 ? 0 : std::min(static_cast<size_t>(count), room);
    for (size_t i = 0; i < written; ++i)
        labels.emplace_back(ObjectInfoText(list[i].strProfileName));
    return RCNV_OK;
}

// The folder below `folder` where the library keeps the user profiles: the one that holds the
// label's file, else the first that holds any user profile, else `folder`. The library keeps them a
// level or two down, in folders named after the camera; the search stops there.
std::string RegisteredProfileFolder(const std::string& folder, const std::string& label) {
    namespace fs = std::filesystem;
    constexpr int kMaxDepth = 2;
    constexpr size_t kMaxFolders = 256;
    std::deque<std::pair<fs::path, int>> pending{{fs::path(folder), 0}};
    std::string withProfiles;
    for (size_t visited = 0; !pending.empty() && visited < kMaxFolders; ++visited) {
        const auto [current, depth] = pending.front();
        pending.pop_front();
        std::error_code error;
        if (fs::is_regular_file(current / (label + ".VQ1"), error))
            return current.string();
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            std::error_code kind;
            if (it->is_directory(kind) && !it->is_symlink(kind)) {
                if (depth < kMaxDepth)
                    pending.emplace_back(it->path(), depth + 1);
            } else if (withProfiles.empty() && it->path().extension() == ".VQ1") {
                withProfiles = current.string();
            }
        }
    }
    return withProfiles.empty() ? folder : withProfiles;
}
} // namespace

bool FindNameIgnoreCase(const std::string& name, const std::vector<std::string>& names) {
    const std::locale locale;
    auto lower = [&locale](char c) { return std::tolower(c, locale); };
    for (const std::string& candidate : names) {
        if (candidate.size() != name.size())
            continue;
        bool equal = true;
        for (size_t i = 0; equal && i < name.size(); ++i)
            equal = lower(candidate[i]) == lower(name[i]);
        if (equal)
            return true;
    }
    return false;
}

int64_t WriteRefusalResult(WriteRefusal refusal) {
    switch (refusal) {
    case WriteRefusal::NoPermission:
        return MC_ERR_WRITE_NO_PERMISSION;
    case WriteRefusal::NoSpace:
        return MC_ERR_WRITE_NO_SPACE;
    case WriteRefusal::NotAFile:
        return MC_ERR_WRITE_NOT_A_FILE;
    case WriteRefusal::Link:
        return MC_ERR_PROFILE_LINK;
    case WriteRefusal::NameTooLong:
        return MC_ERR_WRITE_NAME_TOO_LONG;
    case WriteRefusal::ReadOnly:
        return MC_ERR_WRITE_READ_ONLY;
    case WriteRefusal::FolderGone:
        return MC_ERR_WRITE_FOLDER_GONE;
    case WriteRefusal::Unknown:
        break;
    }
    return 0;
}

int64_t NewFileWriteRefusal(const std::string& folder, const std::string& name) {
    std::string stem, extension;
    SplitExtension(name, stem, extension);
    if (!extension.empty())
        extension.insert(0, ".");
    std::string path = JoinPath(folder, name);
    struct stat status {};
    for (int n = 1; n <= 999 && lstat(path.c_str(), &status) == 0; ++n)
        path = JoinPath(folder, stem + "(" + std::to_string(n) + ")" + extension);
    return WriteRefusalResult(FindWriteRefusal(path));
}

int64_t MainController::ProfileWriteRefusal(const std::string& imagePath) {
    const std::string profile = AttachedProfilePath(imagePath);
    if (profile.empty())
        return 0;
    struct stat status {};
    if (lstat(profile.c_str(), &status) == 0 && !S_ISLNK(status.st_mode) && ProfileUnreadable(imagePath))
        return MC_ERR_PROFILE_NOT_REPLACED;
    return WriteRefusalResult(FindWriteRefusal(profile));
}

std::pair<int64_t, std::string> MainController::ProfileWriteFailure(const std::string& imagePath,
                                                                    int64_t result) {
    if (IsWriteFailure(result)) {
        if (const int64_t refusal = ProfileWriteRefusal(imagePath); refusal != 0)
            return {refusal, AttachedProfilePath(imagePath)};
    }
    return {result, imagePath};
}

bool MainController::ProfileUnreadable(const std::string& imagePath) {
    long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
    char orgFileName[1024] = {};
    _RCNV_OBJECT_INFO objectInfo{};
    CriticalSectionLock lock(m_libraryLock);
    if (m_libraryExited.load())
        return false;
    return HoldsUnreadableSettings(imagePath,
                                   RCNV_Inspect(imagePath.c_str(), &support, &attached, orgFileName, &angle,
                                                &fileError, &objectInfo, &reserved2, &reserved3));
}

bool MainController::HasUnreadableProfile(PLRFileInfo& info) {
    const bool unreadable = ProfileUnreadable(info.getFilePath());
    info.m_unreadableProfile = unreadable ? 1 : 0;
    return unreadable;
}

bool MainController::ProfileUnreadableNow(PLRFileInfo& info) {
    if (info.m_profileStamp.Get() == AttachedProfileStamp(info.getFilePath()))
        return info.m_unreadableProfile != 0;
    return HasUnreadableProfile(info);
}

bool MainController::FollowProfileOnDisk(const std::string& fileID) {
    // The application's own writes and their inspections hold the preview lock: taken, a change at
    // the profile's place is one made outside. Not waited for, so no pass waits on a development.
    if (!m_previewLock.TryEnter())
        return false;
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    const bool changed = info && FollowProfileLocked(info);
    m_previewLock.Leave();
    return changed;
}

bool MainController::FollowProfileLocked(HeldRef<PLRFileInfo>& info) {
    if (info->m_profileStamp.Get() == AttachedProfileStamp(info->getFilePath()))
        return false;
    const std::string fileID = info->m_fileID;
    const bool attached = info->m_attachedProfile == 1;
    const bool unreadable = info->m_unreadableProfile != 0;
    if (Inspect(info->m_folder, info->m_fileName, info->m_rejected) != RCNV_OK)
        return false;
    // A file rewritten meanwhile keeps its old record until the observer registers its new ID.
    PLRFileInfo* fresh = GetFileInfo(fileID);
    if (fresh == nullptr)
        return false;
    info.reset(fresh);
    if ((info->m_attachedProfile == 1) == attached && (info->m_unreadableProfile != 0) == unreadable)
        return false;
    if (m_pending.StoreFileID() == fileID && !m_pending.IsChanged())
        LoadFileSettings(info.get());
    return true;
}

void MainController::TellProfileTrashed(const std::string& imagePath, bool wasUnreadable) {
    if (wasUnreadable)
        NotifyProfileWriteFailed(AttachedProfilePath(imagePath), MC_ERR_PROFILE_TRASHED);
}

int64_t MainController::AttachProfile(const std::string& fileID) {
    // The store's settings are written only into the profile of the file they were loaded for.
    CriticalSectionLock lock(m_previewLock);
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info || info->m_supportCode != 1)
        return MC_ERR_NOT_REGISTERED;
    if (m_pending.StoreFileID() != fileID)
        return MC_ERR_STORE_MOVED;
    const bool unreadable = ProfileUnreadableNow(*info.get());
    const int64_t result =
        RCNV_AttachProfile(info->m_fileType == PLR_FILE_ORW ? 0 : 1, info->getFilePath().c_str());
    if (result == RCNV_OK) {
        TellProfileTrashed(info->getFilePath(), unreadable);
        return Inspect(info->m_folder, info->m_fileName, info->m_rejected);
    }
    NotifyProfileWriteFailed(info->getFilePath(), result);
    // The store's settings were this write: they stay pending, tried again by the next changeImage
    // without a second alert.
    m_pending.StoreRefused(fileID);
    // The record shows what lies on disk again, whatever a caller marked before the write.
    Inspect(info->m_folder, info->m_fileName, info->m_rejected);
    return result;
}

void MainController::NotifyProfileWriteFailed(std::string fullPath, int64_t code) {
    // A refusal whose reason lies at the profile's path names the profile and says why.
    std::tie(code, fullPath) = ProfileWriteFailure(fullPath, code);
    Notify(NOTIFY_ATTACHED_PROFILE_ERROR, reinterpret_cast<intptr_t>(&fullPath),
           reinterpret_cast<intptr_t>(&code), 0);
}

void MainController::NotifyRefusedChangeDropped(std::string fileID) {
    if (!fileID.empty())
        Notify(NOTIFY_REFUSED_CHANGE_DROPPED, reinterpret_cast<intptr_t>(&fileID), 0, 0);
}

int64_t MainController::DeleteAttachedProfile(const std::string& fileID) {
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    PLR_TRACE_LOG("\tProf:%d, Type:%d, Support:%d", static_cast<int>(info->m_attachedProfile),
                  static_cast<int>(info->m_fileType), static_cast<int>(info->m_supportCode));
    if (info->m_attachedProfile != 1 || info->m_supportCode != 1 || info->m_fileType != PLR_FILE_ORW)
        return RCNV_OK;
    const RCNVResultCode result = RCNV_DeleteAttachedProfile(info->getFilePath().c_str());
    if (result != RCNV_OK)
        return result;
    // The rejected mark goes with the profile.
    return Inspect(info->m_folder, info->m_fileName, 0);
}

int64_t MainController::CopyAttachedProfile(const std::string& fileID, bool* storeFailed) {
    if (storeFailed != nullptr)
        *storeFailed = false;
    // The file whose settings the store holds copies them, written first into its profile.
    CriticalSectionLock lock(m_previewLock);
    const std::string storeID = m_pending.StoreFileID();
    const std::string effectiveID = fileID.empty() ? GetSentFileID() : fileID;
    HeldRef<PLRFileInfo> info(GetFileInfo(effectiveID));
    // Nothing to copy from a file the registry does not know.
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    // Written only when the profile does not hold what is shown yet: one that does is copied by
    // reading alone, so that a profile the user may not write still copies.
    const bool unwritten = m_pending.IsChanged() || info->m_attachedProfile != 1;
    if (effectiveID == storeID && info->m_fileType == PLR_FILE_ORW && unwritten) {
        const bool unreadable = ProfileUnreadableNow(*info.get());
        const RCNVResultCode stored = RCNV_AttachProfile(0, info->getFilePath().c_str());
        if (stored != RCNV_OK) {
            if (storeFailed != nullptr)
                *storeFailed = true;
            return stored;
        }
        TellProfileTrashed(info->getFilePath(), unreadable);
        if (Inspect(info->m_folder, info->m_fileName, info->m_rejected) != RCNV_OK)
            return MC_ERR_NOT_REGISTERED;
        if (PLRFileInfo* refreshed = GetFileInfo(effectiveID))
            info.reset(refreshed);
        // The file holds the settings now: nothing is pending.
        m_pending.FileSettingsLoaded(false, effectiveID);
    }
    const RCNVResultCode cleared = RCNV_ClearCopiedProfile();
    ReadCopiedProfile();
    if (cleared != RCNV_OK && cleared != RCNV_ERR_STATE)
        return cleared;
    if (info->m_attachedProfile != 1)
        return MC_ERR_NO_ATTACHED_PROFILE;
    const RCNVResultCode copied = RCNV_CopyAttachedProfile(info->getFilePath().c_str());
    ReadCopiedProfile();
    return copied;
}

int64_t MainController::PasteAttachedProfile(const std::string& fileID) {
    CriticalSectionLock lock(m_previewLock);
    const std::string storeID = m_pending.StoreFileID();
    const std::string effectiveID = fileID.empty() ? GetSentFileID() : fileID;
    HeldRef<PLRFileInfo> info(GetFileInfo(effectiveID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    const std::string fullPath = info->getFilePath();
    RCNV_RejectedSettings rejected{};
    const bool unreadable = ProfileUnreadableNow(*info.get());
    int64_t result = RCNV_PasteAttachedProfile(fullPath.c_str(), &rejected);
    if (result != RCNV_OK)
        return result;
    TellProfileTrashed(info->getFilePath(), unreadable);
    SetRejectedFlag(info.get(), rejected);
    if (info->m_fileType != PLR_FILE_ORW)
        return RCNV_OK;
    // Into the store only when it holds the file pasted to; another file's pending state is not
    // this file's.
    const bool inStore = effectiveID == storeID;
    if (inStore) {
        result = RCNV_LoadAttachedProfile(fullPath.c_str());
        if (result != RCNV_OK)
            return result;
    }
    result = Inspect(info->m_folder, info->m_fileName, info->m_rejected);
    if (inStore)
        m_pending.ProfileLoaded();
    return result;
}

int64_t MainController::LoadRegisteredProfile(const std::string& folder, const std::string& label) {
    CriticalSectionLock lock(m_previewLock);
    RCNV_RejectedSettings rejected{};
    const RCNVResultCode result = RCNV_LoadRegisteredProfile(folder.c_str(), label.c_str(), &rejected);
    if (result != RCNV_OK)
        return result;
    HeldRef<PLRFileInfo> info(GetFileInfo(m_pending.StoreFileID()));
    if (info)
        SetRejectedFlag(info.get(), rejected);
    m_pending.Edit(false);
    return RCNV_OK;
}

int64_t MainController::RegisterProfile(const std::string& folder, const std::string& label) {
    return MakeOverStore([&] { return RCNV_RegisterProfile(folder.c_str(), label.c_str()); });
}

int64_t MainController::RegisteredProfileWriteRefusal(const std::string& folder, const std::string& label) {
    return WriteRefusalResult(
        FindWriteRefusal(JoinPath(RegisteredProfileFolder(folder, label), label + ".VQ1")));
}

int64_t MainController::RenameRegisteredProfile(const std::string& folder, const std::string& oldLabel,
                                                const std::string& newLabel) {
    return RCNV_RenameRegisteredProfile(folder.c_str(), oldLabel.c_str(), oldLabel.c_str(), newLabel.c_str());
}

int64_t MainController::DeleteRegisteredProfile(const std::string& folder, const std::string& label) {
    return RCNV_DeleteRegisteredProfile(folder.c_str(), label.c_str());
}

int64_t MainController::ApplyRegisteredProfile(const std::string& folder, const std::string& label,
                                               const std::string& fileID, ApplyStep* failedStep) {
    if (failedStep != nullptr)
        *failedStep = ApplyStep::None;
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (!info)
        return MC_ERR_NOT_REGISTERED;
    RCNV_RejectedSettings rejected{};
    const std::string path = info->getFilePath();
    const bool unreadable = ProfileUnreadableNow(*info.get());
    const RCNVResultCode result =
        RCNV_ApplyRegisteredProfile(folder.c_str(), label.c_str(), path.c_str(), &rejected);
    if (result == RCNV_OK) {
        TellProfileTrashed(info->getFilePath(), unreadable);
        info->m_unreadableProfile = 0;
        SetRejectedFlag(info.get(), rejected);
        info->m_attachedProfile = 1;
    } else if (failedStep != nullptr) {
        *failedStep = FailedApplyStep(result, path, &folder, &label);
    }
    return result;
}

ApplyStep MainController::FailedApplyStep(int64_t result, const std::string& imagePath,
                                          const std::string* profileFolder, const std::string* label) {
    if (result == RCNV_ERR_WRITE)
        return ApplyStep::TargetWrite;
    if (result != RCNV_ERR_FILE_OPEN && result != RCNV_ERR_FILE_READ)
        return ApplyStep::None;
    if (profileFolder != nullptr && label != nullptr) {
        std::vector<std::string> labels;
        if (EnumRegisteredProfile(*profileFolder, labels) != RCNV_OK ||
            std::find(labels.begin(), labels.end(), *label) == labels.end())
            return ApplyStep::SourceRead;
    }
    const int image = open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (image < 0)
        return ApplyStep::TargetRead;
    close(image);
    if (result == RCNV_ERR_FILE_OPEN)
        return ApplyStep::TargetWrite;
    // Unreadable, yet the image opens and was inspected when registered: the profile it came from
    // is the likelier one; a slot has no file to read.
    return profileFolder != nullptr ? ApplyStep::SourceRead : ApplyStep::TargetRead;
}

int64_t MainController::EnumRegisteredProfile(const std::string& folder, std::vector<std::string>& labels) {
    PLR_TRACE();
    return ListRegisteredProfiles(&RCNV_EnumRegisteredProfile, folder, labels);
}

int64_t MainController::EnumUnreadableRegisteredProfile(const std::string& folder,
                                                        std::vector<std::string>& names) {
    return ListRegisteredProfiles(&RCNV_EnumUnreadableRegisteredProfile, folder, names);
}

bool MainController::IsRegisteredProfileNameUsed(const std::string& folder, const std::string& name) {
    std::vector<std::string> names;
    EnumRegisteredProfile(folder, names);
    EnumUnreadableRegisteredProfile(folder, names);
    if (FindNameIgnoreCase(name, names))
        return true;
    // A file the lists leave out (another model's profile among these) is replaced by a save too.
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(RegisteredProfileFolder(folder, name), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path entry = it->path();
        if (strcasecmp(entry.extension().c_str(), ".VQ1") == 0 &&
            FindNameIgnoreCase(entry.stem().string(), {name}))
            return true;
    }
    return false;
}

std::string MainController::MakeUniqueProfileName(const std::string& folder, const std::string& baseName,
                                                  uint32_t firstNumber) {
    std::vector<std::string> labels;
    EnumRegisteredProfile(folder, labels);
    EnumUnreadableRegisteredProfile(folder, labels);
    for (uint64_t number = firstNumber;; ++number) {
        std::string candidate = baseName + std::to_string(number);
        if (!FindNameIgnoreCase(candidate, labels))
            return candidate;
    }
}

bool MainController::CheckCopiedProfile() {
    ThreadObserveCamera* monitor = m_threadObserveCamera;
    if (monitor == nullptr || !monitor->isConnected())
        return false;
    return m_profileCopied.load();
}

void MainController::ReadCopiedProfile() {
    long copied = 0;
    m_profileCopied.store(RCNV_CheckCopiedProfile(&copied) == RCNV_OK && copied == 1);
}
