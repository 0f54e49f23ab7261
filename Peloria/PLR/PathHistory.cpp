/*
 * Keeps a bounded list of recently used paths, newest first, and stores it in a property list.
 * Load feeds the stored entries through AddPath, so duplicates and the maximum are handled in one
 * place, and Save writes the list back under numbered keys. The instance methods that touch the
 * list or its maximum hold m_lock. One shared instance is reached through an atomic pointer, which
 * is null until CreateInstance and again after DeleteInstance.
 */
#include "PathHistory.h"

#include "PathFunctions.h"
#include "PathUtility.h"
#include "PropertyList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kHistoryMaxNum = "MaxNum";
constexpr const char* kFullPath = "FullPath";
constexpr const char* kViewString = "ViewString";
constexpr int32_t kHistoryDefaultMaxNum = 10;

} // namespace

std::atomic<PathHistory*> PathHistory::s_instance{nullptr};

PathHistory::PathHistory(int32_t maxNum) : m_maxNum(maxNum) {}

PathHistory* PathHistory::CreateInstance(int32_t maxNum) {
    // The former instance is destroyed here, so pointers obtained from GetInstance earlier must no
    // longer be used.
    DeleteInstance();
    auto* history = new PathHistory(maxNum);
    s_instance = history;
    return history;
}

void PathHistory::DeleteInstance() {
    // The exchange hands the pointer to one caller only, so two simultaneous calls cannot delete
    // the same object.
    delete s_instance.exchange(nullptr);
}

PathHistory* PathHistory::GetInstance() {
    return s_instance.load();
}

std::string PathHistory::FilePath() {
    return JoinPath(GetAppSupportPath(), "PathHistory.plist");
}

size_t PathHistory::Count() const {
    CriticalSectionLock lock(m_lock);
    return m_entries.size();
}

int32_t PathHistory::GetMaxNum() const {
    CriticalSectionLock lock(m_lock);
    return m_maxNum;
}

std::vector<PathHistoryEntry> PathHistory::GetList() const {
    CriticalSectionLock lock(m_lock);
    return {m_entries.begin(), m_entries.end()};
}

void PathHistory::AddPath(const std::string& fullPath, const std::string& viewString) {
    CriticalSectionLock lock(m_lock);
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const PathHistoryEntry& entry) { return entry.FullPath == fullPath; });
    // A path already listed moves to the front and takes the new view string.
    if (same != m_entries.end())
        m_entries.erase(same);
    // Without the clamp, -1 would become a huge unsigned limit and nothing would be dropped.
    m_entries.push_front({fullPath, viewString});
    // A negative maximum keeps nothing.
    const size_t limit = static_cast<size_t>(std::max(m_maxNum, 0));
    while (m_entries.size() > limit)
        m_entries.pop_back();
}

void PathHistory::Clear() {
    CriticalSectionLock lock(m_lock);
    m_entries.clear();
}

bool PathHistory::Load() {
    // AddPath takes the same lock again below, so the lock has to admit its own thread twice.
    CriticalSectionLock lock(m_lock);
    const std::string path = FilePath();
    std::error_code ignored;
    // A missing file is first created with a maximum of 10, so that the read below has something
    // to find.
    if (!std::filesystem::exists(path, ignored)) {
        std::filesystem::create_directories(GetAppSupportPath(), ignored);
        PlistPtr created(plist_new_dict());
        PlistSetInteger(created.get(), kHistoryMaxNum, kHistoryDefaultMaxNum);
        WritePlistFile(path, created.get());
    }
    const PlistPtr dict = ReadPlistStore(path, "STORE_NAME_FOLDER_HISTORY");
    // -1 asks for the stored maximum; a maximum given to the constructor takes precedence over the
    // file.
    if (m_maxNum == -1) {
        const std::optional<int64_t> stored = PlistInteger(dict.get(), kHistoryMaxNum);
        m_maxNum = stored ? static_cast<int32_t>(*stored) : kHistoryDefaultMaxNum;
    }
    if (m_maxNum < 1)
        return true;

    // Only the keys the file holds are visited, whatever the maximum says; added from the highest
    // index down, so that "000" ends first.
    struct Numbered {
        int32_t index;
        PathHistoryEntry entry;
    };
    std::vector<Numbered> found;
    PlistForEach(dict.get(), [&](const char* key, plist_t value) {
        const std::optional<int32_t> index = PlistIndexKey(key, "%03d");
        // With a maximum of 10, the indexes 0 to 9 are taken.
        if (!index || *index >= m_maxNum)
            return;
        const std::optional<std::string> fullPath = PlistString(value, kFullPath);
        if (!fullPath)
            return;
        found.push_back({*index, {*fullPath, PlistString(value, kViewString).value_or(*fullPath)}});
    });
    std::stable_sort(found.begin(), found.end(),
                     [](const Numbered& a, const Numbered& b) { return a.index > b.index; });
    // The list is not cleared first: entries already held move behind the loaded ones and are the
    // first to fall off at the limit.
    for (const Numbered& numbered : found)
        AddPath(numbered.entry.FullPath, numbered.entry.ViewString);
    return true;
}

bool PathHistory::Save() {
    CriticalSectionLock lock(m_lock);
    PlistPtr dict(plist_new_dict());
    PlistSetInteger(dict.get(), kHistoryMaxNum, m_maxNum);
    char key[16];
    int index = 0;
    for (const PathHistoryEntry& entry : m_entries) {
        // The same format that Load parses; the newest entry gets "000".
        snprintf(key, sizeof key, "%03d", index++);
        plist_t item = plist_new_dict();
        PlistSetString(item, kFullPath, entry.FullPath);
        PlistSetString(item, kViewString, entry.ViewString);
        // The dictionary takes ownership of item, so it is not freed here.
        plist_dict_set_item(dict.get(), key, item);
    }
    WritePlistFile(FilePath(), dict.get());
    return true;
}
