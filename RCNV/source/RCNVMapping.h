// The development-setting tables: every setting's value codes with the names that profile files
// use (looked up both ways), and the level tables that turn a capability file's level word into
// the list of values a camera accepts. Built once when the library is loaded; read-only afterwards,
// so any thread may look names and values up without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/bimap.hpp>

namespace RCNVMapping {

// One row of a setting-name table: the name a profile file carries and the camera's value code.
struct NameRow {
    std::string_view name;
    std::int64_t value;
};

// One row of a level table: a capability file's level word and one value it stands for.
struct LevelRow {
    std::string_view word;
    std::int64_t value;
};

using NameMap = std::map<std::string, std::int64_t, std::less<>>;
// Left side the names, right side the values; both unique.
using ReverseMap = boost::bimap<std::string, std::int64_t>;
// The values of one word keep their row order.
using ParamMap = std::multimap<std::string, std::int64_t, std::less<>>;

// Name to value: the row's value, or nothing when no row carries the name (compared exactly).
std::optional<std::int64_t> ValueOfName(const NameMap& map, std::string_view name);
// Value to name: the row's name, or nothing when no row carries the value.
std::optional<std::string> NameOfValue(const ReverseMap& map, std::int64_t value);
// Every value that rows carrying exactly this word hold, in row order; empty for an unknown word.
std::vector<std::int64_t> LevelValues(const ParamMap& param, std::string_view word);

// A bidirectional map holding every pair of the given name-to-value map.
ReverseMap CreateReverseMap(NameMap map);

// ---- Setting-name tables -------------------------------------------------------------------

extern const std::span<const NameRow> EditableTable;
extern const NameMap EditableMap;
extern const ReverseMap EditableReverseMap;

extern const std::span<const NameRow> RotationAngleTable;
extern const NameMap RotationAngleMap;
extern const ReverseMap RotationAngleReverseMap;

extern const std::span<const NameRow> FileerrorTable;
extern const NameMap FileerrorMap;
extern const ReverseMap FileerrorReverseMap;

extern const std::span<const NameRow> ShootingCondTable;
extern const NameMap ShootingCondMap;
extern const ReverseMap ShootingCondReverseMap;

extern const std::span<const NameRow> FileTypeTable;
extern const NameMap FileTypeMap;
extern const ReverseMap FileTypeReverseMap;

extern const std::span<const NameRow> ImageQualityTable;
extern const NameMap ImageQualityMap;
extern const ReverseMap ImageQualityReverseMap;

extern const std::span<const NameRow> ImageSizeTable;
extern const NameMap ImageSizeMap;
extern const ReverseMap ImageSizeReverseMap;

extern const std::span<const NameRow> ExposureBiasTable;
extern const NameMap ExposureBiasMap;
extern const ReverseMap ExposureBiasReverseMap;

extern const std::span<const NameRow> DynamicRangeTable;
extern const NameMap DynamicRangeMap;
extern const ReverseMap DynamicRangeReverseMap;

extern const std::span<const NameRow> WideDynamicRangeTable;
extern const NameMap WideDynamicRangeMap;
extern const ReverseMap WideDynamicRangeReverseMap;

extern const std::span<const NameRow> ToneStyleTable;
extern const NameMap ToneStyleMap;
extern const ReverseMap ToneStyleReverseMap;

extern const std::span<const NameRow> GrainEffectTable;
extern const NameMap GrainEffectMap;
extern const ReverseMap GrainEffectReverseMap;

extern const std::span<const NameRow> GrainEffectSizeTable;
extern const NameMap GrainEffectSizeMap;
extern const ReverseMap GrainEffectSizeReverseMap;

extern const std::span<const NameRow> ColorLustreBlueTable;
extern const NameMap ColorLustreBlueMap;
extern const ReverseMap ColorLustreBlueReverseMap;

extern const std::span<const NameRow> ColorLustreEffectTable;
extern const NameMap ColorLustreEffectMap;
extern const ReverseMap ColorLustreEffectReverseMap;

extern const std::span<const NameRow> WBShootCondTable;
extern const NameMap WBShootCondMap;
extern const ReverseMap WBShootCondReverseMap;

extern const std::span<const NameRow> WhiteBalanceTable;
extern const NameMap WhiteBalanceMap;
extern const ReverseMap WhiteBalanceReverseMap;

extern const std::span<const NameRow> WBColorTempTable;
extern const NameMap WBColorTempMap;
extern const ReverseMap WBColorTempReverseMap;

extern const std::span<const NameRow> SmoothSkinEffectTable;
extern const NameMap SmoothSkinEffectMap;
extern const ReverseMap SmoothSkinEffectReverseMap;

extern const std::span<const NameRow> HighLightToneTable;
extern const NameMap HighLightToneMap;
extern const ReverseMap HighLightToneReverseMap;

extern const std::span<const NameRow> ShadowToneTable;
extern const NameMap ShadowToneMap;
extern const ReverseMap ShadowToneReverseMap;

extern const std::span<const NameRow> ColorTable;
extern const NameMap ColorMap;
extern const ReverseMap ColorReverseMap;

extern const std::span<const NameRow> SharpnessTable;
extern const NameMap SharpnessMap;
extern const ReverseMap SharpnessReverseMap;

extern const std::span<const NameRow> NoiseReductionTable;
extern const NameMap NoiseReductionMap;
extern const ReverseMap NoiseReductionReverseMap;

extern const std::span<const NameRow> OAQModeTable;
extern const NameMap OAQModeMap;
extern const ReverseMap OAQModeReverseMap;

extern const std::span<const NameRow> ColorSpaceTable;
extern const NameMap ColorSpaceMap;
extern const ReverseMap ColorSpaceReverseMap;

extern const std::span<const NameRow> BlackImageToneTable;
extern const NameMap BlackImageToneMap;
extern const ReverseMap BlackImageToneReverseMap;

extern const std::span<const NameRow> MonochromaticColorRGTable;
extern const NameMap MonochromaticColorRGMap;
extern const ReverseMap MonochromaticColorRGReverseMap;

extern const std::span<const NameRow> ClarityTable;
extern const NameMap ClarityMap;
extern const ReverseMap ClarityReverseMap;

extern const std::span<const NameRow> HDRTable;
extern const NameMap HDRMap;
extern const ReverseMap HDRReverseMap;

extern const std::span<const NameRow> DigitalTeleConvTable;
extern const NameMap DigitalTeleConvMap;
extern const ReverseMap DigitalTeleConvReverseMap;

extern const std::span<const NameRow> PortraitEnhancerTable;
extern const NameMap PortraitEnhancerMap;
extern const ReverseMap PortraitEnhancerReverseMap;

// ---- Capability level tables ---------------------------------------------------------------

extern const std::span<const LevelRow> FileTypeParamTable;
extern const ParamMap FileTypeParam;
extern const std::span<const LevelRow> ImageSizeParamTable;
extern const ParamMap ImageSizeParam;
extern const std::span<const LevelRow> ImageQualityParamTable;
extern const ParamMap ImageQualityParam;
extern const std::span<const LevelRow> ExposureBiasParamTable;
extern const ParamMap ExposureBiasParam;
extern const std::span<const LevelRow> DynamicRangeParamTable;
extern const ParamMap DynamicRangeParam;
extern const std::span<const LevelRow> WideDRangeParamTable;
extern const ParamMap WideDRangeParam;
extern const std::span<const LevelRow> ToneStyleParamTable;
extern const ParamMap ToneStyleParam;
extern const std::span<const LevelRow> GrainEffectParamTable;
extern const ParamMap GrainEffectParam;
extern const std::span<const LevelRow> GrainEffectSizeParamTable;
extern const ParamMap GrainEffectSizeParam;
extern const std::span<const LevelRow> LustreEffectParamTable;
extern const ParamMap LustreEffectParam;
extern const std::span<const LevelRow> WhiteBalanceParamTable;
extern const ParamMap WhiteBalanceParam;
extern const std::span<const LevelRow> WBColorTempParamTable;
extern const ParamMap WBColorTempParam;
extern const std::span<const LevelRow> smoothSkinEffectParamTable;
extern const ParamMap smoothSkinEffectParam;
extern const std::span<const LevelRow> HighlightToneParamTable;
extern const ParamMap HighlightToneParam;
extern const std::span<const LevelRow> ShadowToneParamTable;
extern const ParamMap ShadowToneParam;
extern const std::span<const LevelRow> ColorParamTable;
extern const ParamMap ColorParam;
extern const std::span<const LevelRow> SharpnessParamTable;
extern const ParamMap SharpnessParam;
extern const std::span<const LevelRow> NoiseReductionParamTable;
extern const ParamMap NoiseReductionParam;
extern const std::span<const LevelRow> OAQModeParamTable;
extern const ParamMap OAQModeParam;
extern const std::span<const LevelRow> ColorSpaceParamTable;
extern const ParamMap ColorSpaceParam;
extern const std::span<const LevelRow> BlackImageToneParamTable;
extern const ParamMap BlackImageToneParam;
extern const std::span<const LevelRow> MonochromaticColorWCParamTable;
extern const ParamMap MonochromaticColorWCParam;
extern const std::span<const LevelRow> MonochromaticColorRGParamTable;
extern const ParamMap MonochromaticColorRGParam;
extern const std::span<const LevelRow> ColorLustreBlueParamTable;
extern const ParamMap ColorLustreBlueParam;
extern const std::span<const LevelRow> ClarityParamTable;
extern const ParamMap ClarityParam;
extern const std::span<const LevelRow> RatingParamTable;
extern const ParamMap RatingParam;
extern const std::span<const LevelRow> BatteryTypeParamTable;
extern const ParamMap BatteryTypeParam;
extern const std::span<const LevelRow> CustomSettingParamTable;
extern const ParamMap CustomSettingParam;
extern const std::span<const LevelRow> HDRParamTable;
extern const ParamMap HDRParam;
extern const std::span<const LevelRow> DigitalTeleConvParamTable;
extern const ParamMap DigitalTeleConvParam;
extern const std::span<const LevelRow> PortraitEnhancerParamTable;
extern const ParamMap PortraitEnhancerParam;

// ---- Catalogues, in table order ------------------------------------------------------------

struct SettingTableInfo {
    std::string_view tableName;      // "ToneStyleTable"
    std::string_view profileElement; // the element a profile file carries the setting in
    std::span<const NameRow> rows;
    const NameMap& map;
    const ReverseMap& reverseMap;
};

struct LevelTableInfo {
    std::string_view tableName; // "ToneStyleParamTable"
    std::span<const LevelRow> rows;
    const ParamMap& param;
};

// The 32 setting-name tables.
std::span<const SettingTableInfo> SettingTables();
// The 31 level tables.
std::span<const LevelTableInfo> LevelTables();

} // namespace RCNVMapping
