// The image that was active in each folder the user worked in, so that reopening a folder selects
// it again: a most-recently-used list of at most MaxNum records, one per folder, kept in
// "ActiveImageRecollection.plist" in the product's support folder.
#pragma once

#include "ActiveImageInfo.h"
#include "CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ActiveImageRecollection {
public:
    // Gives the configuration's "ActiveFilePath"; it seeds the store when the file is missing.
    using ActiveFilePathSource = std::function<std::string()>;

    ActiveImageRecollection();
    explicit ActiveImageRecollection(int32_t maxNum, ActiveFilePathSource activeFilePath = {});
    ~ActiveImageRecollection();
    ActiveImageRecollection(const ActiveImageRecollection&) = delete;
    ActiveImageRecollection& operator=(const ActiveImageRecollection&) = delete;

    // Replaces the process-wide store by a new, empty one.
    static ActiveImageRecollection* Create(int32_t maxNum, ActiveFilePathSource activeFilePath = {});
    static void Destroy();
    static ActiveImageRecollection* GetInstance();

    void Clear();
    // Replaces the source of the seed; an empty one seeds nothing.
    void SetActiveFilePathSource(ActiveFilePathSource activeFilePath);
    size_t Count() const;
    int32_t GetMaxNum() const;
    ActiveImageInfoList GetList() const;

    // Remembers the folder's image; an empty file name forgets the folder. Returns the folder's
    // record (valid while it stays in the store), or null.
    ActiveImageInfo* SetActiveImage(const std::string& folder, const std::string& fileName);
    // The full path of the folder's image while that file still exists, else empty (the record
    // is then forgotten). The text is the caller's own.
    std::string GetActiveImage(const std::string& folder);

    // Replaces the store's records by the file's; creates the file when missing.
    bool Load();
    // Writes the file when its records differ from the store's.
    bool Save();

    static std::string FilePath();

private:
    // Makes the folder's record current and first; an empty folder forgets the current folder.
    // The caller holds the lock.
    ActiveImageInfo* Select(const std::string& folder);
    // Creating, seeding and reading the file (the steps shared by Load and Save).
    void LoadFile();
    void RemoveFirstOfFolder(const std::string& folder);

    mutable CriticalSection m_lock;
    int32_t m_maxNum;
    std::vector<ActiveImageInfo*> m_entries; // one reference each; newest first
    ActiveImageInfo* m_current = nullptr;    // own reference; when set, also m_entries.front()
    ActiveFilePathSource m_activeFilePath;

    static std::atomic<ActiveImageRecollection*> s_instance;
};
