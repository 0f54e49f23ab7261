// A thumbnail selection (the pane's and the main window's own copy): file IDs in selection order, guarded by
// its own lock because batches read it from their threads.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class ThumbnailSelectedList {
public:
    void setList(const std::vector<std::string>& list) {
        std::lock_guard lock(m_lock);
        m_list = list;
    }
    std::vector<std::string> copySelectedList() const {
        std::lock_guard lock(m_lock);
        return m_list;
    }
    void removeAllObjects() {
        std::lock_guard lock(m_lock);
        m_list.clear();
    }
    bool containsObject(const std::string& fileID) const {
        std::lock_guard lock(m_lock);
        return std::find(m_list.begin(), m_list.end(), fileID) != m_list.end();
    }
    // A file is held once: added again it stays where it is, inserted again it moves.
    void addObject(const std::string& fileID) {
        std::lock_guard lock(m_lock);
        if (std::find(m_list.begin(), m_list.end(), fileID) == m_list.end())
            m_list.push_back(fileID);
    }
    void insertObject(const std::string& fileID, size_t index) {
        std::lock_guard lock(m_lock);
        std::erase(m_list, fileID);
        m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_list.size())), fileID);
    }
    void removeObject(const std::string& fileID) {
        std::lock_guard lock(m_lock);
        std::erase(m_list, fileID);
    }
    // The file first: moved to the front when selected, else selected alone.
    void makeFirst(const std::string& fileID) {
        std::lock_guard lock(m_lock);
        const auto found = std::find(m_list.begin(), m_list.end(), fileID);
        if (found == m_list.end())
            m_list = {fileID};
        else
            std::rotate(m_list.begin(), found, found + 1);
    }
    // Empty when nothing is selected.
    std::string firstObject() const {
        std::lock_guard lock(m_lock);
        return m_list.empty() ? std::string() : m_list.front();
    }
    size_t count() const {
        std::lock_guard lock(m_lock);
        return m_list.size();
    }

private:
    mutable std::recursive_mutex m_lock;
    std::vector<std::string> m_list;
};
