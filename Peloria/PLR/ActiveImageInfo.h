// One remembered image: the folder that identifies the record and the file name of its image.
// Reference-counted; the texts may be read on one thread while the store renames on another.
#pragma once

#include "PLRBaseObj.h"
#include "SharedValue.h"

#include <cstddef>
#include <string>
#include <vector>

class ActiveImageInfo : public PLRBaseObj {
public:
    ActiveImageInfo() = default;
    // Splits at the last "/" into folder and file name.
    explicit ActiveImageInfo(const std::string& fullPath);
    ActiveImageInfo(const std::string& folderPath, const std::string& fileName);
    // Folder and file name only; the joined path is made again on demand.
    ActiveImageInfo(const ActiveImageInfo& other);
    ActiveImageInfo& operator=(const ActiveImageInfo&) = delete;

    std::string FolderPath() const { return m_folderPath; }
    std::string FileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }

    // Folder and file name joined (remembered in the record's cache).
    std::string GetFullPath() const;

    bool operator==(const ActiveImageInfo& other) const { return GetFullPath() == other.GetFullPath(); }
    bool operator!=(const ActiveImageInfo& other) const { return !(*this == other); }

private:
    SharedString m_fileName;
    SharedString m_folderPath;
    mutable SharedString m_fullPath;
};

// A sequence of records holding one reference to each.
class ActiveImageInfoList {
public:
    ActiveImageInfoList() = default;
    ActiveImageInfoList(const ActiveImageInfoList& other);
    ActiveImageInfoList& operator=(const ActiveImageInfoList& other);
    ~ActiveImageInfoList();

    // Appends the record with a reference of its own.
    void Add(ActiveImageInfo* info);
    void Clear();

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    ActiveImageInfo* operator[](size_t index) const { return m_items[index]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<ActiveImageInfo*> m_items;
};
