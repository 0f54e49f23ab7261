// One row of the settings table, the code of each row and the table of what every row kind reads,
// sets and shows.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

enum RawSettingKind : int32_t {
    RawSettingKindFileType = 0,
    RawSettingKindImageSize = 1,
    RawSettingKindImageQuality = 2,
    RawSettingKindExposureBias = 3,
    RawSettingKindDynamicRange = 4,
    RawSettingKindWideDynamicRange = 5,
    RawSettingKindToneStyle = 6,
    RawSettingKindBlackImageTone = 7,
    RawSettingKindColorMonochrome = 8,
    RawSettingKindGrainEffect = 9,
    RawSettingKindGrainEffectSize = 10,
    RawSettingKindColorLustreEffect = 11,
    RawSettingKindColorLustreBlue = 12,
    RawSettingKindSmoothSkinEffect = 13,
    RawSettingKindWhiteBalance = 14,
    RawSettingKindWhiteBalanceShift = 15,
    RawSettingKindHighlightTone = 16,
    RawSettingKindShadowTone = 17,
    RawSettingKindColor = 18,
    RawSettingKindSharpness = 19,
    RawSettingKindNoiseReduction = 20,
    RawSettingKindPortraitEnhancer = 21,
    RawSettingKindClarity = 22,
    RawSettingKindOpticAcuity = 23,
    RawSettingKindHDR = 24,
    RawSettingKindDigitalTeleConv = 25,
    RawSettingKindColorSpace = 26,
    RawSettingKindRotation = 27,
};
inline constexpr int kRawSettingKindCount = 28;

// The white-balance mode whose item carries the colour-temperature sub-menu.
inline constexpr int64_t kWhiteBalanceColorTemperature = 32775;

// The change handler a row's menu items send.
enum class RawSettingAction : int32_t {
    None = 0,
    Standard,              // onChange<Kind>: the kind's own set operation
    WhiteBalance,          // onChangeWhiteBalance
    WhiteBalanceColorTemp, // onChangeWhiteBalanceColorTemp
    WhiteBalanceShift,     // onChangeWhiteBalanceShift: opens the shift picker
    ColorMonochrome,       // onChangeColorMonochrome: opens the monochrome picker
};

// Copied as a value; the arrays are shared by Qt's implicit sharing.
struct RawSettingValueInfo {
    int32_t settingId = 0;
    std::vector<int64_t> values;
    std::vector<int64_t> values2;
    std::vector<QString> captions;
    std::vector<QString> captions2;
    int64_t value = 0;
    int64_t value2 = 0;
    QString title;
    RawSettingAction action = RawSettingAction::None;
    RawSettingAction action2 = RawSettingAction::None;
};

enum class RawSettingCaptionTableId : int32_t;

// What the row of a kind is titled, which captions it shows and which handler it sends.
struct RawSettingKindInfo {
    RawSettingKind kind;
    const char* titleKey;
    // Negative: the row has no caption table.
    int32_t captionTable;
    const char* handlerName;
    RawSettingAction action;
};

// Indexed by kind.
const RawSettingKindInfo& RawSettingKindTable(RawSettingKind kind);
// A colour temperature the camera can be set to: a multiple of 10 from 2500 to 10000 K.
bool IsSettableColorTemperature(int64_t kelvin);
