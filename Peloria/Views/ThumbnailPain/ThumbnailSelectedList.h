// The main window's own copy of the thumbnail selection: file IDs in selection order, guarded by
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
    size_t count() const {
        std::lock_guard lock(m_lock);
        return m_list.size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_list;
};
