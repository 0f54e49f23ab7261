// Which listed files stand alone (no linked ORW or JPEG of the same shot), rebuilt with every list
// on a pool thread, renamed by the folder observer and the rating job, read while the strip paints.
// The set and its lock live together here. Only the stand-alone files are kept: a folder of RAW
// files alone, rebuilt every few dozen new files while it loads, then costs nothing.
#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

class StandAloneFiles {
public:
    using FileIDs = std::unordered_set<std::string>;

    void replace(FileIDs files) {
        std::lock_guard lock(m_lock);
        m_files = std::move(files);
    }
    bool isStandAlone(const std::string& fileID) const {
        std::lock_guard lock(m_lock);
        return m_files.contains(fileID);
    }
    // The entry follows its file to the new ID.
    void rename(const std::string& oldFileID, const std::string& newFileID) {
        std::lock_guard lock(m_lock);
        if (m_files.erase(oldFileID) != 0)
            m_files.insert(newFileID);
    }
    FileIDs copy() const {
        std::lock_guard lock(m_lock);
        return m_files;
    }

private:
    mutable std::mutex m_lock;
    FileIDs m_files;
};
