// What the simulated camera takes from a RAW file it receives: the picture to develop (the sensor
// data, else the embedded preview JPEG) and the facts of the shot that the developed image carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace camsim {

// The picture in linear light, before white balance. Moved, never copied: data may refer to the
// samples it keeps.
struct SourcePicture {
    SourcePicture() = default;
    SourcePicture(SourcePicture&&) = default;
    SourcePicture& operator=(SourcePicture&&) = default;
    SourcePicture(const SourcePicture&) = delete;
    SourcePicture& operator=(const SourcePicture&) = delete;

    // CV_16UC1: a Bayer mosaic; CV_16UC3: linear BGR.
    cv::Mat data;
    std::vector<uint16_t> samples; // the mosaic's memory when it came from a file
    // Mosaic: the 2 x 2 colour arrangement, by the colour of its top-left sample (0 RGGB, 1 BGGR,
    // 2 GRBG, 3 GBRG).
    int cfa = 0;
    double black = 0;
    double white = 65535;
    // The white balance of the shot: channel factors R, G, B.
    std::array<double, 3> asShot = {1, 1, 1};

    bool IsMosaic() const { return data.type() == CV_16UC1; }
};

// An Exif rational; a zero denominator stands for a value the file did not give.
struct ExifRatio {
    uint32_t num = 0;
    uint32_t den = 0;
    bool Known() const { return den != 0; }
};

// Facts of the shot, from the Exif and the XMP packet of the file's embedded preview.
struct ShotFacts {
    int orientation = 1; // 1, 3, 6 or 8
    std::string make;
    std::string model;
    std::string software;
    std::string dateTime;         // "YYYY:MM:DD HH:MM:SS", empty when unknown
    std::string dateTimeOriginal; // likewise
    // The picture mode the shot was taken in (lToneStyle), from the maker note's saturation word
    // (tag 0x1003): the monochrome modes name their own style, every other word a colour shot (1).
    long toneStyle = 1;
    // The exposure, which the developed image keeps; an ISO of 0 was not given.
    ExifRatio exposureTime;
    ExifRatio fNumber;
    ExifRatio focalLength;
    uint16_t iso = 0;
    // The stars the file was rated with (xmp:Rating 0 to 5); -1 when it carries no XMP rating.
    int rating = -1;
};

struct SentFile {
    SourcePicture picture;
    ShotFacts facts;
};

// Reads a sent file. A file without readable sensor data develops from its preview JPEG; a file
// with neither gives a plain mid-grey picture, so that the camera always has something to show.
SentFile ReadSentFile(const unsigned char* data, std::size_t length);

// The facts in the Exif and XMP APP1 segments of a JPEG (defaults for whatever is absent or
// malformed).
ShotFacts ReadShotFacts(const unsigned char* jpeg, std::size_t length);

// The facts of a RAW file's embedded preview, without decoding any picture.
ShotFacts ReadRawFacts(const unsigned char* data, std::size_t length);

} // namespace camsim
