// The process-wide tables that turn a setting's value code into the caption of its menu item. A
// caption is a localisation key or a literal text; a literal shows unchanged because a missing key
// shows the key itself.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

enum class RawSettingCaptionTableId : int32_t {
    FileType3 = 0,
    FileType4,
    ImageSize,
    ImageQuality,
    ExposureBias,
    DynamicRange,
    WideDynamicRange,
    ToneStyle,
    BlackImageTone,
    GrainEffect,
    GrainEffectSize,
    ColorLustreEffect,
    ColorLustreBlue,
    SmoothSkinEffect,
    WhiteBalance,
    HighlightTone,
    ShadowTone,
    Color,
    Sharpness,
    NoiseReduction,
    PortraitEnhancer,
    Clarity,
    OpticAcuity,
    HDR,
    DigitalTeleConv,
    ColorSpace,
    Rotation,
};
inline constexpr int kRawSettingCaptionTableCount = 27;

struct RawSettingCaption {
    int64_t code;
    // The table's own text: the localisation key, or the literal caption.
    const char* key;
    // What the menu shows: the key until the table is localised.
    QString caption;
};

struct RawSettingCaptionTable {
    RawSettingCaptionTableId id;
    bool localised;
    std::vector<RawSettingCaption> rows;
};

// The table of the id; the tables live for the whole process.
RawSettingCaptionTable& RawSettingCaptionTableFor(RawSettingCaptionTableId id);

// Replaces the first tableNum captions by the localised text of their keys; a count below 1 does
// nothing. Always starts from the keys, so localising twice gives the same captions.
void initCapNames(RawSettingCaptionTable& table, int tableNum);
// Localises the 18 tables that hold keys, in their fixed order.
void initAllCapNames();

// The caption of the first row with the code; "" when no row has it.
QString RawSettingCaptionFor(RawSettingCaptionTableId id, int64_t code);
std::vector<QString> RawSettingCaptionsFor(RawSettingCaptionTableId id, const std::vector<int64_t>& codes);
