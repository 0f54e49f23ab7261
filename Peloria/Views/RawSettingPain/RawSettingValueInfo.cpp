/*
 * Holds the constant table that gives each settings row kind its title key, caption table, handler
 * name and action. The view looks a kind up by its code, which serves directly as the array index,
 * so the order of the entries is part of the contract and is checked while compiling. A separate
 * test decides which colour temperatures may be sent to the camera.
 */
#include "RawSettingValueInfo.h"

#include <array>

#include "RawSettingCaptionTable.h"

namespace {

using Id = RawSettingCaptionTableId;
using Action = RawSettingAction;
// Marks the two kinds whose caption is built from their value pair, the monochrome colour and the
// white-balance shift. StandardRow casts the table number to an id without looking at its sign, so
// these kinds must stay out of the AppendStandard lists.
constexpr int32_t kNoTable = -1;

// A scoped enum does not convert to an integer by itself; constexpr keeps the whole table a
// compile-time constant.
constexpr int32_t T(Id id) {
    return static_cast<int32_t>(id);
}

// A new kind needs its enumerator, a higher kRawSettingKindCount and an entry at the matching
// position. The file type names FileType3 here, but setRawInfoFileType picks between that and
// FileType4 itself.
constexpr std::array<RawSettingKindInfo, kRawSettingKindCount> kKinds = {{
    {RawSettingKindFileType, "RawSetting_FileType", T(Id::FileType3), "onChangeFileType:", Action::Standard},
    {RawSettingKindImageSize, "RawSetting_ImageSize", T(Id::ImageSize),
     "onChangeImageSize:", Action::Standard},
    {RawSettingKindImageQuality, "RawSetting_ImageQuality", T(Id::ImageQuality),
     "onChangeImageQuality:", Action::Standard},
    {RawSettingKindExposureBias, "RawSetting_ExposureBias", T(Id::ExposureBias),
     "onChangeExposureBias:", Action::Standard},
    {RawSettingKindDynamicRange, "RawSetting_DynamicRange", T(Id::DynamicRange),
     "onChangeDynamicRange:", Action::Standard},
    {RawSettingKindWideDynamicRange, "RawSetting_WideDynamicRange", T(Id::WideDynamicRange),
     "onChangeWideDynamicRange:", Action::Standard},
    {RawSettingKindToneStyle, "RawSetting_ToneStyle", T(Id::ToneStyle),
     "onChangeToneStyle:", Action::Standard},
    {RawSettingKindBlackImageTone, "RawSetting_BlackImageTone", T(Id::BlackImageTone),
     "onChangeBlackImageTone:", Action::Standard},
    {RawSettingKindColorMonochrome, "RawSetting_MonochromaticColor", kNoTable,
     "onChangeColorMonochrome:", Action::ColorMonochrome},
    {RawSettingKindGrainEffect, "RawSetting_GrainEffect", T(Id::GrainEffect),
     "onChangeGrainEffect:", Action::Standard},
    {RawSettingKindGrainEffectSize, "RawSetting_GrainEffectSize", T(Id::GrainEffectSize),
     "onChangeGrainEffectSize:", Action::Standard},
    {RawSettingKindColorLustreEffect, "RawSetting_ColorLustreEffect", T(Id::ColorLustreEffect),
     "onChangeColorLustreEffect:", Action::Standard},
    {RawSettingKindColorLustreBlue, "RawSetting_ColorLustreBlue", T(Id::ColorLustreBlue),
     "onChangeColorLustreBlue:", Action::Standard},
    {RawSettingKindSmoothSkinEffect, "RawSetting_SmoothSkinEffect", T(Id::SmoothSkinEffect),
     "onChangeSmoothSkinEffect:", Action::Standard},
    {RawSettingKindWhiteBalance, "RawSetting_WhiteBalance", T(Id::WhiteBalance),
     "onChangeWhiteBalance:", Action::WhiteBalance},
    {RawSettingKindWhiteBalanceShift, "RawSetting_WhiteBalanceShift", kNoTable,
     "onChangeWhiteBalanceShift:", Action::WhiteBalanceShift},
    {RawSettingKindHighlightTone, "RawSetting_HighlightTone", T(Id::HighlightTone),
     "onChangeHighlightTone:", Action::Standard},
    {RawSettingKindShadowTone, "RawSetting_ShadowTone", T(Id::ShadowTone),
     "onChangeShadowTone:", Action::Standard},
    {RawSettingKindColor, "RawSetting_Color", T(Id::Color), "onChangeColor:", Action::Standard},
    {RawSettingKindSharpness, "RawSetting_Sharpness", T(Id::Sharpness),
     "onChangeSharpness:", Action::Standard},
    {RawSettingKindNoiseReduction, "RawSetting_NoiseReduction", T(Id::NoiseReduction),
     "onChangeNoiseReduction:", Action::Standard},
    {RawSettingKindPortraitEnhancer, "RawSetting_PortraitEnhancer", T(Id::PortraitEnhancer),
     "onChangePortraitEnhancer:", Action::Standard},
    {RawSettingKindClarity, "RawSetting_Clarity", T(Id::Clarity), "onChangeClarity:", Action::Standard},
    {RawSettingKindOpticAcuity, "RawSetting_OpticAcuity", T(Id::OpticAcuity),
     "onChangeOpticAcuity:", Action::Standard},
    {RawSettingKindHDR, "RawSetting_HDR", T(Id::HDR), "onChangeHDR:", Action::Standard},
    {RawSettingKindDigitalTeleConv, "RawSetting_DigitalTeleConv", T(Id::DigitalTeleConv),
     "onChangeDigitalTeleConv:", Action::Standard},
    {RawSettingKindColorSpace, "RawSetting_ColorSpace", T(Id::ColorSpace),
     "onChangeColorSpace:", Action::Standard},
    {RawSettingKindRotation, "RawSetting_Rotation", T(Id::Rotation), "onChangeRotation:", Action::Standard},
}};

// Also catches a forgotten entry: the array fills the gap at its end with a zeroed element, whose
// kind 0 differs from its index.
constexpr bool KindsInCodeOrder() {
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].kind != static_cast<int32_t>(i))
            return false;
    return true;
}
static_assert(KindsInCodeOrder());

} // namespace

const RawSettingKindInfo& RawSettingKindTable(RawSettingKind kind) {
    // at() throws std::out_of_range for a code outside the table; a negative code becomes a huge
    // index and throws too. Callers holding a plain int check its range first.
    return kKinds.at(static_cast<size_t>(kind));
}

// For example 2500 and 5560 pass, 5565 fails the step of 10 and 10010 fails the upper bound.
bool IsSettableColorTemperature(int64_t kelvin) {
    return kelvin >= 2500 && kelvin <= 10000 && kelvin % 10 == 0;
}
