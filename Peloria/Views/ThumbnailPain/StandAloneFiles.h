// Which listed files stand alone (no linked ORW or JPEG of the same shot), rebuilt with every list
// on a pool thread, renamed by the folder observer and the rating job, read while the strip paints.
// The map and its lock live together here.
#pragma once

#include <map>
#include <mutex>
#include <string>

class StandAloneFiles {
public:
    void replace(std::map<std::string, bool> files) {
        std::lock_guard lock(m_lock);
        m_files = std::move(files);
    }
    bool isStandAlone(const std::string& fileID) const {
        std::lock_guard lock(m_lock);
        const auto found = m_files.find(fileID);
        return found != m_files.end() && found->second;
    }
    // The entry follows its file to the new ID.
    void rename(const std::string& oldFileID, const std::string& newFileID) {
        std::lock_guard lock(m_lock);
        const auto found = m_files.find(oldFileID);
        if (found == m_files.end())
            return;
        const bool value = found->second;
        m_files.erase(found);
        m_files[newFileID] = value;
    }
    std::map<std::string, bool> copy() const {
        std::lock_guard lock(m_lock);
        return m_files;
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, bool> m_files;
};
