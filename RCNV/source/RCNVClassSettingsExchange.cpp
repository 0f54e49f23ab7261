// The conversions between the library's RAW settings record and the camera's, and the code
// conversions for the camera's custom-setting slots.
#include <cstring>
#include <string>

#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"

namespace {

// The camera's record is the library record's tail, field for field.
constexpr size_t kTailOffset = offsetof(RCNV_RAWSettings, lStructVer);
// Both directions of the conversion copy blocks of memory between the two records, so their
// layouts must match. A field added to only one of them stops the build here instead of shifting
// values at run time.
static_assert(sizeof(RCNV_RAWSettings) - kTailOffset == sizeof(CAMKIT_RAWSettings));
// Equal sizes alone would not notice two fields that changed places, so fields spread over the
// record are compared by offset too.
static_assert(offsetof(RCNV_RAWSettings, strIOPCode) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, strIOPCode));
static_assert(offsetof(RCNV_RAWSettings, lShootCondition) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, lShootCondition));
static_assert(offsetof(RCNV_RAWSettings, lToneStyle) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, lToneStyle));
static_assert(offsetof(RCNV_RAWSettings, lGrainEffect) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, lGrainEffect));
static_assert(offsetof(RCNV_RAWSettings, lWBShootCond) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, lWBShootCond));
static_assert(offsetof(RCNV_RAWSettings, lPortraitEnhancer) - kTailOffset ==
              offsetof(CAMKIT_RAWSettings, lPortraitEnhancer));
// Lets the size of the destination array serve as the limit for either side when the code text is
// copied.
static_assert(sizeof(RCNV_RAWSettings::strIOPCode) == sizeof(CAMKIT_RAWSettings::strIOPCode));

// The 29 development values, from lShootCondition to the end of either record.
constexpr size_t kExchangeValuesSize =
    sizeof(CAMKIT_RAWSettings) - offsetof(CAMKIT_RAWSettings, lShootCondition);
// Also shows that no padding lies among or after the values. Where long has 8 bytes, the block is
// 232 bytes.
static_assert(kExchangeValuesSize == 29 * sizeof(long));

// Grain effect and size codes of the library.
constexpr long kGrainOff = 1;
// Effect and size are numbered separately, so 1 means off as an effect and small as a size, and 2
// means weak or large. Passing them in the wrong order would give a valid but different code.
constexpr long kGrainWeak = 2;
constexpr long kGrainStrong = 3;
constexpr long kGrainSmall = 1;
constexpr long kGrainLarge = 2;

// lStructVer, the IOP code and the 29 values as the camera holds them.
void CopyCameraFields(RCNV_RAWSettings& libraryRecord, const CAMKIT_RAWSettings& cameraRecord) {
    libraryRecord.lStructVer = cameraRecord.lStructVer;
    CopyRecordText(libraryRecord.strIOPCode, cameraRecord.strIOPCode, sizeof libraryRecord.strIOPCode);
    // Copies all 29 values in one go, starting at the first of them; the layout assertions above
    // are what make this valid. The grain value arrives still in its combined form and has to be
    // split afterwards.
    memcpy(&libraryRecord.lShootCondition, &cameraRecord.lShootCondition, kExchangeValuesSize);
}

// A text argument; null reads as the empty text.
const char* RCNVText(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

RCNV_RAWSettings RCNVClass::CreateRCNVRAWSettings(CAMKIT_RAWSettings cameraRecord, const char* filePath,
                                                  const char* serialNumber,
                                                  const char* tetherRAWConditionCode,
                                                  const char* tetherRAWCompatibilityCode) {
    RCNV_RAWSettings record;
    // Must come first: the conversion fills only the fields that have a counterpart in the
    // camera's record, and the texts are set after it. Clearing later would wipe them.
    RAWSettingsClass::ClearRAWSettings(&record);
    ConvertRAWSettingsToRCNV(&record, cameraRecord);

    std::string folder, name;
    // The path is stored in two parts, the name and the folder. A null path is treated as an empty
    // one.
    SplitFilePath(RCNVText(filePath), folder, name);
    // Each copy is limited by the size of its own field in the record.
    StrCopy(record.strSourceFilename, sizeof record.strSourceFilename, name.c_str());
    StrCopy(record.strSourceFilePath, sizeof record.strSourceFilePath, folder.c_str());
    StrCopy(record.strSerialNumber, sizeof record.strSerialNumber, RCNVText(serialNumber));
    StrCopy(record.strTetherRAWConditonCode, sizeof record.strTetherRAWConditonCode,
            RCNVText(tetherRAWConditionCode));
    StrCopy(record.strTetherRAWCompatibilityCode, sizeof record.strTetherRAWCompatibilityCode,
            RCNVText(tetherRAWCompatibilityCode));
    return record;
}

void RCNVClass::ConvertRAWSettingsToRCNV(RCNV_RAWSettings* libraryRecord, CAMKIT_RAWSettings cameraRecord) {
    if (libraryRecord == nullptr)
        return;
    // The raw copy goes first because the two conversions after it overwrite some of the copied
    // values. In the opposite order the split grain effect would be replaced by the combined code
    // again.
    CopyCameraFields(*libraryRecord, cameraRecord);
    SetGrainEffectConvert_RCNV(cameraRecord, libraryRecord);
    SetDynamicRangeConvert_RCNV(cameraRecord, libraryRecord);
}

void RCNVClass::ConvertRAWSettingsToCAMKIT(CAMKIT_RAWSettings* cameraRecord, RCNV_RAWSettings libraryRecord) {
    if (cameraRecord == nullptr)
        return;
    // Starts from zeros so that no earlier content of the caller's record remains in bytes the
    // copies below do not reach.
    memset(cameraRecord, 0, sizeof *cameraRecord);
    cameraRecord->lStructVer = libraryRecord.lStructVer;
    CopyRecordText(cameraRecord->strIOPCode, libraryRecord.strIOPCode, sizeof cameraRecord->strIOPCode);
    memcpy(&cameraRecord->lShootCondition, &libraryRecord.lShootCondition, kExchangeValuesSize);
    // These three calls replace the copied grain, dynamic range and wide dynamic range. They read
    // only the library record, so their order among themselves is free, but they must follow the
    // block copy.
    SetGrainEffectConvert_CAMKIT(cameraRecord, libraryRecord);
    SetDynamicRangeConvert_CAMKIT(cameraRecord, libraryRecord);
    SetWideDynamicRangeConvert_CAMKIT(cameraRecord, libraryRecord);
}

void RCNVClass::SetDynamicRangeConvert_RCNV(const CAMKIT_RAWSettings& cameraRecord,
                                            RCNV_RAWSettings* libraryRecord) {
    if (libraryRecord == nullptr)
        return;
    libraryRecord->lDynamicRange = cameraRecord.lDynamicRange;
    libraryRecord->lWideDynamicRange = cameraRecord.lWideDynamicRange;
    // Level 0 means no HDR level. Going back to the camera, it makes the converters use the two
    // stored ranges instead of the table.
    long level = 0;
    if (GetHDRScope(1) != 0) {
        // The wide range is tested first because level 4 shares its dynamic range with level 3:
        // 800 with wide 3 gives 4, while 800 with wide 0 gives 3. Anything that matches no test is
        // level 1.
        if (cameraRecord.lWideDynamicRange == 3)
            level = 4;
        else if (cameraRecord.lDynamicRange == 400)
            level = 2;
        else if (cameraRecord.lDynamicRange == 800)
            level = 3;
        else
            level = 1;
    }
    libraryRecord->lHDR = level;
}

void RCNVClass::SetGrainEffectConvert_RCNV(const CAMKIT_RAWSettings& cameraRecord,
                                           RCNV_RAWSettings* libraryRecord) {
    if (libraryRecord == nullptr)
        return;
    long effect = 0, size = 0;
    // One combined camera code becomes two library values. Code 4, for example, gives effect 2
    // (weak) and size 2 (large).
    SetGrainEffectConvertToRCNV(cameraRecord.lGrainEffect, &effect, &size);
    libraryRecord->lGrainEffect = effect;
    libraryRecord->lGrainEffectSize = size;
}

namespace {

// The camera's dynamic range and wide dynamic range of an HDR level 1 to 4.
struct HDRRanges {
    // One row per level, so level 4 at index 3 gives a dynamic range of 800 and a wide range of 3.
    // The two converters each take one of the columns.
    long dynamicRange;
    long wideDynamicRange;
};
constexpr HDRRanges kHDRRanges[] = {{200, 0}, {400, 0}, {800, 0}, {800, 3}};

// Guards the table index: level - 1 is a valid index only for levels 1 to 4, so callers must test
// before they look up a row.
bool IsHDRLevel(long level) {
    return level >= 1 && level <= 4;
}

// The camera's combined grain code. Off and large exists in the camera's RAW settings only, not in
// a custom-setting slot.
long CombinedGrainCode(long effect, long size, bool offKeepsSize) {
    // Any size other than kGrainSmall counts as large, and any effect other than weak or strong
    // counts as off. Strong and large gives 5, weak and small gives 2. Off and large gives 7 if
    // offKeepsSize is set, otherwise 1.
    bool small = size == kGrainSmall;
    if (effect == kGrainStrong)
        return small ? 3 : 5;
    if (effect == kGrainWeak)
        return small ? 2 : 4;
    return small || !offKeepsSize ? 1 : 7;
}

} // namespace

void RCNVClass::SetDynamicRangeConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                              const RCNV_RAWSettings& libraryRecord) {
    if (cameraRecord == nullptr)
        return;
    // An HDR level overrides the stored range: level 2 gives 400 whatever lDynamicRange holds. For
    // a level outside 1 to 4 the stored value passes through.
    cameraRecord->lDynamicRange = IsHDRLevel(libraryRecord.lHDR)
                                      ? kHDRRanges[libraryRecord.lHDR - 1].dynamicRange
                                      : libraryRecord.lDynamicRange;
}

void RCNVClass::SetWideDynamicRangeConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                                  const RCNV_RAWSettings& libraryRecord) {
    if (cameraRecord == nullptr)
        return;
    // Uses the same level test as SetDynamicRangeConvert_CAMKIT, so both ranges come from the same
    // table row or both from the record, never a mixture.
    cameraRecord->lWideDynamicRange = IsHDRLevel(libraryRecord.lHDR)
                                          ? kHDRRanges[libraryRecord.lHDR - 1].wideDynamicRange
                                          : libraryRecord.lWideDynamicRange;
}

void RCNVClass::SetGrainEffectConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                             const RCNV_RAWSettings& libraryRecord) {
    if (cameraRecord != nullptr)
        cameraRecord->lGrainEffect =
            CombinedGrainCode(libraryRecord.lGrainEffect, libraryRecord.lGrainEffectSize, true);
}

void RCNVClass::SetGrainEffectConvertToCAMKIT(long grainEffect, long grainEffectSize, long* out) {
    // Passes false because a slot has no code for off and large: effect 1 with size 2 becomes 1
    // here, where the RAW settings conversion gives 7.
    if (out != nullptr)
        *out = CombinedGrainCode(grainEffect, grainEffectSize, false);
}

void RCNVClass::SetGrainEffectConvertToRCNV(long slotGrain, long* grainEffectOut, long* grainEffectSizeOut) {
    // Starting from off and small means each case sets only what differs. Code 7 therefore changes
    // just the size, and code 6 ends as off and small, which converts back to 1.
    long effect = kGrainOff;
    long size = kGrainSmall;
    switch (slotGrain) {
    case 2:
        effect = kGrainWeak;
        break;
    case 3:
        effect = kGrainStrong;
        break;
    case 4:
        effect = kGrainWeak;
        size = kGrainLarge;
        break;
    case 5:
        effect = kGrainStrong;
        size = kGrainLarge;
        break;
    case 7:
        size = kGrainLarge;
        break;
    default: // 1, 6 and unknown codes: off and small
        break;
    }
    // Either output may be null when the caller wants only the other part.
    if (grainEffectOut != nullptr)
        *grainEffectOut = effect;
    if (grainEffectSizeOut != nullptr)
        *grainEffectSizeOut = size;
}

void RCNVClass::SetImageQualityConvertToCAMKIT(long quality, long* out, long slotQuality) {
    if (out == nullptr)
        return;
    // The quality already in the slot decides which numbering applies. With 1, 4, 5 or 7 the
    // library value is translated; with any other value it is written unchanged. Quality 3 thus
    // becomes 5 for a slot holding 4, but stays 3 for a slot holding 6.
    bool ownGroup = slotQuality == 1 || slotQuality == 4 || slotQuality == 5 || slotQuality == 7;
    if (!ownGroup) {
        *out = quality;
        return;
    }
    switch (quality) {
    case 3:
        *out = 5;
        break;
    case 6:
        *out = 7;
        break;
    default: // 2, 4, 5 and any other value
        *out = 4;
        break;
    }
}

void RCNVClass::SetImageQualityConvertToRCNV(long slotQuality, long* out) {
    if (out == nullptr)
        return;
    // Folds both slot numberings into the library's 2, 3 and 6, so the slot's former numbering
    // cannot be told from the result. That is why the way back also needs the slot's current
    // quality.
    switch (slotQuality) {
    case 3:
    case 5:
        *out = 3;
        break;
    case 6:
    case 7:
        *out = 6;
        break;
    default: // 1, 2, 4 and any other value
        *out = 2;
        break;
    }
}

void RCNVClass::SetImageSizeConvertToRCNV(long classSource, long* size) {
    // Per size code 1 to 30: its class (0 L, 1 M, 2 S) and the codes of its aspect in class L, M, S.
    struct SizeCode {
        int sizeClass;
        long withClass[3];
    };
    // Named for the size classes so that the rows read easily; the values are also the column
    // numbers of withClass and must keep the order L, M, S.
    static constexpr int L = 0, M = 1, S = 2;
    static constexpr SizeCode kCodes[30] = {
        {S, {7, 4, 1}},    {S, {8, 5, 2}},    {S, {9, 6, 3}},    {M, {7, 4, 1}},    {M, {8, 5, 2}},
        {M, {9, 6, 3}},    {L, {7, 4, 1}},    {L, {8, 5, 2}},    {L, {9, 6, 3}},    {S, {14, 18, 10}},
        {S, {15, 19, 11}}, {S, {16, 20, 12}}, {S, {17, 21, 13}}, {L, {14, 18, 10}}, {L, {15, 19, 11}},
        {L, {16, 20, 12}}, {L, {17, 21, 13}}, {M, {14, 18, 10}}, {M, {15, 19, 11}}, {M, {16, 20, 12}},
        {M, {17, 21, 13}}, {L, {22, 24, 26}}, {L, {23, 25, 27}}, {M, {22, 24, 26}}, {M, {23, 25, 27}},
        {S, {22, 24, 26}}, {S, {23, 25, 27}}, {S, {22, 24, 28}}, {S, {9, 6, 29}},   {S, {7, 4, 30}},
    };
    // size is read and written, and on a code outside 1 to 30 it keeps its value. These limits
    // also keep both table lookups below in bounds.
    if (size == nullptr || classSource < 1 || classSource > 30 || *size < 1 || *size > 30)
        return;
    // The class comes from classSource and the aspect from *size. With classSource 4 (class M) and
    // *size 1, the row {7, 4, 1} gives 4. With classSource 14 (class L) and *size 28, the result
    // is 22.
    int sizeClass = kCodes[classSource - 1].sizeClass;
    *size = kCodes[*size - 1].withClass[sizeClass];
}

void RCNVClass::OutputLogCAMKITRAWSettings(const CAMKIT_RAWSettings& cameraRecord) {
    struct Field {
        const char* name;
        size_t offset;
    };
    // Names and offsets let one loop print the values in this order. Each entry must be a long,
    // because the loop reads sizeof(long) bytes at its offset.
    static constexpr Field kAfterIOPCode[] = {
        {"lShootCondition", offsetof(CAMKIT_RAWSettings, lShootCondition)},
        {"lFileType", offsetof(CAMKIT_RAWSettings, lFileType)},
        {"lImageSize", offsetof(CAMKIT_RAWSettings, lImageSize)},
        {"lImageQuality", offsetof(CAMKIT_RAWSettings, lImageQuality)},
        {"lExposureBias", offsetof(CAMKIT_RAWSettings, lExposureBias)},
        {"lDynamicRange", offsetof(CAMKIT_RAWSettings, lDynamicRange)},
        {"lWideDynamicRange", offsetof(CAMKIT_RAWSettings, lWideDynamicRange)},
        {"lToneStyle", offsetof(CAMKIT_RAWSettings, lToneStyle)},
        {"lGrainEffect", offsetof(CAMKIT_RAWSettings, lGrainEffect)},
        {"lColorLustreEffect", offsetof(CAMKIT_RAWSettings, lColorLustreEffect)},
        {"lWBShootCond", offsetof(CAMKIT_RAWSettings, lWBShootCond)},
        {"lWhiteBalance", offsetof(CAMKIT_RAWSettings, lWhiteBalance)},
        {"lWBShift_R", offsetof(CAMKIT_RAWSettings, lWBShift_R)},
        {"lWBShift_B", offsetof(CAMKIT_RAWSettings, lWBShift_B)},
        {"lWBColorTemp", offsetof(CAMKIT_RAWSettings, lWBColorTemp)},
        {"lSmoothSkinEffect", offsetof(CAMKIT_RAWSettings, lSmoothSkinEffect)},
        {"lHighLightTone", offsetof(CAMKIT_RAWSettings, lHighLightTone)},
        {"lShadowTone", offsetof(CAMKIT_RAWSettings, lShadowTone)},
        {"lColorMode", offsetof(CAMKIT_RAWSettings, lColorMode)},
        {"lSharpness", offsetof(CAMKIT_RAWSettings, lSharpness)},
        {"lNoiseReduction", offsetof(CAMKIT_RAWSettings, lNoiseReduction)},
        {"lOAQMode", offsetof(CAMKIT_RAWSettings, lOAQMode)},
        {"lColorSpace", offsetof(CAMKIT_RAWSettings, lColorSpace)},
        {"lBlackImageTone", offsetof(CAMKIT_RAWSettings, lBlackImageTone)},
        {"lDigitalTeleConv", offsetof(CAMKIT_RAWSettings, lDigitalTeleConv)},
        {"lPortraitEnhancer", offsetof(CAMKIT_RAWSettings, lPortraitEnhancer)},
    };
    try {
        DEBUG_LOG("%s-->,CAMKIT RAWSettings Data Output START", "OutputLogCAMKITRAWSettings");
        DEBUG_LOG("  ->%-30s= %ld", "lStructVer", cameraRecord.lStructVer);
        // The code text may fill its array without a terminating zero, so its length is measured
        // within the array and given to the format as a precision.
        DEBUG_LOG("  ->%-30s= %.*s", "strIOPCode",
                  static_cast<int>(strnlen(cameraRecord.strIOPCode, sizeof cameraRecord.strIOPCode)),
                  cameraRecord.strIOPCode);
        const auto* bytes = reinterpret_cast<const char*>(&cameraRecord);
        for (const Field& field : kAfterIOPCode) {
            long value = 0;
            // Copies the bytes at the offset into a long instead of casting the address, which
            // keeps the access within the language's aliasing rules.
            memcpy(&value, bytes + field.offset, sizeof value);
            DEBUG_LOG("  ->%-30s= %ld", field.name, value);
        }
        DEBUG_LOG("%s-->,CAMKIT RAWSettings Data Output END", "OutputLogCAMKITRAWSettings");
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "OutputLogCAMKITRAWSettings");
    }
}
