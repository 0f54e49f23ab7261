// Generator of small, valid ORW files: the big-endian header, the playback-parameter block, the
// camera-made preview JPEG with its Exif (maker note included) and the RAW sensor data, a Bayer
// mosaic laid out as README.md describes. Options make the hostile variants that tests need.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TiffBuilder.h"

namespace rawgen {

// What the sensor saw.
enum class Scene {
    Chart,    // a 6 x 4 chart of colour patches
    Gradient, // a horizontal luminance ramp over a vertical hue sweep
    Noise,    // random patches from the seed
    Image,    // the source image (8-bit RGB, row-major), scaled to the sensor
};

// Colour filter arrangement of the 2 x 2 cell, by the colour of its top-left sample.
enum class Cfa : uint16_t { RGGB = 0, BGGR = 1, GRBG = 2, GBRG = 3 };

struct SourceImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
};

// Shooting data written into the Exif and the maker note.
struct Shooting {
    uint32_t exposureNum = 1, exposureDen = 250; // ExposureTime
    uint32_t fNumberNum = 28, fNumberDen = 10;
    uint16_t iso = 200;
    int32_t biasNum = 0, biasDen = 10; // ExposureBiasValue
    uint32_t focalNum = 230, focalDen = 10;
    uint16_t focal35 = 35;
    uint16_t exposureProgram = 2;
    uint16_t meteringMode = 5;
    uint16_t flash = 0;
    uint16_t colorSpace = 1;
    std::string lensMake = "ORVANTIS";
    std::string lensModel = "OV 23mm F2";
    // Maker-note SHORT values by tag (white balance 0x1002, tone 0x1003, sharpness 0x1001, ...).
    std::map<uint16_t, uint16_t> makerShorts = {{0x1001, 3},      {0x1002, 0},      {0x1003, 0x0000},
                                                {0x100E, 0x0000}, {0x1401, 0x0100}, {0x1402, 1},
                                                {0x1403, 200},    {0x1443, 1},      {0x1444, 1}};
    // Focus areas (maker tag 0x4180).
    std::vector<uint16_t> focusAreas = {1, 11};
    // Last changes to the maker IFD, the Exif IFD and the 0th IFD (any tag of any type).
    std::function<void(Ifd&)> adjustMaker;
    std::function<void(Ifd&)> adjustExif;
    std::function<void(Ifd&)> adjustIfd0;
};

// Numbers to break for the hostile variants.
struct Faults {
    std::optional<uint64_t> truncateAt;       // cut the file to this many bytes
    std::optional<uint32_t> jpegOffset;       // header bytes 84-87
    std::optional<uint32_t> jpegLength;       // header bytes 88-91
    std::optional<uint32_t> playOffset;       // header bytes 92-95
    std::optional<uint32_t> sensorOffset;     // header bytes 136-139
    std::optional<uint32_t> playCount;        // the playback block's record count
    std::optional<uint16_t> playRecordLength; // the data length of the playback block's first record
    std::optional<uint32_t> exifCount;        // the value count of the Exif IFD's first entry
    std::optional<uint32_t> makerCount;       // the value count of the maker IFD's first entry
    std::vector<uint16_t> omitPlayTags;       // playback tags left out
    std::vector<uint16_t> omitMakerTags;      // maker tags left out
    bool badMakerSignature = false;
    bool exifLoop = false; // the Exif IFD's Interoperability pointer names the 0th IFD
};

struct OrwRecipe {
    uint32_t width = 64; // sensor samples (even)
    uint32_t height = 48;
    uint16_t bitDepth = 14; // 12, 14 or 16
    Cfa cfa = Cfa::RGGB;
    Scene scene = Scene::Chart;
    uint64_t seed = 1;
    std::optional<SourceImage> source;

    std::string make = "ORVANTIS";
    std::string model = "OV-1";
    std::string software = "OV-1 Ver.1.0";
    std::string serial = "BX1234567";
    std::string conditionCode = "OV1_0100";     // maker tag 0x1447
    std::string compatibilityCode = "OV1_0100"; // maker tag 0x1448
    std::string headerCode = "OV1RAW01";        // header bytes 20-27
    std::string quality = "FINE   ";            // maker tag 0x1000, 7 characters
    uint16_t orientation = 1;
    int32_t rating = 0; // maker tag 0x1431; a negative value leaves the tag out
    uint32_t hdr = 0;   // maker tag 0x1150: 0 a single shot, 0x80 an HDR shot (several frames in one RAW)
    std::string captureTime = "2024:05:01 10:20:30";
    std::string subSec = "123";
    Shooting shooting;
    bool bigEndianExif = false; // byte order of the preview's Exif
    bool thumbnail = true;      // a JPEG thumbnail in the 1st IFD
    int previewQuality = 90;
    Faults faults;
};

// Where the parts of a generated file lie.
struct OrwLayout {
    uint64_t playOffset = 0, playLength = 0;
    uint64_t jpegOffset = 0, jpegLength = 0;
    uint64_t sensorOffset = 0, sensorLength = 0;
    uint64_t exifOffset = 0; // the TIFF header of the preview's Exif
};

struct OrwFile {
    Bytes bytes;
    OrwLayout layout;
    std::vector<Field> fields; // every number a reader trusts, for mutation tests
};

OrwFile GenerateOrw(const OrwRecipe& recipe);

// The preview JPEG alone (an Exif JPEG a camera could have written) and its scene in RGB.
Bytes PreviewJpeg(const OrwRecipe& recipe);

// The RAW sensor data of a generated file.
struct SensorData {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitDepth = 0;
    Cfa cfa = Cfa::RGGB;
    uint16_t blackLevel = 0;
    uint16_t whiteLevel = 0;
    uint16_t wbRed = 1024, wbGreen = 1024, wbBlue = 1024; // as-shot multipliers, 1024 = 1.0
    std::vector<uint16_t> samples;                        // width * height, row-major
};

// Reads the sensor data of an ORW file held in memory; empty when the file has none or any part
// of it lies outside the buffer.
std::optional<SensorData> ReadSensorData(const uint8_t* data, uint64_t length);

} // namespace rawgen
