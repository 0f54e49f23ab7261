// The process-wide tables that turn the value codes of the library's formatted Exif record into
// the texts of the image-information pane. Filled once, then only read, from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

using ExifLabelMap = std::map<int64_t, std::string>;

struct ExifLabelMaps {
    ExifLabelMap ImageQualityLabels;
    ExifLabelMap RawRecordingLabels;
    ExifLabelMap OutputDepthLabels;
    ExifLabelMap DigitalTeleConvLabels;
    ExifLabelMap ColorSpaceLabels;
    ExifLabelMap ExposureProgramLabels;
    ExifLabelMap MeteringModeLabels;
    ExifLabelMap DynamicRangeLabels;
    ExifLabelMap ToneStyleLabels;
    ExifLabelMap WhiteBalanceLabels;
    ExifLabelMap ColorTemperatureLabels;
    ExifLabelMap HighlightToneLabels;
    ExifLabelMap ShadowToneLabels;
    ExifLabelMap ColorLabels;
    ExifLabelMap SharpnessLabels;
    ExifLabelMap ClarityLabels;
    ExifLabelMap NoiseReductionLabels;
    ExifLabelMap PortraitEnhancerLabels;
    ExifLabelMap OpticAcuityLabels;
    ExifLabelMap ColorLustreEffectLabels;
    ExifLabelMap ColorLustreBlueLabels;
    ExifLabelMap GrainEffectLabels;
    ExifLabelMap GrainEffectSizeLabels;
    ExifLabelMap SmoothSkinEffectLabels;
    ExifLabelMap FocusModeLabels;
    ExifLabelMap FocusPriorityLabels;
    ExifLabelMap ShutterTypeLabels;
    ExifLabelMap CompositeImageLabels;
    ExifLabelMap HDRModeLabels;
    ExifLabelMap MultiExposureLabels;
    ExifLabelMap RegionOfInterestLabels;
    ExifLabelMap SceneRecognitionLabels;
};

// Fills the tables on the first call in the process; later calls return at once.
void FillExifLabelMaps();
// The tables (empty until FillExifLabelMaps ran).
const ExifLabelMaps& GetExifLabelMaps();
// The stored text of the code, or "" when the table has none.
std::string LookupExifLabel(const ExifLabelMap& table, int64_t code);

// Where the tables and the Exif rows take localised texts from. By default the application's
// translation table (the lookup of LocaleStringUtil::getResourceStr, a missing key giving the key);
// tests put a recording source in its place.
using ExifResourceTextSource = std::string (*)(const char* key);
void SetExifResourceTextSource(ExifResourceTextSource source);
std::string ExifResourceText(const char* key);
