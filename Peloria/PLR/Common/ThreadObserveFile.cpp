#include "ThreadObserveFile.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "ActiveImageRecollection.h"
#include "DebugLog.h"
#include "FileController.h"
#include "MainController.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "RCNV.h"
#include "TestLogger.h"

std::atomic<int32_t> g_observeTotalCount{0};
std::atomic<int32_t> g_observeDoneCount{0};

namespace {

constexpr uint64_t kHoldStepMs = 500;
constexpr uint64_t kTokenPollMs = 50;
constexpr uint32_t kRecollectionSavePasses = 60;
// New files of a pass reported one by one; beyond that every n-th.
constexpr uint64_t kReloadEach = 50;
// Slice of the main run loop while a stop waits for the thread on the main thread.
constexpr double kFileObserverMainThreadSlice = 0.01;

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string UpperTail(const std::string& name, size_t length) {
    std::string tail = name.substr(name.size() - length);
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail;
}

void LogSelectFolder(bool ok, const std::string& path) {
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogSelectFolder(ok, path);
}

// A registry lookup's reference, released on every path.
struct HeldInfo {
    explicit HeldInfo(PLRFileInfo* held) : info(held) {}
    ~HeldInfo() {
        if (info != nullptr)
            info->Release();
    }
    HeldInfo(const HeldInfo&) = delete;
    HeldInfo& operator=(const HeldInfo&) = delete;
    PLRFileInfo* info;
};

// The application's own: the main controller inspects; a vanished file's profile goes to the Trash,
// where a file renamed or moved outside finds its edits again.
class MainControllerHost : public ObserveFileHost {
public:
    int64_t Inspect(const std::string& folder, const std::string& name) override {
        return MainController::GetInstance().Inspect(folder, name, 0);
    }
    void CancelUpdate() override { MainController::GetInstance().CancelUpdate(); }
    int64_t TrashAttachedProfile(const std::string& imagePath) override {
        const std::string profile = AttachedProfilePath(imagePath);
        std::error_code error;
        if (profile.empty() || !std::filesystem::exists(std::filesystem::symlink_status(profile, error)))
            return 0;
        return Platform::MoveToTrash(profile) ? 0 : 1;
    }
    bool FollowProfile(const std::string& fileID) override {
        return MainController::GetInstance().FollowProfileOnDisk(fileID);
    }
    int64_t ConfiguredInterval() override {
        PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
        return preferences != nullptr ? preferences->m_preferenceConfig->FolderMonitoringInterval.load()
                                      : PreferenceConfig().FolderMonitoringInterval.load();
    }
};

MainControllerHost g_mainControllerHost;

} // namespace

ThreadObserveFile::ThreadObserveFile() : ThreadObserveFile(g_mainControllerHost) {}

ThreadObserveFile::ThreadObserveFile(ObserveFileHost& host)
    : m_host(host), m_stopEvent(CreateEvent(nullptr, true, false, nullptr)),
      m_runEvent(CreateEvent(nullptr, true, true, nullptr)), m_interval(host.ConfiguredInterval()),
      m_wakeEvent(CreateEvent(nullptr, false, true, nullptr)) {
    g_observeTotalCount = 0;
    g_observeDoneCount = 0;
}

ThreadObserveFile::~ThreadObserveFile() {
    CloseHandle(m_stopEvent);
    CloseHandle(m_runEvent);
    CloseHandle(m_wakeEvent);
}

bool ThreadObserveFile::StartObserveThread(FileController* fileController) {
    // A second thread would outlive the handle that stops it.
    if (m_threadHandle != nullptr || m_stopped.load())
        return false;
    m_fileController = fileController;
    m_threadHandle = CreateThread(nullptr, 0, ThreadFileMonitoring, this, 0, nullptr);
    return m_threadHandle != nullptr;
}

void ThreadObserveFile::PauseObserve() {
    ResetEvent(m_runEvent);
    m_cancel = true;
}

void ThreadObserveFile::ResumeObserve() {
    // Cleared first: a pass woken by this resume must not see the old cancel and drop the wake.
    m_cancel = false;
    SetEvent(m_wakeEvent);
    SetEvent(m_runEvent);
}

PauseToken ThreadObserveFile::PauseObserveToken() {
    return m_pauseTokens.Pause();
}

void ThreadObserveFile::StopObserve() {
    // The stop is signalled before the wake: a pass that takes the wake sees the stop when it loops,
    // instead of waiting a whole interval for a wake that was already spent.
    SetEvent(m_stopEvent);
    m_cancel = false;
    SetEvent(m_wakeEvent);
    SetEvent(m_runEvent);
    if (m_threadHandle == nullptr)
        return;
    m_stopped = true;
    if (Platform::IsMainThread()) {
        // The callback may be waiting for work on the main thread.
        while (WaitForSingleObject(m_threadHandle, 0) == WAIT_TIMEOUT)
            Platform::RunFor(kFileObserverMainThreadSlice);
    } else {
        WaitForSingleObject(m_threadHandle, INFINITE);
    }
    CloseHandle(m_threadHandle);
    m_threadHandle = nullptr;
}

PauseToken ThreadObserveFile::HoldObserveToken() {
    return m_holdTokens.Pause();
}

void ThreadObserveFile::SetObserveInterval(int64_t milliseconds) {
    m_interval = milliseconds;
}

void ThreadObserveFile::SetObserveCallback(NotifyCallback callback, void* userParam) {
    m_userParam = userParam;
    m_callback = callback;
    SetEvent(m_wakeEvent);
}

bool ThreadObserveFile::setFolderPath(const std::string& path) {
    const bool isDir = IsDirectory(path);
    if (!isDir)
        LogSelectFolder(false, path);
    const std::string previous = FolderPath();
    if (path != previous) {
        g_observeTotalCount = 0;
        g_observeDoneCount = 0;
        // Leaving a folder empties the list. The first folder leaves none: what the registry holds
        // then was opened at launch, of this folder, and since passes skip the files the registry
        // knows, a record dropped from the list here would never come back to it.
        FileController* registry = m_fileController.load();
        if (registry != nullptr && !previous.empty())
            registry->ClearDisplayList();
        if (isDir)
            LogSelectFolder(true, path);
    }
    {
        CriticalSectionLock lock(m_pathLock);
        m_folderPath = path;
        m_folderChanged = true;
    }
    PLR_TRACE_LOG("change target folder ---> cancel update");
    m_host.CancelUpdate();
    return isDir;
}

bool ThreadObserveFile::GetObserveFileType(const std::string& name, int& kind) {
    kind = PLR_FILE_OTHER;
    if (name.size() < 4)
        return false;
    const std::string four = UpperTail(name, 4);
    if (four == "HEIC" || four == "HEIF")
        kind = PLR_FILE_HEIF;
    else if (four == "TIFF")
        kind = PLR_FILE_TIFF;
    else if (four == "JPEG")
        kind = PLR_FILE_JPEG;
    else {
        const std::string three = UpperTail(name, 3);
        if (three == "ORW")
            kind = PLR_FILE_ORW;
        else if (three == "JPG")
            kind = PLR_FILE_JPEG;
        else if (three == "TIF")
            kind = PLR_FILE_TIFF;
        else if (three == "HIF")
            kind = PLR_FILE_HEIF;
    }
    return kind != PLR_FILE_OTHER;
}

bool ThreadObserveFile::CanOpenFile(const std::string& path) {
    return IsFileExist(path);
}

bool ThreadObserveFile::ListFolder(const std::string& folder, const EntryVisitor& visit) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if (!visit(it->path().filename().string(), it->is_directory(kindError)))
            return true;
    }
    return !error;
}

void* ThreadObserveFile::ThreadFileMonitoring(void* parameter) {
    static_cast<ThreadObserveFile*>(parameter)->Run();
    return nullptr;
}

std::string ThreadObserveFile::FolderPath() {
    CriticalSectionLock lock(m_pathLock);
    return m_folderPath;
}

bool ThreadObserveFile::ShouldAbandon(const std::string& folder) {
    return WaitForSingleObject(m_stopEvent, 0) != WAIT_TIMEOUT || m_cancel.load() ||
           m_pauseTokens.IsPaused() || FolderPath() != folder;
}

void ThreadObserveFile::Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (NotifyCallback callback = m_callback.load())
        callback(code, m_userParam.load(), arg1, arg2, arg3);
}

bool ThreadObserveFile::ParkWhileTokens() {
    if (!m_pauseTokens.IsPaused())
        return false;
    while (m_pauseTokens.IsPaused() && WaitForSingleObject(m_stopEvent, kTokenPollMs) == WAIT_TIMEOUT) {
    }
    // The pass after the last token starts at once.
    SetEvent(m_wakeEvent);
    return true;
}

void ThreadObserveFile::Run() {
    uint32_t passes = 0;
    for (;;) {
        // A failed test counts as a stop.
        if (WaitForSingleObject(m_stopEvent, 0) != WAIT_TIMEOUT) {
            ResetEvent(m_runEvent);
            ResetEvent(m_stopEvent);
            return;
        }
        if (++passes % kRecollectionSavePasses == 0) {
            if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
                recollection->Save();
        }
        WaitForSingleObject(m_runEvent, INFINITE);
        if (ParkWhileTokens())
            continue;
        // A negative interval waits without limit, as the handle layer reads it.
        WaitForSingleObject(m_wakeEvent, static_cast<uint64_t>(m_interval.load()));
        if (ParkWhileTokens())
            continue;
        if (m_callback.load() == nullptr)
            continue;
        ObservePass();
    }
}

void ThreadObserveFile::ObservePass() {
    const std::string folder = FolderPath();
    PLR_TRACE_LOG("set folderPath[%s]", folder.c_str());
    if (folder.empty() || folder[0] == '*')
        return;
    PLR_TRACE_LOG("check exist folderPath[%s]", folder.c_str());
    if (!IsDirectory(folder)) {
        Notify(NOTIFY_FOLDER_INVALID, reinterpret_cast<intptr_t>(folder.c_str()), 0, 0);
        return;
    }
    if (m_folderChanged.load()) {
        PLR_TRACE_LOG("changed search folder");
        Notify(NOTIFY_FOLDER_SEARCH_PROGRESS, reinterpret_cast<intptr_t>(folder.c_str()), 0, 0);
    }

    // ORW files first, newest listed first, so each is registered before the files of its shot;
    // the others in listing order.
    std::vector<std::string> orwNames;
    std::vector<std::string> otherNames;
    bool abandoned = false;
    const bool listed = ListFolder(folder, [&](const std::string& name, bool isDirectory) {
        if (ShouldAbandon(folder)) {
            abandoned = true;
            return false;
        }
        int kind = PLR_FILE_OTHER;
        if (isDirectory || !GetObserveFileType(name, kind))
            return true;
        (kind == PLR_FILE_ORW ? orwNames : otherNames).push_back(name);
        return true;
    });
    if (abandoned || ShouldAbandon(folder))
        return;

    uint64_t counts[2] = {0, 0}; // added, removed
    // A folder that cannot be listed is not an empty one: its records stay and no profile is
    // deleted on its account.
    if (listed) {
        std::vector<std::string> names(orwNames.rbegin(), orwNames.rend());
        names.insert(names.end(), otherNames.begin(), otherNames.end());
        g_observeTotalCount = static_cast<int32_t>(names.size());
        FileController* registry = m_fileController.load();
        if (registry == nullptr)
            return;
        std::unordered_set<std::string> seen;
        for (const std::string& name : names) {
            if (ShouldAbandon(folder))
                return;
            while (m_holdTokens.IsPaused()) {
                if (ShouldAbandon(folder))
                    return;
                WaitForSingleObject(m_stopEvent, kHoldStepMs);
            }
            if (ShouldAbandon(folder))
                return;
            Sleep(0);
            std::string id = MakeFileID(folder, name);
            seen.insert(id);
            // Gone since the listing: its record goes with the vanished ones.
            if (id.empty())
                continue;
            const std::string fullPath = JoinPath(folder, name);
            HeldInfo found(registry->GetFileInfoByPath(fullPath));
            if (found.info == nullptr) {
                const int64_t result = m_host.Inspect(folder, name);
                ++g_observeDoneCount;
                if (result != 0) {
                    Notify(NOTIFY_FILE_ERROR, static_cast<intptr_t>(result),
                           reinterpret_cast<intptr_t>(folder.c_str()),
                           reinterpret_cast<intptr_t>(name.c_str()));
                } else {
                    const uint64_t added = ++counts[0];
                    if (added <= kReloadEach || added % kReloadEach == 0)
                        Notify(NOTIFY_RELOAD_THUMBNAILS, reinterpret_cast<intptr_t>(&id), 0, 0);
                }
            } else if (found.info->m_fileID != id) {
                const std::string oldID = found.info->m_fileID;
                const std::string recordPath = found.info->getFilePath();
                registry->RemoveFileInfo(oldID, found.info);
                if (m_host.Inspect(folder, name) == 0) {
                    HeldInfo updated(registry->GetFileInfoByPath(recordPath));
                    if (updated.info != nullptr) {
                        std::string newID = updated.info->m_fileID;
                        seen.erase(id);
                        seen.insert(newID);
                        Notify(NOTIFY_FILE_UPDATED, reinterpret_cast<intptr_t>(&oldID),
                               reinterpret_cast<intptr_t>(&newID), 0);
                    } else {
                        PLR_TRACE_LOG("Failed to get the updated FileInfo.");
                    }
                }
            } else if (found.info->m_profileStamp.Get() != AttachedProfileStamp(fullPath) &&
                       m_host.FollowProfile(id)) {
                // The image is as it was; its profile was written, replaced or removed outside.
                Notify(NOTIFY_FILE_UPDATED, reinterpret_cast<intptr_t>(&id), reinterpret_cast<intptr_t>(&id),
                       0);
            }
        }
        if (ShouldAbandon(folder))
            return;

        PLRFileInfoArray* records = registry->SearchFileInfo(SortOrder.load(), 3);
        for (int index = 0; records != nullptr && index < records->count(); ++index) {
            if (ShouldAbandon(folder))
                break;
            PLRFileInfo* record = records->getAt(index);
            if (seen.contains(record->m_fileID))
                continue;
            const std::string path = JoinPath(record->m_folder, record->m_fileName);
            if (record->m_attachedProfile == 1 && !CanOpenFile(path)) {
                if (m_host.TrashAttachedProfile(path) != 0)
                    Notify(NOTIFY_PROFILE_DELETE_FAILED, reinterpret_cast<intptr_t>(path.c_str()), 0, 0);
            }
            // The files opened since the records were read may be registered again under the
            // same IDs; those records stay.
            registry->RemoveFileInfo(record->m_fileID, record);
            ++counts[1];
        }
        if (counts[1] != 0)
            Notify(NOTIFY_THUMBNAILS_CHANGED, 0, 0, 0);
        if (records != nullptr)
            records->Release();
    }

    if (ShouldAbandon(folder))
        return;
    if (counts[0] != 0 || counts[1] != 0)
        Notify(NOTIFY_FILES_CHANGED, reinterpret_cast<intptr_t>(counts), 0, 0);
    if (m_folderChanged.load()) {
        PLR_TRACE_LOG("changed search folder finish[%s]", folder.c_str());
        // Cleared first, and only for the folder searched: a folder set since the path test, or while
        // the receiver handles the report, keeps its own search report.
        {
            CriticalSectionLock lock(m_pathLock);
            if (m_folderPath == folder)
                m_folderChanged = false;
        }
        Notify(NOTIFY_FOLDER_SEARCH_FINISHED, reinterpret_cast<intptr_t>(folder.c_str()), 0, 0);
    }
}
