/*
 * Remembers the last active image of each folder, most recently used first, and keeps the list in
 * a property list file. Select finds a folder's record, moves it to the front and makes it
 * current; SetActiveImage and GetActiveImage work through it. Load rebuilds the list from the
 * file, and Save writes it when it differs from what the file holds. Select, RemoveFirstOfFolder
 * and LoadFile take no lock themselves, so their callers must hold it. LoadFile calls
 * SetActiveImage, which locks again, so the lock must allow re-entry by the same thread.
 */
#include "ActiveImageRecollection.h"

#include "DebugLog.h"
#include "PathFunctions.h"
#include "PathUtility.h"
#include "PropertyList.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kMaxNum = "MaxNum";
constexpr int32_t kDefaultMaxNum = 500;

void TraceCreation(const void* store, const std::string& text) {
    PLR_TRACE_LOG("CS:%016llXh\t%s", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(store)),
                  text.c_str());
}

// Folder and file name of a stored full path, split at its last "/".
std::pair<std::string, std::string> SplitFullPath(const std::string& fullPath) {
    // "/photos/trip/a.jpg" gives "/photos/trip" and "a.jpg". A path with no "/", or with its only
    // one in front, gives an empty folder, which SetActiveImage ignores.
    const size_t slash = fullPath.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), fullPath};
    return {fullPath.substr(0, slash), fullPath.substr(slash + 1)};
}

} // namespace

std::atomic<ActiveImageRecollection*> ActiveImageRecollection::s_instance{nullptr};

ActiveImageRecollection::ActiveImageRecollection() : m_maxNum(kDefaultMaxNum) {
    TraceCreation(this, "Active Image Recollection");
}

ActiveImageRecollection::ActiveImageRecollection(int32_t maxNum, ActiveFilePathSource activeFilePath)
    : m_maxNum(maxNum), m_activeFilePath(std::move(activeFilePath)) {
    TraceCreation(this, "Active Image Recollection(" + std::to_string(maxNum) + ")");
}

ActiveImageRecollection::~ActiveImageRecollection() {
    Clear();
}

void ActiveImageRecollection::SetActiveFilePathSource(ActiveFilePathSource activeFilePath) {
    CriticalSectionLock lock(m_lock);
    m_activeFilePath = std::move(activeFilePath);
}

ActiveImageRecollection* ActiveImageRecollection::Create(int32_t maxNum,
                                                         ActiveFilePathSource activeFilePath) {
    // The former store is deleted here, so pointers obtained earlier from GetInstance must not be
    // used afterwards.
    Destroy();
    auto* store = new ActiveImageRecollection(maxNum, std::move(activeFilePath));
    s_instance = store;
    return store;
}

void ActiveImageRecollection::Destroy() {
    // The exchange hands the pointer to one caller only, so two calls cannot delete the same
    // store.
    delete s_instance.exchange(nullptr);
}

ActiveImageRecollection* ActiveImageRecollection::GetInstance() {
    return s_instance.load();
}

std::string ActiveImageRecollection::FilePath() {
    return JoinPath(GetAppSupportPath(), "ActiveImageRecollection.plist");
}

void ActiveImageRecollection::Clear() {
    CriticalSectionLock lock(m_lock);
    for (ActiveImageInfo* info : m_entries)
        info->Release();
    m_entries.clear();
    // The current record carries a second reference besides the list's, so it is released
    // separately.
    if (m_current != nullptr) {
        m_current->Release();
        m_current = nullptr;
    }
}

size_t ActiveImageRecollection::Count() const {
    CriticalSectionLock lock(m_lock);
    return m_entries.size();
}

int32_t ActiveImageRecollection::GetMaxNum() const {
    CriticalSectionLock lock(m_lock);
    return m_maxNum;
}

ActiveImageInfoList ActiveImageRecollection::GetList() const {
    CriticalSectionLock lock(m_lock);
    // The list takes its own references, so its records outlive their removal from the store; a
    // later rename still shows in them, as they are shared.
    ActiveImageInfoList list;
    for (ActiveImageInfo* info : m_entries)
        list.Add(info);
    return list;
}

void ActiveImageRecollection::RemoveFirstOfFolder(const std::string& folder) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](ActiveImageInfo* info) { return info->FolderPath() == folder; });
    if (found == m_entries.end())
        return;
    ActiveImageInfo* info = *found;
    m_entries.erase(found);
    info->Release();
}

ActiveImageInfo* ActiveImageRecollection::Select(const std::string& folder) {
    // An empty folder means "forget the current one": its record leaves the list and nothing is
    // current any more.
    if (folder.empty()) {
        if (m_current == nullptr)
            return nullptr;
        RemoveFirstOfFolder(m_current->FolderPath());
        m_current->Release();
        m_current = nullptr;
        return nullptr;
    }
    if (m_current != nullptr) {
        // No reference is added for the caller; the pointer relies on the one m_current holds.
        if (m_current->FolderPath() == folder)
            return m_current;
        m_current->Release();
        m_current = nullptr;
    }
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](ActiveImageInfo* info) { return info->FolderPath() == folder; });
    if (found == m_entries.end())
        return nullptr;
    ActiveImageInfo* info = *found;
    // This reference belongs to m_current, apart from the one the list already holds.
    info->AddRef();
    m_current = info;
    // Moves the found record to the front and keeps the order of the others: with C found, A B C
    // becomes C A B.
    std::rotate(m_entries.begin(), found, found + 1);
    // The current record, now first, stays whatever the maximum says.
    const size_t limit = static_cast<size_t>(std::max(m_maxNum, 1));
    // With a maximum of 3, adding D to A B C first makes D A B C, and this loop then drops C, the
    // one unused for longest.
    while (m_entries.size() > limit) {
        m_entries.back()->Release();
        m_entries.pop_back();
    }
    return m_current;
}

ActiveImageInfo* ActiveImageRecollection::SetActiveImage(const std::string& folder,
                                                         const std::string& fileName) {
    CriticalSectionLock lock(m_lock);
    // A record without a folder could not be told from "forget the current folder".
    if (folder.empty())
        return nullptr;
    // An empty file name forgets the folder: the first Select makes it current and the second
    // removes the current record. If the folder is unknown, the first leaves nothing current and
    // the second does nothing.
    if (fileName.empty()) {
        Select(folder);
        Select("");
        return nullptr;
    }
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [&](ActiveImageInfo* info) { return info->FolderPath() == folder; });
    // A new record goes in front so that the Select below finds it and cannot trim it away.
    if (!known)
        m_entries.insert(m_entries.begin(), new ActiveImageInfo(folder, fileName));
    ActiveImageInfo* info = Select(folder);
    if (info != nullptr)
        info->SetFileName(fileName);
    return info;
}

std::string ActiveImageRecollection::GetActiveImage(const std::string& folder) {
    CriticalSectionLock lock(m_lock);
    // Asking also changes the state: the folder becomes current and moves to the front, while an
    // empty or unknown folder leaves nothing current.
    ActiveImageInfo* info = Select(folder);
    if (info == nullptr)
        return std::string();
    std::string fullPath = info->GetFullPath();
    if (!IsFileExist(fullPath)) {
        // The image is gone, so its record is dropped. The reference in m_current keeps info alive
        // through this call, and the Select after it gives that reference up.
        RemoveFirstOfFolder(info->FolderPath());
        Select("");
        return std::string();
    }
    return fullPath;
}

void ActiveImageRecollection::LoadFile() {
    const std::string path = FilePath();
    std::error_code ignored;
    // A missing file is created with just the maximum, then read back below like any other.
    if (!std::filesystem::exists(path, ignored)) {
        std::filesystem::create_directories(GetAppSupportPath(), ignored);
        PlistPtr created(plist_new_dict());
        PlistSetInteger(created.get(), kMaxNum, m_maxNum);
        WritePlistFile(path, created.get());
        // The seeded record reaches the file with the next save.
        if (m_activeFilePath) {
            if (const std::string activeFile = m_activeFilePath(); !activeFile.empty()) {
                const auto [folder, fileName] = SplitFullPath(activeFile);
                SetActiveImage(folder, fileName);
            }
        }
    }
    const PlistPtr dict = ReadPlistStore(path, "STORE_NAME_ACTIVE_IMAGES");
    if (const std::optional<int64_t> stored = PlistInteger(dict.get(), kMaxNum)) {
        m_maxNum = static_cast<int32_t>(*stored);
        // A stored 0 or a missing key means the default of 500. A negative maximum is kept, and no
        // entries are read.
        if (m_maxNum == 0)
            m_maxNum = kDefaultMaxNum;
        if (m_maxNum < 0)
            return;
    } else {
        m_maxNum = kDefaultMaxNum;
    }
    // Only the keys the file holds are visited, whatever MaxNum says; set from the highest index
    // down, so that "0" ends first and current.
    std::vector<std::pair<int32_t, std::string>> found;
    PlistForEach(dict.get(), [&](const char* key, plist_t value) {
        const std::optional<int32_t> index = PlistIndexKey(key, "%d");
        // With a maximum of 3, the keys "0" to "2" are taken and "7" is passed over, as are values
        // that are not strings.
        if (!index || *index >= m_maxNum || plist_get_node_type(value) != PLIST_STRING)
            return;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(value, &length);
        found.emplace_back(*index, text != nullptr ? std::string(text, length) : std::string());
    });
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Each call puts its folder in front, so setting 2, 1, 0 leaves the list as 0, 1, 2.
    for (const auto& [index, fullPath] : found) {
        const auto [folder, fileName] = SplitFullPath(fullPath);
        SetActiveImage(folder, fileName);
    }
}

bool ActiveImageRecollection::Load() {
    Clear();
    CriticalSectionLock lock(m_lock);
    LoadFile();
    return true;
}

bool ActiveImageRecollection::Save() {
    CriticalSectionLock lock(m_lock);
    // A second store reads the file by the same rules, so the comparison is between two lists
    // already trimmed and ordered alike.
    ActiveImageRecollection onDisk;
    onDisk.m_activeFilePath = m_activeFilePath;
    {
        CriticalSectionLock diskLock(onDisk.m_lock);
        onDisk.LoadFile();
    }
    // The sizes are compared first because std::equal reads as many elements from the second list
    // as the first one has. Only paths and their order count.
    const bool same = onDisk.m_entries.size() == m_entries.size() &&
                      std::equal(m_entries.begin(), m_entries.end(), onDisk.m_entries.begin(),
                                 [](ActiveImageInfo* a, ActiveImageInfo* b) { return *a == *b; });
    if (same)
        return true;
    PlistPtr dict(plist_new_dict());
    PlistSetInteger(dict.get(), kMaxNum, m_maxNum);
    // The keys count up from "0" in list order, the order LoadFile restores.
    int index = 0;
    for (ActiveImageInfo* info : m_entries)
        PlistSetString(dict.get(), std::to_string(index++).c_str(), info->GetFullPath());
    WritePlistFile(FilePath(), dict.get());
    return true;
}
