#include "MainController.h"

#include <sys/stat.h>

#include <cstring>

#include "ActiveImageRecollection.h"
#include "DebugLog.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "PathUtility.h"
#include "PreferenceController.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"

namespace {

constexpr int32_t kRecollectionCapacity = 500;
constexpr uint32_t kProgressEvery = 50;
constexpr uint32_t kProgressFirst = 50;

// Copies the text into the record's field with its terminator; false (field untouched) when it does
// not fit, so a folder is never cut into another one.
template <size_t N> bool FillField(char (&field)[N], const std::string& text) {
    if (text.size() >= N)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

MainController& MainController::GetInstance() {
    static MainController instance;
    return instance;
}

MainController::MainController() {
    m_pending.SetStoreFileObserver([this] { Notify(NOTIFY_STORE_FILE_CHANGED, 0, 0, 0); });
}

MainController::~MainController() = default;

int64_t MainController::Init() {
    PLR_TRACE();
    // A controller that is already running keeps its objects; only End starts a new cycle.
    if (m_initialized.load())
        return RCNV_OK;
    RCNV_LibrarySettings settings;
    std::memset(&settings, 0, sizeof settings);
    // The version text is a name: a long one is cut at the field's end. A folder that does not fit
    // is refused rather than cut, since a cut path names another folder.
    const std::string version = GetAppVerString();
    std::memcpy(settings.strSoftwareName, version.data(),
                std::min(version.size(), sizeof settings.strSoftwareName - 1));
    const std::string logFolder = GetDebugFolderPath(GetAppFolderPath(), GetDesktopPath().c_str()) + "ovdbg";
    if (!FillField(settings.strLogFolderPath, logFolder) ||
        !FillField(settings.strSecondFolderPath, GetAppSupportPath())) {
        PLR_TRACE_LOG("Error RCNV_Init Return Code = 0x%08x", static_cast<unsigned>(RCNV_ERR_PARAM));
        return RCNV_ERR_PARAM;
    }
    const RCNVResultCode result = RCNV_Init(&settings);
    if (result != RCNV_OK && result != RCNV_ERR_STATE) {
        PLR_TRACE_LOG("Error RCNV_Init Return Code = 0x%08x", static_cast<unsigned>(result));
        return result;
    }
    m_updateCount.exchange(0);
    m_pending.Reset();
    ReadCopiedProfile();
    m_fileController = new FileController;
    m_imageController = new ImageController;
    m_preferenceController = new PreferenceController;
    m_closing.store(false);
    m_libraryExited.store(false);
    m_preferenceController->loadLayout();
    m_preferenceController->loadConfig();
    PreferenceConfig* config = m_preferenceController->m_preferenceConfig;
    ActiveImageRecollection::Create(kRecollectionCapacity, [config] { return config->ActiveFilePath.Get(); });
    ActiveImageRecollection::GetInstance()->Load();
    SortOrder = static_cast<uint32_t>(m_preferenceController->m_preferenceLayout->SortCondition.load());
    FilterCondition = m_preferenceController->m_preferenceLayout->FilteringCondition.load();
    CreateFolderObserver();
    m_threadObserveCamera = new ThreadObserveCamera;
    m_initialized.store(true);
    return RCNV_OK;
}

int64_t MainController::End() {
    PLR_TRACE();
    // A second End finds the controller uninitialised and is ignored.
    if (!m_initialized.exchange(false)) {
        PLR_TRACE_LOG("\tMainController not initialized.");
        return RCNV_OK;
    }
    if (m_threadObserveCamera != nullptr) {
        m_threadObserveCamera->stop();
        delete m_threadObserveCamera;
        m_threadObserveCamera = nullptr;
    }
    DeleteFolderObserver();
    {
        CriticalSectionLock lock(m_registryLock);
        delete m_fileController;
        m_fileController = nullptr;
    }
    if (m_imageController != nullptr)
        m_imageController->Release();
    m_imageController = nullptr;
    // The store outlives the configuration that seeds it.
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
        recollection->SetActiveFilePathSource({});
    delete m_preferenceController;
    m_preferenceController = nullptr;
    RCNVResultCode result;
    {
        CriticalSectionLock lock(m_libraryLock);
        PLR_TRACE_LOG("\tLib Exit");
        result = RCNV_Exit();
        m_libraryExited.store(true);
        m_profileCopied.store(false);
    }
    return result;
}

// Created once the configuration is loaded: it takes its interval from it. The application starts it.
void MainController::CreateFolderObserver() {
    m_threadObserveFile = new ThreadObserveFile;
}

void MainController::DeleteFolderObserver() {
    if (m_threadObserveFile == nullptr)
        return;
    m_threadObserveFile->StopObserve();
    delete m_threadObserveFile;
    m_threadObserveFile = nullptr;
}

void MainController::SetCallback(NotifyCallback callback, void* userParam) {
    m_userParam.store(userParam);
    m_callback.store(callback);
}

std::string MainController::GetSentFileID() const {
    return m_pending.SentFileID();
}

void MainController::SetSentFileID(const std::string& fileID) {
    m_pending.SetSentFileID(fileID);
}

void MainController::Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (NotifyCallback callback = m_callback.load())
        callback(code, m_userParam.load(), arg1, arg2, arg3);
}

PLRFileInfo* MainController::GetFileInfo(const std::string& fileID) const {
    FileController* registry = m_fileController;
    return registry != nullptr ? registry->GetFileInfo(fileID) : nullptr;
}

void MainController::ReleaseUpdateTurn() {
    uint32_t count = m_updateCount.load();
    while (count > 0 && !m_updateCount.compare_exchange_weak(count, count - 1)) {
    }
}

bool MainController::TakeUpdateTurn() {
    if (m_updateCount.fetch_add(1) == 0)
        return true;
    ReleaseUpdateTurn();
    return false;
}

void MainController::CancelUpdate() {
    ReleaseUpdateTurn();
}

int64_t MainController::Inspect(const std::string& folder, const std::string& name, uint8_t rejected) {
    return Inspect(folder, name, rejected, std::string(), {});
}

int64_t MainController::Inspect(const std::string& folder, const std::string& name, uint8_t rejected,
                                const std::string& replacedFileID,
                                const std::function<void(const std::string& fileID)>& registered) {
    HeldRef<PLRFileInfo> info(new PLRFileInfo);
    info->m_fileID = MakeFileID(folder, name);
    info->m_folder = folder;
    info->m_fileName = name;
    info->updateAttributes();
    if (info->m_fileType == PLR_FILE_OTHER || m_closing.load())
        return MC_ERR_NOT_REGISTERED;
    // Taken before the library reads the profile: a change while it reads is seen at the next look.
    info->m_profileStamp = AttachedProfileStamp(info->getFilePath());
    long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
    char orgFileName[1024] = {};
    PLR_TRACE_LOG("-->RCNV_Inspect [%s]", name.c_str());
    RCNVResultCode result;
    _RCNV_OBJECT_INFO objectInfo{};
    {
        CriticalSectionLock lock(m_libraryLock);
        if (m_libraryExited.load())
            result = RCNV_ERR_LOADLIB_FAIL;
        else
            result = RCNV_Inspect(info->getFilePath().c_str(), &support, &attached, orgFileName, &angle,
                                  &fileError, &objectInfo, &reserved2, &reserved3);
    }
    info->m_objectInfo = PLRObjectInfo(objectInfo);
    PLR_TRACE_LOG("<--RCNV_Inspect");
    // A file the library cannot inspect is shown as not convertible; an unreadable profile keeps
    // what the library found.
    if (result != RCNV_OK && result != RCNV_ERR_PROFILE)
        support = 0;
    info->updateAttributes();
    info->m_supportCode = support;
    info->m_attachedProfile = attached;
    // A folder in the profile's place holds no settings: it stays a place the profile cannot be
    // written to.
    struct stat place {};
    const bool folderInPlace =
        stat(AttachedProfilePath(info->getFilePath()).c_str(), &place) == 0 && S_ISDIR(place.st_mode);
    info->m_unreadableProfile = result == RCNV_ERR_PROFILE && !folderInPlace ? 1 : 0;
    info->m_angle = angle;
    info->m_rejected = rejected;
    info->m_orgFileName = ObjectInfoText(orgFileName);
    {
        CriticalSectionLock lock(m_registryLock);
        if (m_fileController == nullptr)
            return RCNV_OK;
        if (replacedFileID.empty()) {
            // The file changed since its ID was taken (a rating written meanwhile): its new ID is
            // registered by whoever changed it, and the old one must not come back beside it.
            if (MakeFileID(folder, name) != info->m_fileID)
                return RCNV_OK;
            m_fileController->AddFileInfo(info.get());
        } else
            m_fileController->RenameFileInfo(replacedFileID, info.get(), [&] {
                if (registered)
                    registered(info->m_fileID);
            });
    }
    return RCNV_OK;
}

int64_t MainController::UpdateFileInfo() {
    PLR_TRACE();
    if (!TakeUpdateTurn())
        return RCNV_OK;
    int64_t result = RCNV_OK;
    FileController* registry = m_fileController;
    HeldRef<PLRFileInfoArray> list(registry != nullptr ? registry->SearchFileInfo(SortOrder.load(), 3)
                                                       : nullptr);
    const int count = list ? list->count() : 0;
    for (int index = 0; index < count; ++index) {
        PLRFileInfo* info = list->getAt(index);
        result = Inspect(info->m_folder, info->m_fileName, info->m_rejected);
        const auto position = static_cast<uint32_t>(index);
        if (position <= kProgressFirst || position % kProgressEvery == 0)
            Notify(NOTIFY_UPDATE_PROGRESS, 0, 0, 0);
        if (m_updateCount.load() != 1) {
            // The cancel has taken the turn back already.
            return MC_ERR_UPDATE_CANCELLED;
        }
    }
    list.reset();
    ReleaseUpdateTurn();
    return result;
}

void MainController::ClearAllRejectedFlags() {
    if (!TakeUpdateTurn())
        return;
    FileController* registry = m_fileController;
    HeldRef<PLRFileInfoArray> list(registry != nullptr ? registry->SearchFileInfo(SortOrder.load(), 3)
                                                       : nullptr);
    for (int index = 0; list && index < list->count(); ++index)
        ClearRejectedFlag(list->getAt(index)->m_fileID);
    list.reset();
    ReleaseUpdateTurn();
}

void MainController::ClearRejectedFlag(const std::string& fileID) {
    HeldRef<PLRFileInfo> info(GetFileInfo(fileID));
    if (info)
        info->m_rejected = 0;
}

int64_t MainController::ChangeFileID(const std::string& oldFileID, const std::string& newFileID) {
    // The current image follows its file to the ID it is registered under, at the moment that
    // record replaces the old one; when the registry has already dropped the old record, to the new
    // ID, so that a pending edit still finds the file.
    auto follow = [this, &oldFileID](const std::string& fileID) { m_pending.FileRenamed(oldFileID, fileID); };
    HeldRef<PLRFileInfo> info(GetFileInfo(oldFileID));
    if (!info) {
        follow(newFileID);
        return MC_ERR_UNKNOWN_FILEID;
    }
    // A new record in the old one's place rather than a new ID written into a record that other
    // threads read.
    return Inspect(info->m_folder, info->m_fileName, info->m_rejected, oldFileID, follow);
}

PLRFileInfo* MainController::GetSentFileInfo(std::string& sentID) const {
    // A rename moves the sent ID as it replaces the record, under the registry's lock: a lookup that
    // misses reads the ID again rather than taking the file for gone.
    for (int attempt = 0; attempt < 3; ++attempt) {
        sentID = GetSentFileID();
        if (PLRFileInfo* info = GetFileInfo(sentID))
            return info;
        if (GetSentFileID() == sentID)
            return nullptr;
    }
    return nullptr;
}

void MainController::SetRejectedFlag(PLRFileInfo* info, const RCNV_RejectedSettings& rejected) {
    long flags[sizeof(RCNV_RejectedSettings) / sizeof(long)];
    std::memcpy(flags, &rejected, sizeof flags);
    uint8_t any = 0;
    for (long flag : flags)
        any |= flag == 1 ? 1 : 0;
    info->m_rejected = any;
}
