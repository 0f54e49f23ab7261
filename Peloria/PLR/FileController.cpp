/*
 * Keeps the file records of a controller in an array and, beside it, a process-wide display list
 * in which the other files of a shot hang under their ORW. A new or renamed record enters the
 * array first and is then placed in the display list; a removed one leaves the display list first.
 * A search re-sorts the list when the array reports a new order, then visits either the flat array
 * or the list with its linked files. The helpers take no lock themselves and rely on the calling
 * FileController method holding m_lock.
 */
#include "FileController.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DebugLog.h"
#include "WinHandle.h"

// Joins stem, extension, byte size and local modification time, so a changed size or time gives
// the same file another ID. A.ORW of 500 bytes becomes A_ORW_500_ and the fourteen digits of the
// time. The result is empty when the file can't be examined or its time can't be converted.
std::string MakeFileID(const std::string& folder, const std::string& name) {
    struct stat status {};
    if (stat((folder + "/" + name).c_str(), &status) != 0)
        return {};
    struct tm local {};
    if (localtime_r(&status.st_mtime, &local) == nullptr)
        return {};
    // Only the last dot splits the name: a.b.jpg gives the stem a.b and the extension jpg. A name
    // without a dot has an empty extension, which leaves two underscores in a row.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    char tail[64];
    snprintf(tail, sizeof tail, "_%" PRId64 "_%04d%02d%02d%02d%02d%02d", static_cast<int64_t>(status.st_size),
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
             local.tm_sec);
    return stem + "_" + extension + tail;
}

// The entry holds a reference of its own to its record, and one to each record in m_linked, which
// whoever fills that list must have taken. The destructor gives all of them back.
DisplayListEntry::DisplayListEntry(PLRFileInfo* info) : m_info(info) {
    m_info->AddRef();
}

DisplayListEntry::~DisplayListEntry() {
    for (PLRFileInfo* linked : m_linked)
        linked->Release();
    m_info->Release();
}

// Bits 16 to 19 of the filter hold the star count and bits 20 to 22 the comparison. 0x430000 asks
// for at least 3 stars, 0x230000 for exactly 3 and 0x130000 for at most 3. With no comparison bit,
// or more than one, no record passes, so a caller must handle kFilterAll before calling.
bool PassesRatingFilter(const PLRFileInfo* info, uint32_t filter) {
    int64_t rating = info->m_objectInfo.Rating;
    // A rating of -1 counts as 0 stars when OVRating is not negative; otherwise it stays -1, which
    // fails "at least 0" but passes "at most 0".
    if (rating == -1 && info->m_objectInfo.OVRating >= 0)
        rating = 0;
    const int64_t stars = (filter >> 16) & 0xF;
    switch (filter & 0x700000) {
    case 0x200000:
        return rating == stars;
    case 0x400000:
        return rating >= stars;
    case 0x100000:
        return rating <= stars;
    default:
        return false;
    }
}

namespace {

// Compared as a whole value, not as a mask: it equals the image and unsupported bits together, and
// only that exact filter skips the rating test.
constexpr uint32_t kFilterAll = 3;
constexpr uint32_t kFilterImages = 0x1;
constexpr uint32_t kFilterUnsupported = 0x2;
constexpr uint32_t kFilterLinked = 0x8000;

// Set once the registry's destruction has begun.
std::atomic<bool> g_ending{false};

bool IsLinkable(const PLRFileInfo* info) {
    return info->m_fileType == PLR_FILE_JPEG || info->m_fileType == PLR_FILE_TIFF ||
           info->m_fileType == PLR_FILE_HEIF;
}

bool SameShot(const PLRFileInfo* a, const PLRFileInfo* b) {
    return a->m_objectInfo.SeqNo == b->m_objectInfo.SeqNo && a->m_captureDate == b->m_captureDate;
}

// The caller's reference to a new array until it is handed out.
struct ArrayReleaser {
    void operator()(PLRFileInfoArray* array) const { array->Release(); }
};
using Ref = std::unique_ptr<PLRFileInfoArray, ArrayReleaser>;

using DisplayCompare = bool (*)(const DisplayListEntry* a, const DisplayListEntry* b);

// Entries that pass the rating filter first, in the order's sort order; the others after them.
template <uint32_t Order> bool displayCompare(const DisplayListEntry* a, const DisplayListEntry* b) {
    // Entries without a record sort last. Two such entries compare false both ways and so count as
    // equal, which the sort functions need; the rating test below follows the same pattern for two
    // records that fail it.
    if (a->m_info == nullptr)
        return false;
    if (b->m_info == nullptr)
        return true;
    // The filter comes from the global FilterCondition, not from an argument, because the sort and
    // the binary search pass only the two entries.
    const uint32_t filter = FilterCondition.load();
    if (filter != kFilterAll) {
        if (!PassesRatingFilter(a->m_info, filter))
            return false;
        if (!PassesRatingFilter(b->m_info, filter))
            return true;
    }
    return kFileInfoCompare[Order](a->m_info, b->m_info);
}

// Indexed by the number of the sort order, so the places must match the template arguments. Check
// the index against SORT_ORDER_COUNT before using it.
const DisplayCompare kDisplayCompare[SORT_ORDER_COUNT] = {
    displayCompare<NAME_DOWN>, displayCompare<NAME_UP>, displayCompare<DATE_DOWN>, displayCompare<DATE_UP>,
    displayCompare<SIZE_DOWN>, displayCompare<SIZE_UP>, displayCompare<FILE_UP>,   displayCompare<FILE_DOWN>,
};

struct ShotKey {
    int64_t seqNo;
    int64_t captureDate;
    bool operator==(const ShotKey&) const = default;
};

struct ShotKeyHash {
    size_t operator()(const ShotKey& key) const {
        return std::hash<int64_t>()(key.seqNo) * 31 + std::hash<int64_t>()(key.captureDate);
    }
};

// The process-wide display list, with two indexes over its top-level entries: by record (the
// registry array's record of a file ID stands in the entry for that file ID) and by shot (entries
// whose sequence number is not 0, the only ones that link).
class DisplayList {
public:
    std::vector<std::unique_ptr<DisplayListEntry>> entries;

    // Finds top-level entries only; a record that hangs under an ORW gives null here and has to be
    // reached through its m_linkedOrw.
    DisplayListEntry* entryOf(const PLRFileInfo* info) const {
        if (info == nullptr)
            return nullptr;
        const auto it = m_byRecord.find(info);
        return it != m_byRecord.end() ? it->second : nullptr;
    }

    // Top-level entries of the record's shot whose record is an ORW (or is not), in display order.
    std::vector<DisplayListEntry*> sameShot(const PLRFileInfo* info, bool orw) const {
        std::vector<DisplayListEntry*> found;
        const auto it = m_byShot.find(KeyOf(info));
        if (it == m_byShot.end())
            return found;
        // The index holds the key from the time the entry was indexed, so the records' present
        // values are compared again before a match counts.
        for (DisplayListEntry* entry : it->second)
            if ((entry->m_info->m_fileType == PLR_FILE_ORW) == orw && SameShot(entry->m_info, info))
                found.push_back(entry);
        // The shot index keeps entries in the order they were indexed, which can differ from the
        // display order, so several matches are sorted by their place in the list. For a single
        // match the pass over the whole list is saved.
        if (found.size() > 1) {
            std::unordered_map<const DisplayListEntry*, size_t> position;
            for (size_t i = 0; i < entries.size(); ++i)
                position[entries[i].get()] = i;
            std::sort(found.begin(), found.end(), [&](const DisplayListEntry* a, const DisplayListEntry* b) {
                return position[a] < position[b];
            });
        }
        return found;
    }

    void insertAt(size_t position, std::unique_ptr<DisplayListEntry> entry) {
        index(entry.get());
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    }

    void append(std::unique_ptr<DisplayListEntry> entry) { insertAt(entries.size(), std::move(entry)); }

    // Takes the entry out of the list; the caller destroys it.
    std::unique_ptr<DisplayListEntry> take(DisplayListEntry* entry) {
        // The entry must be in the list, since the search result below is used unchecked. The
        // returned pointer still owns the record references, so they last until the caller drops
        // it.
        unindex(entry);
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == entry; });
        std::unique_ptr<DisplayListEntry> taken = std::move(*it);
        entries.erase(it);
        return taken;
    }

    // The entry stands for another record from now on.
    void replaceRecord(DisplayListEntry* entry, PLRFileInfo* info) {
        // The old record's index keys must go while m_info still points to it. Taking the new
        // reference before releasing the old one keeps the record alive even if both are the same.
        // The entry keeps its place in the list; nothing is re-sorted here.
        unindex(entry);
        info->AddRef();
        PLRFileInfo* old = entry->m_info;
        entry->m_info = info;
        old->Release();
        index(entry);
    }

    void clear() {
        m_byRecord.clear();
        m_byShot.clear();
        m_shotOf.clear();
        // The entries move into a local vector, so the list is already empty when their
        // destructors release the records.
        std::vector<std::unique_ptr<DisplayListEntry>> destroyed;
        destroyed.swap(entries);
    }

private:
    static ShotKey KeyOf(const PLRFileInfo* info) {
        return ShotKey{info->m_objectInfo.SeqNo, info->m_captureDate};
    }

    void index(DisplayListEntry* entry) {
        m_byRecord[entry->m_info] = entry;
        if (entry->m_info->m_objectInfo.SeqNo != 0) {
            const ShotKey key = KeyOf(entry->m_info);
            m_byShot[key].push_back(entry);
            m_shotOf.emplace(entry, key);
        }
    }

    void unindex(DisplayListEntry* entry) {
        // The mapping is erased only if it still leads to this entry; another entry may have been
        // indexed for the same record since.
        if (auto it = m_byRecord.find(entry->m_info); it != m_byRecord.end() && it->second == entry)
            m_byRecord.erase(it);
        // The shot key is taken from m_shotOf rather than from the record, so the entry is found
        // under its old key even if the record's sequence number or capture date has changed.
        if (auto key = m_shotOf.find(entry); key != m_shotOf.end()) {
            if (auto shot = m_byShot.find(key->second); shot != m_byShot.end()) {
                std::erase(shot->second, entry);
                if (shot->second.empty())
                    m_byShot.erase(shot);
            }
            m_shotOf.erase(key);
        }
    }

    std::unordered_map<const PLRFileInfo*, DisplayListEntry*> m_byRecord;
    std::unordered_map<ShotKey, std::vector<DisplayListEntry*>, ShotKeyHash> m_byShot;
    std::unordered_map<const DisplayListEntry*, ShotKey> m_shotOf;
};

DisplayList g_displayList;

// Puts the record into the entry's linked list: in the place of a member of the same file name,
// else at the end, and the list re-sorted (stable) in the current sort order.
void PutLinked(DisplayListEntry* entry, PLRFileInfo* info) {
    std::vector<PLRFileInfo*>& linked = entry->m_linked;
    // This reference belongs to the list. Taking it first keeps the record alive when it replaces
    // itself below.
    info->AddRef();
    const auto same = std::find_if(linked.begin(), linked.end(), [&](const PLRFileInfo* member) {
        return member->m_fileName == info->m_fileName;
    });
    if (same != linked.end()) {
        PLRFileInfo* old = *same;
        *same = info;
        old->Release();
        return;
    }
    linked.push_back(info);
    std::stable_sort(linked.begin(), linked.end(), FileInfoCompareFor(SortOrder.load()));
}

void LinkUnder(DisplayListEntry* orwEntry, PLRFileInfo* info) {
    // The link is stored twice, as the ORW's file ID in the record and as a pointer in the ORW
    // entry's list. Later look-ups go from the ID to the entry, so both must be kept in step.
    info->m_linkedOrw = orwEntry->m_info->m_fileID;
    orwEntry->m_info->m_standAlone = 0;
    info->m_standAlone = 0;
    PutLinked(orwEntry, info);
}

// The binary search over the display list in the display comparator of the current sort order.
size_t InsertPosition(const DisplayListEntry* entry) {
    const std::vector<std::unique_ptr<DisplayListEntry>>& entries = g_displayList.entries;
    const size_t size = entries.size();
    if (size == 0)
        return 0;
    const uint32_t order = SortOrder.load();
    const DisplayCompare compare = kDisplayCompare[order < SORT_ORDER_COUNT ? order : NAME_UP];
    size_t low = 0;
    size_t high = size;
    size_t middle = size / 2;
    bool before = false;
    for (;;) {
        // An entry equal to the middle one goes on to the right, so a new entry lands after its
        // equals.
        before = compare(entry, entries[middle].get());
        if (before)
            high = middle - 1; // below 0 it wraps to a very large value, which ends the search
        else
            low = middle + 1;
        // The second test catches both ends. With 3 entries, one that sorts first tries 1 and 0,
        // high wraps and the result is 0; one that sorts last tries 1 and 2, low and high both
        // become 3 and the result is 3.
        if (low > high || (low + high) / 2 >= size)
            break;
        middle = (low + high) / 2;
    }
    return before ? middle : middle + 1;
}

void InsertInOrder(std::unique_ptr<DisplayListEntry> entry) {
    // Worked out in a statement of its own: within one call, the move could empty the pointer
    // before get() is evaluated.
    const size_t position = InsertPosition(entry.get());
    g_displayList.insertAt(position, std::move(entry));
}

// The entry of the ORW whose linked list holds the record, when the record says it is linked.
DisplayListEntry* LinkingEntry(PLRFileInfoArray* array, const PLRFileInfo* info) {
    if (info == nullptr || info->m_standAlone != 0 || info->m_linkedOrw.empty())
        return nullptr;
    DisplayListEntry* entry = g_displayList.entryOf(array->findByFileID(info->m_linkedOrw));
    if (entry == nullptr)
        return nullptr;
    // The record's own fields are not enough: clearing the display list leaves them set, so the
    // ORW's list must really contain this record.
    const bool holds =
        std::find(entry->m_linked.begin(), entry->m_linked.end(), info) != entry->m_linked.end();
    return holds ? entry : nullptr;
}

void AddToDisplayList(PLRFileInfoArray* array, PLRFileInfo* info, PLRFileInfo* old) {
    // Null when there is no replaced record or when it is not a top-level entry. For a file that
    // is not an ORW the order of the cases matters: an existing link first, then an ORW of the
    // same shot, then the replaced record's own entry, and last a new entry.
    DisplayListEntry* own = g_displayList.entryOf(old);
    if (info->m_fileType != PLR_FILE_ORW) {
        // A file that an ORW's list already holds is replaced there, whatever its capture date.
        if (DisplayListEntry* linking = LinkingEntry(array, old)) {
            LinkUnder(linking, info);
            return;
        }
        // Sequence number 0 and a negative capture date never link, so such files stay on their
        // own. With several ORWs of one shot, the first in display order gets the file.
        if (info->m_objectInfo.SeqNo != 0 && info->m_captureDate >= 0) {
            const std::vector<DisplayListEntry*> orws = g_displayList.sameShot(info, true);
            if (!orws.empty()) {
                LinkUnder(orws.front(), info);
                // Now shown under the ORW, so no longer on its own.
                if (own != nullptr)
                    g_displayList.take(own);
                return;
            }
        }
        if (own != nullptr) {
            g_displayList.replaceRecord(own, info);
            for (PLRFileInfo* member : own->m_linked)
                member->m_linkedOrw = info->m_fileID;
            return;
        }
        info->m_standAlone = 1;
        InsertInOrder(std::make_unique<DisplayListEntry>(info));
        return;
    }

    info->m_standAlone = 0;
    if (own != nullptr) {
        // The entry is reused, so its linked files stay with it. Their m_linkedOrw must follow to
        // the new ID, or later look-ups would search for the old one.
        g_displayList.replaceRecord(own, info);
        for (PLRFileInfo* member : own->m_linked)
            member->m_linkedOrw = info->m_fileID;
        return;
    }
    auto entry = std::make_unique<DisplayListEntry>(info);
    if (info->m_objectInfo.SeqNo > 0) {
        // A copy of the matches, so taking entries out of the list and its indexes does not
        // disturb the loop.
        std::vector<DisplayListEntry*> shot = g_displayList.sameShot(info, false);
        // From the end of the list towards its start.
        for (auto it = shot.rbegin(); it != shot.rend(); ++it) {
            // Linking comes before the take, which destroys the old entry and its reference at
            // once. Since a later file replaces a linked one of the same name, the one nearest the
            // start of the list remains.
            PutLinked(entry.get(), (*it)->m_info);
            (*it)->m_info->m_standAlone = 0;
            (*it)->m_info->m_linkedOrw = info->m_fileID;
            g_displayList.take(*it);
        }
    }
    InsertInOrder(std::move(entry));
}

// Takes the record out of the display list. The files linked under it go to `heir`, the entry of
// the record that takes its place, or else stand alone at the end.
void RemoveFromDisplayList(PLRFileInfoArray* array, PLRFileInfo* info, DisplayListEntry* heir = nullptr) {
    if (DisplayListEntry* entry = g_displayList.entryOf(info)) {
        // Holding the removed entry to the end of the block keeps its linked records alive while
        // they get new places.
        std::unique_ptr<DisplayListEntry> removed = g_displayList.take(entry);
        for (PLRFileInfo* member : removed->m_linked) {
            if (heir != nullptr) {
                LinkUnder(heir, member);
                continue;
            }
            // Appended without regard to the sort order; the next re-sorting search puts them in
            // place. The old m_linkedOrw remains, but m_standAlone set to 1 makes LinkingEntry
            // ignore it.
            member->m_standAlone = 1;
            g_displayList.append(std::make_unique<DisplayListEntry>(member));
        }
        return;
    }
    // m_standAlone is not consulted, because a search sets it to 1 for a linked file whose ORW the
    // rating filter hides, although the file is still in that ORW's list.
    if (info->m_linkedOrw.empty())
        return;
    DisplayListEntry* orwEntry = g_displayList.entryOf(array->findByFileID(info->m_linkedOrw));
    if (orwEntry == nullptr)
        return;
    std::vector<PLRFileInfo*>& linked = orwEntry->m_linked;
    const auto member = std::find_if(linked.begin(), linked.end(),
                                     [&](const PLRFileInfo* l) { return l->m_fileID == info->m_fileID; });
    if (member != linked.end()) {
        PLRFileInfo* removed = *member;
        linked.erase(member);
        removed->Release();
    }
}

} // namespace

FileController::FileController() : m_array(new PLRFileInfoArray) {
    g_ending.store(false);
}

FileController::~FileController() {
    // Set before the registry is emptied, so that GetFileInfo turns callers away without waiting
    // for the lock.
    g_ending.store(true);
    ClearFileRegistry();
    m_array->Release();
}

void FileController::AddFileInfo(PLRFileInfo* info) {
    CriticalSectionLock lock(m_lock);
    // The record this one replaces stays alive until its display entry has been replaced too.
    PLRFileInfo* old = m_array->findSameFile(info);
    if (old != nullptr)
        old->AddRef();
    m_array->Add(info);
    // A failure in the display list is logged and goes no further: the record stays in the array,
    // and the extra reference to the old one is still released.
    try {
        AddToDisplayList(m_array, info, old);
    } catch (...) {
        PLR_TRACE_LOG("Error Occurred");
    }
    if (old != nullptr)
        old->Release();
}

void FileController::RenameFileInfo(const std::string& oldFileID, PLRFileInfo* info,
                                    const std::function<void()>& renamed) {
    CriticalSectionLock lock(m_lock);
    // A record of the new ID registered already takes the new one; the old ID's record then goes
    // with the file's other outdated records.
    PLRFileInfo* old = m_array->findSameFile(info);
    if (old == nullptr)
        old = m_array->findByFileID(oldFileID);
    if (old != nullptr)
        old->AddRef();
    m_array->Replace(old, info);
    try {
        AddToDisplayList(m_array, info, old);
        // The file has this ID now: a record of its old ID, or one that an inspection made while it
        // was being written, holds an ID of it that no longer is.
        const std::string path = info->getFilePath();
        // IDs are collected first, because removing records during the loop would shift the
        // positions it counts through. Each ID is then looked up again before use.
        std::vector<std::string> outdated;
        for (int i = 0; i < m_array->count(); ++i) {
            PLRFileInfo* record = m_array->getAt(i);
            if (record != info && record->getFilePath() == path)
                outdated.push_back(record->m_fileID);
        }
        // An ORW's shot stays linked under the record of its new ID.
        DisplayListEntry* heir = info->m_fileType == PLR_FILE_ORW ? g_displayList.entryOf(info) : nullptr;
        for (const std::string& fileID : outdated)
            if (PLRFileInfo* record = m_array->findByFileID(fileID)) {
                RemoveFromDisplayList(m_array, record, heir);
                m_array->removeByFileID(fileID);
            }
    } catch (...) {
        PLR_TRACE_LOG("Error Occurred");
    }
    if (old != nullptr)
        old->Release();
    // Called with the lock still held, so no other thread can change the registry between the
    // renaming and the callback. It also runs after a display list failure.
    if (renamed)
        renamed();
}

// With onlyRecord given, the ID is removed only while it still belongs to that very object; a
// newer record under the same ID stays.
void FileController::RemoveFileInfo(const std::string& fileID, const PLRFileInfo* onlyRecord) {
    CriticalSectionLock lock(m_lock);
    if (PLRFileInfo* info = m_array->findByFileID(fileID);
        info != nullptr && (onlyRecord == nullptr || info == onlyRecord)) {
        // The array's reference may be the last one, so the display list has to be done with the
        // record before the array drops it.
        RemoveFromDisplayList(m_array, info);
        m_array->removeByFileID(fileID);
    }
}

PLRFileInfo* FileController::GetFileInfo(const std::string& fileID) {
    if (g_ending.load()) {
        PLR_TRACE_LOG("GetFileInfo isEnding. fileID=[%s]", fileID.c_str());
        return nullptr;
    }
    CriticalSectionLock lock(m_lock);
    PLRFileInfo* info = m_array->findByFileID(fileID);
    // Taken under the lock, so the record can't be freed between look-up and return. The caller
    // must release it.
    if (info != nullptr)
        info->AddRef();
    return info;
}

PLRFileInfo* FileController::GetFileInfoByPath(const std::string& fullPath) {
    CriticalSectionLock lock(m_lock);
    PLRFileInfo* info = m_array->findByPath(fullPath);
    if (info != nullptr)
        info->AddRef();
    return info;
}

PLRFileInfoArray* FileController::SearchFileInfo(uint32_t sortOrder, uint32_t filter) {
    // Ref releases the array if a visit throws; on success release() hands that reference to the
    // caller.
    Ref result(new PLRFileInfoArray);
    SearchFileInfo(sortOrder, filter, [&result](PLRFileInfo& info) { result->append(&info); });
    return result.release();
}

// The visitor runs under the lock and gets a bare reference, so it must take its own reference to
// keep a record beyond the call.
void FileController::SearchFileInfo(uint32_t sortOrder, uint32_t filter,
                                    const std::function<void(PLRFileInfo&)>& visit) {
    PLR_TRACE();
    CriticalSectionLock lock(m_lock);
    // The array is told the order and filter even if the order is out of range; the range check
    // then protects the two comparator tables.
    if (m_array->setSortOrder(sortOrder, filter) && sortOrder < SORT_ORDER_COUNT) {
        std::vector<std::unique_ptr<DisplayListEntry>>& entries = g_displayList.entries;
        const DisplayCompare compare = kDisplayCompare[sortOrder];
        std::stable_sort(entries.begin(), entries.end(),
                         [compare](const auto& a, const auto& b) { return compare(a.get(), b.get()); });
        for (auto& entry : entries)
            std::stable_sort(entry->m_linked.begin(), entry->m_linked.end(), kFileInfoCompare[sortOrder]);
    }

    if ((filter & kFilterLinked) == 0) {
        for (int i = 0; i < m_array->count(); ++i) {
            PLRFileInfo* info = m_array->getAt(i);
            // JPEG, TIFF and HEIF need the image bit, and records whose support code is not 1 need
            // the unsupported bit. So 0x430001 gives supported files of at least 3 stars, those
            // three types included.
            if ((filter == kFilterAll || PassesRatingFilter(info, filter)) &&
                (!IsLinkable(info) || (filter & kFilterImages) != 0) &&
                ((filter & kFilterUnsupported) != 0 || info->m_supportCode == 1))
                visit(*info);
        }
        return;
    }
    for (const auto& entry : g_displayList.entries) {
        PLRFileInfo* info = entry->m_info;
        // Skipping an entry here also skips the files linked under it.
        if (((filter & kFilterImages) == 0 && IsLinkable(info)) ||
            ((filter & kFilterUnsupported) == 0 && info->m_supportCode != 1))
            continue;
        const bool shown = PassesRatingFilter(info, filter);
        if (shown)
            visit(*info);
        if ((filter & kFilterImages) == 0)
            continue;
        for (PLRFileInfo* linked : entry->m_linked) {
            if (!PassesRatingFilter(linked, filter))
                continue;
            // If the rating hides the ORW, a linked file that passes is shown as standing alone,
            // yet it stays in the ORW's list. The next search that shows the ORW sets it back to
            // 0.
            linked->m_standAlone = shown ? 0 : 1;
            visit(*linked);
        }
    }
}

void FileController::ClearFileRegistry() {
    CriticalSectionLock lock(m_lock);
    // Display entries hold references of their own, so both containers must be emptied before the
    // registry has let go of a record.
    g_displayList.clear();
    m_array->clear();
}

void FileController::ClearFileRegistry(const std::vector<std::pair<std::string, std::string>>& keptFiles) {
    CriticalSectionLock lock(m_lock);
    // A record is kept only if its path and its ID both match. The reference taken here carries it
    // over the clearing of the array. Kept records return to the array alone; the display list
    // stays empty.
    std::vector<PLRFileInfo*> kept;
    for (const auto& [path, fileID] : keptFiles)
        if (PLRFileInfo* info = m_array->findByPath(path); info != nullptr && info->m_fileID == fileID) {
            info->AddRef();
            kept.push_back(info);
        }
    g_displayList.clear();
    m_array->clear();
    for (PLRFileInfo* info : kept) {
        m_array->Add(info);
        info->Release();
    }
}

void FileController::ClearDisplayList() {
    CriticalSectionLock lock(m_lock);
    // The records stay registered, with their link fields as they were. A search with the linked
    // bit visits nothing until entries are added again.
    g_displayList.clear();
}
