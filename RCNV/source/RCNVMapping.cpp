/*
 * Translates between setting names, their numeric codes and the level words that select a list of
 * allowed codes. Constant rows are turned into maps while the library loads: each name table gets
 * a map by name and one by value, each level table a map from one word to several values.
 * ValueOfName, NameOfValue and LevelValues then only read the map they are given, and
 * SettingTables and LevelTables list the tables for callers that walk them all. The maps can be
 * relied on only after this unit's static initialisers have run.
 */
#include "RCNVMapping.h"

#include <iterator>

namespace RCNVMapping {

namespace {

// Copies the constant rows into a map that can be searched by name. Names have to be distinct
// within one table, because a lookup yields a single value for a name.
NameMap BuildMap(std::span<const NameRow> rows) {
    NameMap map;
    // An empty span skips the loop and gives an empty map, in which every lookup fails.
    for (const NameRow& row : rows)
        map.emplace(std::string(row.name), row.value);
    return map;
}

// Unlike BuildMap, this keeps repeated keys: a word stands once for each value it allows. The row
// order matters, since LevelValues returns the values in that order. The rows {"Std1", 7} and
// {"Std1", 9} of the file types give 7, 9 for "Std1".
ParamMap BuildParam(std::span<const LevelRow> rows) {
    ParamMap param;
    // Inserting with an end hint keeps the values of one word in row order.
    for (const LevelRow& row : rows)
        param.emplace_hint(param.end(), std::string(row.word), row.value);
    return param;
}

// ---- Rows of the setting-name tables -------------------------------------------------------

// The value 0 means the settings may be edited.
constexpr NameRow kEditableRows[] = {{"TRUE", 0}, {"FALSE", 1}};
// Degrees named, the camera's rotation code as value.
constexpr NameRow kRotationAngleRows[] = {{"0", 1}, {"90", 2}, {"180", 3}, {"270", 4}};
// Here 0 is a real value with a name of its own, so it must not be taken for a failed lookup.
constexpr NameRow kFileerrorRows[] = {{"ERROR", 1}, {"NONE", 0}};
// OFF is 2, not 0, so these values must not be used as booleans: both would count as true. Four
// name tables share the rows, so a change here reaches all of them.
constexpr NameRow kOnOffRows[] = {{"ON", 1}, {"OFF", 2}};
constexpr NameRow kFileTypeRows[] = {{"JPG", 7}, {"TIF", 9}, {"TIF_16BIT", 11}, {"HIF", 18}};
// The codes do not rise with the quality: SuperFine is 6, Fine 2 and Normal 3. Compare them for
// equality only.
constexpr NameRow kImageQualityRows[] = {{"SuperFine", 6}, {"Fine", 2}, {"Normal", 3}};
// The prefix L, M or S is followed by the aspect ratio. The codes follow no formula: L3x2 is 7,
// M3x2 is 4 and S3x2 is 1. The size levels below refer to these numbers, so both tables have to
// change together.
constexpr NameRow kImageSizeRows[] = {
    {"L4x3", 14}, {"L3x2", 7},    {"L16x9", 8},  {"L1x1", 9},         {"L65x24", 15},    {"L5x4", 16},
    {"L7x6", 17}, {"L3x4", 22},   {"L17x6", 23}, {"M4x3", 18},        {"M3x2", 4},       {"M16x9", 5},
    {"M1x1", 6},  {"M65x24", 19}, {"M5x4", 20},  {"M7x6", 21},        {"M3x4", 24},      {"M17x6", 25},
    {"S4x3", 10}, {"S3x2", 1},    {"S16x9", 2},  {"S1x1", 3},         {"S65x24", 11},    {"S5x4", 12},
    {"S7x6", 13}, {"S3x4", 26},   {"S17x6", 27}, {"PRINTO_MINI", 28}, {"PRINTO_SQ", 29}, {"PRINTO_WIDE", 30}};
// Ten times the number of third EV steps; 0 alone is named without sign and digits.
constexpr NameRow kExposureBiasRows[] = {
    {"M5P00", -150}, {"M4P67", -140}, {"M4P33", -130}, {"M4P00", -120}, {"M3P67", -110}, {"M3P33", -100},
    {"M3P00", -90},  {"M2P67", -80},  {"M2P33", -70},  {"M2P00", -60},  {"M1P67", -50},  {"M1P33", -40},
    {"M1P00", -30},  {"M0P67", -20},  {"M0P33", -10},  {"0", 0},        {"P0P33", 10},   {"P0P67", 20},
    {"P1P00", 30},   {"P1P33", 40},   {"P1P67", 50},   {"P2P00", 60},   {"P2P33", 70},   {"P2P67", 80},
    {"P3P00", 90},   {"P3P33", 100},  {"P3P67", 110},  {"P4P00", 120},  {"P4P33", 130},  {"P4P67", 140},
    {"P5P00", 150}};
// Name and value are the same number, so nothing is scaled here.
constexpr NameRow kDynamicRangeRows[] = {{"100", 100}, {"200", 200}, {"400", 400}};
// These values are plain steps and not multiplied by ten as in the tone rows. "P3" can be
// translated in both directions although the level table does not list it.
constexpr NameRow kWideDynamicRangeRows[] = {{"0", 0}, {"P1", 1}, {"P2", 2}, {"P3", 3}};
// The codes are identifiers and not an order: Patina is 11 but stands between Mollina with 3 and
// SALONhi with 4. The order for display comes from the level table.
constexpr NameRow kToneStyleRows[] = {
    {"Terrane", 1},  {"Brilla", 2},   {"Mollina", 3},     {"Patina", 11},   {"SALONhi", 4},
    {"SALONStd", 5}, {"Granito", 12}, {"GranitoYe", 13},  {"GranitoR", 14}, {"GranitoG", 15},
    {"BW", 6},       {"BYe", 7},      {"BR", 8},          {"BG", 9},        {"Sepia", 10},
    {"Cineva", 16},  {"Archiva", 17}, {"SilverLeaf", 18}, {"Memoria", 19},  {"Verida", 20}};
// Shared by the grain effect, both lustre effects and the smooth skin effect. OFF is 1, so 0 has
// no name here.
constexpr NameRow kOffWeakStrongRows[] = {{"OFF", 1}, {"WEAK", 2}, {"STRONG", 3}};
constexpr NameRow kGrainEffectSizeRows[] = {{"SMALL", 1}, {"LARGE", 2}};
// Small codes such as 2, 4, 6 and 8 stand beside codes from 0x8001 up, so the values need more
// range than a signed 16-bit type has. "INVALID" gives the value 0 a name, but no level offers it.
constexpr NameRow kWhiteBalanceRows[] = {{"Auto", 2},
                                         {"Auto_White", 0x8020},
                                         {"Auto_Ambience", 0x8021},
                                         {"Custom1", 0x8008},
                                         {"Custom2", 0x8009},
                                         {"Custom3", 0x800A},
                                         {"Temperature", 0x8007},
                                         {"Daylight", 4},
                                         {"Shade", 0x8006},
                                         {"FLight1", 0x8001},
                                         {"FLight2", 0x8002},
                                         {"FLight3", 0x8003},
                                         {"Incand", 6},
                                         {"UWater", 8},
                                         {"INVALID", 0}};
// The value is the number before the K. The steps are uneven, for example 900 from 10000 to 9100
// but 50 from 3000 to 2950, so a neighbouring value has to be looked up and cannot be calculated.
constexpr NameRow kWBColorTempRows[] = {
    {"10000K", 10000}, {"9100K", 9100}, {"8300K", 8300}, {"7700K", 7700}, {"7100K", 7100}, {"6700K", 6700},
    {"6300K", 6300},   {"5900K", 5900}, {"5600K", 5600}, {"5300K", 5300}, {"5000K", 5000}, {"4800K", 4800},
    {"4500K", 4500},   {"4300K", 4300}, {"4200K", 4200}, {"4000K", 4000}, {"3800K", 3800}, {"3700K", 3700},
    {"3600K", 3600},   {"3400K", 3400}, {"3300K", 3300}, {"3200K", 3200}, {"3100K", 3100}, {"3000K", 3000},
    {"2950K", 2950},   {"2850K", 2850}, {"2800K", 2800}, {"2700K", 2700}, {"2650K", 2650}, {"2550K", 2550},
    {"2500K", 2500},   {"INVALID", 0}};
// Ten times the name; whole names carry no decimal point.
constexpr NameRow kToneRows[] = {{"4", 40},   {"3.5", 35},   {"3", 30},  {"2.5", 25}, {"2", 20},
                                 {"1.5", 15}, {"1", 10},     {"0.5", 5}, {"0", 0},    {"-0.5", -5},
                                 {"-1", -10}, {"-1.5", -15}, {"-2", -20}};
// Ten times the name in whole steps: "3" is 30 and "-4" is -40. Half steps such as 35 have no name
// here, unlike in the tone rows.
constexpr NameRow kPlusMinusFourRows[] = {{"4", 40},   {"3", 30},   {"2", 20},   {"1", 10},  {"0", 0},
                                          {"-1", -10}, {"-2", -20}, {"-3", -30}, {"-4", -40}};
// The camera's own codes, not a scale.
constexpr NameRow kNoiseReductionRows[] = {{"4", 0x5000},  {"3", 0x6000},  {"2", 0},
                                           {"1", 0x1000},  {"0", 0x2000},  {"-1", 0x3000},
                                           {"-2", 0x4000}, {"-3", 0x7000}, {"-4", 0x8000}};
// The codes 1 and 2 equal those of the ON and OFF rows, which is why the colour space can borrow
// the on/off levels below.
constexpr NameRow kColorSpaceRows[] = {{"sRGB", 1}, {"AdobeRGB", 2}};
// Ten times the name, from 18 down to -18. BlackImageTone uses the rows too, although its own
// levels stop at 90 and -90, so a name found here may still lie outside what that setting allows.
constexpr NameRow kMonochromeRows[] = {
    {"18", 180},   {"17", 170},   {"16", 160},   {"15", 150},   {"14", 140},   {"13", 130},   {"12", 120},
    {"11", 110},   {"10", 100},   {"9", 90},     {"8", 80},     {"7", 70},     {"6", 60},     {"5", 50},
    {"4", 40},     {"3", 30},     {"2", 20},     {"1", 10},     {"0", 0},      {"-1", -10},   {"-2", -20},
    {"-3", -30},   {"-4", -40},   {"-5", -50},   {"-6", -60},   {"-7", -70},   {"-8", -80},   {"-9", -90},
    {"-10", -100}, {"-11", -110}, {"-12", -120}, {"-13", -130}, {"-14", -140}, {"-15", -150}, {"-16", -160},
    {"-17", -170}, {"-18", -180}};
// One step further on each side than the rows for colour and sharpness, with the same factor of
// ten: "-5" is -50.
constexpr NameRow kClarityRows[] = {{"5", 50},   {"4", 40},   {"3", 30},   {"2", 20},   {"1", 10},  {"0", 0},
                                    {"-1", -10}, {"-2", -20}, {"-3", -30}, {"-4", -40}, {"-5", -50}};
// The HDR levels named, the camera's codes as values.
constexpr NameRow kHDRRows[] = {{"200", 1}, {"400", 2}, {"800", 3}, {"800PLUS", 4}};
// The code grows with the strength, from OFF at 1 to HARD at 4.
constexpr NameRow kPortraitEnhancerRows[] = {{"HARD", 4}, {"MEDIUM", 3}, {"SOFT", 2}, {"OFF", 1}};

// ---- Rows of the level tables --------------------------------------------------------------

constexpr LevelRow kFileTypeLevels[] = {{"Std1", 7}, {"Std1", 9},  {"Ext1", 7}, {"Ext1", 9},  {"Ext1", 11},
                                        {"Ext2", 7}, {"Ext2", 18}, {"Ext2", 9}, {"Ext2", 11}, {"false", 7}};
// Std1 and Std2 list the same nine sizes: 3x2, 16x9 and 1x1 in L, M and S. Std3 adds 4x3 and 5x4
// for each size, and Std4 adds the three PRINTO codes 28 to 30 to the nine. Ext1 has seven ratios
// in L and S only, Ext2 the same seven in L, M and S, which makes 21, and Ext3 nine ratios in all
// three, which makes 27. The rows of one word set the order of the returned list.
constexpr LevelRow kImageSizeLevels[] = {
    {"Std1", 7},  {"Std1", 8},  {"Std1", 9},  {"Std1", 4},  {"Std1", 5},  {"Std1", 6},  {"Std1", 1},
    {"Std1", 2},  {"Std1", 3},  {"Std2", 7},  {"Std2", 8},  {"Std2", 9},  {"Std2", 4},  {"Std2", 5},
    {"Std2", 6},  {"Std2", 1},  {"Std2", 2},  {"Std2", 3},  {"Std3", 7},  {"Std3", 8},  {"Std3", 9},
    {"Std3", 14}, {"Std3", 16}, {"Std3", 4},  {"Std3", 5},  {"Std3", 6},  {"Std3", 18}, {"Std3", 20},
    {"Std3", 1},  {"Std3", 2},  {"Std3", 3},  {"Std3", 10}, {"Std3", 12}, {"Std4", 7},  {"Std4", 8},
    {"Std4", 9},  {"Std4", 4},  {"Std4", 5},  {"Std4", 6},  {"Std4", 1},  {"Std4", 2},  {"Std4", 3},
    {"Std4", 28}, {"Std4", 29}, {"Std4", 30}, {"Ext1", 14}, {"Ext1", 7},  {"Ext1", 8},  {"Ext1", 9},
    {"Ext1", 15}, {"Ext1", 16}, {"Ext1", 17}, {"Ext1", 10}, {"Ext1", 1},  {"Ext1", 2},  {"Ext1", 3},
    {"Ext1", 11}, {"Ext1", 12}, {"Ext1", 13}, {"Ext2", 14}, {"Ext2", 7},  {"Ext2", 8},  {"Ext2", 9},
    {"Ext2", 15}, {"Ext2", 16}, {"Ext2", 17}, {"Ext2", 18}, {"Ext2", 4},  {"Ext2", 5},  {"Ext2", 6},
    {"Ext2", 19}, {"Ext2", 20}, {"Ext2", 21}, {"Ext2", 10}, {"Ext2", 1},  {"Ext2", 2},  {"Ext2", 3},
    {"Ext2", 11}, {"Ext2", 12}, {"Ext2", 13}, {"Ext3", 14}, {"Ext3", 7},  {"Ext3", 8},  {"Ext3", 15},
    {"Ext3", 23}, {"Ext3", 22}, {"Ext3", 9},  {"Ext3", 17}, {"Ext3", 16}, {"Ext3", 18}, {"Ext3", 4},
    {"Ext3", 5},  {"Ext3", 19}, {"Ext3", 25}, {"Ext3", 24}, {"Ext3", 6},  {"Ext3", 21}, {"Ext3", 20},
    {"Ext3", 10}, {"Ext3", 1},  {"Ext3", 2},  {"Ext3", 11}, {"Ext3", 27}, {"Ext3", 26}, {"Ext3", 3},
    {"Ext3", 13}, {"Ext3", 12}};
// Ext1 puts SuperFine, code 6, before the two values of Std1.
constexpr LevelRow kImageQualityLevels[] = {{"Std1", 2}, {"Std1", 3}, {"Ext1", 6}, {"Ext1", 2}, {"Ext1", 3}};
// "M5P5": -5 to +5 EV; "M2P3": -2 to +3 EV; both from the top down.
constexpr LevelRow kExposureBiasLevels[] = {
    {"M5P5", 150},  {"M5P5", 140},  {"M5P5", 130},  {"M5P5", 120},  {"M5P5", 110},  {"M5P5", 100},
    {"M5P5", 90},   {"M5P5", 80},   {"M5P5", 70},   {"M5P5", 60},   {"M5P5", 50},   {"M5P5", 40},
    {"M5P5", 30},   {"M5P5", 20},   {"M5P5", 10},   {"M5P5", 0},    {"M5P5", -10},  {"M5P5", -20},
    {"M5P5", -30},  {"M5P5", -40},  {"M5P5", -50},  {"M5P5", -60},  {"M5P5", -70},  {"M5P5", -80},
    {"M5P5", -90},  {"M5P5", -100}, {"M5P5", -110}, {"M5P5", -120}, {"M5P5", -130}, {"M5P5", -140},
    {"M5P5", -150}, {"M2P3", 90},   {"M2P3", 80},   {"M2P3", 70},   {"M2P3", 60},   {"M2P3", 50},
    {"M2P3", 40},   {"M2P3", 30},   {"M2P3", 20},   {"M2P3", 10},   {"M2P3", 0},    {"M2P3", -10},
    {"M2P3", -20},  {"M2P3", -30},  {"M2P3", -40},  {"M2P3", -50},  {"M2P3", -60}};
// Only the word "true" has rows. A lookup with "false" finds none and gives an empty list, which
// is how a level table says that a setting is not offered.
constexpr LevelRow kDynamicRangeLevels[] = {{"true", 100}, {"true", 200}, {"true", 400}};
// The wide dynamic range "P3" is offered by no camera.
constexpr LevelRow kWideDRangeLevels[] = {{"true", 2}, {"true", 1}, {"true", 0}};
// Each word offers all the values of the one before and one more: Std1 has 15, Std2 adds 16, Std3
// adds 17, Std4 adds 18, Std5 adds 19 and Std6 adds 20, which makes 20 values in all. The added
// value is placed inside the list and not at its end, for example 20 directly after 11, so a new
// row has to go where it should appear.
constexpr LevelRow kToneStyleLevels[] = {
    {"Std1", 1},  {"Std1", 2},  {"Std1", 3},  {"Std1", 11}, {"Std1", 4},  {"Std1", 5},  {"Std1", 12},
    {"Std1", 13}, {"Std1", 14}, {"Std1", 15}, {"Std1", 6},  {"Std1", 7},  {"Std1", 8},  {"Std1", 9},
    {"Std1", 10}, {"Std2", 1},  {"Std2", 2},  {"Std2", 3},  {"Std2", 11}, {"Std2", 4},  {"Std2", 5},
    {"Std2", 16}, {"Std2", 12}, {"Std2", 13}, {"Std2", 14}, {"Std2", 15}, {"Std2", 6},  {"Std2", 7},
    {"Std2", 8},  {"Std2", 9},  {"Std2", 10}, {"Std3", 1},  {"Std3", 2},  {"Std3", 3},  {"Std3", 11},
    {"Std3", 4},  {"Std3", 5},  {"Std3", 17}, {"Std3", 16}, {"Std3", 12}, {"Std3", 13}, {"Std3", 14},
    {"Std3", 15}, {"Std3", 6},  {"Std3", 7},  {"Std3", 8},  {"Std3", 9},  {"Std3", 10}, {"Std4", 1},
    {"Std4", 2},  {"Std4", 3},  {"Std4", 11}, {"Std4", 4},  {"Std4", 5},  {"Std4", 17}, {"Std4", 16},
    {"Std4", 18}, {"Std4", 12}, {"Std4", 13}, {"Std4", 14}, {"Std4", 15}, {"Std4", 6},  {"Std4", 7},
    {"Std4", 8},  {"Std4", 9},  {"Std4", 10}, {"Std5", 1},  {"Std5", 2},  {"Std5", 3},  {"Std5", 11},
    {"Std5", 4},  {"Std5", 5},  {"Std5", 17}, {"Std5", 19}, {"Std5", 16}, {"Std5", 18}, {"Std5", 12},
    {"Std5", 13}, {"Std5", 14}, {"Std5", 15}, {"Std5", 6},  {"Std5", 7},  {"Std5", 8},  {"Std5", 9},
    {"Std5", 10}, {"Std6", 1},  {"Std6", 2},  {"Std6", 3},  {"Std6", 11}, {"Std6", 20}, {"Std6", 4},
    {"Std6", 5},  {"Std6", 17}, {"Std6", 19}, {"Std6", 16}, {"Std6", 18}, {"Std6", 12}, {"Std6", 13},
    {"Std6", 14}, {"Std6", 15}, {"Std6", 6},  {"Std6", 7},  {"Std6", 8},  {"Std6", 9},  {"Std6", 10}};
// Strongest first and OFF last, the reverse of the name rows. Four level tables share this list.
constexpr LevelRow kStrongWeakOffLevels[] = {{"true", 3}, {"true", 2}, {"true", 1}};
// Only "Std2" is listed, so the word "Std1" yields no sizes at all. LARGE comes before SMALL.
constexpr LevelRow kGrainEffectSizeLevels[] = {{"Std2", 2}, {"Std2", 1}};
// Std2 is Std1 with two more automatic modes: it starts with 0x8020, 2, 0x8021, where Std1 starts
// with 2 alone, and goes on with the same eleven codes.
constexpr LevelRow kWhiteBalanceLevels[] = {
    {"Std1", 2},      {"Std1", 0x8008}, {"Std1", 0x8009}, {"Std1", 0x800A}, {"Std1", 0x8007},
    {"Std1", 4},      {"Std1", 0x8006}, {"Std1", 0x8001}, {"Std1", 0x8002}, {"Std1", 0x8003},
    {"Std1", 6},      {"Std1", 8},      {"Std2", 0x8020}, {"Std2", 2},      {"Std2", 0x8021},
    {"Std2", 0x8008}, {"Std2", 0x8009}, {"Std2", 0x800A}, {"Std2", 0x8007}, {"Std2", 4},
    {"Std2", 0x8006}, {"Std2", 0x8001}, {"Std2", 0x8002}, {"Std2", 0x8003}, {"Std2", 6},
    {"Std2", 8}};
// Lists every temperature of the name rows from the highest down, without the 0 that is named
// "INVALID".
constexpr LevelRow kWBColorTempLevels[] = {
    {"Std1", 10000}, {"Std1", 9100}, {"Std1", 8300}, {"Std1", 7700}, {"Std1", 7100}, {"Std1", 6700},
    {"Std1", 6300},  {"Std1", 5900}, {"Std1", 5600}, {"Std1", 5300}, {"Std1", 5000}, {"Std1", 4800},
    {"Std1", 4500},  {"Std1", 4300}, {"Std1", 4200}, {"Std1", 4000}, {"Std1", 3800}, {"Std1", 3700},
    {"Std1", 3600},  {"Std1", 3400}, {"Std1", 3300}, {"Std1", 3200}, {"Std1", 3100}, {"Std1", 3000},
    {"Std1", 2950},  {"Std1", 2850}, {"Std1", 2800}, {"Std1", 2700}, {"Std1", 2650}, {"Std1", 2550},
    {"Std1", 2500}};
// Std1 has the seven whole steps from 40 to -20, Std2 the thirteen half steps over the same range.
// A value of 35 is thus allowed with Std2 and not with Std1, although the name rows know it in
// either case.
constexpr LevelRow kToneLevels[] = {
    {"Std1", 40}, {"Std1", 30}, {"Std1", 20}, {"Std1", 10},  {"Std1", 0},   {"Std1", -10}, {"Std1", -20},
    {"Std2", 40}, {"Std2", 35}, {"Std2", 30}, {"Std2", 25},  {"Std2", 20},  {"Std2", 15},  {"Std2", 10},
    {"Std2", 5},  {"Std2", 0},  {"Std2", -5}, {"Std2", -10}, {"Std2", -15}, {"Std2", -20}};
// The nine values match the name rows one for one, so each value offered can also be named.
constexpr LevelRow kPlusMinusFourLevels[] = {{"true", 40},  {"true", 30},  {"true", 20},
                                             {"true", 10},  {"true", 0},   {"true", -10},
                                             {"true", -20}, {"true", -30}, {"true", -40}};
// Both levels list the names "4" down to "-4".
constexpr LevelRow kNoiseReductionLevels[] = {
    {"Std1", 0x5000}, {"Std1", 0x6000}, {"Std1", 0},      {"Std1", 0x1000}, {"Std1", 0x2000},
    {"Std1", 0x3000}, {"Std1", 0x4000}, {"Std1", 0x7000}, {"Std1", 0x8000}, {"Std2", 0x5000},
    {"Std2", 0x6000}, {"Std2", 0},      {"Std2", 0x1000}, {"Std2", 0x2000}, {"Std2", 0x3000},
    {"Std2", 0x4000}, {"Std2", 0x7000}, {"Std2", 0x8000}};
// Also serves the colour space, where 1 and 2 mean sRGB and AdobeRGB. The list holds numbers only,
// so the meaning comes from the name table it is paired with.
constexpr LevelRow kOnOffLevels[] = {{"true", 1}, {"true", 2}};
// The monochrome tone accepts a narrower range than the warm-cool axis it shares a field with.
constexpr LevelRow kBlackImageToneLevels[] = {
    {"true", 90},  {"true", 80},  {"true", 70},  {"true", 60},  {"true", 50},  {"true", 40},  {"true", 30},
    {"true", 20},  {"true", 10},  {"true", 0},   {"true", -10}, {"true", -20}, {"true", -30}, {"true", -40},
    {"true", -50}, {"true", -60}, {"true", -70}, {"true", -80}, {"true", -90}};
// Used for both colour axes, WC and RG, with 37 values each from 180 to -180.
constexpr LevelRow kMonochromeLevels[] = {
    {"true", 180},  {"true", 170},  {"true", 160},  {"true", 150},  {"true", 140},  {"true", 130},
    {"true", 120},  {"true", 110},  {"true", 100},  {"true", 90},   {"true", 80},   {"true", 70},
    {"true", 60},   {"true", 50},   {"true", 40},   {"true", 30},   {"true", 20},   {"true", 10},
    {"true", 0},    {"true", -10},  {"true", -20},  {"true", -30},  {"true", -40},  {"true", -50},
    {"true", -60},  {"true", -70},  {"true", -80},  {"true", -90},  {"true", -100}, {"true", -110},
    {"true", -120}, {"true", -130}, {"true", -140}, {"true", -150}, {"true", -160}, {"true", -170},
    {"true", -180}};
constexpr LevelRow kClarityLevels[] = {{"true", 50},  {"true", 40},  {"true", 30},  {"true", 20},
                                       {"true", 10},  {"true", 0},   {"true", -10}, {"true", -20},
                                       {"true", -30}, {"true", -40}, {"true", -50}};
// Each word has exactly one value here, so the word is turned into a flag: "false" gives the list
// 0, not an empty list as it does in the tables that know only "true".
constexpr LevelRow kFalseTrueLevels[] = {{"false", 0}, {"true", 1}};
constexpr LevelRow kBatteryTypeLevels[] = {{"Type1", 1}, {"Type2", 2}};
constexpr LevelRow kHDRLevels[] = {{"true", 1}, {"true", 2}, {"true", 3}, {"true", 4}};
// Lists the strongest value first, while the HDR levels above run upwards from 1.
constexpr LevelRow kPortraitEnhancerLevels[] = {{"true", 4}, {"true", 3}, {"true", 2}, {"true", 1}};

} // namespace

// Returns an optional because 0 is a valid value, for example for the exposure bias "0" or the
// noise reduction "2"; a plain 0 could not tell these from an unknown name. The bias name "P1P33"
// gives 40.
std::optional<std::int64_t> ValueOfName(const NameMap& map, std::string_view name) {
    // Searches with the string_view itself, without building a string. That needs a map whose
    // comparison accepts other key types, so keep this property if the map type changes.
    auto found = map.find(name);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

// The opposite direction, through the right-hand view of the two-way map. The white balance value
// 0x8007 gives "Temperature", and a value without a row gives an empty optional.
std::optional<std::string> NameOfValue(const ReverseMap& map, std::int64_t value) {
    auto found = map.right.find(value);
    if (found == map.right.end())
        return std::nullopt;
    // The name is returned as a string of its own, so the caller does not depend on the map.
    return found->second;
}

// Collects the values of one word in the order of the table rows. For the image quality, "Ext1"
// gives 6, 2, 3.
std::vector<std::int64_t> LevelValues(const ParamMap& param, std::string_view word) {
    std::vector<std::int64_t> values;
    // For an unknown word both ends are equal, so the loop does not run and the result is an empty
    // list. Callers have to expect this case, as it is not reported as an error.
    auto [first, last] = param.equal_range(word);
    for (auto it = first; it != last; ++it)
        values.push_back(it->second);
    return values;
}

// Builds the value-to-name direction from a finished name map, so the two cannot drift apart. In
// the tables here the values are distinct within each table; two names for one value would leave
// the lookup by value without a clear answer.
ReverseMap CreateReverseMap(NameMap map) {
    ReverseMap reverse;
    for (const auto& [name, value] : map)
        reverse.insert(ReverseMap::value_type(name, value));
    return reverse;
}

// Definitions in table order: the maps of one table follow its rows, so they are built in the
// order of the list when the library is loaded.
#define RCNV_NAME_TABLE(Name, Rows)                                                                          \
    constinit const std::span<const NameRow> Name##Table{Rows};                                              \
    const NameMap Name##Map = BuildMap(Name##Table);                                                         \
    const ReverseMap Name##ReverseMap = CreateReverseMap(Name##Map);

// Each line yields a span, a map and a reverse map. The spans are constinit and so ready before
// any map is filled, and the reverse map has to follow the map it is built from. Settings that
// share rows still get separate maps. Initialisers in other translation units may run earlier, so
// they must not use these maps.
RCNV_NAME_TABLE(Editable, kEditableRows)
RCNV_NAME_TABLE(RotationAngle, kRotationAngleRows)
RCNV_NAME_TABLE(Fileerror, kFileerrorRows)
RCNV_NAME_TABLE(ShootingCond, kOnOffRows)
RCNV_NAME_TABLE(FileType, kFileTypeRows)
RCNV_NAME_TABLE(ImageQuality, kImageQualityRows)
RCNV_NAME_TABLE(ImageSize, kImageSizeRows)
RCNV_NAME_TABLE(ExposureBias, kExposureBiasRows)
RCNV_NAME_TABLE(DynamicRange, kDynamicRangeRows)
RCNV_NAME_TABLE(WideDynamicRange, kWideDynamicRangeRows)
RCNV_NAME_TABLE(ToneStyle, kToneStyleRows)
RCNV_NAME_TABLE(GrainEffect, kOffWeakStrongRows)
RCNV_NAME_TABLE(GrainEffectSize, kGrainEffectSizeRows)
RCNV_NAME_TABLE(ColorLustreBlue, kOffWeakStrongRows)
RCNV_NAME_TABLE(ColorLustreEffect, kOffWeakStrongRows)
RCNV_NAME_TABLE(WBShootCond, kOnOffRows)
RCNV_NAME_TABLE(WhiteBalance, kWhiteBalanceRows)
RCNV_NAME_TABLE(WBColorTemp, kWBColorTempRows)
RCNV_NAME_TABLE(SmoothSkinEffect, kOffWeakStrongRows)
RCNV_NAME_TABLE(HighLightTone, kToneRows)
RCNV_NAME_TABLE(ShadowTone, kToneRows)
RCNV_NAME_TABLE(Color, kPlusMinusFourRows)
RCNV_NAME_TABLE(Sharpness, kPlusMinusFourRows)
RCNV_NAME_TABLE(NoiseReduction, kNoiseReductionRows)
RCNV_NAME_TABLE(OAQMode, kOnOffRows)
RCNV_NAME_TABLE(ColorSpace, kColorSpaceRows)
RCNV_NAME_TABLE(BlackImageTone, kMonochromeRows)
RCNV_NAME_TABLE(MonochromaticColorRG, kMonochromeRows)
RCNV_NAME_TABLE(Clarity, kClarityRows)
RCNV_NAME_TABLE(HDR, kHDRRows)
RCNV_NAME_TABLE(DigitalTeleConv, kOnOffRows)
RCNV_NAME_TABLE(PortraitEnhancer, kPortraitEnhancerRows)
#undef RCNV_NAME_TABLE

#define RCNV_LEVEL_TABLE(Name, Rows)                                                                         \
    constinit const std::span<const LevelRow> Name##ParamTable{Rows};                                        \
    const ParamMap Name##Param = BuildParam(Name##ParamTable);

RCNV_LEVEL_TABLE(FileType, kFileTypeLevels)
RCNV_LEVEL_TABLE(ImageSize, kImageSizeLevels)
RCNV_LEVEL_TABLE(ImageQuality, kImageQualityLevels)
RCNV_LEVEL_TABLE(ExposureBias, kExposureBiasLevels)
RCNV_LEVEL_TABLE(DynamicRange, kDynamicRangeLevels)
RCNV_LEVEL_TABLE(WideDRange, kWideDRangeLevels)
RCNV_LEVEL_TABLE(ToneStyle, kToneStyleLevels)
RCNV_LEVEL_TABLE(GrainEffect, kStrongWeakOffLevels)
RCNV_LEVEL_TABLE(GrainEffectSize, kGrainEffectSizeLevels)
RCNV_LEVEL_TABLE(LustreEffect, kStrongWeakOffLevels)
RCNV_LEVEL_TABLE(WhiteBalance, kWhiteBalanceLevels)
RCNV_LEVEL_TABLE(WBColorTemp, kWBColorTempLevels)
RCNV_LEVEL_TABLE(smoothSkinEffect, kStrongWeakOffLevels)
RCNV_LEVEL_TABLE(HighlightTone, kToneLevels)
RCNV_LEVEL_TABLE(ShadowTone, kToneLevels)
RCNV_LEVEL_TABLE(Color, kPlusMinusFourLevels)
RCNV_LEVEL_TABLE(Sharpness, kPlusMinusFourLevels)
RCNV_LEVEL_TABLE(NoiseReduction, kNoiseReductionLevels)
RCNV_LEVEL_TABLE(OAQMode, kOnOffLevels)
RCNV_LEVEL_TABLE(ColorSpace, kOnOffLevels)
RCNV_LEVEL_TABLE(BlackImageTone, kBlackImageToneLevels)
RCNV_LEVEL_TABLE(MonochromaticColorWC, kMonochromeLevels)
RCNV_LEVEL_TABLE(MonochromaticColorRG, kMonochromeLevels)
RCNV_LEVEL_TABLE(ColorLustreBlue, kStrongWeakOffLevels)
RCNV_LEVEL_TABLE(Clarity, kClarityLevels)
RCNV_LEVEL_TABLE(Rating, kFalseTrueLevels)
RCNV_LEVEL_TABLE(BatteryType, kBatteryTypeLevels)
RCNV_LEVEL_TABLE(CustomSetting, kFalseTrueLevels)
RCNV_LEVEL_TABLE(HDR, kHDRLevels)
RCNV_LEVEL_TABLE(DigitalTeleConv, kOnOffLevels)
RCNV_LEVEL_TABLE(PortraitEnhancer, kPortraitEnhancerLevels)
#undef RCNV_LEVEL_TABLE

std::span<const SettingTableInfo> SettingTables() {
// The element text is given separately because it often differs from the table name, as with
// OAQMode and "OpticAcuityOpt". It is data and not an identifier, so renaming a table must leave
// it as it is.
#define RCNV_ENTRY(Name, Element)                                                                            \
    { #Name "Table", Element, Name##Table, Name##Map, Name##ReverseMap }
    // A new name table needs a line here as well as its definition above; without it the table
    // works but is missing from this listing. The order is that of the definitions.
    static const SettingTableInfo tables[] = {
        RCNV_ENTRY(Editable, "Editable"),
        RCNV_ENTRY(RotationAngle, "RotationAngle"),
        RCNV_ENTRY(Fileerror, "Fileerror"),
        RCNV_ENTRY(ShootingCond, "ShootingCondition"),
        RCNV_ENTRY(FileType, "FileType"),
        RCNV_ENTRY(ImageQuality, "ImageQuality"),
        RCNV_ENTRY(ImageSize, "ImageSize"),
        RCNV_ENTRY(ExposureBias, "ExposureBias"),
        RCNV_ENTRY(DynamicRange, "DynamicRange"),
        RCNV_ENTRY(WideDynamicRange, "WideDRange"),
        RCNV_ENTRY(ToneStyle, "ToneStyle"),
        RCNV_ENTRY(GrainEffect, "GrainEffect"),
        RCNV_ENTRY(GrainEffectSize, "GrainEffectSize"),
        RCNV_ENTRY(ColorLustreBlue, "ColorLustreBlue"),
        RCNV_ENTRY(ColorLustreEffect, "LustreEffect"),
        RCNV_ENTRY(WBShootCond, "WBShootCond"),
        RCNV_ENTRY(WhiteBalance, "WhiteBalance"),
        RCNV_ENTRY(WBColorTemp, "WBColorTemp"),
        RCNV_ENTRY(SmoothSkinEffect, "SmoothSkinEffect"),
        RCNV_ENTRY(HighLightTone, "HighlightTone"),
        RCNV_ENTRY(ShadowTone, "ShadowTone"),
        RCNV_ENTRY(Color, "Color"),
        RCNV_ENTRY(Sharpness, "Sharpness"),
        RCNV_ENTRY(NoiseReduction, "NoisReduction"),
        RCNV_ENTRY(OAQMode, "OpticAcuityOpt"),
        RCNV_ENTRY(ColorSpace, "ColorSpace"),
        RCNV_ENTRY(BlackImageTone, "BlackImageTone"),
        RCNV_ENTRY(MonochromaticColorRG, "MonochromaticColor_RG"),
        RCNV_ENTRY(Clarity, "Clarity"),
        RCNV_ENTRY(HDR, "HDR"),
        RCNV_ENTRY(DigitalTeleConv, "DigitalTeleConv"),
        RCNV_ENTRY(PortraitEnhancer, "PortraitEnhancer"),
    };
#undef RCNV_ENTRY
    // The array is static, so the returned span stays valid after the call. A local array would
    // leave it dangling.
    return tables;
}

std::span<const LevelTableInfo> LevelTables() {
// One name produces all three fields: FileType gives the text "FileTypeParamTable", the rows and
// the map. No separate element text is needed here.
#define RCNV_ENTRY(Name)                                                                                     \
    { #Name "ParamTable", Name##ParamTable, Name##Param }
    // Filled on the first call, which the language makes safe when several threads arrive
    // together. The names follow the level definitions and not the name tables: WideDRange here is
    // WideDynamicRange there, and HighlightTone is HighLightTone, so the two listings cannot be
    // matched by name alone.
    static const LevelTableInfo tables[] = {
        RCNV_ENTRY(FileType),
        RCNV_ENTRY(ImageSize),
        RCNV_ENTRY(ImageQuality),
        RCNV_ENTRY(ExposureBias),
        RCNV_ENTRY(DynamicRange),
        RCNV_ENTRY(WideDRange),
        RCNV_ENTRY(ToneStyle),
        RCNV_ENTRY(GrainEffect),
        RCNV_ENTRY(GrainEffectSize),
        RCNV_ENTRY(LustreEffect),
        RCNV_ENTRY(WhiteBalance),
        RCNV_ENTRY(WBColorTemp),
        RCNV_ENTRY(smoothSkinEffect),
        RCNV_ENTRY(HighlightTone),
        RCNV_ENTRY(ShadowTone),
        RCNV_ENTRY(Color),
        RCNV_ENTRY(Sharpness),
        RCNV_ENTRY(NoiseReduction),
        RCNV_ENTRY(OAQMode),
        RCNV_ENTRY(ColorSpace),
        RCNV_ENTRY(BlackImageTone),
        RCNV_ENTRY(MonochromaticColorWC),
        RCNV_ENTRY(MonochromaticColorRG),
        RCNV_ENTRY(ColorLustreBlue),
        RCNV_ENTRY(Clarity),
        RCNV_ENTRY(Rating),
        RCNV_ENTRY(BatteryType),
        RCNV_ENTRY(CustomSetting),
        RCNV_ENTRY(HDR),
        RCNV_ENTRY(DigitalTeleConv),
        RCNV_ENTRY(PortraitEnhancer),
    };
#undef RCNV_ENTRY
    return tables;
}

} // namespace RCNVMapping
