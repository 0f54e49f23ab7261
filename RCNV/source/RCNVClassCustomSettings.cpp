// The connected camera's custom-setting slots: listing, renaming, writing profiles into them and
// taking them back as the current settings, an image's attached profile or a registered profile.
#include <cstring>
#include <string>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"

namespace {

constexpr long kFirstSlot = 1;
constexpr long kLastSlot = 7;

// CustomCopyCAMKITCustom copies a whole slot in one block over the fields from lImageSize to the
// end of RCNV_CustomSetting. The assertion compares sizes alone, so a field added to one structure
// must be added to the other at the same position.
static_assert(sizeof(CAMKIT_CustomSettingParameter) ==
              sizeof(RCNV_CustomSetting) - offsetof(RCNV_CustomSetting, lImageSize));
// ResultCopyCAMKITResult fills the result in the same way, so its fields must also stand in slot
// order.
static_assert(sizeof(CAMKIT_CustomSettingParameter) == sizeof(RCNV_CustomSettingResult));

using SlotRead = RCNVClass::CustomSlot;

// The camera's remarks on a written slot.
constexpr long kStatusIgnored = 44;
constexpr long kStatusMeaningless = 62;

// The white-balance values that decide, in CheckCS_WhiteBalance and CheckCS_WBColorTemp, whether a
// remark of 62 is passed on.
constexpr long kWhiteBalanceAuto = 0;
constexpr long kWhiteBalanceAmbience = 0x9001;
constexpr long kWhiteBalanceTemperature = 0x8007;

// The slot's fields as an array in slot order.
constexpr int kSlotFields = sizeof(CAMKIT_CustomSettingParameter) / sizeof(long);
// ResultCopyCAMKITResult walks the slot as an array of longs. A member of another type or any
// padding that broke the even division would stop the build here.
static_assert(sizeof(CAMKIT_CustomSettingParameter) == kSlotFields * sizeof(long));

// Styles 10 and 11 fall between the two ranges: 8 and 12 give true, 10 gives false.
// CheckCS_FilmChkColor draws its own line and treats 10 differently from 11.
bool IsMonochromeStyle(long toneStyle) {
    return (toneStyle >= 6 && toneStyle <= 9) || (toneStyle >= 12 && toneStyle <= 15);
}

// A remark of 62 survives only where `kept` holds.
long KeepMeaningless(long status, bool kept) {
    // A 44 becomes 0 first, whatever `kept` says. After that a 62 with `kept` false also becomes
    // 0, and other codes pass through unchanged.
    status = RCNVClass::CheckCustomSetting(status);
    return status == kStatusMeaningless && !kept ? 0 : status;
}

// Logs and hands back the error in one expression, so that a caller can return it directly.
RCNVResultCode NullParameter(const char* name) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

// Reads one slot's name, values and per-field status together. It does not log a failure, because
// EnumCustomSettings takes some errors as the end of the list while other callers report them.
RCNVResultCode ReadSlot(CAMKIT_HANDLE camera, long slot, SlotRead& read) {
    std::memset(&read, 0, sizeof read); // zero-filled before the call
    RCNVResultCode result =
        RequireInstance(CAMKITClass::GetInstance())
            .GetCustomSettingParameter(camera, slot, read.name, &read.values, &read.status);
    // The SDK may leave the name unterminated.
    read.name[CAMKIT_TEXT_SIZE - 1] = '\0';
    return result;
}

} // namespace

// Fills one element of the caller's list. Both parts of the element are written, so nothing of its
// former name remains behind a shorter new one.
void RCNVClass::CustomCopyCAMKITCustom(RCNV_CustomSetting& element, const char* name,
                                       const CAMKIT_CustomSettingParameter& values) {
    // Stops one byte short of the field, so the zero fill below always leaves a terminator, even
    // when the name is cut.
    const size_t length = strnlen(name, sizeof element.strName - 1);
    std::memset(element.strName, 0, sizeof element.strName);
    std::memcpy(element.strName, name, length);
    // The target is addressed from the start of the element because the copy runs across many
    // members, not just lImageSize.
    std::memcpy(reinterpret_cast<unsigned char*>(&element) + offsetof(RCNV_CustomSetting, lImageSize),
                &values, sizeof values);
}

// The gate in front of the slot methods: a camera must be connected, its capability entry must be
// found, and that entry must list at least one custom setting. Only then do the callers go on to
// the slots.
RCNVResultCode RCNVClass::CustomSettingPrologue(const char* name) {
    const char* code = m_currentDeviceInfo.strTetherRAWConditionCode;
    if (!GetCameraConnected()) {
        DEBUG_LOG("%s-->,Camera not connected, tetherRAWConditonCode =%s", name, code);
        return RCNV_ERR_UNAVAILABLE;
    }
    long count = 0;
    // The null list asks for the count alone, which is all that is needed to tell whether the
    // model has custom settings.
    RCNVResultCode result =
        RequireInstance(CapabilityClass::GetInstance()).GetCustomSetting(code, &count, nullptr);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,CapabilityClass::GetCustomSetting error, result=%08lXh, tetherRAWConditonCode=%s",
                  name, result, code);
        return result;
    }
    // The lookup itself succeeded here, hence the 0 logged as its result. A model without custom
    // settings gets the same answer as a missing camera.
    if (count == 0) {
        DEBUG_LOG("%s-->,CapabilityClass::EnumCustomSettings error, result=%08lXh, tetherRAWConditonCode=%s, "
                  "capNum=%d",
                  name, 0L, code, 0);
        return RCNV_ERR_UNAVAILABLE;
    }
    return RCNV_OK;
}

// The common start of the methods that work on one existing slot. The caller folds its pointer
// checks into `argumentsGiven`, which is tested before anything is asked of the camera. On RCNV_OK
// `read` holds the slot's name, values and status. The slot number goes to the SDK as given, and
// the SDK's result is returned.
RCNVResultCode RCNVClass::BeginSlotMethod(const char* name, bool argumentsGiven, long slot,
                                          CustomSlot& read) {
    if (!argumentsGiven)
        return NullParameter(name);
    RCNVResultCode result = CustomSettingPrologue(name);
    if (result != RCNV_OK)
        return result;
    result = ReadSlot(m_hCamera, slot, read);
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,CAMKITClass::GetCustomSettingParameter error, result=%08lXh", name, result);
    return result;
}

// Can be called twice: with a null pCustomSettings it only counts, and with an array it also fills
// one element per slot read. No array length is passed, so the array needs room for the counted
// slots, at most seven. When a read fails partway, *plNum holds the number of slots read before
// it.
RCNVResultCode RCNVClass::EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings) {
    static const char* const name = "EnumCustomSettings";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        if (plNum == nullptr)
            return NullParameter(name);
        RCNVResultCode result = CustomSettingPrologue(name);
        if (result != RCNV_OK)
            return result;
        *plNum = 0;
        for (long slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            SlotRead read;
            result = ReadSlot(m_hCamera, slot, read);
            // Slots are numbered from 1 and the caller's array from 0, so slot 3 goes to element
            // 2.
            const long index = slot - kFirstSlot;
            // Models differ in their number of slots, so one of these two errors after the first
            // slot marks the end of the list. If slots 1 to 4 can be read and slot 5 is
            // unsupported, the answer is RCNV_OK with *plNum at 4. On slot 1 the same error is a
            // real failure, since CustomSettingPrologue has already found custom settings for this
            // model.
            if (slot != kFirstSlot && (result == RCNV_ERR_COMBINATION || result == RCNV_ERR_UNSUPPORTED)) {
                DEBUG_LOG("%s-->,CAMKITClass::GetCustomSettingParameter combination error, num=%ld", name,
                          index);
                return RCNV_OK;
            }
            if (result != RCNV_OK) {
                DEBUG_LOG("%s-->,CAMKITClass::GetCustomSettingParameter error, result=%08lXh, num=%ld", name,
                          result, index);
                return result;
            }
            if (pCustomSettings != nullptr)
                CustomCopyCAMKITCustom(pCustomSettings[index], read.name, read.values);
            // Counted after the element is filled, so *plNum never includes an element that was
            // not written.
            ++*plNum;
        }
        return RCNV_OK;
    });
}

// The SDK writes a slot's name and values in one call. The present values are therefore read first
// and handed back unchanged beside the new name; without that read, renaming would replace the
// slot's settings.
RCNVResultCode RCNVClass::SetCustomName(long lNum, const char* pName) {
    static const char* const name = "SetCustomName";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        SlotRead read;
        RCNVResultCode result = BeginSlotMethod(name, pName != nullptr, lNum, read);
        if (result != RCNV_OK)
            return result;
        // Only the call's own result goes back to the caller; the per-field remarks in read.status
        // are not examined after the write.
        result = RequireInstance(CAMKITClass::GetInstance())
                     .SetCustomSettingParameter(m_hCamera, lNum, pName, &read.values, &read.status);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::SetCustomSettingParameter error, result=%08lXh", name, result);
            return result;
        }
        return RCNV_OK;
    });
}

// Lays a slot's values over `record`, which must already be filled: its strTetherRAWConditonCode
// selects the capability entry used for the image size, and the fields a slot does not hold keep
// what they had, apart from lWBShootCond.
void RCNVClass::RawSettingCopyCAMKITCustom(const CAMKIT_CustomSettingParameter& values,
                                           RCNV_RAWSettings* record,
                                           const CAMKIT_CustomSettingParameter& status) {
    // The field when the camera marks it valid, else the default.
    auto take = [](long value, long fieldStatus, long fallback) {
        // Any status but 0 selects the default, including the 44 and 62 that are softened in
        // reports to the caller. A dynamic range of 400 with status 62 therefore becomes 100,
        // while with status 0 it stays 400.
        return fieldStatus == 0 ? value : fallback;
    };

    if (status.lImageSize != 0) {
        record->lImageSize = 7;
    } else {
        CapabilityClass::Capability capability;
        // A failed lookup counts as "not kind 2", so the size is then taken over without
        // conversion.
        const bool kindTwo =
            RequireInstance(CapabilityClass::GetInstance())
                    .GetCapability(record->strTetherRAWConditonCode, capability) == RCNV_OK &&
            capability.lCustomSettingKind == 2;
        // Models of kind 2 number their image sizes differently, and the codes 1 to 30 are
        // converted. A code outside that range leaves the size that the record came with.
        if (!kindTwo)
            record->lImageSize = values.lImageSize;
        else if (values.lImageSize >= 1 && values.lImageSize <= 30)
            SetImageSizeConvertToRCNV(values.lImageSize, &record->lImageSize);
    }
    if (status.lImageQuality != 0)
        record->lImageQuality = 2;
    else
        SetImageQualityConvertToRCNV(values.lImageQuality, &record->lImageQuality);
    record->lDynamicRange = take(values.lDynamicRange, status.lDynamicRange, 100);
    record->lWideDynamicRange = take(values.lWideDynamicRange, status.lWideDynamicRange, 0);
    record->lToneStyle = take(values.lToneStyle, status.lToneStyle, 1);
    record->lBlackImageTone = take(values.lBlackImageTone, status.lBlackImageTone, 0);
    record->lMonochromaticColor_RG = take(values.lMonochromaticColor_RG, status.lMonochromaticColor_RG, 0);
    // The slot packs the grain's effect and size into one code while the record keeps two fields,
    // so one status decides both.
    if (status.lGrainEffect != 0) {
        record->lGrainEffect = 1;
        record->lGrainEffectSize = 1;
    } else {
        SetGrainEffectConvertToRCNV(values.lGrainEffect, &record->lGrainEffect, &record->lGrainEffectSize);
    }
    record->lColorLustreEffect = take(values.lColorLustreEffect, status.lColorLustreEffect, 1);
    record->lColorLustreBlue = take(values.lColorLustreBlue, status.lColorLustreBlue, 1);
    record->lSmoothSkinEffect = take(values.lSmoothSkinEffect, status.lSmoothSkinEffect, 1);
    record->lWhiteBalance = take(values.lWhiteBalance, status.lWhiteBalance, 2);
    record->lWBShift_R = take(values.lWBShift_R, status.lWBShift_R, 0);
    record->lWBShift_B = take(values.lWBShift_B, status.lWBShift_B, 0);
    record->lWBColorTemp = take(values.lWBColorTemp, status.lWBColorTemp, 10000);
    record->lHighLightTone = take(values.lHighLightTone, status.lHighLightTone, 0);
    record->lShadowTone = take(values.lShadowTone, status.lShadowTone, 0);
    record->lColorMode = take(values.lColorMode, status.lColorMode, 0);
    record->lSharpness = take(values.lSharpness, status.lSharpness, 0);
    record->lNoiseReduction = take(values.lNoiseReduction, status.lNoiseReduction, 8192);
    record->lClarity = take(values.lClarity, status.lClarity, 0);
    record->lOAQMode = take(values.lOAQMode, status.lOAQMode, 1);
    record->lColorSpace = take(values.lColorSpace, status.lColorSpace, 1);
    // A slot holds no white-balance shooting condition.
    record->lWBShootCond = 2;
}

// Makes a slot's values the current settings. The slot is laid over a copy of the current record,
// the copy is stored, and the two exclusive passes then adjust it. pRejected is filled in the last
// step, so it stays as the caller left it when an earlier step fails.
RCNVResultCode RCNVClass::LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected) {
    static const char* const name = "LoadCustomSettings";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        SlotRead read;
        RCNVResultCode result = BeginSlotMethod(name, pRejected != nullptr, lNum, read);
        if (result != RCNV_OK)
            return result;
        RAWSettingsClass& settings = RequireInstance(RAWSettingsClass::GetInstance());
        result = settings.SetRAWSettings(SlotOverCurrentRecord(read));
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::SetRAWSettings error, result=%08lXh", name, result);
            return result;
        }
        // This pass and the next name only the target, not a record, so they work on what
        // SetRAWSettings has just stored and must come after it.
        result = settings.SetShootCondExclusiveRAWSettings(kTargetCurrent);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::SetShootCondExclusiveRAWSettings error, result=%08lXh", name,
                      result);
            return result;
        }
        result = settings.SetDevSettingExclusiveRAWSettings(kTargetCurrent);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::SetDevSettingExclusiveRAWSettings error, result=%08lXh", name,
                      result);
            return result;
        }
        settings.OutputLog();
        // Asked for after both passes, so that the answer also covers what they rejected.
        result = settings.GetRejectedSettings(pRejected, kTargetCurrent);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::GetRejectedSettings error, result=%08lXh", name, result);
            return result;
        }
        return RCNV_OK;
    });
}

// Guards the methods that need the current settings to belong to an image. It inspects a copy of
// the current record and changes nothing. ApplyCustomSettings and RegisterProfileByCustomSettings
// call it once the slot has been read.
RCNVResultCode RCNVClass::RequireImageRecord(const char* name) {
    RCNV_RAWSettings current;
    RequireInstance(RAWSettingsClass::GetInstance()).GetRAWSettings(&current);
    if (RAWSettingsClass::IsImageRecord(current))
        return RCNV_OK;
    DEBUG_LOG("%s-->,The current settings are no image's, result=%08lXh", name, RCNV_ERR_NO_IMAGE_SETTINGS);
    return RCNV_ERR_NO_IMAGE_SETTINGS;
}

// The result is a separate record and the current settings stay as they are. The caller decides
// whether to store, apply or save it.
RCNV_RAWSettings RCNVClass::SlotOverCurrentRecord(const CustomSlot& read) {
    RCNV_RAWSettings working;
    RequireInstance(RAWSettingsClass::GetInstance()).GetRAWSettings(&working);
    return SlotOverRecord(read, working);
}

// `working` is taken by value, so the caller's record is not altered.
RCNV_RAWSettings RCNVClass::SlotOverRecord(const CustomSlot& read, RCNV_RAWSettings working) {
    // Given with a target other than the current record, so that the kept HDR value returns too.
    RequireInstance(RAWSettingsClass::GetInstance()).ClearRejectedSettings(kTargetPaste, &working);
    // The slot's values go on after the clearing, so a value that the clearing puts back cannot
    // cover one that the slot supplies.
    RawSettingCopyCAMKITCustom(read.values, &working, read.status);
    return working;
}

// Supplies the base record for applying a slot to a file other than the current image. An attached
// profile that can be read is returned as it is; otherwise a cleared record is completed from the
// camera's identity and the file's shooting condition.
RCNV_RAWSettings RCNVClass::OwnRecord(const char* path, const ImageClass::Exif_ShootCond& condition) {
    RAWSettingsClass& settings = RequireInstance(RAWSettingsClass::GetInstance());
    RCNV_RAWSettings own;
    RAWSettingsClass::ClearRAWSettings(&own);
    if (settings.ReadCustomProfile(path, kTargetCurrent, &own) == RCNV_OK)
        return own;
    // No profile to keep (a damaged one is replaced when the apply writes): what a first load of
    // the file would give. The structure version, IOP code and serial number are the camera's.
    RCNV_RAWSettings current;
    settings.GetRAWSettings(&current);
    // Cleared a second time because the failed read may have left some of its fields behind.
    RAWSettingsClass::ClearRAWSettings(&own);
    own.lStructVer = current.lStructVer;
    StrCopy(own.strIOPCode, sizeof own.strIOPCode, current.strIOPCode);
    StrCopy(own.strSerialNumber, sizeof own.strSerialNumber, current.strSerialNumber);
    // These codes come from the file's own shot, not from the current record.
    // RawSettingCopyCAMKITCustom later uses the first one to decide how the slot's image size is
    // converted.
    StrCopy(own.strTetherRAWConditonCode, sizeof own.strTetherRAWConditonCode,
            condition.strTetherRawCondCode.c_str());
    StrCopy(own.strTetherRAWCompatibilityCode, sizeof own.strTetherRAWCompatibilityCode,
            condition.strTetherRawCompatibleCode.c_str());
    own.lHDR = ShotHDRLevel(condition);
    return own;
}

// The shot's dynamic range is first scoped by its wide-range setting, and the level is then worked
// out from the scoped value. The wide-range setting therefore goes into both calls.
long RCNVClass::ShotHDRLevel(const ImageClass::Exif_ShootCond& condition) {
    return HDRLevel(condition.lHDR, condition.lShotWideDRange,
                    ScopedDynamicRange(condition.lShotDynamicRange, condition.lShotWideDRange));
}

// The way back from a record to a slot. `slotQuality` is the quality code to convert against:
// WriteSlotFromRecord passes the one the slot holds now, or 2 when there is no slot to read.
void RCNVClass::CAMKITCustomCopyRawSetting(const RCNV_RAWSettings& record, long slotQuality,
                                           CAMKIT_CustomSettingParameter* values) {
    // Gives a defined value to any slot field that is not assigned below.
    std::memset(values, 0, sizeof *values);
    values->lImageSize = record.lImageSize;
    SetImageQualityConvertToCAMKIT(record.lImageQuality, &values->lImageQuality, slotQuality);
    values->lDynamicRange = record.lDynamicRange;
    values->lWideDynamicRange = record.lWideDynamicRange;
    values->lToneStyle = record.lToneStyle;
    values->lBlackImageTone = record.lBlackImageTone;
    values->lMonochromaticColor_RG = record.lMonochromaticColor_RG;
    // Two record fields are folded into the slot's single grain code, the reverse of the split in
    // RawSettingCopyCAMKITCustom.
    SetGrainEffectConvertToCAMKIT(record.lGrainEffect, record.lGrainEffectSize, &values->lGrainEffect);
    values->lColorLustreEffect = record.lColorLustreEffect;
    values->lColorLustreBlue = record.lColorLustreBlue;
    values->lSmoothSkinEffect = record.lSmoothSkinEffect;
    values->lWhiteBalance = record.lWhiteBalance;
    values->lWBShift_R = record.lWBShift_R;
    values->lWBShift_B = record.lWBShift_B;
    values->lWBColorTemp = record.lWBColorTemp;
    values->lHighLightTone = record.lHighLightTone;
    values->lShadowTone = record.lShadowTone;
    values->lColorMode = record.lColorMode;
    values->lSharpness = record.lSharpness;
    values->lNoiseReduction = record.lNoiseReduction;
    values->lClarity = record.lClarity;
    values->lOAQMode = record.lOAQMode;
    values->lColorSpace = record.lColorSpace;
}

// Turns the remark 44 into 0, so that an ignored field does not reach the caller as a problem. A
// 62 passes through here; the CheckCS methods decide about it from the other values in the slot.
long RCNVClass::CheckCustomSetting(long status) {
    return status == kStatusIgnored ? 0 : status;
}

long RCNVClass::CheckCS_FilmChkColor(long status, const CAMKIT_CustomSettingParameter& values) {
    // The colour means nothing to a monochrome or sepia style.
    const long style = values.lToneStyle;
    // A 62 is dropped where it is expected, in styles 6 to 10 and 12 to 15, and reported
    // elsewhere. With status 62, style 8 gives 0 while styles 3 and 11 give 62.
    return KeepMeaningless(status, style < 6 || style > 15 || style == 11);
}

// The reverse of the colour check: tone fields matter only to the monochrome styles, so a 62 is
// news there and expected elsewhere. With status 62, style 3 gives 0 and style 8 gives 62. Style
// 10 drops the remark in both checks.
long RCNVClass::CheckCS_FilmChkTone(long status, const CAMKIT_CustomSettingParameter& values) {
    return KeepMeaningless(status, IsMonochromeStyle(values.lToneStyle));
}

// With automatic or ambience white balance a 62 is dropped; with any other white balance it is
// reported.
long RCNVClass::CheckCS_WhiteBalance(long status, const CAMKIT_CustomSettingParameter& values) {
    return KeepMeaningless(status, values.lWhiteBalance != kWhiteBalanceAuto &&
                                       values.lWhiteBalance != kWhiteBalanceAmbience);
}

// A colour temperature counts only when the white balance is set by temperature, so under any
// other setting a 62 on it is expected and becomes 0.
long RCNVClass::CheckCS_WBColorTemp(long status, const CAMKIT_CustomSettingParameter& values) {
    return KeepMeaningless(status, values.lWhiteBalance == kWhiteBalanceTemperature);
}

// Serves the dynamic range, the highlight tone and the shadow tone. Once a wide dynamic range is
// set, a 62 on these is expected and dropped; with a wide range of 0 it is passed on.
long RCNVClass::CheckCS_DrengChkTone(long status, const CAMKIT_CustomSettingParameter& values) {
    return KeepMeaningless(status, values.lWideDynamicRange == 0);
}

// Turns the camera's status into the caller's report. `values` must be the settings that `status`
// speaks of, because the meaning of a 62 depends on the style, white balance and wide range beside
// it.
void RCNVClass::ResultCopyCAMKITResult(RCNV_CustomSettingResult* result,
                                       const CAMKIT_CustomSettingParameter& status,
                                       const CAMKIT_CustomSettingParameter& values) {
    // Copied into an array so that the general rule can run over the fields by index, without
    // naming each one.
    long statuses[kSlotFields];
    std::memcpy(statuses, &status, sizeof statuses);
    long reported[kSlotFields];
    for (int field = 0; field < kSlotFields; ++field)
        reported[field] = CheckCustomSetting(statuses[field]);
    static_assert(sizeof reported == sizeof *result);
    std::memcpy(result, reported, sizeof reported);
    // From here on, the fields whose 62 depends on other settings are overwritten, so these lines
    // must follow the block copy. They start from the original status, and KeepMeaningless applies
    // the rule for 44 again.
    result->lColorMode = CheckCS_FilmChkColor(status.lColorMode, values);
    result->lBlackImageTone = CheckCS_FilmChkTone(status.lBlackImageTone, values);
    result->lMonochromaticColor_RG = CheckCS_FilmChkTone(status.lMonochromaticColor_RG, values);
    result->lWhiteBalance = CheckCS_WhiteBalance(status.lWhiteBalance, values);
    result->lWBColorTemp = CheckCS_WBColorTemp(status.lWBColorTemp, values);
    result->lDynamicRange = CheckCS_DrengChkTone(status.lDynamicRange, values);
    result->lHighLightTone = CheckCS_DrengChkTone(status.lHighLightTone, values);
    result->lShadowTone = CheckCS_DrengChkTone(status.lShadowTone, values);
}

// The common end of both profile-to-slot methods: it finds the present quality, converts the
// record, writes the slot and translates the remarks. `result` is filled only after a successful
// write.
RCNVResultCode RCNVClass::WriteSlotFromRecord(const char* name, const RCNV_RAWSettings& record, long slot,
                                              const char* slotName, RCNV_CustomSettingResult* result) {
    // Slot numbers whose low twelve bits are 0 address no slot to read the present quality from.
    long slotQuality = 2;
    // Slot 3 gives 3 and is read first; 0x1000 gives 0, so the read is skipped and the quality
    // stays at 2.
    if ((slot & 0xFFF) != 0) {
        SlotRead present;
        const RCNVResultCode read = ReadSlot(m_hCamera, slot, present);
        if (read != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::GetCustomSettingParameter error, result=%08lXh", name, read);
            return read;
        }
        slotQuality = present.values.lImageQuality;
    }
    CAMKIT_CustomSettingParameter values;
    CAMKITCustomCopyRawSetting(record, slotQuality, &values);
    CAMKIT_CustomSettingParameter status;
    // Zero means "no remark", so a field that the SDK leaves alone is reported as accepted.
    std::memset(&status, 0, sizeof status);
    const RCNVResultCode written =
        RequireInstance(CAMKITClass::GetInstance())
            .SetCustomSettingParameter(m_hCamera, slot, slotName, &values, &status);
    if (written != RCNV_OK) {
        DEBUG_LOG("%s-->,CAMKITClass::SetCustomSettingParameter error, result=%08lXh", name, written);
        return written;
    }
    // Uses the values just written, not the slot's former ones, since the remarks are about the
    // new ones.
    ResultCopyCAMKITResult(result, status, values);
    return RCNV_OK;
}

// Reads the image's profile into a local record and writes that to the slot, so the current
// settings are read at most and never changed.
RCNVResultCode RCNVClass::SetCustomSettingsByAttachedProfile(const char* pFilePath, long lNum,
                                                             const char* pName,
                                                             RCNV_CustomSettingResult* pResult) {
    static const char* const name = "SetCustomSettingsByAttachedProfile";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        if (pFilePath == nullptr || pName == nullptr || pResult == nullptr)
            return NullParameter(name);
        RCNVResultCode result = CustomSettingPrologue(name);
        if (result != RCNV_OK)
            return result;
        // Settled from the path before the profile is looked for, so an unsuitable file gets
        // RCNV_ERR_UNSUPPORTED instead of a read error.
        if (!HasAttachedProfileType(pFilePath)) {
            DEBUG_LOG("%s-->,Is not support file, result=%08lXh, pFilePath=%s", name, RCNV_ERR_UNSUPPORTED,
                      pFilePath);
            return RCNV_ERR_UNSUPPORTED;
        }
        RAWSettingsClass& settings = RequireInstance(RAWSettingsClass::GetInstance());
        RCNV_RAWSettings working;
        std::memset(&working, 0, sizeof working);
        RAWSettingsClass::ClearRAWSettings(&working);
        result = settings.ReadCustomProfile(pFilePath, kTargetCurrent, &working);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ReadCustomProfile error, result=%08lXh, pFilePath=%s", name,
                      result, pFilePath);
            // A RAW file without a profile of its own develops with the current settings.
            if (result != RCNV_ERR_FILE_OPEN || GetFileExtension(pFilePath) != ".orw")
                return result;
            // Reached only when an .orw file's profile could not be opened. A profile that exists
            // but fails in another way, or a missing one beside another file type, has already
            // ended the call.
            settings.GetRAWSettings(&working);
            DEBUG_LOG("%s-->,RAWSettingsClass::GetRAWSettings(ORW File)", name);
        }
        return WriteSlotFromRecord(name, working, lNum, pName, pResult);
    });
}

// Unlike the attached-profile method this has no fallback: a registered profile was named
// explicitly, so any failure to read it ends the call before the slot is touched.
RCNVResultCode RCNVClass::SetCustomSettingsByRegisteredProfile(const char* pFolderpath, const char* pFileName,
                                                               long lNum, const char* pName,
                                                               RCNV_CustomSettingResult* pResult) {
    static const char* const name = "SetCustomSettingsByRegisteredProfile";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        if (pFolderpath == nullptr || pFileName == nullptr || pName == nullptr || pResult == nullptr)
            return NullParameter(name);
        RCNVResultCode result = CustomSettingPrologue(name);
        if (result != RCNV_OK)
            return result;
        RCNV_RAWSettings working;
        std::memset(&working, 0, sizeof working);
        RAWSettingsClass::ClearRAWSettings(&working);
        result = RequireInstance(RAWSettingsClass::GetInstance())
                     .ReadRegisteredProfile(pFolderpath, pFileName, kTargetCurrent, &working);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ReadRegisteredProfile error, result=%08lXh, pFolderpath=%s, "
                      "pFileName=%s",
                      name, result, pFolderpath, pFileName);
            return result;
        }
        return WriteSlotFromRecord(name, working, lNum, pName, pResult);
    });
}

// Applies a slot to an image file along one of two paths. For the image already loaded, the slot
// is laid over the current record. For another file, it is laid over that file's own record, which
// needs the shooting condition first. Both paths store the result with SetApplyRAWSettings before
// ApplyRecordToImage runs.
RCNVResultCode RCNVClass::ApplyCustomSettings(long lNum, const char* pApplyFilePath,
                                              RCNV_RejectedSettings* pRejected) {
    static const char* const name = "ApplyCustomSettings";
    // An exception ends the apply without a line of its own.
    try {
        SlotRead read;
        RCNVResultCode result =
            BeginSlotMethod(name, pApplyFilePath != nullptr && pRejected != nullptr, lNum, read);
        // Asked only when the slot could be read, so an earlier error is not replaced. Both paths
        // below depend on it.
        if (result == RCNV_OK)
            result = RequireImageRecord(name);
        if (result != RCNV_OK)
            return result;
        RAWSettingsClass& settings = RequireInstance(RAWSettingsClass::GetInstance());
        ImageClass& images = RequireInstance(ImageClass::GetInstance());
        if (images.ImageFilePath() == pApplyFilePath) {
            result = settings.SetApplyRAWSettings(SlotOverCurrentRecord(read));
            if (result != RCNV_OK) {
                DEBUG_LOG("%s-->,RAWSettingsClass::SetApplyRAWSettings error, result=%08lXh", name, result);
                return result;
            }
            return ApplyRecordToImage(name, pApplyFilePath, pRejected);
        }
        // Another file keeps what the slot does not hold from its own settings, not the sent file's.
        ImageClass::Exif_ShootCond condition;
        // Must come before OwnRecord, which builds a missing profile from this condition; the
        // final call uses it again.
        result = ReadApplyTarget(name, pApplyFilePath, condition);
        if (result != RCNV_OK)
            return result;
        // Works from the inside out: the file's own record, then the slot over it, then the result
        // stored as the record to apply.
        result = settings.SetApplyRAWSettings(SlotOverRecord(read, OwnRecord(pApplyFilePath, condition)));
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::SetApplyRAWSettings error, result=%08lXh", name, result);
            return result;
        }
        return ApplyRecordToImage(name, pApplyFilePath, condition, pRejected);
    } catch (...) {
        return RCNV_ERR_UNKNOWN;
    }
}

// Saves a slot as a registered profile, with the current image's record supplying what the slot
// does not hold. The slot is only read, and the current settings are not changed.
RCNVResultCode RCNVClass::RegisterProfileByCustomSettings(const char* pFolderpath, const char* pFileName,
                                                          long lNum, RCNV_CustomSettingResult* pResult) {
    static const char* const name = "RegisterProfileByCustomSettings";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        SlotRead read;
        RCNVResultCode result = BeginSlotMethod(
            name, pFolderpath != nullptr && pFileName != nullptr && pResult != nullptr, lNum, read);
        if (result != RCNV_OK)
            return result;
        // The remarks come from reading the slot, so pResult is already filled when the image
        // check or the save below fails.
        ResultCopyCAMKITResult(pResult, read.status, read.values);
        result = RequireImageRecord(name);
        if (result != RCNV_OK)
            return result;
        RCNV_RAWSettings working = SlotOverCurrentRecord(read);
        // A user profile spreads to any file: it carries none of the edited file's own fields.
        RCNV_RAWSettings fresh;
        // The neutral values come from a cleared record instead of constants, so they follow
        // ClearRAWSettings if its defaults change.
        RAWSettingsClass::ClearRAWSettings(&fresh);
        working.lFileType = fresh.lFileType;
        working.lRejectedFileType = fresh.lRejectedFileType;
        working.lExposureBias = fresh.lExposureBias;
        working.lRotationAngle = fresh.lRotationAngle;
        working.lHDR = fresh.lHDR;
        working.lRejectedHDR = fresh.lRejectedHDR;
        working.lDigitalTeleConv = fresh.lDigitalTeleConv;
        working.lRejectedDigitalTeleConv = fresh.lRejectedDigitalTeleConv;
        working.lPortraitEnhancer = fresh.lPortraitEnhancer;
        result = RequireInstance(RAWSettingsClass::GetInstance())
                     .SaveRegisteredProfile(pFolderpath, pFileName, &working);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,RAWSettingsClass::SaveRegisteredProfile error, result=%08lXh, pFolderpath=%s, "
                      "pFileName=%s",
                      name, result, pFolderpath, pFileName);
        return result;
    });
}
