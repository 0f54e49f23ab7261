// The settings summary of the operation log's preview and conversion events: the library's current
// development settings, each turned into a short text by a fixed map and put behind its label.
#include "TestLogger.h"

#include "RCNV.h"

namespace {

using LabelMap = TestLogger::LabelMap;
using LabelMaps = TestLogger::LabelMaps;

// Slots of the settings record that the formatters of their own fill.
constexpr std::size_t kMonochromaticColorSlot = 8;
// An index into the record's texts. The label stands one higher, at TESTLOG_LABELS[15], because
// entry 0 of that table is the separator.
constexpr std::size_t kWhiteBalanceSlot = 14;
constexpr std::size_t kWhiteBalanceShiftSlot = 15;
// Has to equal the key of "色温度設定" in the mode map; it is the one mode whose text is followed by
// the temperature.
constexpr long kWhiteBalanceColorTempMode = 0x8007;

// A value without an entry here has no text, and its setting is then left out of the summary. A
// new library value therefore needs an entry before it can appear in the log.
LabelMaps FillLabelMaps() {
    LabelMaps maps;
    maps.fileType = {{7, "JPEG"}, {9, "TIFF"}, {11, "TIFF16"}, {18, "HEIF"}};
    maps.imageSize = {
        {1, "S 3:2"},    {2, "S 16:9"},  {3, "S 1:1"},        {4, "M 3:2"},          {5, "M 16:9"},
        {6, "M 1:1"},    {7, "L 3:2"},   {8, "L 16:9"},       {9, "L 1:1"},          {10, "S 4:3"},
        {11, "S 65:24"}, {12, "S 5:4"},  {13, "S 7:6"},       {14, "L 4:3"},         {15, "L 65:24"},
        {16, "L 5:4"},   {17, "L 7:6"},  {18, "M 4:3"},       {19, "M 65:24"},       {20, "M 5:4"},
        {21, "M 7:6"},   {22, "L 3:4"},  {23, "L 17:6"},      {24, "M 3:4"},         {25, "M 17:6"},
        {26, "S 3:4"},   {27, "S 17:6"}, {28, "printo mini"}, {29, "printo SQUARE"}, {30, "printo WIDE"}};
    maps.imageQuality = {{2, "FINE"},        {3, "NORMAL"},           {6, "SUPER FINE"},
                         {20, "HEIF"},       {21, "HEIF SUPER FINE"}, {22, "HEIF FINE"},
                         {23, "HEIF NORMAL"}};
    // Thirty units make one EV and ten make a third: 50 is 30 + 20, hence "+1 2/3 EV". Values
    // between the steps, such as 15, have no text.
    maps.exposureBias = {{-150, "-5 EV"},     {-140, "-4 2/3 EV"}, {-130, "-4 1/3 EV"}, {-120, "-4 EV"},
                         {-110, "-3 2/3 EV"}, {-100, "-3 1/3 EV"}, {-90, "-3 EV"},      {-80, "-2 2/3 EV"},
                         {-70, "-2 1/3 EV"},  {-60, "-2 EV"},      {-50, "-1 2/3 EV"},  {-40, "-1 1/3 EV"},
                         {-30, "-1 EV"},      {-20, "-2/3 EV"},    {-10, "-1/3 EV"},    {0, "0 EV"},
                         {10, "+1/3 EV"},     {20, "+2/3 EV"},     {30, "+1 EV"},       {40, "+1 1/3 EV"},
                         {50, "+1 2/3 EV"},   {60, "+2 EV"},       {70, "+2 1/3 EV"},   {80, "+2 2/3 EV"},
                         {90, "+3 EV"},       {100, "+3 1/3 EV"},  {110, "+3 2/3 EV"},  {120, "+4 EV"},
                         {130, "+4 1/3 EV"},  {140, "+4 2/3 EV"},  {150, "+5 EV"}};
    maps.dynamicRange = {{100, "DR100"}, {200, "DR200"}, {400, "DR400"}, {800, "DR800"}};
    maps.wideDRange = {{0, "OFF"}, {1, "弱"}, {2, "強"}, {3, "強強"}};
    maps.toneStyle = {{1, "TERRANE/スタンダード"},
                      {2, "Brilla/ビビッド"},
                      {3, "MOLLINA/ソフト"},
                      {4, "SALON Hi"},
                      {5, "SALON Std"},
                      {6, "モノクロ"},
                      {7, "モノクロ+Yeフィルター"},
                      {8, "モノクロ+Rフィルター"},
                      {9, "モノクロ+Gフィルター"},
                      {10, "セピア"},
                      {11, "PATINA"},
                      {12, "GRANITO"},
                      {13, "GRANITO+Yeフィルター"},
                      {14, "GRANITO+Rフィルター"},
                      {15, "GRANITO+Gフィルター"},
                      {16, "CINEVA/シネマ"},
                      {17, "ARCHIVA"},
                      {18, "Silver Leaf"},
                      {19, "MEMORIA"},
                      {20, "VERIDA"}};
    // Steps of ten shown as signed whole numbers ("+1" for 10, "0" for 0).
    const auto tenths = [](long limit) {
        LabelMap map;
        // The limit must be a multiple of ten, because counting starts at its negative and would
        // otherwise miss 0. A limit of 90 gives 19 entries from "-9" to "+9"; to_string supplies
        // the minus sign itself.
        for (long value = -limit; value <= limit; value += 10)
            map[value] = (value > 0 ? "+" : "") + std::to_string(value / 10);
        return map;
    };
    maps.blackImageTone = tenths(90);
    maps.monochromaticColor = tenths(180);
    // Off is 1 in these four settings, whereas the grain size below has it at 0, so the maps
    // cannot be shared.
    const LabelMap offWeakStrong = {{1, "OFF"}, {2, "弱"}, {3, "強"}};
    maps.grainEffect = offWeakStrong;
    maps.lustreEffect = offWeakStrong;
    maps.colorLustreBlue = offWeakStrong;
    maps.smoothSkinEffect = offWeakStrong;
    maps.grainEffectSize = {{0, "OFF"}, {1, "小"}, {2, "大"}};
    maps.whiteBalanceMode = {{2, "AUTO"},           {4, "晴れ"},           {6, "電球"},
                             {8, "水中"},           {0x8001, "蛍光灯1"},   {0x8002, "蛍光灯2"},
                             {0x8003, "蛍光灯3"},   {0x8006, "日陰"},      {0x8007, "色温度設定"},
                             {0x8008, "カスタム1"}, {0x8009, "カスタム2"}, {0x800A, "カスタム3"},
                             {0x8020, "AUTO 強"},   {0x8021, "AUTO 弱"},   {0x9001, "撮影時WB"}};
    // FormatWhiteBalance wants a temperature text in every mode. Without this entry, a mode
    // reported with temperature 0 would lose its text altogether.
    maps.whiteBalanceColorTemp[0] = "";
    // Covers 751 values in steps of ten. A temperature off the step, such as 5555, has no text and
    // so drops the balance in any mode.
    for (long kelvin = 2500; kelvin <= 10000; kelvin += 10)
        maps.whiteBalanceColorTemp[kelvin] = std::to_string(kelvin) + "K";
    // Unlike the other signed settings, positive shifts get no plus sign: 3 becomes "3".
    for (long shift = -9; shift <= 9; ++shift)
        maps.whiteBalanceShift[shift] = std::to_string(shift);
    // Written out because these go in half steps, which the whole division in the helper above
    // would lose: 15 / 10 gives 1, not 1.5. The range is also lopsided, from -2 to +4.
    const LabelMap tones = {{-20, "-2"}, {-15, "-1.5"}, {-10, "-1"},  {-5, "-0.5"}, {0, "0"},
                            {5, "+0.5"}, {10, "+1"},    {15, "+1.5"}, {20, "+2"},   {25, "+2.5"},
                            {30, "+3"},  {35, "+3.5"},  {40, "+4"}};
    maps.highlightTone = tones;
    maps.shadowTone = tones;
    maps.color = tenths(40);
    maps.sharpness = tenths(40);
    // The codes do not follow the order of the levels: 0 stands for "+2", and the neutral "0" is
    // 0x2000.
    maps.noiseReduction = {{0x5000, "+4"}, {0x6000, "+3"}, {0, "+2"},      {0x1000, "+1"}, {0x2000, "0"},
                           {0x3000, "-1"}, {0x4000, "-2"}, {0x7000, "-3"}, {0x8000, "-4"}};
    maps.portraitEnhancer = {{1, "OFF"}, {2, "弱"}, {3, "中"}, {4, "強"}};
    maps.clarity = tenths(50);
    // On is 1 and off is 2 here, while 1 means off in the weak and strong settings above.
    const LabelMap onOff = {{1, "ON"}, {2, "OFF"}};
    maps.opticAcuity = onOff;
    maps.digitalTeleConv = onOff;
    maps.hdr = {{0, "OFF"}, {1, "200"}, {2, "400"}, {3, "800"}, {4, "800PLUS"}};
    maps.colorSpace = {{1, "sRGB"}, {2, "Adobe RGB"}};
    maps.rotation = {{1, "初期状態"}, {2, "右90度回転"}, {3, "180度回転"}, {4, "左90度回転"}};
    return maps;
}

// Null means that the value has no entry, which differs from an entry with an empty text. The
// pointer leads into the map, so the map must outlive its use; the maps from GetLabelMaps stay
// until the process ends.
const std::string* Lookup(const LabelMap& map, long value) {
    const auto found = map.find(value);
    return found == map.end() ? nullptr : &found->second;
}

// A setting with one value: its slot, its getter, the camera's availability query and its map.
struct SingleValueSetting {
    // Must differ from the slots of all other entries. The two tables below fill 25 slots; with 8,
    // 14 and 15, which have formatters of their own, that makes all 28.
    std::size_t slot;
    RCNVResultCode (*get)(long*);
    RCNVResultCode (*cap)(long*, long*);
    // A pointer to member lets the tables be compile-time constants although the maps are filled
    // only at run time.
    LabelMap LabelMaps::*map;
};

// In the order the library is asked; the monochrome colour is asked between the two halves.
constexpr SingleValueSetting kBeforeMonochromaticColor[] = {
    {3, RCNV_GetExposureBias, RCNV_CapExposureBias, &LabelMaps::exposureBias},
    {4, RCNV_GetDynamicRange, RCNV_CapDynamicRange, &LabelMaps::dynamicRange},
    {6, RCNV_GetToneStyle, RCNV_CapToneStyle, &LabelMaps::toneStyle},
    {7, RCNV_GetBlackImageTone, RCNV_CapBlackImageTone, &LabelMaps::blackImageTone},
    {0, RCNV_GetFileType, RCNV_CapFileType, &LabelMaps::fileType},
    {1, RCNV_GetImageSize, RCNV_CapImageSize, &LabelMaps::imageSize},
    {2, RCNV_GetImageQuality, RCNV_CapImageQuality, &LabelMaps::imageQuality},
    {26, RCNV_GetColorSpace, RCNV_CapColorSpace, &LabelMaps::colorSpace},
    {5, RCNV_GetWideDRange, RCNV_CapWideDRange, &LabelMaps::wideDRange},
    {9, RCNV_GetGrainEffect, RCNV_CapGrainEffect, &LabelMaps::grainEffect},
    {11, RCNV_GetLustreEffect, RCNV_CapLustreEffect, &LabelMaps::lustreEffect},
    {13, RCNV_GetSmoothSkinEffect, RCNV_CapSmoothSkinEffect, &LabelMaps::smoothSkinEffect},
    {16, RCNV_GetHighlightTone, RCNV_CapHighlightTone, &LabelMaps::highlightTone},
    {17, RCNV_GetShadowTone, RCNV_CapShadowTone, &LabelMaps::shadowTone},
    {18, RCNV_GetColor, RCNV_CapColor, &LabelMaps::color},
    {19, RCNV_GetSharpness, RCNV_CapSharpness, &LabelMaps::sharpness},
    {20, RCNV_GetNoiseReduction, RCNV_CapNoiseReduction, &LabelMaps::noiseReduction},
    {23, RCNV_GetOpticAcuity, RCNV_CapOpticAcuity, &LabelMaps::opticAcuity},
    {27, RCNV_GetRotation, RCNV_CapRotation, &LabelMaps::rotation},
};
// The slot number, not the place in the table, decides where a text stands in the summary, so
// entries can be moved without changing the log line.
constexpr SingleValueSetting kAfterMonochromaticColor[] = {
    {10, RCNV_GetGrainEffectSize, RCNV_CapGrainEffectSize, &LabelMaps::grainEffectSize},
    {12, RCNV_GetColorLustreBlue, RCNV_CapColorLustreBlue, &LabelMaps::colorLustreBlue},
    {22, RCNV_GetClarity, RCNV_CapClarity, &LabelMaps::clarity},
    {24, RCNV_GetHDR, RCNV_CapHDR, &LabelMaps::hdr},
    {25, RCNV_GetDigitalTeleConv, RCNV_CapDigitalTeleConv, &LabelMaps::digitalTeleConv},
    {21, RCNV_GetPortraitEnhancer, RCNV_CapPortraitEnhancer, &LabelMaps::portraitEnhancer},
};

// The value's text, kept only while the connected camera offers at least one value of the setting.
void FormatSingleValue(TestLogger::tagSettingsInfo& settings, const SingleValueSetting& setting, long value) {
    std::optional<std::string>& slot = settings.texts[setting.slot];
    // Emptied first, so that a value without a text does not leave the previous one standing.
    slot.reset();
    if (const std::string* text = Lookup(TestLogger::GetLabelMaps().*setting.map, value))
        slot = *text;
    long count = 0;
    // A failed query counts like an empty offer. A clarity of 10 has the text "+1", yet the slot
    // ends up empty when the count is 0.
    if (setting.cap(&count, nullptr) != RCNV_OK || count == 0)
        slot.reset();
}

void ReadSingleValues(TestLogger::tagSettingsInfo& settings, const SingleValueSetting* begin,
                      const SingleValueSetting* end) {
    for (const SingleValueSetting* setting = begin; setting != end; ++setting) {
        long value = 0;
        // A getter that fails leaves its slot untouched and the loop goes on, so one failing
        // setting does not cost the others.
        if (setting->get(&value) == RCNV_OK)
            FormatSingleValue(settings, *setting, value);
    }
}

} // namespace

const TestLogger::LabelMaps& TestLogger::GetLabelMaps() {
    // The language runs this initialisation once, even when several threads arrive together; the
    // others wait until the maps are complete.
    static const LabelMaps maps = FillLabelMaps();
    return maps;
}

// Mode 0x8007 with 5500 and shifts of 2 and -3 gives "色温度設定 5500K" and "R:2 B:-3"; mode 2 with
// temperature 0 gives just "AUTO".
void TestLogger::FormatWhiteBalance(tagSettingsInfo& settings, long mode, long colorTemp, long shiftR,
                                    long shiftB) {
    const LabelMaps& maps = GetLabelMaps();
    std::optional<std::string>& balance = settings.texts[kWhiteBalanceSlot];
    std::optional<std::string>& shift = settings.texts[kWhiteBalanceShiftSlot];
    // Both slots are emptied before the look-ups, so a text stays only if this call supplies it.
    balance.reset();
    shift.reset();
    const std::string* modeText = Lookup(maps.whiteBalanceMode, mode);
    const std::string* tempText = Lookup(maps.whiteBalanceColorTemp, colorTemp);
    // The temperature must have a text even in modes that do not show it.
    if (modeText != nullptr && tempText != nullptr)
        balance = mode == kWhiteBalanceColorTempMode ? *modeText + " " + *tempText : *modeText;
    const std::string* rText = Lookup(maps.whiteBalanceShift, shiftR);
    const std::string* bText = Lookup(maps.whiteBalanceShift, shiftB);
    // Judged apart from the mode: an unknown mode still leaves the shifts in the summary.
    if (rText != nullptr && bText != nullptr)
        shift = "R:" + *rText + " B:" + *bText;
}

// Values of 20 and -10 give "WC:+2 MG:-1". As with the white balance, no availability query is
// made, so the text rests on the getter and the map alone.
void TestLogger::FormatMonochromaticColor(tagSettingsInfo& settings, long warmCool, long magentaGreen) {
    const LabelMap& map = GetLabelMaps().monochromaticColor;
    std::optional<std::string>& slot = settings.texts[kMonochromaticColorSlot];
    slot.reset();
    const std::string* first = Lookup(map, warmCool);
    const std::string* second = Lookup(map, magentaGreen);
    if (first != nullptr && second != nullptr)
        slot = "WC:" + *first + " MG:" + *second;
}

void TestLogger::ReadSettings(tagSettingsInfo& settings) {
    // Needed because a slot is written only when its getter succeeds; a record used before would
    // otherwise keep old texts.
    ClearSettings(settings);
    long mode = 0, colorTemp = 0, shiftR = 0, shiftB = 0;
    if (RCNV_GetWhiteBalance(&mode, &colorTemp, &shiftR, &shiftB) == RCNV_OK)
        FormatWhiteBalance(settings, mode, colorTemp, shiftR, shiftB);
    ReadSingleValues(settings, std::begin(kBeforeMonochromaticColor), std::end(kBeforeMonochromaticColor));
    long warmCool = 0, magentaGreen = 0;
    // On failure slot 8 stays empty and the second table is still read.
    if (RCNV_GetMonochromaticColor(&warmCool, &magentaGreen) == RCNV_OK)
        FormatMonochromaticColor(settings, warmCool, magentaGreen);
    ReadSingleValues(settings, std::begin(kAfterMonochromaticColor), std::end(kAfterMonochromaticColor));
}

void TestLogger::ClearSettings(tagSettingsInfo& settings) {
    for (std::optional<std::string>& slot : settings.texts)
        slot.reset();
}

// With only slot 0 holding "JPEG" and slot 3 holding "+1/3 EV", the result is "形:JPEG&増:+1/3 EV";
// with no text at all it is empty.
std::string TestLogger::MakeSettingsSummary(const tagSettingsInfo& settings) {
    std::string summary;
    const char* separator = "";
    for (std::size_t slot = 0; slot < tagSettingsInfo::kSlotCount; ++slot) {
        // Tests whether a text is present, not whether it has characters: a present but empty text
        // would still print its label.
        if (!settings.texts[slot])
            continue;
        // The offset of one steps over the separator at the head of the label table, so the labels
        // and the slots must keep the same order.
        summary.append(separator).append(TESTLOG_LABELS[slot + 1]).append(*settings.texts[slot]);
        separator = TESTLOG_SEPARATOR;
    }
    return summary;
}
