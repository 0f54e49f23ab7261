// The file registry: the records of the current folder's image files, the file ID that names a
// file everywhere in the application, and the display list in which the JPEG, TIFF and HEIF files
// of a shot are linked under its ORW.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CriticalSection.h"
#include "PLRFileInfo.h"

// Stem, "_", extension, "_", size, "_", local modification time "YYYYMMDDhhmmss"; empty when the
// file's status cannot be read.
std::string MakeFileID(const std::string& folder, const std::string& name);

// One item of the display list: a file and, for an ORW, the files of the same shot linked under
// it. Holds one reference to each record.
struct DisplayListEntry {
    explicit DisplayListEntry(PLRFileInfo* info);
    ~DisplayListEntry();
    DisplayListEntry(const DisplayListEntry&) = delete;
    DisplayListEntry& operator=(const DisplayListEntry&) = delete;

    PLRFileInfo* m_info = nullptr;
    std::vector<PLRFileInfo*> m_linked;
};

// The rating test of a record under a filter condition.
bool PassesRatingFilter(const PLRFileInfo* info, uint32_t filter);

class FileController {
public:
    FileController();
    ~FileController();
    FileController(const FileController&) = delete;
    FileController& operator=(const FileController&) = delete;

    // The registry and the display list take their own references.
    void AddFileInfo(PLRFileInfo* info);
    // The file of `oldFileID` has a new ID: the record (of the new ID) takes the old record's place
    // in one step under the lock, so no record's ID ever changes under its readers. `renamed` runs
    // under the lock once the record is registered; it must take no lock but a leaf one.
    void RenameFileInfo(const std::string& oldFileID, PLRFileInfo* info,
                        const std::function<void()>& renamed);
    // With `onlyRecord`, the ID's record goes only while it is still that record: a pass that read
    // the registry earlier must not take a record registered since under the same ID.
    void RemoveFileInfo(const std::string& fileID, const PLRFileInfo* onlyRecord = nullptr);
    // Lookups add a reference that the caller releases; null when not registered.
    PLRFileInfo* GetFileInfo(const std::string& fileID);
    PLRFileInfo* GetFileInfoByPath(const std::string& fullPath);
    // A new array (one reference, the caller's) of the selected records in display order.
    PLRFileInfoArray* SearchFileInfo(uint32_t sortOrder, uint32_t filter);
    // The same records visited in order under the registry's lock, without an array or references:
    // a list rebuilt for every batch of new files would otherwise cost as much as the folder is large.
    // The visitor only reads; it must not wait for another thread that uses the registry.
    void SearchFileInfo(uint32_t sortOrder, uint32_t filter, const std::function<void(PLRFileInfo&)>& visit);
    void ClearFileRegistry();
    // As ClearFileRegistry, but the record of each given file (full path and the file ID it has now)
    // stays registered, without a display entry, until its inspection replaces it: a file examined
    // again at once is never looked up as gone meanwhile.
    void ClearFileRegistry(const std::vector<std::pair<std::string, std::string>>& keptFiles);
    void ClearDisplayList();

private:
    PLRFileInfoArray* m_array;
    CriticalSection m_lock;
};
