/*
 * Derives sort keys from a file's name and inspection record, and keeps reference-counted records
 * in an ordered list with hash lookups by file ID and by path. Filling a record ends with
 * updateAttributes, whose results the comparators read. Add looks for a record of the same file ID
 * and hands both to Replace, which swaps in place or inserts by the application-wide SortOrder.
 * The append path leaves the maps behind, and indexAppended catches them up before a lookup or a
 * change that would move positions. The list holds the references; the maps and m_keys hold plain
 * pointers and must be updated with it.
 */
#include "PLRFileInfo.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <thread>

#include "DebugLog.h"

// Shared by the arrays of the whole process; until something else is stored, insertions go by
// ascending name.
std::atomic<uint32_t> SortOrder{NAME_UP};
std::atomic<uint32_t> FilterCondition{0};

namespace {

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The second argument must already be upper case, since only the first is folded. Sizes are
// compared first, so std::equal cannot run past the end of the shorter text.
bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(),
                                                     [](char a, char b) { return AsciiUpper(a) == b; });
}

// Goes by the text after the last dot: "a.b.orw" is an ORW, while a name without a dot or ending
// in one is PLR_FILE_OTHER.
int32_t FileTypeOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return PLR_FILE_OTHER;
    const std::string_view extension = std::string_view(fileName).substr(dot + 1);
    static const struct {
        const char* extension;
        int32_t type;
    } kTypes[] = {{"ORW", PLR_FILE_ORW},   {"JPG", PLR_FILE_JPEG},  {"JPEG", PLR_FILE_JPEG},
                  {"TIF", PLR_FILE_TIFF},  {"TIFF", PLR_FILE_TIFF}, {"HIF", PLR_FILE_HEIF},
                  {"HEIF", PLR_FILE_HEIF}, {"HEIC", PLR_FILE_HEIF}};
    for (const auto& entry : kTypes)
        if (EqualsIgnoringCase(extension, entry.extension))
            return entry.type;
    return PLR_FILE_OTHER;
}

// The copy number between the brackets: 0 for no digits, -1 for anything but digits or a value
// beyond a signed 32-bit number.
int64_t CopyNumberOf(std::string_view digits) {
    if (digits.empty())
        return 0;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // Parsing into 32 bits makes from_chars report "2147483648" as out of range, so it becomes -1
    // instead of a large copy number. Leading zeros are accepted: "007" gives 7.
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return -1;
    return value;
}

// A decimal group of the capture date; blanks before it are allowed, anything unreadable is 0.
int64_t DateGroup(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // from_chars leaves the value untouched when it finds no number, so the initial 0 is what an
    // unreadable group returns.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Packs fixed character positions into one number that orders like the date: "2024:05:17 09:08:07"
// becomes 20240517090807. The separators are skipped without being checked, characters after the
// nineteenth are ignored, and a shorter text gives -1, which sorts below a real date.
int64_t PackedCaptureDate(std::string_view capDate) {
    if (capDate.size() < 19)
        return -1;
    return DateGroup(capDate.substr(0, 4)) * 10000000000LL + DateGroup(capDate.substr(5, 2)) * 100000000LL +
           DateGroup(capDate.substr(8, 2)) * 1000000LL + DateGroup(capDate.substr(11, 2)) * 10000LL +
           DateGroup(capDate.substr(14, 2)) * 100LL + DateGroup(capDate.substr(17, 2));
}

// Three-way steps of the name and type orders; byte order is std::string's (unsigned bytes).
int CompareText(const std::string& a, const std::string& b) {
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <typename T> int CompareValue(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares the copy number as a number, so "IMG(2)" stands before "IMG(10)", which byte order
// would reverse. A name without a copy number has -1 and comes ahead of both. Stem and type settle
// what is left, such as "IMG(2)" against "IMG(02)", or a raw file against a JPEG of the same stem.
int CompareNames(const PLRFileInfo* a, const PLRFileInfo* b) {
    if (int c = CompareText(a->m_baseName, b->m_baseName))
        return c;
    if (int c = CompareValue(a->m_copyNumber, b->m_copyNumber))
        return c;
    if (int c = CompareText(a->m_stem, b->m_stem))
        return c;
    return CompareValue(a->m_fileType, b->m_fileType);
}

// Uses the numeric type codes first, so files of unknown type (0) lead in ascending order; within
// a type the order is that of CompareNames.
int CompareTypes(const PLRFileInfo* a, const PLRFileInfo* b) {
    if (int c = CompareValue(a->m_fileType, b->m_fileType))
        return c;
    if (int c = CompareText(a->m_baseName, b->m_baseName))
        return c;
    if (int c = CompareValue(a->m_copyNumber, b->m_copyNumber))
        return c;
    return CompareText(a->m_stem, b->m_stem);
}

// Compares the dates as text, which is chronological as long as the fields run from year to second
// with fixed widths. Records with equal text count as equal here, and no further key separates
// them.
int CompareModDates(const PLRFileInfo* a, const PLRFileInfo* b) {
    const int result =
        ObjectInfoText(a->m_objectInfo.ModDate).compare(ObjectInfoText(b->m_objectInfo.ModDate));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Into a fixed text field of the library's record: the bytes that fit, a terminator when room is left.
template <size_t N> void PutObjectText(char (&field)[N], const std::string& text) {
    // Clearing first leaves zeros after a shorter text. A text of N bytes or more fills the field
    // with no terminator, which ObjectInfoText handles by stopping at the field's end.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

} // namespace

PLRObjectInfo::PLRObjectInfo(const _RCNV_OBJECT_INFO& record)
    : SeqNo(record.SeqNo), size(record.size), FileName(ObjectInfoText(record.FileName)),
      FilePath(ObjectInfoText(record.FilePath)), CamVer(ObjectInfoText(record.CamVer)), Rating(record.Rating),
      OVRating(record.OVRating), FileType(record.FileType), MultiFrameType(record.MultiFrameType),
      MultiFrameInfo1(record.MultiFrameInfo1), MultiFrameInfo2(record.MultiFrameInfo2) {
    std::memcpy(CapDate, record.CapDate, sizeof CapDate);
    std::memcpy(ModDate, record.ModDate, sizeof ModDate);
}

_RCNV_OBJECT_INFO PLRObjectInfo::toRecord() const {
    // Value-initialised, so bytes of the record that have no counterpart here go out as zeros.
    _RCNV_OBJECT_INFO record{};
    record.SeqNo = SeqNo;
    record.size = size;
    PutObjectText(record.FileName, FileName);
    PutObjectText(record.FilePath, FilePath);
    PutObjectText(record.CamVer, CamVer);
    std::memcpy(record.CapDate, CapDate, sizeof record.CapDate);
    std::memcpy(record.ModDate, ModDate, sizeof record.ModDate);
    record.Rating = Rating;
    record.OVRating = OVRating;
    record.FileType = FileType;
    record.MultiFrameType = MultiFrameType;
    record.MultiFrameInfo1 = MultiFrameInfo1;
    record.MultiFrameInfo2 = MultiFrameInfo2;
    return record;
}

PLRFileInfo::PLRFileInfo() {
    // Gives a fresh record consistent derived fields: empty stem and base name, copy number and
    // capture date -1, type other.
    updateAttributes();
}

PLRFileInfo::~PLRFileInfo() = default;

// Must run again after m_fileName or m_objectInfo changes, because the sort orders read the
// derived fields, not the sources. For "IMG(2).ORW" the stem is "IMG(2)", the base name "IMG", the
// copy number 2 and the type PLR_FILE_ORW.
void PLRFileInfo::updateAttributes() {
    m_fileType = PLR_FILE_OTHER;

    const size_t dot = m_fileName.rfind('.');
    m_stem = dot == std::string::npos ? m_fileName : m_fileName.substr(0, dot);

    // The last ")" and "(" of the stem; a bracket at position 0 does not count.
    m_copyNumber = -1;
    size_t close = 0;
    size_t open = 0;
    // Walks backwards from the last character and stops at index 1, so 0 can stand for "not found"
    // in both variables. For "IMG(2)" it sets close to 5, then open to 3.
    for (size_t i = m_stem.size(); i-- > 1 && (close == 0 || open == 0);) {
        if (m_stem[i] == ')' && close == 0)
            close = i;
        else if (m_stem[i] == '(' && open == 0)
            open = i;
    }
    // The order check rejects a stem such as "A)(", whose last opening bracket follows its last
    // closing one. Empty brackets give copy number 0, and "IMG(a)" keeps -1.
    if (close != 0 && open < close)
        m_copyNumber = CopyNumberOf(std::string_view(m_stem).substr(open + 1, close - open - 1));
    // Cut at the opening bracket even when the brackets hold no number, so "IMG(a)" still has the
    // base name "IMG".
    m_baseName = open != 0 ? m_stem.substr(0, open) : m_stem;

    m_fileType = FileTypeOf(m_fileName);
    m_captureDate = PackedCaptureDate(ObjectInfoText(m_objectInfo.CapDate));
    // A zero size in the record means an m_fileSize set earlier is kept rather than overwritten.
    if (m_objectInfo.size != 0)
        m_fileSize = m_objectInfo.size;
}

// Also the key of the path map, so a folder with and without its trailing slash must give the same
// text. An empty folder gives the bare name.
std::string PLRFileInfo::getFilePath() const {
    if (m_folder.empty() || m_folder.back() == '/')
        return m_folder + m_fileName;
    return m_folder + "/" + m_fileName;
}

bool PLRFileInfo::isMultiRawOrw() const {
    return m_fileType == PLR_FILE_ORW && m_objectInfo.MultiFrameType == 1;
}

bool PLRFileInfo::isHeifWithoutRating() const {
    return m_fileType == PLR_FILE_HEIF && m_objectInfo.Rating == -1;
}

// The Up and Down comparators test strictly below and strictly above zero. Writing Down as "not
// Up" would return true for equal records, which breaks the strict weak ordering std::stable_sort
// and std::upper_bound require.
bool compareNameUp(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareNames(first, second) < 0;
}

bool compareNameDown(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareNames(first, second) > 0;
}

bool compareDateUp(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareModDates(first, second) < 0;
}

bool compareDateDown(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareModDates(first, second) > 0;
}

bool compareSizeUp(const PLRFileInfo* first, const PLRFileInfo* second) {
    return first->m_fileSize < second->m_fileSize;
}

bool compareSizeDown(const PLRFileInfo* first, const PLRFileInfo* second) {
    return first->m_fileSize > second->m_fileSize;
}

bool compareTypeUp(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareTypes(first, second) < 0;
}

bool compareTypeDown(const PLRFileInfo* first, const PLRFileInfo* second) {
    return CompareTypes(first, second) > 0;
}

// The positions must follow the sort order enumeration. The type pair has Up before Down, unlike
// the three pairs ahead of it.
const PLRFileInfoCompare kFileInfoCompare[SORT_ORDER_COUNT] = {
    compareNameDown, compareNameUp, compareDateDown, compareDateUp,
    compareSizeDown, compareSizeUp, compareTypeUp,   compareTypeDown,
};

PLRFileInfoCompare FileInfoCompareFor(uint32_t order) {
    return kFileInfoCompare[order < SORT_ORDER_COUNT ? order : NAME_UP];
}

namespace {

// Same fallback as FileInfoCompareFor, but returns the index, which insertAt needs to compare with
// m_sortedIn.
uint32_t EffectiveOrder(uint32_t order) {
    return order < SORT_ORDER_COUNT ? order : NAME_UP;
}

} // namespace

PLRFileInfoArray::PLRFileInfoArray() = default;

PLRFileInfoArray::~PLRFileInfoArray() {
    clear();
}

// Callers run forget first when the record may already be entered under other keys; overwriting
// its Keys would otherwise lose track of those entries.
void PLRFileInfoArray::enter(PLRFileInfo* info) {
    Keys& keys = m_keys[info];
    keys.fileID = claim(m_byFileID, info->m_fileID, info, &Keys::fileID);
    keys.path = claim(m_byPath, info->getFilePath(), info, &Keys::path);
}

// The map's entry of the key, now naming the record; a record it named before no longer holds it.
PLRFileInfoArray::FileMapEntry* PLRFileInfoArray::claim(FileMap& map, const std::string& key,
                                                        PLRFileInfo* info, FileMapEntry* Keys::*field) {
    // try_emplace keeps an existing entry, so the check below can see who held the key. The
    // address stays valid through rehashing, because unordered_map never moves its elements.
    FileMapEntry& entry = *map.try_emplace(key, info).first;
    if (entry.second != info) {
        // Clears the earlier holder's pointer, so a later forget of that record cannot erase an
        // entry that now names this one. The address test matters because the earlier holder may
        // have its own Keys pointing at another entry.
        if (auto previous = m_keys.find(entry.second);
            previous != m_keys.end() && previous->second.*field == &entry)
            previous->second.*field = nullptr;
        entry.second = info;
    }
    return &entry;
}

// Drops the map entries the record was entered under, where they still name it.
void PLRFileInfoArray::forget(const PLRFileInfo* info) {
    const auto keys = m_keys.find(info);
    if (keys == m_keys.end())
        return;
    // A null pointer means another record took the entry, or it was erased, so there is nothing to
    // drop. Looking it up first and erasing by iterator avoids passing erase a key that lives
    // inside the element being destroyed.
    if (const FileMapEntry* entry = keys->second.fileID)
        m_byFileID.erase(m_byFileID.find(entry->first));
    if (const FileMapEntry* entry = keys->second.path)
        m_byPath.erase(m_byPath.find(entry->first));
    m_keys.erase(keys);
}

void PLRFileInfoArray::eraseFileID(const std::string& fileID) {
    const auto it = m_byFileID.find(fileID);
    if (it == m_byFileID.end())
        return;
    // The holder may be a different record that stays in the list; its pointer must be cleared
    // before the erase or it would dangle.
    if (auto owner = m_keys.find(it->second); owner != m_keys.end() && owner->second.fileID == &*it)
        owner->second.fileID = nullptr;
    m_byFileID.erase(it);
}

// Linear search for the first occurrence; gives m_list.size() when the record is absent, which
// callers test for.
size_t PLRFileInfoArray::positionOf(const PLRFileInfo* info) const {
    return static_cast<size_t>(std::find(m_list.begin(), m_list.end(), info) - m_list.begin());
}

PLRFileInfo* PLRFileInfoArray::findSameFile(const PLRFileInfo* info) const {
    indexAppended();
    // The newest record entered under an ID holds its map entry. If removeByFileID drops that one,
    // an older record with the same ID has no ID entry left and is reached through its path
    // instead. The closing scan runs only when list and map sizes differ.
    if (PLRFileInfo* found = findByFileID(info->m_fileID))
        return found;
    // A record whose ID entry another record of that ID has taken is still found at its path.
    PLRFileInfo* atPath = findByPath(info->getFilePath());
    if (atPath != nullptr && atPath->m_fileID == info->m_fileID)
        return atPath;
    // Records inserted into the list alone are in no map.
    if (m_list.size() != m_keys.size())
        for (PLRFileInfo* record : m_list)
            if (record->m_fileID == info->m_fileID)
                return record;
    return nullptr;
}

void PLRFileInfoArray::Add(PLRFileInfo* info) {
    indexAppended();
    Replace(findSameFile(info), info);
}

void PLRFileInfoArray::Replace(PLRFileInfo* old, PLRFileInfo* info) {
    // Runs before the list changes, because m_unindexedFrom is a position that an insertion would
    // shift.
    indexAppended();
    try {
        const size_t position = old != nullptr ? positionOf(old) : m_list.size();
        // An old record that is not in the list is treated like null: the new one is inserted by
        // order, then entered into the maps, which insertByOrder leaves alone.
        if (old == nullptr || position == m_list.size()) {
            insertByOrder(info);
            forget(info);
            enter(info);
            return;
        }
        // Taken before the old reference is released, so replacing a record by itself cannot
        // destroy it; the surplus reference is given back at the end.
        info->AddRef();
        forget(old);
        m_list[position] = info;
        // Follows forget(old), so entries under the same ID or path are created anew instead of
        // being taken over from the old record.
        enter(info);
        // The record keeps the old one's place; the list may no longer be in order.
        const PLRFileInfoCompare compare = FileInfoCompareFor(SortOrder.load());
        if ((position > 0 && compare(info, m_list[position - 1])) ||
            (position + 1 < m_list.size() && compare(m_list[position + 1], info)))
            m_sortedIn = UINT32_MAX;
        if (old != info)
            old->Release();
        else
            info->Release();
    } catch (...) {
        PLR_TRACE_LOG("Error Occurred");
    }
}

// Failures end here with a trace line; insertAt has by then given back the reference it took.
void PLRFileInfoArray::insertByOrder(PLRFileInfo* info) {
    try {
        // Gives up the processor once, as a zero Sleep does.
        std::this_thread::yield();
        insertAt(info);
    } catch (...) {
        PLR_TRACE_LOG("Error Occurred");
    }
}

// Before the first record the new one orders before: after all records it does not order before,
// among equal keys after the existing ones. A list known to be in this order is searched.
void PLRFileInfoArray::insertAt(PLRFileInfo* info) {
    indexAppended();
    const uint32_t order = EffectiveOrder(SortOrder.load());
    const PLRFileInfoCompare compare = kFileInfoCompare[order];
    info->AddRef();
    try {
        std::vector<PLRFileInfo*>::iterator position;
        // upper_bound and the walk below agree on a sorted list: sizes 10, 20, 20, 30 take a new
        // 20 at index 3. The walk also works on an unsorted one: for 15 under SIZE_UP, the list
        // 30, 10, 20 takes it at index 0.
        if (m_list.empty() || m_sortedIn == order) {
            position = std::upper_bound(m_list.begin(), m_list.end(), info, compare);
            m_sortedIn = order;
        } else {
            position = std::find_if(m_list.begin(), m_list.end(),
                                    [&](const PLRFileInfo* existing) { return compare(info, existing); });
        }
        m_list.insert(position, info);
    } catch (...) {
        info->Release();
        throw;
    }
}

// Takes a reference and pushes to the end without looking for a record of the same ID. Known
// sortedness survives only if the new record does not order before its predecessor.
void PLRFileInfoArray::append(PLRFileInfo* info) {
    info->AddRef();
    if (m_unindexedFrom == kAllIndexed)
        m_unindexedFrom = m_list.size();
    m_list.push_back(info);
    if (m_list.size() > 1 && m_sortedIn != UINT32_MAX &&
        kFileInfoCompare[m_sortedIn](info, m_list[m_list.size() - 2]))
        m_sortedIn = UINT32_MAX;
}

// Enters the appended records in the order they were appended, as if each had been entered then.
// A list built for one pass over it (every display list) never pays for the maps.
void PLRFileInfoArray::indexAppended() const {
    // The acquire load pairs with the release store at the end: a thread that sees kAllIndexed
    // here also sees the finished maps and skips the lock.
    if (m_unindexedFrom.load(std::memory_order_acquire) == kAllIndexed)
        return;
    std::lock_guard lock(m_indexLock);
    // Read again under the lock, since another thread may have done the work while this one
    // waited.
    const size_t from = m_unindexedFrom.load(std::memory_order_relaxed);
    if (from == kAllIndexed)
        return;
    // Const lookups trigger the fill. The forget, enter and claim helpers must not call a lookup,
    // which would come back here and lock the same mutex twice.
    auto* self = const_cast<PLRFileInfoArray*>(this);
    for (size_t position = from; position < m_list.size(); ++position) {
        // Drops the entries of a record appended a second time before it is entered again.
        self->forget(m_list[position]);
        self->enter(m_list[position]);
    }
    m_unindexedFrom.store(kAllIndexed, std::memory_order_release);
}

void PLRFileInfoArray::removeByFileID(const std::string& fileID) {
    indexAppended();
    PLRFileInfo* found = findByFileID(fileID);
    // A record found through the map may be absent from the list, in which case positionOf also
    // yields the list size and the scan below gets its chance.
    size_t position = found != nullptr ? positionOf(found) : m_list.size();
    if (position == m_list.size() && m_list.size() != m_keys.size()) {
        position = static_cast<size_t>(
            std::find_if(m_list.begin(), m_list.end(),
                         [&](const PLRFileInfo* record) { return record->m_fileID == fileID; }) -
            m_list.begin());
    }
    if (position == m_list.size()) {
        // With no such record in the list, an ID entry that remains is still dropped, so later
        // lookups return null.
        eraseFileID(fileID);
        return;
    }
    PLRFileInfo* removed = m_list[position];
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(position));
    forget(removed);
    // Needed besides forget, because the ID's entry may by now name a different record.
    eraseFileID(fileID);
    // The same record may stand in the list more than once (appended twice).
    if (std::find(m_list.begin(), m_list.end(), removed) != m_list.end())
        enter(removed);
    // Comes last because the steps above still use the record, and fileID may refer to its own
    // member.
    removed->Release();
}

PLRFileInfo* PLRFileInfoArray::findByFileID(const std::string& fileID) const {
    indexAppended();
    const auto it = m_byFileID.find(fileID);
    return it != m_byFileID.end() ? it->second : nullptr;
}

PLRFileInfo* PLRFileInfoArray::findByPath(const std::string& path) const {
    indexAppended();
    const auto it = m_byPath.find(path);
    return it != m_byPath.end() ? it->second : nullptr;
}

// Like the two lookups above, returns the pointer without adding a reference.
PLRFileInfo* PLRFileInfoArray::getAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_list.size())
        return nullptr;
    return m_list[static_cast<size_t>(index)];
}

int PLRFileInfoArray::count() const {
    return static_cast<int>(m_list.size());
}

void PLRFileInfoArray::clear() {
    std::vector<PLRFileInfo*> records;
    // Emptying the list and maps before the first Release means a record's destruction finds the
    // array already empty. The three maps go together, since m_keys points into the other two.
    records.swap(m_list);
    m_byFileID.clear();
    m_byPath.clear();
    m_keys.clear();
    m_sortedIn = UINT32_MAX;
    m_unindexedFrom.store(kAllIndexed);
    for (PLRFileInfo* record : records)
        record->Release();
}

bool PLRFileInfoArray::setSortOrder(uint32_t order, uint32_t filter) {
    TraceScope scope(__FILE__, __func__, __LINE__,
                     DebugLogWrite(__FILE__, __func__, __LINE__, GetTickCount(),
                                   ">>>\tSortOrder=%d, FilterCondition=%08X", order, filter));
    // Equal to both current values means no sorting, so a list in another order stays as it is.
    if (order == SortOrder.load() && filter == FilterCondition.load())
        return false;
    SortOrder.store(order);
    FilterCondition.store(filter);
    // An order such as 9 is stored but sorts nothing; later insertions then fall back to NAME_UP.
    // The filter is just stored here.
    if (order < SORT_ORDER_COUNT) {
        // Sorting moves records, which would make the position in m_unindexedFrom meaningless.
        indexAppended();
        // Stable, so records with equal keys, such as the same modification date, keep their
        // relative order.
        std::stable_sort(m_list.begin(), m_list.end(), kFileInfoCompare[order]);
        m_sortedIn = order;
    }
    std::this_thread::yield();
    return true;
}
