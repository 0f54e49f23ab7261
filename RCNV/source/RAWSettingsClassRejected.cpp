// The rejected-setting rules: values that the sent image or the other settings exclude are replaced,
// and the replaced value is kept in the record to be put back once the conflict is gone.
#include <cstddef>
#include <cstring>

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingCodes.h"
#include "RCNVUnknownError.h"

namespace {

using namespace RCNVCode;

// Marks a kept field as empty. A kept 0 is still a real value, so the checks compare with this
// marker and not with zero.
constexpr long kRejectedNone = -1;

// Image-size codes that name the class a size is converted into.
constexpr long kClassL = 14;
// SetDigitalTeleConvRejectedSetting passes these class codes to the size conversion together with
// the size itself.
constexpr long kClassM = 4;
constexpr long kClassS = 1;

// The medium size a crop-mode image is developed at instead.
long MediumSizeOf(long size) {
    // Sizes that are not listed fall through to the last return. Size 8 gives 5, size 9 gives 6
    // and size 7 gives 4.
    if (size == 2 || size == 8)
        return 5; // M16x9
    if (size == 3 || size == 9)
        return 6; // M1x1
    return 4;     // M3x2
}

// The record is packed, so its numbers are read and written by offset, never through a long*.
long Get(const RCNV_RAWSettings& record, std::size_t offset) {
    long value = 0;
    // Copying the bytes works at any alignment, which a direct read through a long* would not.
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    return value;
}

void Put(RCNV_RAWSettings& record, std::size_t offset, long value) {
    std::memcpy(reinterpret_cast<char*>(&record) + offset, &value, sizeof value);
}

// A setting and the field that keeps its replaced value.
struct Kept {
    // Both members are byte offsets into RCNV_RAWSettings, so one pair serves every record and the
    // helpers below need no code per field.
    std::size_t setting;
    std::size_t kept;
};

// Takes both field names because they do not always match, as with lColorMode and lRejectedColor.
// Pairing the wrong two fields would still compile and would restore a value into the wrong
// setting.
#define RCNV_KEPT(setting, kept)                                                                             \
    Kept {                                                                                                   \
        offsetof(RCNV_RAWSettings, setting), offsetof(RCNV_RAWSettings, kept)                                \
    }
constexpr Kept kFileType = RCNV_KEPT(lFileType, lRejectedFileType);
constexpr Kept kDynamicRange = RCNV_KEPT(lDynamicRange, lRejectedDynamicRange);
constexpr Kept kOAQMode = RCNV_KEPT(lOAQMode, lRejectedOAQMode);
constexpr Kept kWideDynamicRange = RCNV_KEPT(lWideDynamicRange, lRejectedWideDynamicRange);
constexpr Kept kImageSize = RCNV_KEPT(lImageSize, lRejectedImageSize);
constexpr Kept kImageQuality = RCNV_KEPT(lImageQuality, lRejectedImageQuality);
constexpr Kept kColor = RCNV_KEPT(lColorMode, lRejectedColor);
constexpr Kept kHighlightTone = RCNV_KEPT(lHighLightTone, lRejectedHighlightTone);
constexpr Kept kShadowTone = RCNV_KEPT(lShadowTone, lRejectedShadowTone);
constexpr Kept kBlackImageTone = RCNV_KEPT(lBlackImageTone, lRejectedBlackImageTone);
constexpr Kept kClarity = RCNV_KEPT(lClarity, lRejectedClarity);
constexpr Kept kColorSpace = RCNV_KEPT(lColorSpace, lRejectedColorSpace);
constexpr Kept kHDR = RCNV_KEPT(lHDR, lRejectedHDR);
constexpr Kept kDigitalTeleConv = RCNV_KEPT(lDigitalTeleConv, lRejectedDigitalTeleConv);
#undef RCNV_KEPT

// In the order of the record's kept-value fields.
constexpr Kept kAllKept[] = {kFileType,     kDynamicRange, kOAQMode,       kWideDynamicRange, kImageSize,
                             kImageQuality, kColor,        kHighlightTone, kShadowTone,       kBlackImageTone,
                             kClarity,      kColorSpace,   kHDR,           kDigitalTeleConv};

long Setting(const RCNV_RAWSettings& record, Kept field) {
    return Get(record, field.setting);
}

long KeptValue(const RCNV_RAWSettings& record, Kept field) {
    return Get(record, field.kept);
}

// Keeps the value unless one is kept already, then sets the replacement.
void SaveAndReplace(RCNV_RAWSettings& record, Kept field, long replacement) {
    // The first kept value survives repeated replacements. A size 9 replaced by 6 and later by 4
    // still has 9 kept, so Restore goes back to 9.
    if (KeptValue(record, field) == kRejectedNone)
        Put(record, field.kept, Setting(record, field));
    Put(record, field.setting, replacement);
}

// Keeps the value and sets 0, only when nothing was kept before.
void SaveAndZero(RCNV_RAWSettings& record, Kept field) {
    // Returning early matters when a rule runs twice: the setting is 0 by then, and saving it
    // again would lose the real value.
    if (KeptValue(record, field) != kRejectedNone)
        return;
    Put(record, field.kept, Setting(record, field));
    Put(record, field.setting, 0);
}

// Keeps the value even over one kept before, then sets the replacement.
void Overwrite(RCNV_RAWSettings& record, Kept field, long replacement) {
    // The setting is saved unconditionally, so a caller that may run repeatedly has to check first
    // that the setting still differs from the replacement. Otherwise the replacement itself would
    // become the kept value.
    Put(record, field.kept, Setting(record, field));
    Put(record, field.setting, replacement);
}

void Restore(RCNV_RAWSettings& record, Kept field) {
    // With nothing kept the setting stays as it is. Emptying the kept field afterwards makes a
    // second call harmless.
    const long kept = KeptValue(record, field);
    if (kept == kRejectedNone)
        return;
    Put(record, field.setting, kept);
    Put(record, field.kept, kRejectedNone);
}

// Forgets the kept value without touching the setting, so the value now in force stands and is no
// longer reported as rejected.
void Drop(RCNV_RAWSettings& record, Kept field) {
    Put(record, field.kept, kRejectedNone);
}

// A setting bounded by a scope: a value above it takes the scope, and a kept value equal to the
// scope is let go, as the setting holds it again.
void Bound(RCNV_RAWSettings& record, Kept field, long scope) {
    // With scope 200, a value of 400 and nothing kept, 400 is kept and the setting becomes 200. If
    // 200 was kept instead, the kept field is emptied. If 800 was kept, it stays. A value within
    // the scope changes nothing, so a scope that grows again does not bring the kept value back
    // here.
    const long value = Setting(record, field);
    if (value <= scope)
        return;
    const long kept = KeptValue(record, field);
    if (kept == scope)
        Put(record, field.kept, kRejectedNone);
    else if (kept == kRejectedNone)
        Put(record, field.kept, value);
    Put(record, field.setting, scope);
}

const RCNVClass& RejectedCore() {
    return RequireInstance(RCNVClass::GetInstance());
}

// Runs a rule on the target's record; a record that does not exist is a wrong state.
template <typename Rule>
long RunRule(RAWSettingsClass& store, const char* name, long target, Rule&& rule) noexcept {
    // The record is looked up inside the guarded call, and the rule edits it in place. Changes
    // made before a rule returns are therefore already in the record, and there is no separate
    // step to store them.
    return CatchUnknownError(name, [&] {
        RCNV_RAWSettings* record = store.GetTargetRAWSettings(target);
        if (record == nullptr) {
            DEBUG_LOG("%s-->,The target record does not exist, target=%ld", name, target);
            return RCNV_ERR_STATE;
        }
        return rule(*record);
    });
}

} // namespace

long RAWSettingsClass::SetShootCondExclusiveRAWSettings(long target) {
    return CatchUnknownError("SetShootCondExclusiveRAWSettings", [&] {
        // The order counts: the tele-converter rule reads the image size after the crop rule may
        // have changed it. The first rule that does not return RCNV_OK ends the run, and the
        // changes of the rules before it remain.
        for (auto rule :
             {&RAWSettingsClass::SetDynamicRangeRejectedSetting,
              &RAWSettingsClass::SetWideDynamicRangeRejectedSetting,
              &RAWSettingsClass::SetOAQModeRejectedSetting, &RAWSettingsClass::SetCropModeRejectedSetting,
              &RAWSettingsClass::SetHDRRejectedSetting,
              &RAWSettingsClass::SetDigitalTeleConvRejectedSetting}) {
            const long result = (this->*rule)(target);
            if (result != RCNV_OK)
                return result;
        }
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetDevSettingExclusiveRAWSettings(long target) {
    return CatchUnknownError("SetDevSettingExclusiveRAWSettings", [&] {
        // The file-type rule goes first because the size rule may then switch the type to JPEG.
        // The last rule settles the tones and the dynamic range, and its result is the one
        // returned.
        SetFileTypeRejectedSetting(target);
        SetImageSizeRejectedSetting(target);
        return SetWideDRangeRejectedSetting(target);
    });
}

long RAWSettingsClass::SetDynamicRangeRejectedSetting(long target) {
    return RunRule(*this, "SetDynamicRangeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // This only lowers the value. Putting a kept dynamic range back is done by
        // SetWideDRangeRejectedSetting, which restores it and then calls this rule to apply the
        // scope again.
        Bound(record, kDynamicRange, RejectedCore().GetDynamicRangeScope(target));
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetWideDynamicRangeRejectedSetting(long target) {
    return RunRule(*this, "SetWideDynamicRangeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        Bound(record, kWideDynamicRange, RejectedCore().GetWideDRangeScope(target));
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetOAQModeRejectedSetting(long target) {
    return RunRule(*this, "SetOAQModeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // A mode that is already off is not saved, so it does not show up as rejected in
        // GetRejectedSettings.
        if (RejectedCore().GetOpticAcuityScope(target) == kOn)
            Restore(record, kOAQMode);
        else if (record.lOAQMode == kOn && record.lRejectedOAQMode == kRejectedNone)
            SaveAndReplace(record, kOAQMode, kOff);
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetCropModeRejectedSetting(long target) {
    return RunRule(*this, "SetCropModeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // The scope is a set of bits, each tested on its own. The size is restored only when the
        // whole value is 0, so any bit that is set holds the restore back.
        const long crop = RejectedCore().GetCropModeScope(target);
        if ((crop & kCropFixedL3x2) != 0) {
            // Nothing is kept when the size is L3x2 already, and a size kept by an earlier run is
            // not replaced by the forced one.
            if (record.lRejectedImageSize == kRejectedNone && record.lImageSize != kImageSizeL3x2)
                record.lRejectedImageSize = record.lImageSize;
            record.lImageSize = kImageSizeL3x2;
        }
        auto toMedium = [&] {
            // A size kept by the branch above or by an earlier run blocks the conversion, so a
            // forced size is not converted again. Otherwise size 8, for example, is kept and
            // becomes 5.
            if (record.lRejectedImageSize == kRejectedNone && !IsCropMediumSize(record.lImageSize))
                SaveAndReplace(record, kImageSize, MediumSizeOf(record.lImageSize));
        };
        if ((crop & kCropMedium) != 0)
            toMedium();
        // This bit asks for the medium size as well, and in addition sets both tones to 0.
        if ((crop & kCropMediumNoTones) != 0) {
            toMedium();
            SaveAndZero(record, kHighlightTone);
            SaveAndZero(record, kShadowTone);
        }
        // Without crop bit 4 the tones are put back by the development wide-dynamic-range rule.
        if (crop == 0)
            Restore(record, kImageSize);
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetHDRRejectedSetting(long target) {
    return RunRule(*this, "SetHDRRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // After the switch to JPEG the HEIF test no longer matches, so running the rule again
        // leaves the kept HEIF in place until the scope returns to 0.
        const long scope = RejectedCore().GetHDRScope(target);
        // HDR shots are not developed as HEIF.
        if (scope != 0 && record.lFileType == kFileTypeHEIF)
            Overwrite(record, kFileType, kFileTypeJPEG);
        else if (scope == 0)
            Restore(record, kFileType);

        const long hdr = record.lHDR;
        // The level is held between 1 and the scope, or is 0 without a scope. With scope 3, level
        // 5 becomes 3, level 2 stays and level 0 becomes 1.
        long allowed = 0;
        if (scope != 0)
            allowed = hdr > scope ? scope : (hdr >= 1 ? hdr : 1);
        if (allowed == hdr)
            return RCNV_OK;
        // When the allowed level is the kept one, the conflict is over. Level 1 with scope 0 is
        // kept as 1 and set to 0; once the scope is 3, the allowed level is 1 again and the kept
        // field is emptied.
        if (record.lRejectedHDR == allowed)
            Drop(record, kHDR);
        else if (record.lRejectedHDR == kRejectedNone)
            record.lRejectedHDR = hdr;
        record.lHDR = allowed;
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetDigitalTeleConvRejectedSetting(long target) {
    return RunRule(*this, "SetDigitalTeleConvRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        const RCNVClass& core = RejectedCore();
        if (core.GetDigitalTeleConvScope(target) == kOn)
            Restore(record, kDigitalTeleConv);
        else if (record.lDigitalTeleConv == kOn && record.lRejectedDigitalTeleConv == kRejectedNone)
            SaveAndReplace(record, kDigitalTeleConv, kOff);
        // Tests the setting as the step above left it, so a converter just restored gets its size
        // check and one just switched off does not.
        if (record.lDigitalTeleConv != kOn)
            return RCNV_OK;

        // The sizes the tele-converter allows depend on the camera; a camera that the capability
        // file does not list is left as the first kind, which limits no size.
        long kind = 1;
        CapabilityClass* capabilities = CapabilityClass::GetInstance();
        CapabilityClass::Capability capability;
        // The length is limited to the array, because a code that fills it completely would have
        // no terminating zero.
        const std::string code(
            record.strTetherRAWConditonCode,
            strnlen(record.strTetherRAWConditonCode, sizeof record.strTetherRAWConditonCode));
        if (capabilities != nullptr && capabilities->GetCapability(code, capability) == RCNV_OK)
            kind = capability.lDigitalTeleConvKind;
        else
            DEBUG_LOG("%s-->,Capability is not exist, tetherRAWConditonCode=%s",
                      "SetDigitalTeleConvRejectedSetting", code.c_str());

        const long size = record.lImageSize;
        // Stays 0 when the size needs no conversion.
        long sizeClass = 0;
        if (kind == 3) {
            if (IsIn(size, {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 18, 19, 20, 21, 24, 25, 26, 27}))
                sizeClass = kClassL;
        } else if (kind == 2) {
            // The comparisons are exact, so a magnification other than these two changes nothing.
            // Size 7 goes to class M at 1.4 and to class S at 2.0, while size 4 is converted only
            // at 2.0.
            const float magnification = core.GetDigitalTeleConvMagnificationScope(target);
            if (magnification == 1.4f && IsIn(size, {7, 8, 9, 14, 15, 16, 17}))
                sizeClass = kClassM;
            else if (magnification == 2.0f && IsIn(size, {4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20, 21}))
                sizeClass = kClassS;
        }
        if (sizeClass != 0) {
            // Starts from the present size because the conversion reads and changes it through the
            // pointer. Overwrite then keeps the size in force just before, even if the crop rule
            // had kept an earlier one.
            long converted = size;
            RCNVClass::SetImageSizeConvertToRCNV(sizeClass, &converted);
            Overwrite(record, kImageSize, converted);
        }
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetFileTypeRejectedSetting(long target) {
    return RunRule(*this, "SetFileTypeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        const long fileType = record.lFileType;
        // Filling the kept fields with unchanged values serves as a mark: GetRejectedSettings
        // reports the size as rejected although the setting still holds it.
        if (IsTIFF(fileType)) {
            // TIFF has no size or quality choice: the values stay but count as kept.
            if (record.lRejectedImageSize == kRejectedNone)
                record.lRejectedImageSize = record.lImageSize;
            if (record.lRejectedImageQuality == kRejectedNone)
                record.lRejectedImageQuality = record.lImageQuality;
            Restore(record, kClarity);
            Restore(record, kColorSpace);
        } else if (fileType == kFileTypeHEIF) {
            // Dropping is enough to clear the TIFF mark, since TIFF left the settings themselves
            // unchanged.
            Drop(record, kImageSize);
            Drop(record, kImageQuality);
            // The test for a nonzero value protects the kept one. On a second run clarity is 0
            // already, and overwriting would keep that 0. The colour space below is guarded in the
            // same way.
            if (record.lClarity != 0)
                Overwrite(record, kClarity, 0);
            if (record.lColorSpace != kColorSpaceSRGB)
                Overwrite(record, kColorSpace, kColorSpaceSRGB);
        } else {
            Drop(record, kImageSize);
            Drop(record, kImageQuality);
            Restore(record, kClarity);
            Restore(record, kColorSpace);
        }
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetImageSizeRejectedSetting(long target) {
    return RunRule(*this, "SetImageSizeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // Instant-print sizes are made as JPEG only.
        if (IsInstantPrintSize(record.lImageSize) && record.lFileType != kFileTypeJPEG) {
            // The file-type rule has already run for the old type, so the steps it takes for JPEG
            // are repeated here to match the new one.
            SaveAndReplace(record, kFileType, kFileTypeJPEG);
            Drop(record, kImageSize);
            Drop(record, kImageQuality);
            Restore(record, kClarity);
            Restore(record, kColorSpace);
        } else {
            Drop(record, kFileType);
        }
        return RCNV_OK;
    });
}

long RAWSettingsClass::SetWideDRangeRejectedSetting(long target) {
    const long result = RunRule(*this, "SetWideDRangeRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // Any wide dynamic range sets both tones to 0, and turning it off gives them back.
        if (record.lWideDynamicRange != 0) {
            SaveAndZero(record, kHighlightTone);
            SaveAndZero(record, kShadowTone);
        } else {
            // The crop rule zeroes the tones under the same bit, so restoring them while it is set
            // would undo that rule.
            if ((RejectedCore().GetCropModeScope(target) & kCropMediumNoTones) == 0) {
                Restore(record, kHighlightTone);
                Restore(record, kShadowTone);
            }
            Restore(record, kDynamicRange);
        }
        return RCNV_OK;
    });
    // Applies the scope to a dynamic range that may just have been restored. With 400 kept and
    // scope 200, the restore sets 400 and this call keeps it again and sets 200. With scope 400
    // the value stays and nothing is kept.
    return result != RCNV_OK ? result : SetDynamicRangeRejectedSetting(target);
}

long RAWSettingsClass::SetToneStyleRejectedSetting(long target) {
    return RunRule(*this, "SetToneStyleRejectedSetting", target, [&](RCNV_RAWSettings& record) {
        // Colour and black image tone exclude each other: monochrome styles zero the colour, sepia
        // zeroes both, and the remaining styles zero the black image tone. What the new style
        // permits is restored. Neither rule group above includes this rule.
        const long style = record.lToneStyle;
        if (IsMonochrome(style)) {
            SaveAndZero(record, kColor);
            Restore(record, kBlackImageTone);
        } else if (style == kToneStyleSepia) {
            SaveAndZero(record, kColor);
            SaveAndZero(record, kBlackImageTone);
        } else {
            Restore(record, kColor);
            SaveAndZero(record, kBlackImageTone);
        }
        return RCNV_OK;
    });
}

long RAWSettingsClass::ClearRejectedSettings(long target, RCNV_RAWSettings* record) {
    // A record passed in takes precedence over the target's own. The target still decides below
    // whether the HDR level is skipped.
    RCNV_RAWSettings* cleared = record != nullptr ? record : GetTargetRAWSettings(target);
    if (cleared == nullptr) {
        DEBUG_LOG("%s-->,The target record does not exist, target=%ld", "ClearRejectedSettings", target);
        return RCNV_ERR_STATE;
    }
    // Each value goes back to its own setting without checking it against the scopes, so the
    // exclusive rules have to run again if the limits still apply.
    for (const Kept& field : kAllKept) {
        // The current record's HDR level follows the sent image, not a kept value.
        if (field.setting == kHDR.setting && target == kTargetCurrent)
            continue;
        Restore(*cleared, field);
    }
    return RCNV_OK;
}

long RAWSettingsClass::GetRejectedSettings(RCNV_RejectedSettings* out, long target) {
    if (out == nullptr) {
        DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "GetRejectedSettings", RCNV_ERR_PARAM);
        return RCNV_ERR_PARAM;
    }
    const RCNV_RAWSettings* record = GetTargetRAWSettings(target);
    if (record == nullptr) {
        DEBUG_LOG("%s-->,The target record does not exist, target=%ld", "GetRejectedSettings", target);
        return RCNV_ERR_STATE;
    }
    auto flag = [](bool rejected) { return rejected ? 1L : 0L; };
    // The flags are built in a local copy, so the caller's structure stays untouched on the error
    // returns above. Zeroing it first means that whatever is not assigned below reads as not
    // rejected.
    RCNV_RejectedSettings flags;
    std::memset(&flags, 0, sizeof flags);
    flags.lFileType = flag(record->lRejectedFileType != kRejectedNone);
    // A kept dynamic range is not reported while the wide dynamic range decides it.
    flags.lDynamicRange =
        flag(record->lWideDynamicRange == 0 && record->lRejectedDynamicRange != kRejectedNone);
    // Kept values for quality, colour, tones, clarity and colour space are not reported here,
    // although ClearRejectedSettings restores them.
    flags.lOAQMode = flag(record->lRejectedOAQMode != kRejectedNone);
    flags.lWideDynamicRange = flag(record->lRejectedWideDynamicRange != kRejectedNone);
    flags.lImageSize = flag(record->lRejectedImageSize != kRejectedNone);
    flags.lHDR = flag(record->lRejectedHDR != kRejectedNone);
    flags.lDigitalTeleConv = flag(record->lRejectedDigitalTeleConv != kRejectedNone);
    std::memcpy(out, &flags, sizeof flags);
    return RCNV_OK;
}
