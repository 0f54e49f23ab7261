/*
 * Holds the captions of the setting menus, one table of code, key and caption rows for each
 * setting, and looks them up by value code. The tables are built on the first lookup with each
 * caption equal to its key, and initAllCapNames then replaces the captions of the tables that need
 * localising. Codes and keys stay as built and are read without a lock; captions can change later,
 * so initCapNames writes them under an exclusive lock and RawSettingCaptionFor copies them out
 * under a shared one. An id is the table's position in the array, so the enum and the list in
 * MakeTables must keep the same order.
 */
#include "RawSettingCaptionTable.h"

#include <array>
#include <mutex>
#include <shared_mutex>

#include "Common/Localizer.h"

namespace {

using Id = RawSettingCaptionTableId;

// Builds one table with its rows in the order given. The row keeps the key as a bare pointer,
// which stays valid because the keys passed in are string literals; a key built at run time would
// dangle. The caption starts as a copy of the key, so a lookup before localisation returns the key
// text.
RawSettingCaptionTable Make(Id id, bool localised,
                            std::initializer_list<std::pair<int64_t, const char*>> rows) {
    RawSettingCaptionTable table{id, localised, {}};
    table.rows.reserve(rows.size());
    for (const auto& [code, key] : rows)
        table.rows.push_back({code, key, QString::fromUtf8(key)});
    return table;
}

// A second initialisation may localise while a rebuild reads captions on a worker.
std::shared_mutex& CaptionLock() {
    // Local to the function, so it is built on first use and does not depend on the order in which
    // other files' globals start up.
    static std::shared_mutex lock;
    return lock;
}

// Lists the tables by position, not by their id: RawSettingCaptionTableFor indexes the array and
// doesn't compare the id stored in the table. A new table needs its enum value, its entry here at
// the same position and a higher kRawSettingCaptionTableCount. An entry short of the count still
// compiles and leaves an empty table at the end.
std::array<RawSettingCaptionTable, kRawSettingCaptionTableCount> MakeTables() {
    // Shared by HighlightTone and ShadowTone. The code is ten times the number shown, in half
    // steps from -20 to 40, so 35 shows "+3.5" and -5 shows "-0.5".
    const std::initializer_list<std::pair<int64_t, const char*>> tone = {
        {40, "+4"},  {35, "+3.5"}, {30, "+3"},   {25, "+2.5"}, {20, "+2"},    {15, "+1.5"}, {10, "+1"},
        {5, "+0.5"}, {0, "0"},     {-5, "-0.5"}, {-10, "-1"},  {-15, "-1.5"}, {-20, "-2"}};
    // Shared by Color and Sharpness: also ten times the number shown, but in whole steps and
    // symmetric, from -40 for "-4" to 40 for "+4".
    const std::initializer_list<std::pair<int64_t, const char*>> nine = {
        {40, "+4"},  {30, "+3"},  {20, "+2"},  {10, "+1"}, {0, "0"},
        {-10, "-1"}, {-20, "-2"}, {-30, "-3"}, {-40, "-4"}};
    // Some codes follow a scale and some do not, which is why captions are looked up and not
    // computed. ExposureBias counts 30 to one EV, so -140 is -140/30, shown as "-4 2/3 EV".
    // NoiseReduction has no such rule: 0 shows "+2", while "0" belongs to 0x2000. ImageSize mixes
    // literal texts such as "S 3:2" with localisation keys in one table.
    return {
        Make(Id::FileType3, true,
             {{7, "RawSetting_FileType_JPEG"},
              {9, "RawSetting_FileType_TIFF"},
              {18, "RawSetting_FileType_HEIF"}}),
        Make(Id::FileType4, true,
             {{7, "RawSetting_FileType_JPEG"},
              {9, "RawSetting_FileType_TIFF_8Bit"},
              {11, "RawSetting_FileType_TIFF_16Bit"},
              {18, "RawSetting_FileType_HEIF"}}),
        Make(Id::ImageSize, true,
             {{1, "S 3:2"},
              {2, "S 16:9"},
              {3, "S 1:1"},
              {4, "M 3:2"},
              {5, "M 16:9"},
              {6, "M 1:1"},
              {7, "L 3:2"},
              {8, "L 16:9"},
              {9, "L 1:1"},
              {10, "S 4:3"},
              {11, "S 65:24"},
              {12, "S 5:4"},
              {13, "S 7:6"},
              {14, "L 4:3"},
              {15, "L 65:24"},
              {16, "L 5:4"},
              {17, "L 7:6"},
              {18, "M 4:3"},
              {19, "M 65:24"},
              {20, "M 5:4"},
              {21, "M 7:6"},
              {22, "L 3:4"},
              {23, "L 17:6"},
              {24, "M 3:4"},
              {25, "M 17:6"},
              {26, "S 3:4"},
              {27, "S 17:6"},
              {28, "RawSetting_ImageSize_PRINTO_MINI"},
              {29, "RawSetting_ImageSize_PRINTO_SQ"},
              {30, "RawSetting_ImageSize_PRINTO_WIDE"}}),
        Make(Id::ImageQuality, false, {{2, "FINE"}, {3, "NORMAL"}, {6, "SUPER FINE"}}),
        Make(Id::ExposureBias, false,
             {{-150, "-5 EV"},     {-140, "-4 2/3 EV"}, {-130, "-4 1/3 EV"}, {-120, "-4 EV"},
              {-110, "-3 2/3 EV"}, {-100, "-3 1/3 EV"}, {-90, "-3 EV"},      {-80, "-2 2/3 EV"},
              {-70, "-2 1/3 EV"},  {-60, "-2 EV"},      {-50, "-1 2/3 EV"},  {-40, "-1 1/3 EV"},
              {-30, "-1 EV"},      {-20, "-2/3 EV"},    {-10, "-1/3 EV"},    {0, "0 EV"},
              {10, "+1/3 EV"},     {20, "+2/3 EV"},     {30, "+1 EV"},       {40, "+1 1/3 EV"},
              {50, "+1 2/3 EV"},   {60, "+2 EV"},       {70, "+2 1/3 EV"},   {80, "+2 2/3 EV"},
              {90, "+3 EV"},       {100, "+3 1/3 EV"},  {110, "+3 2/3 EV"},  {120, "+4 EV"},
              {130, "+4 1/3 EV"},  {140, "+4 2/3 EV"},  {150, "+5 EV"}}),
        Make(Id::DynamicRange, false, {{100, "DR100"}, {200, "DR200"}, {400, "DR400"}}),
        Make(Id::WideDynamicRange, true,
             {{0, "RawSetting_WideDynamicRange_OFF"},
              {1, "RawSetting_WideDynamicRange_Weak"},
              {2, "RawSetting_WideDynamicRange_Strong"}}),
        Make(Id::ToneStyle, true,
             {{1, "RawSetting_TONESTYLE_TERRANE"},    {2, "RawSetting_TONESTYLE_BRILLA"},
              {3, "RawSetting_TONESTYLE_MOLLINA"},    {4, "RawSetting_TONESTYLE_SALONHI"},
              {5, "RawSetting_TONESTYLE_SALONSTD"},   {6, "RawSetting_TONESTYLE_MONOCHRO"},
              {7, "RawSetting_TONESTYLE_MONOCHRO_Y"}, {8, "RawSetting_TONESTYLE_MONOCHRO_R"},
              {9, "RawSetting_TONESTYLE_MONOCHRO_G"}, {10, "RawSetting_TONESTYLE_SEPIA"},
              {11, "RawSetting_TONESTYLE_PATINA"},    {12, "RawSetting_TONESTYLE_GRANITO"},
              {13, "RawSetting_TONESTYLE_GRANITO_Y"}, {14, "RawSetting_TONESTYLE_GRANITO_R"},
              {15, "RawSetting_TONESTYLE_GRANITO_G"}, {16, "RawSetting_TONESTYLE_CINEVA"},
              {17, "RawSetting_TONESTYLE_ARCHIVA"},   {18, "RawSetting_TONESTYLE_SILVER_LEAF"},
              {19, "RawSetting_TONESTYLE_MEMORIA"},   {20, "RawSetting_TONESTYLE_VERIDA"}}),
        Make(Id::BlackImageTone, false,
             {{90, "+9"},
              {80, "+8"},
              {70, "+7"},
              {60, "+6"},
              {50, "+5"},
              {40, "+4"},
              {30, "+3"},
              {20, "+2"},
              {10, "+1"},
              {0, "0"},
              {-10, "-1"},
              {-20, "-2"},
              {-30, "-3"},
              {-40, "-4"},
              {-50, "-5"},
              {-60, "-6"},
              {-70, "-7"},
              {-80, "-8"},
              {-90, "-9"}}),
        Make(Id::GrainEffect, true,
             {{1, "RawSetting_GrainEffect_OFF"},
              {2, "RawSetting_GrainEffect_Weak"},
              {3, "RawSetting_GrainEffect_Strong"}}),
        Make(Id::GrainEffectSize, true,
             {{1, "RawSetting_GrainEffectSize_SMALL"}, {2, "RawSetting_GrainEffectSize_LARGE"}}),
        Make(Id::ColorLustreEffect, true,
             {{1, "RawSetting_ColorLustreEffect_OFF"},
              {2, "RawSetting_ColorLustreEffect_Weak"},
              {3, "RawSetting_ColorLustreEffect_Strong"}}),
        Make(Id::ColorLustreBlue, true,
             {{1, "RawSetting_ColorLustreBlue_OFF"},
              {2, "RawSetting_ColorLustreBlue_Weak"},
              {3, "RawSetting_ColorLustreBlue_Strong"}}),
        Make(Id::SmoothSkinEffect, true,
             {{1, "RawSetting_SmoothSkinEffect_OFF"},
              {2, "RawSetting_SmoothSkinEffect_Weak"},
              {3, "RawSetting_SmoothSkinEffect_Strong"}}),
        Make(Id::WhiteBalance, true,
             {{2, "RawSetting_WhiteBalance_AUTO"},
              {4, "RawSetting_WhiteBalance_DAYLIGHT"},
              {6, "RawSetting_WhiteBalance_INCANDESCENT"},
              {8, "RawSetting_WhiteBalance_UNDERWATER"},
              {0x8001, "RawSetting_WhiteBalance_FLUORESCENTLIGHT1"},
              {0x8002, "RawSetting_WhiteBalance_FLUORESCENTLIGHT2"},
              {0x8003, "RawSetting_WhiteBalance_FLUORESCENTLIGHT3"},
              {0x8006, "RawSetting_WhiteBalance_SHADE"},
              {0x8007, "RawSetting_WhiteBalance_ColorTemperature"},
              {0x8008, "RawSetting_WhiteBalance_CUSTOM1"},
              {0x8009, "RawSetting_WhiteBalance_CUSTOM2"},
              {0x800A, "RawSetting_WhiteBalance_CUSTOM3"},
              {0x8020, "RawSetting_WhiteBalance_AUTO_WHITE_PRIORITY"},
              {0x8021, "RawSetting_WhiteBalance_AUTO_AMBIENCE_PRIORITY"},
              {0x9001, "RawSetting_WhiteBalance_ASSHOT"}}),
        Make(Id::HighlightTone, false, tone),
        Make(Id::ShadowTone, false, tone),
        Make(Id::Color, false, nine),
        Make(Id::Sharpness, false, nine),
        Make(Id::NoiseReduction, false,
             {{0x5000, "+4"},
              {0x6000, "+3"},
              {0, "+2"},
              {0x1000, "+1"},
              {0x2000, "0"},
              {0x3000, "-1"},
              {0x4000, "-2"},
              {0x7000, "-3"},
              {0x8000, "-4"}}),
        Make(Id::PortraitEnhancer, true,
             {{1, "RawSetting_PortraitEnhancer_OFF"},
              {2, "RawSetting_PortraitEnhancer_SOFT"},
              {3, "RawSetting_PortraitEnhancer_MEDIUM"},
              {4, "RawSetting_PortraitEnhancer_HARD"}}),
        Make(Id::Clarity, true,
             {{50, "+5"},
              {40, "+4"},
              {30, "+3"},
              {20, "+2"},
              {10, "+1"},
              {0, "0"},
              {-10, "-1"},
              {-20, "-2"},
              {-30, "-3"},
              {-40, "-4"},
              {-50, "-5"}}),
        Make(Id::OpticAcuity, true, {{1, "RawSetting_OpticAcuity_ON"}, {2, "RawSetting_OpticAcuity_OFF"}}),
        Make(Id::HDR, true,
             {{0, "RawSetting_HDR_OFF"},
              {1, "RawSetting_HDR_200"},
              {2, "RawSetting_HDR_400"},
              {3, "RawSetting_HDR_800"},
              {4, "RawSetting_HDR_800PLUS"}}),
        Make(Id::DigitalTeleConv, true,
             {{1, "RawSetting_DigitalTeleConv_ON"}, {2, "RawSetting_DigitalTeleConv_OFF"}}),
        Make(Id::ColorSpace, true,
             {{1, "RawSetting_ColorSpace_sRGB"}, {2, "RawSetting_ColorSpace_AdobeRGB"}}),
        Make(Id::Rotation, true,
             {{1, "RawSetting_ADD_DIRECTION_0"},
              {2, "RawSetting_ADD_DIRECTION_90"},
              {3, "RawSetting_ADD_DIRECTION_180"},
              {4, "RawSetting_ADD_DIRECTION_270"}}),
    };
}

std::array<RawSettingCaptionTable, kRawSettingCaptionTableCount>& Tables() {
    // Built once, on the first call from whichever thread comes first; other threads calling
    // meanwhile wait until the tables are complete.
    static std::array<RawSettingCaptionTable, kRawSettingCaptionTableCount> tables = MakeTables();
    return tables;
}

} // namespace

RawSettingCaptionTable& RawSettingCaptionTableFor(RawSettingCaptionTableId id) {
    // The checked at() throws std::out_of_range for an id cast from a number outside 0 to 26. A
    // negative id is caught as well, because the cast to size_t turns it into a huge index.
    return Tables().at(static_cast<size_t>(id));
}

void initCapNames(RawSettingCaptionTable& table, int tableNum) {
    // Must come before the cast below: -1 as a size_t is the largest value there is, which
    // std::min would cut to the row count, and all rows would be localised instead of none.
    if (tableNum < 1)
        return;
    // A count above the table's size is cut to it, so 50 on a table of three rows localises three.
    const size_t count = std::min(static_cast<size_t>(tableNum), table.rows.size());
    // The texts are fetched into a local list before the lock is taken, so readers wait only for
    // the short copy below and no localiser code runs while the lock is held. Reading the keys
    // here needs no lock, as only captions are rewritten.
    std::vector<QString> localised;
    localised.reserve(count);
    for (size_t i = 0; i < count; ++i)
        localised.push_back(Localizer::text(table.rows[i].key));
    // Exclusive for the whole copy, so no lookup reads a QString while it is being assigned.
    const std::unique_lock<std::shared_mutex> lock(CaptionLock());
    for (size_t i = 0; i < count; ++i)
        table.rows[i].caption = localised[i];
}

void initAllCapNames() {
    // Has to name the same tables that MakeTables marks as localised. The flag is not consulted
    // here, so a table marked true but left out of this list would go on showing its keys.
    static constexpr Id kLocalised[] = {
        Id::FileType3,       Id::FileType4,        Id::ImageSize,         Id::WideDynamicRange,
        Id::ToneStyle,       Id::GrainEffect,      Id::ColorLustreEffect, Id::SmoothSkinEffect,
        Id::WhiteBalance,    Id::OpticAcuity,      Id::ColorSpace,        Id::Rotation,
        Id::GrainEffectSize, Id::Clarity,          Id::ColorLustreBlue,   Id::HDR,
        Id::DigitalTeleConv, Id::PortraitEnhancer,
    };
    for (Id id : kLocalised) {
        RawSettingCaptionTable& table = RawSettingCaptionTableFor(id);
        // Passes the full row count, so every row of the table is localised.
        initCapNames(table, static_cast<int>(table.rows.size()));
    }
}

// Searches from the top and compares codes exactly, so rows need not be sorted. For
// NoiseReduction, 0x1000 passes the rows 0x5000, 0x6000 and 0 and returns "+1".
QString RawSettingCaptionFor(RawSettingCaptionTableId id, int64_t code) {
    const RawSettingCaptionTable& table = RawSettingCaptionTableFor(id);
    // Shared, so several threads can look up captions at once while a localisation waits. The
    // result is copied before the lock is released, and a later localisation does not change the
    // caller's string.
    const std::shared_lock<std::shared_mutex> lock(CaptionLock());
    for (const RawSettingCaption& row : table.rows)
        if (row.code == code)
            return row.caption;
    return {};
}

// Gives exactly one caption for each code, in the same order, with repeats kept and an empty
// string for an unknown code, so entry i of the result belongs to codes[i].
std::vector<QString> RawSettingCaptionsFor(RawSettingCaptionTableId id, const std::vector<int64_t>& codes) {
    std::vector<QString> captions;
    captions.reserve(codes.size());
    for (int64_t code : codes)
        captions.push_back(RawSettingCaptionFor(id, code));
    return captions;
}
