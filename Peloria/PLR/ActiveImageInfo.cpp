/*
 * Implements a record of an image's folder and file name, and a list that counts references to
 * such records. The list takes a reference for each pointer it stores and gives it back in Clear,
 * which assignment and destruction also use, so copies of a list share the same records.
 */
#include "ActiveImageInfo.h"

#include "PathFunctions.h"

ActiveImageInfo::ActiveImageInfo(const std::string& fullPath)
    : m_fileName(::GetFileName(fullPath)), m_folderPath(::GetParentPath(fullPath)) {}

ActiveImageInfo::ActiveImageInfo(const std::string& folderPath, const std::string& fileName)
    : m_fileName(fileName), m_folderPath(folderPath) {}

ActiveImageInfo::ActiveImageInfo(const ActiveImageInfo& other)
    : PLRBaseObj(), m_fileName(other.m_fileName), m_folderPath(other.m_folderPath) {}

std::string ActiveImageInfo::GetFullPath() const {
    std::string fullPath = JoinPath(m_folderPath.Get(), m_fileName.Get());
    m_fullPath = fullPath;
    return fullPath;
}

ActiveImageInfoList::ActiveImageInfoList(const ActiveImageInfoList& other) : m_items(other.m_items) {
    for (ActiveImageInfo* info : m_items)
        info->AddRef();
}

ActiveImageInfoList& ActiveImageInfoList::operator=(const ActiveImageInfoList& other) {
    // Without this check, assigning a list to itself would empty it before the copy.
    if (this != &other) {
        Clear();
        m_items = other.m_items;
        for (ActiveImageInfo* info : m_items)
            info->AddRef();
    }
    return *this;
}

ActiveImageInfoList::~ActiveImageInfoList() {
    Clear();
}

void ActiveImageInfoList::Add(ActiveImageInfo* info) {
    info->AddRef();
    m_items.push_back(info);
}

void ActiveImageInfoList::Clear() {
    for (ActiveImageInfo* info : m_items)
        info->Release();
    m_items.clear();
}
