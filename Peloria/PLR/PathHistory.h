// The recently opened folders offered by the recent-folder menu: newest first, each folder once,
// at most a maximum count, kept in "PathHistory.plist" in the product's support folder.
#pragma once

#include "CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct PathHistoryEntry {
    std::string FullPath;   // the folder; identifies the entry
    std::string ViewString; // the text shown for it
};

class PathHistory {
public:
    // maxNum -1: taken from the file by Load.
    explicit PathHistory(int32_t maxNum = 10);
    PathHistory(const PathHistory&) = delete;
    PathHistory& operator=(const PathHistory&) = delete;

    // Replaces the process-wide history by a new, empty one.
    static PathHistory* CreateInstance(int32_t maxNum);
    static void DeleteInstance();
    static PathHistory* GetInstance();

    size_t Count() const;
    int32_t GetMaxNum() const;
    std::vector<PathHistoryEntry> GetList() const;
    // Puts the folder first (dropping its older entry) and trims the list to the maximum count.
    void AddPath(const std::string& fullPath, const std::string& viewString);
    void Clear();
    // Merges the file's entries into the list; creates the folder and the file when missing.
    bool Load();
    // Writes the list; a failed write keeps the old file and is not reported.
    bool Save();

    static std::string FilePath();

private:
    mutable CriticalSection m_lock;
    int32_t m_maxNum;
    std::deque<PathHistoryEntry> m_entries;

    static std::atomic<PathHistory*> s_instance;
};
