/*
 * Keeps one process-wide set of development-settings records and moves them between the current
 * record, the undo and redo lists, the snapshot and the paste record. Nearly every transfer ends
 * in CopyRAWSettings, which walks the field table below; the log dump walks the same table. Steps
 * that may allocate mostly run inside CatchUnknownError and change the lists or the current record
 * only after the allocation has succeeded. CreateInstance has to run before GetInstance gives a
 * usable pointer, and the current record is zero-filled, not at its defaults, until
 * ClearCurrentRAWSettings or SetRAWSettings fills it.
 */
#include "RAWSettingsClass.h"

#include <atomic>
#include <cstring>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "RCNVSettingsClass.h"
#include "RCNVUnknownError.h"

// The width is taken from the record's own array, so resizing a text field there needs no change
// here. It also marks the entry as text, because the walkers treat a width of 0 as a number.
#define RAW_TEXT(field)                                                                                      \
    { #field, offsetof(RCNV_RAWSettings, field), sizeof(RCNV_RAWSettings::field) }
// Walkers read and write exactly sizeof(long) bytes at this offset, so only long members may be
// listed with it.
#define RAW_NUMBER(field)                                                                                    \
    { #field, offsetof(RCNV_RAWSettings, field), 0 }

// Record order, except that the smooth-skin effect follows the white-balance values.
const RAWSettingsField kRAWSettingsFields[] = {
    RAW_TEXT(strRegProfileName),
    RAW_TEXT(strSerialNumber),
    RAW_TEXT(strTetherRAWConditonCode),
    RAW_TEXT(strTetherRAWCompatibilityCode),
    RAW_NUMBER(lEditable),
    RAW_TEXT(strSourceFilename),
    RAW_TEXT(strSourceFilePath),
    RAW_NUMBER(lFileerror),
    RAW_NUMBER(lRejectedFileType),
    RAW_NUMBER(lRejectedDynamicRange),
    RAW_NUMBER(lRejectedOAQMode),
    RAW_NUMBER(lRejectedWideDynamicRange),
    RAW_NUMBER(lRejectedImageSize),
    RAW_NUMBER(lRejectedImageQuality),
    RAW_NUMBER(lRejectedColor),
    RAW_NUMBER(lRejectedHighlightTone),
    RAW_NUMBER(lRejectedShadowTone),
    RAW_NUMBER(lRejectedBlackImageTone),
    RAW_NUMBER(lRejectedClarity),
    RAW_NUMBER(lRejectedColorSpace),
    RAW_NUMBER(lRejectedHDR),
    RAW_NUMBER(lRejectedDigitalTeleConv),
    RAW_NUMBER(lRotationAngle),
    RAW_NUMBER(lHDR),
    RAW_NUMBER(lGrainEffectSize),
    RAW_NUMBER(lStructVer),
    RAW_TEXT(strIOPCode),
    RAW_NUMBER(lShootCondition),
    RAW_NUMBER(lFileType),
    RAW_NUMBER(lImageSize),
    RAW_NUMBER(lImageQuality),
    RAW_NUMBER(lExposureBias),
    RAW_NUMBER(lDynamicRange),
    RAW_NUMBER(lWideDynamicRange),
    RAW_NUMBER(lToneStyle),
    RAW_NUMBER(lBlackImageTone),
    RAW_NUMBER(lMonochromaticColor_RG),
    RAW_NUMBER(lGrainEffect),
    RAW_NUMBER(lColorLustreEffect),
    RAW_NUMBER(lColorLustreBlue),
    RAW_NUMBER(lWBShootCond),
    RAW_NUMBER(lWhiteBalance),
    RAW_NUMBER(lWBShift_R),
    RAW_NUMBER(lWBShift_B),
    RAW_NUMBER(lWBColorTemp),
    RAW_NUMBER(lSmoothSkinEffect),
    RAW_NUMBER(lHighLightTone),
    RAW_NUMBER(lShadowTone),
    RAW_NUMBER(lColorMode),
    RAW_NUMBER(lSharpness),
    RAW_NUMBER(lNoiseReduction),
    RAW_NUMBER(lClarity),
    RAW_NUMBER(lOAQMode),
    RAW_NUMBER(lColorSpace),
    RAW_NUMBER(lDigitalTeleConv),
    RAW_NUMBER(lPortraitEnhancer),
};
// The header declares the table without a length, so users elsewhere cannot apply sizeof to it and
// need this count.
const size_t kRAWSettingsFieldCount = sizeof(kRAWSettingsFields) / sizeof(kRAWSettingsFields[0]);
// CopyRAWSettings copies nothing but what the table lists: a record field missing here would be
// silently lost in every copy and absent from the log. When a field is added, extend the record,
// the table and this number together.
static_assert(sizeof(kRAWSettingsFields) / sizeof(kRAWSettingsFields[0]) == 56);

#undef RAW_TEXT
#undef RAW_NUMBER

namespace {

// Null means that there is no store. The atomic covers the pointer only, not the records behind
// it.
std::atomic<RAWSettingsClass*> gRAWSettings{nullptr};

// The 29 development values run from lShootCondition to the end of the record.
constexpr size_t kValuesOffset = offsetof(RCNV_RAWSettings, lShootCondition);
constexpr size_t kValuesSize = sizeof(RCNV_RAWSettings) - kValuesOffset;
// IsEqualRAWSettings compares this range as raw bytes. The exact size proves that it holds 29
// longs and no padding, whose undefined bytes could make equal records differ. It also fails the
// build when a value is added to the range without a look at the comparison.
static_assert(kValuesSize == 29 * sizeof(long));

} // namespace

// The width must be at least 1, since width - 1 would wrap for 0. With width 4, "ABCDEF" gives
// length 3 and is stored as "ABC" plus the terminator; an empty source stores just the terminator.
// Destination bytes after the terminator keep their old content, so texts must be compared as
// strings and not as raw bytes.
void CopyRecordText(char* destination, const char* source, size_t width) {
    size_t length = strnlen(source, width - 1);
    memcpy(destination, source, length);
    destination[length] = '\0';
}

// Calling it again keeps the existing store and its records. The test and the store are two
// separate steps, so it relies on the API lock to keep two callers from both creating one.
void RAWSettingsClass::CreateInstance() {
    if (gRAWSettings.load() == nullptr)
        gRAWSettings.store(new RAWSettingsClass());
}

RAWSettingsClass* RAWSettingsClass::GetInstance() {
    return gRAWSettings.load();
}

// The pointer is set to null before the object is destroyed, so GetInstance does not hand out a
// store being deleted. A second call deletes null, which does nothing. Pointers obtained earlier,
// including those to its records, become invalid.
void RAWSettingsClass::DeleteInstance() {
    delete gRAWSettings.exchange(nullptr);
}

// The records are plain data without initial values of their own. Zero makes their texts empty, so
// IsImageRecord is false for both; it is not the state ClearRAWSettings produces, which has -1 in
// the rejected fields.
RAWSettingsClass::RAWSettingsClass() {
    memset(&m_current, 0, sizeof m_current);
    memset(&m_apply, 0, sizeof m_apply);
}

bool RAWSettingsClass::IsImageRecord(const RCNV_RAWSettings& record) {
    return record.strTetherRAWConditonCode[0] != '\0' && record.strIOPCode[0] != '\0' &&
           record.lStructVer != 0;
}

// Zeroing first empties the texts and the fields not named below, such as lEditable and
// lFileerror; the assignments then set the defaults. The condition code, IOP code and structure
// version stay empty or 0, so IsImageRecord is false afterwards.
long RAWSettingsClass::ClearRAWSettings(RCNV_RAWSettings* record) {
    if (record == nullptr)
        return RCNV_ERR_PARAM;
    memset(record, 0, sizeof *record);
    // Nothing is set aside is written as -1 and not 0, because 0 is itself a value of several of
    // these settings, for example the default of lHighLightTone.
    record->lRejectedFileType = -1;
    record->lRejectedDynamicRange = -1;
    record->lRejectedOAQMode = -1;
    record->lRejectedWideDynamicRange = -1;
    record->lRejectedImageSize = -1;
    record->lRejectedImageQuality = -1;
    record->lRejectedColor = -1;
    record->lRejectedHighlightTone = -1;
    record->lRejectedShadowTone = -1;
    record->lRejectedBlackImageTone = -1;
    record->lRejectedClarity = -1;
    record->lRejectedColorSpace = -1;
    record->lRejectedHDR = -1;
    record->lRejectedDigitalTeleConv = -1;
    record->lRotationAngle = 1;
    record->lHDR = 0;
    record->lGrainEffectSize = 1;
    record->lStructVer = 0;
    record->lShootCondition = 2;
    record->lFileType = 7;
    record->lImageSize = 7;
    record->lImageQuality = 2;
    record->lExposureBias = 0;
    record->lDynamicRange = 100;
    record->lWideDynamicRange = 0;
    record->lToneStyle = 1;
    record->lBlackImageTone = 0;
    record->lMonochromaticColor_RG = 0;
    record->lGrainEffect = 1;
    record->lColorLustreEffect = 1;
    record->lColorLustreBlue = 1;
    record->lSmoothSkinEffect = 1;
    record->lWBShootCond = 1;
    record->lWhiteBalance = 2;
    record->lWBShift_R = 0;
    record->lWBShift_B = 0;
    record->lWBColorTemp = 10000;
    record->lHighLightTone = 0;
    record->lShadowTone = 0;
    record->lColorMode = 0;
    record->lSharpness = 0;
    record->lNoiseReduction = 0x2000;
    record->lClarity = 0;
    record->lOAQMode = 2;
    record->lColorSpace = 1;
    record->lDigitalTeleConv = 2;
    record->lPortraitEnhancer = 1;
    return RCNV_OK;
}

long RAWSettingsClass::ClearCurrentRAWSettings() {
    return ClearRAWSettings(&m_current);
}

long RAWSettingsClass::GetRAWSettings(RCNV_RAWSettings* out) {
    if (out == nullptr)
        return RCNV_ERR_PARAM;
    return CopyRAWSettings(out, m_current);
}

// Replaces the current record without touching the history; a caller that wants the old values to
// be undoable pushes them beforehand.
long RAWSettingsClass::SetRAWSettings(RCNV_RAWSettings record) {
    return CopyRAWSettings(&m_current, record);
}

// The source arrives by value, so copying a record onto itself never gives memcpy overlapping
// memory. Bytes behind a text's terminator are not written, which is why new records in this class
// are zeroed before they are filled.
long RAWSettingsClass::CopyRAWSettings(RCNV_RAWSettings* destination, RCNV_RAWSettings source) {
    if (destination == nullptr)
        return RCNV_ERR_PARAM;
    auto* to = reinterpret_cast<char*>(destination);
    const auto* from = reinterpret_cast<const char*>(&source);
    for (size_t i = 0; i < kRAWSettingsFieldCount; ++i) {
        const RAWSettingsField& field = kRAWSettingsFields[i];
        if (field.textWidth != 0)
            CopyRecordText(to + field.offset, from + field.offset, field.textWidth);
        else
            memcpy(to + field.offset, from + field.offset, sizeof(long));
    }
    return RCNV_OK;
}

// The four numbers compared by name and the IOP code lie before the block of 29 values, so the
// memcmp does not reach them. The code is compared as a string because leftover bytes after its
// terminator may differ between equal records.
bool RAWSettingsClass::IsEqualRAWSettings(const RCNV_RAWSettings& first, const RCNV_RAWSettings& second) {
    return first.lRotationAngle == second.lRotationAngle && first.lStructVer == second.lStructVer &&
           strncmp(first.strIOPCode, second.strIOPCode, sizeof first.strIOPCode) == 0 &&
           memcmp(reinterpret_cast<const char*>(&first) + kValuesOffset,
                  reinterpret_cast<const char*>(&second) + kValuesOffset, kValuesSize) == 0 &&
           first.lGrainEffectSize == second.lGrainEffectSize && first.lHDR == second.lHDR;
}

// The settings object is created first because the undo depth is read from it straight away,
// without a null check.
long RAWSettingsClass::PushRAWSettingsHistory() {
    RCNVSettingsClass::CreateInstance();
    return PushRAWSettingsHistory(RCNVSettingsClass::GetInstance()->GetRAWSettingsHistoryNum());
}

// With depth 3, a list of A, B, C and current record D, the list becomes A, B, C, D and is then
// cut to B, C, D; depth 0 would leave D alone. If the current record equals the newest entry,
// neither list changes, so the redo entries survive too.
long RAWSettingsClass::PushRAWSettingsHistory(int64_t depth) {
    return CatchUnknownError("PushRAWSettingsHistory", [&] {
        if (!m_undo.empty() && IsEqualRAWSettings(m_current, m_undo.back()))
            return RCNV_OK;
        // A depth below 1 would leave nothing to drop once the list is full.
        size_t kept = depth < 1 ? 1 : static_cast<size_t>(depth);
        RCNV_RAWSettings entry;
        memset(&entry, 0, sizeof entry);
        CopyRAWSettings(&entry, m_current);
        // Appended before the oldest are dropped, so a failed append changes nothing.
        m_undo.push_back(entry);
        while (m_undo.size() > kept)
            m_undo.pop_front();
        // Redo entries followed from the state before this push and no longer continue from the
        // new one.
        m_redo.clear();
        return RCNV_OK;
    });
}

long RAWSettingsClass::UndoRAWSettingsHistory() {
    return StepHistory("UndoRAWSettingsHistory", "Undo", m_undo, m_redo);
}

long RAWSettingsClass::RedoRAWSettingsHistory() {
    return StepHistory("RedoRAWSettingsHistory", "Redo", m_redo, m_undo);
}

// With undo entries A, B and current record C, an undo leaves A in undo, makes B current and puts
// C in redo; a redo then restores the starting state. Each step moves one entry out and one in, so
// the total of both lists stays the same and no trimming is needed here. An empty list leaves
// everything unchanged and returns RCNV_ERR_STATE.
long RAWSettingsClass::StepHistory(const char* function, const char* list, std::deque<RCNV_RAWSettings>& from,
                                   std::deque<RCNV_RAWSettings>& to) {
    return CatchUnknownError(function, [&] {
        if (from.empty()) {
            DEBUG_LOG("%s-->,RAWSettingsHistory %s Buffer is empty error, %sBufferSize=%zu", function, list,
                      list, from.size());
            return RCNV_ERR_STATE;
        }
        RCNV_RAWSettings entry;
        memset(&entry, 0, sizeof entry);
        CopyRAWSettings(&entry, m_current);
        // The only step that can fail comes first, so a failure changes nothing.
        to.push_back(entry);
        // The entry is copied before it is popped, since popping destroys it.
        CopyRAWSettings(&m_current, from.back());
        from.pop_back();
        return RCNV_OK;
    });
}

// The current record is not counted: 3 undo and 2 redo entries give a total of 5 and a position of
// 3. Neither output is written when one of the pointers is null.
long RAWSettingsClass::GetRAWSettingsHistoryNum(long* total, long* current) {
    if (total == nullptr || current == nullptr)
        return RCNV_ERR_PARAM;
    *total = static_cast<long>(m_undo.size() + m_redo.size());
    *current = static_cast<long>(m_undo.size());
    return RCNV_OK;
}

long RAWSettingsClass::ClearRAWSettingsHistory() {
    m_undo.clear();
    m_redo.clear();
    m_snapshot.reset();
    return RCNV_OK;
}

// The snapshot is allocated once and overwritten by later saves, so only the latest save can be
// loaded.
long RAWSettingsClass::SaveRAWSettings() {
    return CatchUnknownError("SaveRAWSettings", [&] {
        if (m_snapshot == nullptr) {
            m_snapshot = std::make_unique<RCNV_RAWSettings>();
            memset(m_snapshot.get(), 0, sizeof(RCNV_RAWSettings));
        }
        return CopyRAWSettings(m_snapshot.get(), m_current);
    });
}

// Having no snapshot counts as success and leaves the current record as it is. Loading keeps the
// snapshot, so it can be repeated, and adds nothing to the undo list.
long RAWSettingsClass::LoadRAWSettings() {
    return CatchUnknownError("LoadRAWSettings", [&] {
        if (m_snapshot == nullptr)
            return RCNV_OK;
        return CopyRAWSettings(&m_current, *m_snapshot);
    });
}

// Pointers to these two records from CreateTempRAWSettings or GetTargetRAWSettings are invalid
// afterwards.
long RAWSettingsClass::ClearCopiedRAWSettings() {
    m_copied.reset();
    m_paste.reset();
    return RCNV_OK;
}

// Tells only whether the copied record exists: it gives 1 even for one that CreateTempRAWSettings
// has just zero-filled.
long RAWSettingsClass::CheckCopiedProfile(long* out) {
    if (out == nullptr)
        return RCNV_ERR_PARAM;
    *out = m_copied != nullptr ? 1 : 0;
    return RCNV_OK;
}

// An existing record is returned with its old content, not cleared. The store keeps ownership, so
// the caller must not delete it. This runs outside CatchUnknownError, so a failed allocation
// throws to the caller.
RCNV_RAWSettings* RAWSettingsClass::CreateTempRAWSettings() {
    if (m_copied == nullptr) {
        m_copied = std::make_unique<RCNV_RAWSettings>();
        memset(m_copied.get(), 0, sizeof(RCNV_RAWSettings));
    }
    return m_copied.get();
}

namespace {

// Takes the owning pointer by reference so that a record allocated here stays in the store.
// Clipboard and apply copies share this one destination, and the later of the two wins.
long CopyIntoPaste(std::unique_ptr<RCNV_RAWSettings>& paste, const RCNV_RAWSettings& source) {
    if (paste == nullptr) {
        paste = std::make_unique<RCNV_RAWSettings>();
        memset(paste.get(), 0, sizeof(RCNV_RAWSettings));
    }
    return RAWSettingsClass::CopyRAWSettings(paste.get(), source);
}

} // namespace

// The copied record stays in place, so the same copy can be pasted repeatedly.
long RAWSettingsClass::CopyClipboardRAWSettings() {
    return CatchUnknownError("CopyClipboardRAWSettings", [&] {
        if (m_copied == nullptr) {
            DEBUG_LOG("%s-->,TempRAWSettings is null error", "CopyClipboardRAWSettings");
            return RCNV_ERR_STATE;
        }
        return CopyIntoPaste(m_paste, *m_copied);
    });
}

long RAWSettingsClass::SetApplyRAWSettings(RCNV_RAWSettings record) {
    return CopyRAWSettings(&m_apply, record);
}

long RAWSettingsClass::CopyApplyRAWSettings() {
    // The apply record lives as long as the store, so the absent case of the clipboard cannot arise.
    return CatchUnknownError("CopyApplyRAWSettings", [&] { return CopyIntoPaste(m_paste, m_apply); });
}

// Callers must check for null with the copied and paste targets; the other two are members and
// exist as long as the store. An unknown number selects the current record and not an error, so a
// wrong target would change the live settings.
RCNV_RAWSettings* RAWSettingsClass::GetTargetRAWSettings(long target) {
    switch (target) {
    case kTargetCopied:
        return m_copied.get();
    case kTargetPaste:
        return m_paste.get();
    case kTargetApply:
        return &m_apply;
    default:
        return &m_current;
    }
}

// The precision passed for texts stops the output at the field's width, even if a record filled
// from outside has no terminator there.
void RAWSettingsClass::OutputLogFields(const RCNV_RAWSettings& record) {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    for (size_t i = 0; i < kRAWSettingsFieldCount; ++i) {
        const RAWSettingsField& field = kRAWSettingsFields[i];
        if (field.textWidth != 0) {
            const char* text = bytes + field.offset;
            DEBUG_LOG("  ->%-30s= %.*s", field.name, static_cast<int>(strnlen(text, field.textWidth)), text);
            continue;
        }
        long value = 0;
        memcpy(&value, bytes + field.offset, sizeof value);
        if (field.offset == offsetof(RCNV_RAWSettings, lRejectedFileType))
            DEBUG_LOG("  ->%s\t         = %ld", field.name, value);
        else
            DEBUG_LOG("  ->%-30s= %ld", field.name, value);
    }
}

long RAWSettingsClass::OutputLog() {
    return CatchUnknownError("OutputLog", [&] {
        DEBUG_LOG("%s-->,Current RAWSettings Data Output START", "OutputLog");
        OutputLogFields(m_current);
        DEBUG_LOG("%s-->,Current RAWSettings Data Output END", "OutputLog");
        return RCNV_OK;
    });
}

// Dumps the snapshot made by SaveRAWSettings, not the copied record that CreateTempRAWSettings
// returns. A missing snapshot is logged and still counts as success.
long RAWSettingsClass::OutputLogTemp() {
    return CatchUnknownError("OutputLogTemp", [&] {
        DEBUG_LOG("%s-->,Preserve RAWSettings Data Output START", "OutputLogTemp");
        if (m_snapshot != nullptr)
            OutputLogFields(*m_snapshot);
        else
            DEBUG_LOG("  -->,Preserve RAWSettings memory enpey");
        DEBUG_LOG("%s-->,Preserve RAWSettings Data Output END", "OutputLogTemp");
        return RCNV_OK;
    });
}

void RAWSettingsClass::StrCopy(char* destination, uint32_t size, const char* source) {
    CToolString().StrCopy(destination, size, source);
}

// Does the same as StrCopy: the text is made of char here too, and the size is passed on
// unchanged.
void RAWSettingsClass::WStrCopy(char* destination, uint32_t size, const char* source) {
    CToolString().StrCopy(destination, size, source);
}

int RAWSettingsClass::StrCmp(const char* first, const char* second) {
    return CToolString().StrCmp(first, second);
}

// The length is bounded by the field, so a name filling it without a terminator is not read past
// its end.
std::string RAWSettingsClass::GetOrgFileName() const {
    return std::string(m_current.strSourceFilename,
                       strnlen(m_current.strSourceFilename, sizeof m_current.strSourceFilename));
}

// "/a/IMG.JPG" splits at the last dot, ".JPG" is lowered to ".jpg" and matches, and the result is
// "/a/IMG.VQ3"; the stem keeps its case. A dot in a folder name does no harm: "/a.b/img" gives the
// extension ".b/img", which matches nothing and yields an empty string.
std::string RAWSettingsClass::ChangeExtensionsVQn(const std::string& imagePath) {
    static const struct {
        const char* image;
        const char* profile;
    } kProfileExtensions[] = {
        {".jpg", ".VQ3"},  {".jpeg", ".VQ3"}, {".orw", ".VQ2"},  {".tif", ".VQ4"},
        {".tiff", ".VQ4"}, {".heif", ".VQ5"}, {".heic", ".VQ5"},
    };
    const std::size_t dot = imagePath.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = imagePath.substr(dot);
    // Only A to Z are lowered, independent of the locale, so bytes of multi-byte characters pass
    // through unchanged.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& pair : kProfileExtensions)
        if (extension == pair.image)
            return imagePath.substr(0, dot) + pair.profile;
    return {};
}
