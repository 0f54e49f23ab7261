// The record of one image file of the watched folder, the eight orders it sorts by, and the
// ordered array of records with lookup by file ID and by full path.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PLRBaseObj.h"
#include "RCNV.h"
#include "SharedValue.h"

// Sort orders: the index of each comparator in the table below.
enum : uint32_t {
    NAME_DOWN = 0,
    NAME_UP = 1,
    DATE_DOWN = 2,
    DATE_UP = 3,
    SIZE_DOWN = 4,
    SIZE_UP = 5,
    FILE_UP = 6,
    FILE_DOWN = 7,
    SORT_ORDER_COUNT = 8,
};

// File types derived from the extension.
enum : int32_t {
    PLR_FILE_OTHER = 0,
    PLR_FILE_ORW = 1,
    PLR_FILE_JPEG = 2,
    PLR_FILE_TIFF = 3,
    PLR_FILE_HEIF = 4,
};

// The current sort order and filter condition, one each for the whole application. Only
// PLRFileInfoArray::setSortOrder changes them once the main controller has set them at start-up.
extern std::atomic<uint32_t> SortOrder;
extern std::atomic<uint32_t> FilterCondition;

// A text field of the library's record, up to its terminator or the end of the field.
template <size_t N> std::string_view ObjectInfoText(const char (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string_view(field, length);
}

// The library's inspection record of a file, kept compactly: the same fields, the texts of
// unbounded length as strings instead of the library's fixed-width fields (a folder of thousands
// of files would otherwise hold kilobytes of zeros per file).
struct PLRObjectInfo {
    PLRObjectInfo() = default;
    explicit PLRObjectInfo(const _RCNV_OBJECT_INFO& record);
    // The library's record for calls that take it; a text longer than its field is cut at the
    // field's end.
    _RCNV_OBJECT_INFO toRecord() const;

    long SeqNo = 0;
    long size = 0;
    std::string FileName;
    std::string FilePath;
    std::string CamVer;
    char CapDate[sizeof(_RCNV_OBJECT_INFO::CapDate)] = {};
    char ModDate[sizeof(_RCNV_OBJECT_INFO::ModDate)] = {};
    // Set by the rating commands on the registered record (see PLRFileInfo).
    AtomicValue<long> Rating{0};
    long OVRating = 0;
    long FileType = 0;
    long MultiFrameType = 0;
    long MultiFrameInfo1 = 0;
    long MultiFrameInfo2 = 0;
};

// A record is filled before it is registered; the registry's lock hands it to every thread that
// looks it up. Its file ID, folder and name never change once it is registered: a file that gets a
// new ID gets a new record in the old one's place. What changes (the profile and rejected marks, the
// rating, the loader's findings, the first failure, an undecodable preview) is atomic, so any thread
// sets or reads it without a lock. The display-list links are changed and read under the registry's
// lock only.
class PLRFileInfo : public PLRBaseObj {
public:
    PLRFileInfo();
    ~PLRFileInfo() override;

    // Recomputes stem, base name, copy number, type, capture date and size from m_fileName and
    // m_objectInfo.
    void updateAttributes();
    std::string getFilePath() const;
    bool isMultiRawOrw() const;
    bool isHeifWithoutRating() const;

    std::string m_fileID;
    std::string m_folder;
    std::string m_fileName;
    std::string m_stem;
    std::string m_baseName;
    int64_t m_copyNumber = -1;
    int32_t m_fileType = PLR_FILE_OTHER;
    int64_t m_fileSize = 0;
    int64_t m_supportCode = 0;
    AtomicValue<int64_t> m_attachedProfile{0};
    // An attached profile lies beside the file but cannot be read (m_attachedProfile is 0 then).
    AtomicValue<uint8_t> m_unreadableProfile{0};
    // What lay at the attached profile's place when the file was inspected (AttachedProfileStamp).
    SharedString m_profileStamp;
    // From the attached profile: the name of the file it was made for and the picture's angle.
    std::string m_orgFileName;
    int64_t m_angle = 0;
    AtomicValue<uint8_t> m_rejected{0};
    uint64_t m_readLimit = 0x600000;
    AtomicValue<int64_t> m_rawWidth{-1};
    AtomicValue<int64_t> m_rawHeight{-1};
    std::atomic<int64_t> m_firstError{0};
    PLRObjectInfo m_objectInfo;
    int64_t m_captureDate = -1;
    AtomicValue<uint8_t> m_heifLoaded{0};
    AtomicValue<uint8_t> m_previewUndecodable{0};
    // The file ID of the ORW this file is linked under; empty when none. An ID rather than a
    // pointer, so a link that outlives the ORW's record never reaches freed memory.
    std::string m_linkedOrw;
    uint8_t m_standAlone = 1;
};

// True when the first record stands before the second.
using PLRFileInfoCompare = bool (*)(const PLRFileInfo* first, const PLRFileInfo* second);

bool compareNameDown(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareNameUp(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareDateDown(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareDateUp(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareSizeDown(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareSizeUp(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareTypeUp(const PLRFileInfo* first, const PLRFileInfo* second);
bool compareTypeDown(const PLRFileInfo* first, const PLRFileInfo* second);

// Indexed by the sort order.
extern const PLRFileInfoCompare kFileInfoCompare[SORT_ORDER_COUNT];

// The comparator an insertion uses under the order: order 1's when the order is outside 0-7.
PLRFileInfoCompare FileInfoCompareFor(uint32_t order);

class PLRFileInfoArray : public PLRBaseObj {
public:
    PLRFileInfoArray();
    ~PLRFileInfoArray() override;
    PLRFileInfoArray(const PLRFileInfoArray&) = delete;
    PLRFileInfoArray& operator=(const PLRFileInfoArray&) = delete;

    // Adds the record, or puts it in the place of the record of the same file ID.
    void Add(PLRFileInfo* info);
    // Puts the record in the place of `old` (a record of the list), or adds it when `old` is null.
    void Replace(PLRFileInfo* old, PLRFileInfo* info);
    // Ordered insert into the list alone; the maps stay as they are.
    void insertByOrder(PLRFileInfo* info);
    void append(PLRFileInfo* info);
    void removeByFileID(const std::string& fileID);
    PLRFileInfo* findByFileID(const std::string& fileID) const;
    PLRFileInfo* findByPath(const std::string& path) const;
    // The record that Add would replace with this one: the one of its file ID, or the one at its
    // path that has since been given this file ID. Null when none.
    PLRFileInfo* findSameFile(const PLRFileInfo* info) const;
    PLRFileInfo* getAt(int index) const;
    int count() const;
    void clear();
    // Stores order and filter as the current values and re-sorts; false when both were current.
    bool setSortOrder(uint32_t order, uint32_t filter);

private:
    using FileMap = std::unordered_map<std::string, PLRFileInfo*>;
    using FileMapEntry = FileMap::value_type;
    // The map entries a record was entered under (entries keep their address while they exist);
    // null once another record has taken the entry or it was erased.
    struct Keys {
        FileMapEntry* fileID = nullptr;
        FileMapEntry* path = nullptr;
    };

    void enter(PLRFileInfo* info);
    FileMapEntry* claim(FileMap& map, const std::string& key, PLRFileInfo* info, FileMapEntry* Keys::*field);
    void forget(const PLRFileInfo* info);
    void eraseFileID(const std::string& fileID);
    size_t positionOf(const PLRFileInfo* info) const;
    void insertAt(PLRFileInfo* info);

    void indexAppended() const;

    static constexpr size_t kAllIndexed = SIZE_MAX;

    std::vector<PLRFileInfo*> m_list;
    // The position of the first appended record not yet in the maps; the maps are filled when a
    // lookup or change first needs them.
    mutable std::atomic<size_t> m_unindexedFrom{kAllIndexed};
    mutable std::mutex m_indexLock;
    FileMap m_byFileID;
    FileMap m_byPath;
    // The entries each mapped record was entered under, so replacing or removing it drops exactly
    // them; pointers rather than copies of the keys, which would double the maps' memory.
    std::unordered_map<const PLRFileInfo*, Keys> m_keys;
    // The order the list is known to be sorted in (an empty list is sorted in every order), so an
    // insertion can search instead of walking.
    uint32_t m_sortedIn = UINT32_MAX;
};
