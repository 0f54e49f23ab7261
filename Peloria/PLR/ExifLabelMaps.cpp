/*
 * Turns numeric codes from image metadata into display texts through one set of tables shared by
 * the whole process. FillExifLabelMaps builds them once: most texts are resolved from resource
 * keys through a replaceable text source, the others are formatted from the code or written as
 * literals. The resolved strings are stored, so a different source has to be set before the
 * filling to have an effect on the tables. Lookups take no lock and rely on the filling having
 * finished before they start.
 */
#include "ExifLabelMaps.h"

#include <QString>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace {

// The static object is built on the first call, which C++ makes safe between threads. Only that
// construction is guarded, not later writes to the tables; those are confined to the single run of
// Fill.
ExifLabelMaps& Maps() {
    static ExifLabelMaps maps;
    return maps;
}

// qtTrId returns the id itself when no translation is installed for it, so a missing translation
// shows up as the key rather than as an empty text.
std::string TranslationTableText(const char* key) {
    return qtTrId(key).toStdString();
}

// Never null: it starts with the Qt lookup and the setter replaces null by it, so ExifResourceText
// can call it without a check. It is atomic because one thread may set it while another resolves a
// text.
std::atomic<ExifResourceTextSource> g_textSource{&TranslationTableText};

using KeyEntries = std::initializer_list<std::pair<int64_t, const char*>>;

// Resolves each key at once and stores the result, not the key. A code listed twice would keep its
// last text.
void FillKeys(ExifLabelMap& table, KeyEntries entries) {
    for (const auto& [code, key] : entries)
        table[code] = ExifResourceText(key);
}

// For texts that are the same in every language; the text source is not asked.
void FillLiterals(ExifLabelMap& table, KeyEntries entries) {
    for (const auto& [code, text] : entries)
        table[code] = text;
}

// Tenths written as a signed step: "+3", "+3.5", "0", "-0.5", "-2".
std::string SignedTenths(int64_t code) {
    // The sign is split off first because integer division would lose it: -5 / 10 is 0, while
    // magnitude 5 gives "0" and ".5", then "-0.5". The callers pass codes from -50 to 50, so the
    // negation cannot overflow.
    const int64_t magnitude = code < 0 ? -code : code;
    std::string text = std::to_string(magnitude / 10);
    // Whole steps get no decimal part: 40 becomes "+4", 35 becomes "+3.5".
    if (magnitude % 10 != 0)
        text += "." + std::to_string(magnitude % 10);
    if (code > 0)
        return "+" + text;
    if (code < 0)
        return "-" + text;
    return text;
}

// Walks downwards from the highest code, with both ends included. The step must be positive or the
// loop would not end, and the lower end is only reached when the distance is a multiple of the
// step.
void FillSteps(ExifLabelMap& table, int64_t from, int64_t to, int64_t step) {
    for (int64_t code = from; code >= to; code -= step)
        table[code] = SignedTenths(code);
}

// Writes into the shared tables without a lock, so it may only run inside the call_once of
// FillExifLabelMaps. A code without an entry is not an error: its lookup gives an empty text.
void Fill(ExifLabelMaps& m) {
    // Different codes may share a text: 2 and 22, 3 and 23, and 6 and 21 use the same keys. A
    // label therefore cannot be turned back into its code.
    FillKeys(m.ImageQualityLabels, {{2, "Exif_Val_ImageQuality_FINE"},
                                    {3, "Exif_Val_ImageQuality_NORMAL"},
                                    {6, "Exif_Val_ImageQuality_SUPERFINE"},
                                    {17, "Exif_Val_ImageQuality_TIFFRGB"},
                                    {18, "Exif_Val_ImageQuality_TIFFYCC"},
                                    {19, "Exif_Val_ImageQuality_RAW"},
                                    {20, "RawSetting_FileType_HEIF"},
                                    {21, "Exif_Val_ImageQuality_SUPERFINE"},
                                    {22, "Exif_Val_ImageQuality_FINE"},
                                    {23, "Exif_Val_ImageQuality_NORMAL"}});
    // Code 0 is a real value here, and 1 has no entry.
    FillKeys(m.RawRecordingLabels, {{0, "Exif_Val_RawRecording_UNCOMPRESSED"},
                                    {2, "Exif_Val_RawRecording_LOSSLESS_COMPRESSED"},
                                    {3, "Exif_Val_RawRecording_COMPRESSED"}});
    // The codes do not follow the bit depth: 4 stands for 10 bits, after 3 for 16 bits.
    FillKeys(m.OutputDepthLabels, {{1, "Exif_Val_OutPutDepth_8bit"},
                                   {2, "Exif_Val_OutPutDepth_14bit"},
                                   {3, "Exif_Val_OutPutDepth_16bit"},
                                   {4, "Exif_Val_OutPutDepth_10bit"}});
    // Here 1 means on and 2 means off, so the code must not be read as a boolean.
    FillKeys(m.DigitalTeleConvLabels,
             {{1, "Exif_Val_DigitalTeleConv_ON"}, {2, "Exif_Val_DigitalTeleConv_OFF"}});
    FillKeys(m.ColorSpaceLabels, {{1, "Exif_Val_ColorSpace_RGB"}, {2, "Exif_Val_ColorSpace_Adobe"}});
    FillKeys(m.ExposureProgramLabels, {{1, "Exif_Val_ExposureProgram_Normal"},
                                       {2, "Exif_Val_ExposureProgram_Expose"},
                                       {3, "Exif_Val_ExposureProgram_Shutter"},
                                       {4, "Exif_Val_ExposureProgram_Manual"}});
    FillKeys(m.MeteringModeLabels, {{1, "Exif_Val_MeteringMode_Average"},
                                    {2, "Exif_Val_MeteringMode_Center"},
                                    {3, "Exif_Val_MeteringMode_MultiSpot"},
                                    {4, "Exif_Val_MeteringMode_Spot"}});
    // The codes are the range values themselves, not a running index.
    FillKeys(m.DynamicRangeLabels, {{100, "Exif_Val_DynamicRange_100"},
                                    {200, "Exif_Val_DynamicRange_200"},
                                    {400, "Exif_Val_DynamicRange_400"},
                                    {800, "Exif_Val_DynamicRange_800"}});
    FillKeys(m.ToneStyleLabels,
             {{1, "RawSetting_TONESTYLE_TERRANE"},    {2, "RawSetting_TONESTYLE_BRILLA"},
              {3, "RawSetting_TONESTYLE_MOLLINA"},    {4, "RawSetting_TONESTYLE_SALONHI"},
              {5, "RawSetting_TONESTYLE_SALONSTD"},   {6, "RawSetting_TONESTYLE_MONOCHRO"},
              {7, "RawSetting_TONESTYLE_MONOCHRO_Y"}, {8, "RawSetting_TONESTYLE_MONOCHRO_R"},
              {9, "RawSetting_TONESTYLE_MONOCHRO_G"}, {10, "RawSetting_TONESTYLE_SEPIA"},
              {11, "RawSetting_TONESTYLE_PATINA"},    {12, "RawSetting_TONESTYLE_GRANITO"},
              {13, "RawSetting_TONESTYLE_GRANITO_Y"}, {14, "RawSetting_TONESTYLE_GRANITO_R"},
              {15, "RawSetting_TONESTYLE_GRANITO_G"}, {16, "RawSetting_TONESTYLE_CINEVA"},
              {17, "RawSetting_TONESTYLE_ARCHIVA"},   {18, "RawSetting_TONESTYLE_SILVER_LEAF"},
              {19, "RawSetting_TONESTYLE_MEMORIA"},   {20, "RawSetting_TONESTYLE_VERIDA"}});
    // Codes from 0x8001 up must arrive as positive numbers: 0x8001 is 32769, and the same 16 bits
    // read as a signed value would be -32767 and find nothing.
    FillKeys(m.WhiteBalanceLabels, {{2, "RawSetting_WhiteBalance_AUTO"},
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
                                    {0x9001, "RawSetting_WhiteBalance_ASSHOT"}});
    // Gives 751 entries, from "2500K" to "10000K". Only multiples of 10 are present, so 5600 gives
    // "5600K" and 5605 gives an empty text.
    for (int64_t kelvin = 2500; kelvin <= 10000; kelvin += 10)
        m.ColorTemperatureLabels[kelvin] = std::to_string(kelvin) + "K";
    // Half steps: the codes 40, 35 and so on down to -20 give 13 labels, from "+4" to "-2".
    FillSteps(m.HighlightToneLabels, 40, -20, 5);
    FillSteps(m.ShadowToneLabels, 40, -20, 5);
    // Whole steps only: nine labels from "+4" to "-4". A code between them, such as 5, has no
    // label.
    FillSteps(m.ColorLabels, 40, -40, 10);
    FillSteps(m.SharpnessLabels, 40, -40, 10);
    // Reaches one step further on both sides than the two tables above, from "+5" to "-5".
    FillSteps(m.ClarityLabels, 50, -50, 10);
    // The strength does not follow the code: 0x0000 to 0x4000 fall from "+2" to "-2", then 0x5000
    // is "+4" and 0x6000 is "+3". That is why the pairs are listed and not computed.
    FillLiterals(m.NoiseReductionLabels, {{0x0000, "+2"},
                                          {0x1000, "+1"},
                                          {0x2000, "0"},
                                          {0x3000, "-1"},
                                          {0x4000, "-2"},
                                          {0x5000, "+4"},
                                          {0x6000, "+3"},
                                          {0x7000, "-3"},
                                          {0x8000, "-4"}});
    FillKeys(m.PortraitEnhancerLabels, {{1, "Exif_Val_PortraitEnhancer_OFF"},
                                        {2, "Exif_Val_PortraitEnhancer_SOFT"},
                                        {3, "Exif_Val_PortraitEnhancer_MEDIUM"},
                                        {4, "Exif_Val_PortraitEnhancer_HARD"}});
    // On is 1 in this table, while in the effect tables that follow 1 is off; entries cannot be
    // copied between them unchanged.
    FillKeys(m.OpticAcuityLabels, {{1, "RawSetting_OpticAcuity_ON"}, {2, "RawSetting_OpticAcuity_OFF"}});
    FillKeys(m.ColorLustreEffectLabels, {{1, "RawSetting_ColorLustreEffect_OFF"},
                                         {2, "RawSetting_ColorLustreEffect_Weak"},
                                         {3, "RawSetting_ColorLustreEffect_Strong"}});
    FillKeys(m.ColorLustreBlueLabels, {{1, "RawSetting_ColorLustreBlue_OFF"},
                                       {2, "RawSetting_ColorLustreBlue_Weak"},
                                       {3, "RawSetting_ColorLustreBlue_Strong"}});
    FillKeys(m.GrainEffectLabels, {{1, "RawSetting_GrainEffect_OFF"},
                                   {2, "RawSetting_GrainEffect_Weak"},
                                   {3, "RawSetting_GrainEffect_Strong"}});
    FillKeys(m.GrainEffectSizeLabels,
             {{1, "RawSetting_GrainEffectSize_SMALL"}, {2, "RawSetting_GrainEffectSize_LARGE"}});
    FillKeys(m.SmoothSkinEffectLabels, {{1, "RawSetting_SmoothSkinEffect_OFF"},
                                        {2, "RawSetting_SmoothSkinEffect_Weak"},
                                        {3, "RawSetting_SmoothSkinEffect_Strong"}});
    // Manual focus is the small code 1, whereas both autofocus modes have bit 0x8000 set.
    FillKeys(m.FocusModeLabels, {{1, "Exif_Val_FocusMode_MF"},
                                 {0x8001, "Exif_Val_FocusMode_AFS"},
                                 {0x8002, "Exif_Val_FocusMode_AFC"}});
    FillKeys(m.FocusPriorityLabels,
             {{1, "Exif_Val_FocusPriority_Release"}, {2, "Exif_Val_FocusPriority_Focus"}});
    FillKeys(
        m.ShutterTypeLabels,
        {{1, "Exif_Val_ShutterType_MS"}, {2, "Exif_Val_ShutterType_ES"}, {3, "Exif_Val_ShutterType_EF"}});
    FillKeys(m.CompositeImageLabels, {{1, "Exif_Val_CompositeImage_NON"},
                                      {2, "Exif_Val_CompositeImage_GENERAL"},
                                      {3, "Exif_Val_CompositeImage_SHOOTING"}});
    // Counts from 0, unlike the neighbouring tables that start at 1.
    FillKeys(m.HDRModeLabels, {{0, "Exif_Val_HDR_OFF"},
                               {1, "Exif_Val_HDR_200"},
                               {2, "Exif_Val_HDR_400"},
                               {3, "Exif_Val_HDR_800"},
                               {4, "Exif_Val_HDR_800PLUS"}});
    FillKeys(m.MultiExposureLabels, {{1, "Exif_Val_MultiExposure_ADDITIVE"},
                                     {2, "Exif_Val_MultiExposure_AVERAGE"},
                                     {3, "Exif_Val_MultiExposure_BRIGHT"},
                                     {4, "Exif_Val_MultiExposure_DARK"}});
    FillKeys(m.RegionOfInterestLabels, {{1, "Exif_Val_RegionOfInterestInfo_PERSON"},
                                        {2, "Exif_Val_RegionOfInterestInfo_ANIMAL"},
                                        {3, "Exif_Val_RegionOfInterestInfo_BIRD"},
                                        {4, "Exif_Val_RegionOfInterestInfo_CAR"},
                                        {5, "Exif_Val_RegionOfInterestInfo_MOTORCYCLE"},
                                        {6, "Exif_Val_RegionOfInterestInfo_PLANE"},
                                        {7, "Exif_Val_RegionOfInterestInfo_TRAIN"}});
    // The codes go up in steps of 0x10, except 0x31, which is a variant of the night scene 0x30.
    // They must be looked up whole, as dropping the low digit would merge the two.
    FillKeys(m.SceneRecognitionLabels, {{0x00, "Exif_Val_SceneRecognition_AUTO"},
                                        {0x10, "Exif_Val_SceneRecognition_PERSON"},
                                        {0x20, "Exif_Val_SceneRecognition_LANDSCAPE"},
                                        {0x30, "Exif_Val_SceneRecognition_NIGHT"},
                                        {0x31, "Exif_Val_SceneRecognition_TRIPOD_NIGHT"},
                                        {0x40, "Exif_Val_SceneRecognition_MACRO"},
                                        {0x50, "Exif_Val_SceneRecognition_BACKLIGHT"},
                                        {0x60, "Exif_Val_SceneRecognition_BEACH"},
                                        {0x70, "Exif_Val_SceneRecognition_SUNSET"},
                                        {0x80, "Exif_Val_SceneRecognition_SNOW"},
                                        {0x90, "Exif_Val_SceneRecognition_SKY"},
                                        {0xA0, "Exif_Val_SceneRecognition_LEAF"},
                                        {0xB0, "Exif_Val_SceneRecognition_MOVING"}});
}

} // namespace

void FillExifLabelMaps() {
    // Once per process, also when two threads build their first model at the same time.
    static std::once_flag filled;
    // A thread that arrives during the filling waits until it is done. If Fill throws, the flag
    // stays unset and the next call fills again, overwriting the entries already made.
    std::call_once(filled, [] { Fill(Maps()); });
}

// The reference stays valid until the static objects are destroyed at exit. This call does not
// fill the tables; before FillExifLabelMaps has run they are empty.
const ExifLabelMaps& GetExifLabelMaps() {
    return Maps();
}

std::string LookupExifLabel(const ExifLabelMap& table, int64_t code) {
    // find leaves the table unchanged, whereas operator[] would insert an empty entry for an
    // unknown code and does not work on a const table.
    const auto found = table.find(code);
    return found == table.end() ? std::string() : found->second;
}

// Null restores the Qt lookup. Only texts resolved after this call use the new source; filled
// tables keep what they have.
void SetExifResourceTextSource(ExifResourceTextSource source) {
    g_textSource.store(source != nullptr ? source : &TranslationTableText);
}

// The source is read anew on each call and the key is handed over unchecked. The function set must
// stay callable for as long as it is installed.
std::string ExifResourceText(const char* key) {
    return g_textSource.load()(key);
}
