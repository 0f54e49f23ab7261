// The capability queries: a camera's value list for one setting, narrowed by the current RAW
// settings and by the shooting-condition scopes of the sent image (always the first slot).
#include <algorithm>

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingCodes.h"
#include "RCNVUnknownError.h"

namespace {

using namespace RCNVCode;
using Capability = CapabilityClass::Capability;
using ValueList = CapabilityClass::ValueList;

// The scopes of the sent image.
constexpr long kSentImage = 1;

// The queries call this inside the body they hand to Frame, so an exception raised while fetching
// the store comes back as RCNV_ERR_CAPABILITY.
const RAWSettingsClass& Store() {
    return RequireInstance(RAWSettingsClass::GetInstance());
}

// Gives the shooting-condition scopes of the sent image, while Store() gives the current settings.
// ListQuery calls it only after NoSourceFile has passed, so no scope is read before an image is
// sent.
const RCNVClass& Core() {
    return RequireInstance(RCNVClass::GetInstance());
}

// Drops each occurrence of the value and keeps the order of the rest. The result is empty when the
// list held nothing else, and the query then succeeds with a count of 0.
ValueList Without(const ValueList& list, long value) {
    ValueList kept;
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept), [&](long v) { return v != value; });
    return kept;
}

// The bound itself is kept: {100, 200, 400} with bound 200 gives {100, 200}. The list need not be
// sorted, since each code is compared on its own. The codes are compared as plain numbers, so a
// new code must rank in the same order as the scope that limits it.
ValueList NotAbove(const ValueList& list, long bound) {
    ValueList kept;
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept), [&](long v) { return v <= bound; });
    return kept;
}

// The count is the full list length, whether or not there is a buffer.
void Output(const ValueList& list, long* count, long* values) {
    *count = static_cast<long>(list.size());
    // No buffer length is passed in, so the caller's array must hold as many values as this call
    // produces. The list is worked out afresh on each call, so a count taken before a setting
    // changed may no longer fit.
    if (values != nullptr)
        std::copy(list.begin(), list.end(), values);
}

// The callers use this before they write to an output or enter Frame, so a null pointer leaves the
// other outputs as they were, and it is reported ahead of an unknown camera code.
RCNVResultCode NullOutput(const char* name) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

// The checks every query starts with: the camera's entry and the setting's valid flag. The body
// gets the entry's record; nothing thrown leaves a query.
template <typename Body>
RCNVResultCode Frame(const CapabilityClass& caps, const char* name, const std::string& code,
                     bool Capability::*valid, Body&& body) noexcept {
    // Frame is noexcept, so an exception that got past this block would end the process. The
    // lookup and the body therefore both run inside it.
    try {
        const std::int64_t index = caps.GetCapIndex(code);
        if (index < 0) {
            DEBUG_LOG("%s-->,Capability is not exist, tetherRAWConditonCode=%s", name, code.c_str());
            return RCNV_ERR_CAPABILITY_NOT_EXIST;
        }
        // A reference into the entry list, not a copy. It holds only while the entries stay
        // unchanged, which the API lock ensures for the length of a query, so a body must not keep
        // it.
        const Capability& capability = caps.GetEntries()[static_cast<std::size_t>(index)].capability;
        // The member pointer picks the flag, so one Frame serves all settings. An unknown camera
        // is reported before a setting that is not offered.
        if (!(capability.*valid)) {
            DEBUG_LOG("%s-->,Function invalid", name);
            return RCNV_ERR_UNAVAILABLE;
        }
        return body(capability);
    } catch (...) {
        // The outputs keep what the body had written before the exception, normally the zeros set
        // before Frame was entered.
        DEBUG_LOG("%s-->,Unknown error", name);
        return RCNV_ERR_CAPABILITY;
    }
}

// Until an image is sent there is nothing to offer.
bool NoSourceFile(const RAWSettingsClass& store, const char* name, const std::string& code) {
    // The store's original file name is the mark that an image has been sent. The caller then
    // returns RCNV_OK with its outputs as it had preset them.
    if (!store.GetOrgFileName().empty())
        return false;
    DEBUG_LOG("%s-->,Source file name is not set, tetherRAWConditonCode=%s", name, code.c_str());
    return true;
}

// Hands its first argument back unchanged and only adds the log line, so a query can use it
// directly as an if condition. The label goes to the log as a string, so a rule that has a test
// must have a label too.
bool Rejected(bool rejected, const char* name, const char* label, const std::string& code) {
    if (rejected)
        DEBUG_LOG("%s-->,%s is rejected, tetherRAWConditonCode=%s", name, label, code.c_str());
    return rejected;
}

// How one list query differs from the others.
struct ListRule {
    // Only the log lines use the name; it has no part in choosing the setting.
    const char* name;
    bool Capability::*valid;
    // The label of the rejection line and the test; a null test rejects nothing.
    const char* label = nullptr;
    // A plain function pointer, so a rule's lambda can capture nothing and must reach settings and
    // scopes through its two arguments. That also lets the rules be static constexpr tables.
    bool (*rejected)(const RAWSettingsClass&, const RCNVClass&) = nullptr;
    // The single value of an image that is not editable.
    long (*current)(const RAWSettingsClass&) = nullptr;
};

// The common form: no image, rejection, a non-editable image's current value, else the narrowed list.
template <typename Narrow>
RCNVResultCode ListQuery(const CapabilityClass& caps, const ListRule& rule, const std::string& code,
                         long* count, long* values, Narrow&& narrow) {
    // Checked and zeroed before Frame, so an unknown camera, a missing setting or an exception
    // from the lookup leaves a count of 0 and not a stale number.
    if (count == nullptr)
        return NullOutput(rule.name);
    *count = 0;
    // The order of the checks in this body matters. The image test comes first because the
    // rejection test and the narrowing read scopes that belong to the sent image.
    return Frame(caps, rule.name, code, rule.valid, [&](const Capability& capability) {
        const RAWSettingsClass& store = Store();
        if (NoSourceFile(store, rule.name, code))
            return RCNV_OK;
        // Rejection comes before the non-editable case, so an excluded setting gives no values
        // even when the image has a fixed current value.
        if (rule.rejected != nullptr && Rejected(rule.rejected(store, Core()), rule.name, rule.label, code))
            return RCNV_OK;
        // A nonzero GetEditable() marks an image that is not editable. Its one value comes from
        // the store and is not checked against the camera's list.
        if (store.GetEditable() != 0) {
            *count = 1;
            // On the sizing call with a null list the count of 1 is still reported, and the
            // current value is not read.
            if (values != nullptr)
                values[0] = rule.current(store);
            return RCNV_OK;
        }
        // The narrowing also runs on the sizing call, so the count matches what a second call
        // writes as long as the settings and scopes stay the same.
        Output(narrow(capability, store, Core()), count, values);
        return RCNV_OK;
    });
}

// The narrowing of a query that offers the entry's whole list.
auto Whole(ValueList Capability::*list) {
    // Captures the member pointer by value, so the returned lambda stays valid after Whole has
    // ended. It returns a copy of the list; the two unnamed parameters are there only to fit the
    // call in ListQuery.
    return [list](const Capability& capability, const RAWSettingsClass&, const RCNVClass&) {
        return capability.*list;
    };
}

} // namespace

RCNVResultCode CapabilityClass::GetWBMode(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{
        "GetWBMode", &Capability::bWhiteBalance, nullptr, nullptr, [](const RAWSettingsClass& s) {
            // While the as-shot switch is on, the answer is 0x9001 (36865) whatever white balance
            // is stored. This is the code that also ends the camera's own list, so callers meet
            // the same value in both cases.
            return s.GetWBShootCond() == kOn ? static_cast<long>(kWBAsShot) : s.GetWhiteBalance();
        }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vWhiteBalance));
}

// Does not go through ListQuery because it has five outputs. Callers tell the answers apart by
// step and count: step 10 with count 0 is a range, step 0 with a positive count is a list, and
// both 0 means nothing to offer.
RCNVResultCode CapabilityClass::GetWBColorTemp(const std::string& code, long* step, long* count, long* values,
                                               long* minimum, long* maximum) {
    constexpr const char* kName = "GetWBColorTemp";
    if (step == nullptr || count == nullptr || minimum == nullptr || maximum == nullptr)
        return NullOutput(kName);
    *step = 0;
    *count = 0;
    *minimum = 0;
    *maximum = 0;
    // The list holds only as many values as the count says: with none, nothing is written to it.
    return Frame(*this, kName, code, &Capability::bWBColorTemp, [&](const Capability& capability) {
        const RAWSettingsClass& store = Store();
        if (NoSourceFile(store, kName, code))
            return RCNV_OK;
        // Taken before the range test, so a range camera also answers with a single list value
        // here, and step, minimum and maximum stay 0.
        if (store.GetEditable() != 0) {
            *count = 1;
            if (values != nullptr)
                values[0] = store.GetWBColorTemp();
            return RCNV_OK;
        }
        // The count stays 0 and the caller builds the values itself, both ends included. With
        // limits 2500 and 10000, step 10 stands for (10000 - 2500) / 10 + 1 = 751 values.
        if (capability.bWBColorTempRange) {
            *step = 10;
            *minimum = capability.lWBColorTempMin;
            *maximum = capability.lWBColorTempMax;
            return RCNV_OK;
        }
        Output(capability.vWBColorTemp, count, values);
        return RCNV_OK;
    });
}

RCNVResultCode CapabilityClass::GetWBShiftRB(const std::string& code, long* redMinimum, long* redMaximum,
                                             long* blueMinimum, long* blueMaximum) {
    constexpr const char* kName = "GetWBShiftRB";
    // There is no list here, so none of the four pointers may be null and no sizing call is
    // needed.
    if (redMinimum == nullptr || redMaximum == nullptr || blueMinimum == nullptr || blueMaximum == nullptr)
        return NullOutput(kName);
    *redMinimum = *redMaximum = *blueMinimum = *blueMaximum = 0;
    return Frame(*this, kName, code, &Capability::bWBShiftRB, [&](const Capability& capability) {
        const RAWSettingsClass& store = Store();
        if (NoSourceFile(store, kName, code))
            return RCNV_OK;
        // A fixed shift is given as a range of one value: a stored red shift of 3 gives minimum 3
        // and maximum 3. Red and blue are set separately.
        if (store.GetEditable() != 0) {
            *redMinimum = *redMaximum = store.GetWBShift_R();
            *blueMinimum = *blueMaximum = store.GetWBShift_B();
            return RCNV_OK;
        }
        *redMinimum = capability.lWBShiftRMin;
        *redMaximum = capability.lWBShiftRMax;
        *blueMinimum = capability.lWBShiftBMin;
        *blueMaximum = capability.lWBShiftBMax;
        return RCNV_OK;
    });
}

RCNVResultCode CapabilityClass::GetExposureBias(const std::string& code, long* count, long* values) {
    // The two null fields mean that no other setting excludes this one, so ListQuery goes straight
    // from the image test to the editable test.
    static constexpr ListRule kRule{"GetExposureBias", &Capability::bExposureBias, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetExposureBias(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vExposureBias));
}

RCNVResultCode CapabilityClass::GetDynamicRange(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetDynamicRange", &Capability::bDynamicRange, "DynamicRange",
                                    [](const RAWSettingsClass& s, const RCNVClass& core) {
                                        // Mixes two sources: the wide dynamic range is the current
                                        // setting and can be changed back, while the HDR scope
                                        // belongs to the sent image and rules this setting out for
                                        // as long as that image is in the slot.
                                        return s.GetWideDRange() != 0 || core.GetHDRScope(kSentImage) != 0;
                                    },
                                    [](const RAWSettingsClass& s) { return s.GetDynamicRange(); }};
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass&, const RCNVClass& core) {
                         // The scope is an inclusive upper limit. If it lies below each listed
                         // code, the query succeeds with no values.
                         return NotAbove(capability.vDynamicRange, core.GetDynamicRangeScope(kSentImage));
                     });
}

RCNVResultCode CapabilityClass::GetToneStyle(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetToneStyle", &Capability::bToneStyle, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetToneStyle(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vToneStyle));
}

RCNVResultCode CapabilityClass::GetFileType(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetFileType", &Capability::bFileType, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetFileType(); }};
    // The answer depends on the stored image size, while GetImageSize depends on the stored file
    // type. After changing either one, a caller has to query the other again.
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass& store, const RCNVClass& core) {
                         // Instant-print sizes are made as JPEG only.
                         if (IsInstantPrintSize(store.GetImageSize())) {
                             const ValueList& list = capability.vFileType;
                             // JPEG is offered only if the camera lists it; otherwise the result
                             // is empty and not an error.
                             const bool hasJPEG =
                                 std::find(list.begin(), list.end(), kFileTypeJPEG) != list.end();
                             return hasJPEG ? ValueList{kFileTypeJPEG} : ValueList{};
                         }
                         // An image with an HDR scope loses HEIF and keeps the other types in
                         // their order. The instant-print case above needs no such step, as it can
                         // yield nothing but JPEG.
                         if (core.GetHDRScope(kSentImage) != 0)
                             return Without(capability.vFileType, kFileTypeHEIF);
                         return capability.vFileType;
                     });
}

ValueList CapabilityClass::GetImageSizeList(const Capability& capability,
                                            std::initializer_list<std::int64_t> set) {
    ValueList kept;
    // Frame has already checked this flag for GetImageSize, but the function is public, so other
    // callers get an empty list for a camera without the setting.
    if (!capability.bImageSize)
        return kept;
    // The set only filters and its own order has no effect: a camera list {7, 5, 1, 4} with the
    // set {4, 5, 6} gives {5, 4}.
    std::copy_if(capability.vImageSize.begin(), capability.vImageSize.end(), std::back_inserter(kept),
                 [&](std::int64_t size) { return std::find(set.begin(), set.end(), size) != set.end(); });
    return kept;
}

RCNVResultCode CapabilityClass::GetImageSize(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{
        "GetImageSize", &Capability::bImageSize, "ImageSize",
        [](const RAWSettingsClass& s, const RCNVClass&) { return IsTIFF(s.GetFileType()); },
        [](const RAWSettingsClass& s) { return s.GetImageSize(); }};
    return ListQuery(
        *this, kRule, code, count, values,
        [](const Capability& capability, const RAWSettingsClass& store, const RCNVClass& core) {
            // The crop scope is a set of bits, hence the masks. The tests run from the strictest
            // down and the first match decides, so a crop takes priority over the teleconverter.
            const long crop = core.GetCropModeScope(kSentImage);
            // This size is returned as it stands, without looking for it in the camera's list.
            if ((crop & kCropFixedL3x2) != 0)
                return ValueList{kImageSizeL3x2};
            // Both medium crops allow the same sizes. They differ in the tone queries, where only
            // kCropMediumNoTones rejects.
            if ((crop & (kCropMedium | kCropMediumNoTones)) != 0)
                return GetImageSizeList(capability, {4, 5, 6, 18, 19, 20, 21});
            const long kind = capability.lDigitalTeleConvKind;
            const float magnification = core.GetDigitalTeleConvMagnificationScope(kSentImage);
            const bool teleConverterOn = store.GetDigitalTeleConv() == kOn;
            // The comparison is exact, so it matches only a scope that holds the same float as
            // 1.4f. Kind 2 with a magnification other than 1.4 or 2.0 falls through to the whole
            // list.
            if (kind == 2 && magnification == 1.4f && teleConverterOn)
                return GetImageSizeList(capability, {4, 5, 6, 18, 19, 20, 21, 1, 2, 3, 10, 11, 12, 13});
            // The set for 2.0 is the one for 1.4 without its first seven codes, 4, 5, 6 and 18 to
            // 21.
            if (kind == 2 && magnification == 2.0f && teleConverterOn)
                return GetImageSizeList(capability, {1, 2, 3, 10, 11, 12, 13});
            // Kind 3 does not look at the magnification. Kind 1, or a converter that is switched
            // off, reaches the whole list below.
            if (kind == 3 && teleConverterOn)
                return GetImageSizeList(capability, {14, 7, 8, 15, 23, 22, 9, 17, 16});
            return capability.vImageSize;
        });
}

RCNVResultCode CapabilityClass::GetImageQuality(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetImageQuality", &Capability::bImageQuality, "ImageQuality",
                                    [](const RAWSettingsClass& s, const RCNVClass&) {
                                        // In the rejected-value fields of the store, -1 means that
                                        // nothing has been rejected; a different number is taken
                                        // as a sign that the setting is currently excluded.
                                        return IsTIFF(s.GetFileType()) || s.GetRejectedImageQuality() != -1;
                                    },
                                    [](const RAWSettingsClass& s) { return s.GetImageQuality(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vImageQuality));
}

RCNVResultCode CapabilityClass::GetColorSpace(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetColorSpace", &Capability::bColorSpace, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetColorSpace(); }};
    // Uses the file type now in the store, so the answer can change when the caller selects
    // another type, even though the image stays the same.
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass& store, const RCNVClass&) {
                         // HEIF output is sRGB only.
                         if (store.GetFileType() == kFileTypeHEIF)
                             return Without(capability.vColorSpace, kColorSpaceAdobeRGB);
                         return capability.vColorSpace;
                     });
}

RCNVResultCode CapabilityClass::GetWideDRange(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{
        "GetWideDRange", &Capability::bWideDRange, "WideDynamicRange",
        [](const RAWSettingsClass&, const RCNVClass& core) { return core.GetHDRScope(kSentImage) != 0; },
        [](const RAWSettingsClass& s) { return s.GetWideDRange(); }};
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass&, const RCNVClass& core) {
                         // Reached only when the HDR scope is 0, because the rule above has
                         // already rejected the others. The remaining limit is the image's own
                         // wide-dynamic-range scope, included in the result.
                         return NotAbove(capability.vWideDRange, core.GetWideDRangeScope(kSentImage));
                     });
}

RCNVResultCode CapabilityClass::GetGrainEffect(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetGrainEffect", &Capability::bGrainEffect, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetGrainEffect(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vGrainEffect));
}

RCNVResultCode CapabilityClass::GetGrainEffectSize(const std::string& code, long* count, long* values) {
    // The size has its own valid flag, separate from the effect's, so a camera can offer the grain
    // effect without sizes. With the effect off, the answer is an empty list even for an image
    // that is not editable.
    static constexpr ListRule kRule{
        "GetGrainEffectSize", &Capability::bGrainEffectSize, "GrainEffectSize",
        [](const RAWSettingsClass& s, const RCNVClass&) { return s.GetGrainEffect() == kGrainEffectOff; },
        [](const RAWSettingsClass& s) { return s.GetGrainEffectSize(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vGrainEffectSize));
}

RCNVResultCode CapabilityClass::GetLustreEffect(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetLustreEffect", &Capability::bLustreEffect, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetLustreEffect(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vLustreEffect));
}

RCNVResultCode CapabilityClass::GetColorLustreBlue(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetColorLustreBlue", &Capability::bColorLustreBlue, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetColorLustreBlue(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vColorLustreBlue));
}

RCNVResultCode CapabilityClass::GetSmoothSkinEffect(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetSmoothSkinEffect", &Capability::bSmoothSkinEffect, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetSmoothSkinEffect(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vSmoothSkinEffect));
}

// Judges by the settings now in the store, not by the scopes of the image. The wide dynamic range
// counts only when HDR is 0.
bool CapabilityClass::GetToneHDRExclusive() {
    const RAWSettingsClass& store = Store();
    const long hdr = store.GetHDR();
    if (hdr == 0)
        return store.GetWideDRange() != 0;
    // HDR 1, 2 and 3 leave the tones available and other nonzero levels exclude them. So HDR 2
    // with the wide dynamic range on gives false, while HDR 0 with it on gives true.
    return !IsIn(hdr, {1, 2, 3});
}

namespace {

// Shared by the highlight and shadow rules so that both tones are always excluded together. The
// store argument is unused because GetToneHDRExclusive fetches the store itself; it stays to match
// the type of ListRule::rejected.
bool TonesRejected(const RAWSettingsClass&, const RCNVClass& core) {
    return (core.GetCropModeScope(kSentImage) & kCropMediumNoTones) != 0 ||
           CapabilityClass::GetToneHDRExclusive();
}

} // namespace

RCNVResultCode CapabilityClass::GetHighlightTone(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetHighlightTone", &Capability::bHighlightTone, "HighlightTone",
                                    TonesRejected,
                                    [](const RAWSettingsClass& s) { return s.GetHighlightTone(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vHighlightTone));
}

RCNVResultCode CapabilityClass::GetShadowTone(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetShadowTone", &Capability::bShadowTone, "ShadowTone", TonesRejected,
                                    [](const RAWSettingsClass& s) { return s.GetShadowTone(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vShadowTone));
}

RCNVResultCode CapabilityClass::GetColor(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetColor", &Capability::bColor, "Color",
                                    [](const RAWSettingsClass& s, const RCNVClass&) {
                                        // Monochrome styles and style 10 leave colour nothing to
                                        // act on here, and so does a colour value the store has
                                        // marked as rejected. GetBlackImageTone applies the
                                        // opposite style test, so no tone style gets values from
                                        // both queries.
                                        const long style = s.GetToneStyle();
                                        return IsMonochrome(style) || style == 10 ||
                                               s.GetRejectedColor() != -1;
                                    },
                                    [](const RAWSettingsClass& s) { return s.GetColor(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vColor));
}

RCNVResultCode CapabilityClass::GetSharpness(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetSharpness", &Capability::bSharpness, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetSharpness(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vSharpness));
}

RCNVResultCode CapabilityClass::GetNoiseReduction(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetNoiseReduction", &Capability::bNoiseReduction, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetNoiseReduction(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vNoiseReduction));
}

RCNVResultCode CapabilityClass::GetClarity(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetClarity", &Capability::bClarity, "Clarity",
                                    [](const RAWSettingsClass& s, const RCNVClass&) {
                                        // Only the level kHDRHighest excludes clarity; lower HDR
                                        // levels leave it available. HEIF output excludes it
                                        // whatever the HDR level.
                                        return s.GetHDR() == kHDRHighest || s.GetFileType() == kFileTypeHEIF;
                                    },
                                    [](const RAWSettingsClass& s) { return s.GetClarity(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vClarity));
}

RCNVResultCode CapabilityClass::GetOpticAcuity(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetOpticAcuity", &Capability::bOpticAcuity, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetOpticAcuity(); }};
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass&, const RCNVClass& core) {
                         // An image without the scope still gets one value, off, and not an empty
                         // list. Off is returned without checking that the camera lists it.
                         return core.GetOpticAcuityScope(kSentImage) == kOn ? capability.vOpticAcuity
                                                                            : ValueList{kOff};
                     });
}

RCNVResultCode CapabilityClass::GetBlackImageTone(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetBlackImageTone", &Capability::bBlackImageTone, "BlackImageTone",
                                    [](const RAWSettingsClass& s, const RCNVClass&) {
                                        // Needs a monochrome tone style and no rejected value in
                                        // the store; failing either one gives an empty list.
                                        return !IsMonochrome(s.GetToneStyle()) ||
                                               s.GetRejectedBlackImageTone() != -1;
                                    },
                                    [](const RAWSettingsClass& s) { return s.GetBlackImageTone(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vBlackImageTone));
}

RCNVResultCode CapabilityClass::GetMonochromaticColor(const std::string& code, long* warmCoolCount,
                                                      long* redGreenCount, long* warmCoolValues,
                                                      long* redGreenValues) {
    constexpr const char* kName = "GetMonochromaticColor";
    // Only the counts are required. Either list may be null on its own, so a caller can size both
    // or fetch just one.
    if (warmCoolCount == nullptr || redGreenCount == nullptr)
        return NullOutput(kName);
    *warmCoolCount = 0;
    *redGreenCount = 0;
    return Frame(*this, kName, code, &Capability::bMonochromaticColor, [&](const Capability& capability) {
        const RAWSettingsClass& store = Store();
        if (NoSourceFile(store, kName, code))
            return RCNV_OK;
        // Repeats the order of ListQuery by hand: image, rejection, non-editable value, list. A
        // change to that order there has to be made here as well.
        if (Rejected(!IsMonochrome(store.GetToneStyle()), kName, "MonochromaticColor", code))
            return RCNV_OK;
        // Both axes have a current value, so both counts become 1 even if only one list was
        // passed.
        if (store.GetEditable() != 0) {
            *warmCoolCount = 1;
            *redGreenCount = 1;
            if (warmCoolValues != nullptr)
                warmCoolValues[0] = store.GetMonochromaticColor_WC();
            if (redGreenValues != nullptr)
                redGreenValues[0] = store.GetMonochromaticColor_RG();
            return RCNV_OK;
        }
        // The two lists are independent and may differ in length, so each array is sized from its
        // own count and the entries do not form pairs.
        Output(capability.vMonochromaticColorWC, warmCoolCount, warmCoolValues);
        Output(capability.vMonochromaticColorRG, redGreenCount, redGreenValues);
        return RCNV_OK;
    });
}

RCNVResultCode CapabilityClass::GetCustomSetting(const std::string& code, long* count, long* values) {
    constexpr const char* kName = "GetCustomSetting";
    if (count == nullptr)
        return NullOutput(kName);
    *count = 0;
    // Reads neither store nor scopes, so sending an image, or whether it is editable, makes no
    // difference to the answer.
    return Frame(*this, kName, code, &Capability::bCustomSetting, [&](const Capability& capability) {
        Output(capability.vCustomSetting, count, values);
        return RCNV_OK;
    });
}

RCNVResultCode CapabilityClass::GetHDR(const std::string& code, long* count, long* values) {
    // The test is the reverse of the one in GetWideDRange: an HDR scope of 0 excludes HDR, and a
    // nonzero one excludes the wide dynamic range. At most one of the two queries returns values
    // for a given image.
    static constexpr ListRule kRule{
        "GetHDR", &Capability::bHDR, "HDR",
        [](const RAWSettingsClass&, const RCNVClass& core) { return core.GetHDRScope(kSentImage) == 0; },
        [](const RAWSettingsClass& s) { return s.GetHDR(); }};
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass&, const RCNVClass& core) {
                         // The scope is the highest level the image supports: a list {0, 1, 2, 3}
                         // with scope 2 gives {0, 1, 2}.
                         return NotAbove(capability.vHDR, core.GetHDRScope(kSentImage));
                     });
}

RCNVResultCode CapabilityClass::GetDigitalTeleConv(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetDigitalTeleConv", &Capability::bDigitalTeleConv, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetDigitalTeleConv(); }};
    return ListQuery(*this, kRule, code, count, values,
                     [](const Capability& capability, const RAWSettingsClass&, const RCNVClass& core) {
                         // Works like GetOpticAcuity: without the scope the single value off is
                         // offered, so the caller still has a value to show and set.
                         return core.GetDigitalTeleConvScope(kSentImage) == kOn ? capability.vDigitalTeleConv
                                                                                : ValueList{kOff};
                     });
}

RCNVResultCode CapabilityClass::GetPortraitEnhancer(const std::string& code, long* count, long* values) {
    static constexpr ListRule kRule{"GetPortraitEnhancer", &Capability::bPortraitEnhancer, nullptr, nullptr,
                                    [](const RAWSettingsClass& s) { return s.GetPortraitEnhancer(); }};
    return ListQuery(*this, kRule, code, count, values, Whole(&Capability::vPortraitEnhancer));
}

// Unlike the list queries, this one does not preset its output. With no image sent it returns
// RCNV_OK and leaves the size as it was, so the caller should set a known value first.
RCNVResultCode CapabilityClass::GetPreviewImageSize(const std::string& code, long* size) {
    constexpr const char* kName = "GetPreviewImageSize";
    if (size == nullptr)
        return NullOutput(kName);
    // Runs on the image-size flag, so a camera without image sizes gives RCNV_ERR_UNAVAILABLE even
    // where a crop would fix the preview size.
    return Frame(*this, kName, code, &Capability::bImageSize, [&](const Capability& capability) {
        if (NoSourceFile(Store(), kName, code))
            return RCNV_OK;
        // Tests the crop bits in the same order as GetImageSize, but picks one size and ignores
        // the teleconverter, the file type and whether the image is editable. Without a crop it
        // takes the first size in the camera's list, so the order in the capability file matters.
        const long crop = Core().GetCropModeScope(kSentImage);
        if ((crop & kCropFixedL3x2) != 0) {
            *size = kImageSizeL3x2;
        } else if ((crop & (kCropMedium | kCropMediumNoTones)) != 0) {
            *size = kImageSizeM3x2;
        } else if (!capability.vImageSize.empty()) {
            *size = capability.vImageSize.front();
        } else {
            // A flag without a list offers no size to develop a preview at.
            DEBUG_LOG("%s-->,Image size list is empty, tetherRAWConditonCode=%s", kName, code.c_str());
            return RCNV_ERR_UNAVAILABLE;
        }
        return RCNV_OK;
    });
}
