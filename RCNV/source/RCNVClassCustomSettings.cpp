// The connected camera's custom-setting slots: listing, renaming and loading.
#include <cstring>
#include <string>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"

namespace {

constexpr long kFirstSlot = 1;
constexpr long kLastSlot = 7;

static_assert(sizeof(CAMKIT_CustomSettingParameter) ==
              sizeof(RCNV_CustomSetting) - offsetof(RCNV_CustomSetting, lImageSize));
static_assert(sizeof(CAMKIT_CustomSettingParameter) == sizeof(RCNV_CustomSettingResult));

using SlotRead = RCNVClass::CustomSlot;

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

void RCNVClass::CustomCopyCAMKITCustom(RCNV_CustomSetting& element, const char* name,
                                       const CAMKIT_CustomSettingParameter& values) {
    const size_t length = strnlen(name, sizeof element.strName - 1);
    std::memset(element.strName, 0, sizeof element.strName);
    std::memcpy(element.strName, name, length);
    std::memcpy(reinterpret_cast<unsigned char*>(&element) + offsetof(RCNV_CustomSetting, lImageSize),
                &values, sizeof values);
}

RCNVResultCode RCNVClass::CustomSettingPrologue(const char* name) {
    const char* code = m_currentDeviceInfo.strTetherRAWConditionCode;
    if (!GetCameraConnected()) {
        DEBUG_LOG("%s-->,Camera not connected, tetherRAWConditonCode =%s", name, code);
        return RCNV_ERR_UNAVAILABLE;
    }
    long count = 0;
    RCNVResultCode result =
        RequireInstance(CapabilityClass::GetInstance()).GetCustomSetting(code, &count, nullptr);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,CapabilityClass::GetCustomSetting error, result=%08lXh, tetherRAWConditonCode=%s",
                  name, result, code);
        return result;
    }
    if (count == 0) {
        DEBUG_LOG("%s-->,CapabilityClass::EnumCustomSettings error, result=%08lXh, tetherRAWConditonCode=%s, "
                  "capNum=%d",
                  name, 0L, code, 0);
        return RCNV_ERR_UNAVAILABLE;
    }
    return RCNV_OK;
}

RCNVResultCode RCNVClass::BeginSlotMethod(const char* name, bool argumentsGiven, long slot,
                                          CustomSlot& read) {
    if (!argumentsGiven) {
        DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
        return RCNV_ERR_PARAM;
    }
    RCNVResultCode result = CustomSettingPrologue(name);
    if (result != RCNV_OK)
        return result;
    result = ReadSlot(m_hCamera, slot, read);
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,CAMKITClass::GetCustomSettingParameter error, result=%08lXh", name, result);
    return result;
}

RCNVResultCode RCNVClass::EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings) {
    static const char* const name = "EnumCustomSettings";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        if (plNum == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        RCNVResultCode result = CustomSettingPrologue(name);
        if (result != RCNV_OK)
            return result;
        *plNum = 0;
        for (long slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            SlotRead read;
            result = ReadSlot(m_hCamera, slot, read);
            const long index = slot - kFirstSlot;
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
            ++*plNum;
        }
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::SetCustomName(long lNum, const char* pName) {
    static const char* const name = "SetCustomName";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        SlotRead read;
        RCNVResultCode result = BeginSlotMethod(name, pName != nullptr, lNum, read);
        if (result != RCNV_OK)
            return result;
        result = RequireInstance(CAMKITClass::GetInstance())
                     .SetCustomSettingParameter(m_hCamera, lNum, pName, &read.values, &read.status);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::SetCustomSettingParameter error, result=%08lXh", name, result);
            return result;
        }
        return RCNV_OK;
    });
}

void RCNVClass::RawSettingCopyCAMKITCustom(const CAMKIT_CustomSettingParameter& values,
                                           RCNV_RAWSettings* record,
                                           const CAMKIT_CustomSettingParameter& status) {
    // The field when the camera marks it valid, else the default.
    auto take = [](long value, long fieldStatus, long fallback) {
        return fieldStatus == 0 ? value : fallback;
    };

    if (status.lImageSize != 0) {
        record->lImageSize = 7;
    } else {
        CapabilityClass::Capability capability;
        const bool kindTwo =
            RequireInstance(CapabilityClass::GetInstance())
                    .GetCapability(record->strTetherRAWConditonCode, capability) == RCNV_OK &&
            capability.lCustomSettingKind == 2;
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

RCNVResultCode RCNVClass::LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected) {
    static const char* const name = "LoadCustomSettings";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        SlotRead read;
        RCNVResultCode result = BeginSlotMethod(name, pRejected != nullptr, lNum, read);
        if (result != RCNV_OK)
            return result;
        RAWSettingsClass& settings = RequireInstance(RAWSettingsClass::GetInstance());
        RCNV_RAWSettings working;
        settings.GetRAWSettings(&working);
        // Given with a target other than the current record, so that the kept HDR value returns too.
        settings.ClearRejectedSettings(kTargetPaste, &working);
        RawSettingCopyCAMKITCustom(read.values, &working, read.status);
        result = settings.SetRAWSettings(working);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::SetRAWSettings error, result=%08lXh", name, result);
            return result;
        }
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
        result = settings.GetRejectedSettings(pRejected, kTargetCurrent);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::GetRejectedSettings error, result=%08lXh", name, result);
            return result;
        }
        return RCNV_OK;
    });
}
