#include "SimDevelop.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace camsim {

namespace {

constexpr long kStructVer = 0x0100;

// The image a development produces for now: a plain grey ramp, larger for a conversion than for a
// preview.
cv::Mat RenderPicture(long lQuality) {
    const int width = lQuality == 1 ? 320 : 160;
    const int height = width * 3 / 4;
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto level = static_cast<unsigned char>(32 + 191 * x / (width - 1));
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(level, level, level);
        }
    return picture;
}

void PutU16LE(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutU32LE(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

// An Exif APP1 segment whose 0th IFD holds Orientation 1 (top-left), as a camera writes it first.
std::vector<unsigned char> ExifSegment() {
    std::vector<unsigned char> tiff = {'I', 'I', 0x2A, 0x00};
    PutU32LE(tiff, 8);      // 0th IFD right after the header
    PutU16LE(tiff, 1);      // one entry
    PutU16LE(tiff, 0x0112); // Orientation
    PutU16LE(tiff, 3);      // SHORT
    PutU32LE(tiff, 1);      // one value
    PutU16LE(tiff, 1);      // top-left
    PutU16LE(tiff, 0);      // padding of the value field
    PutU32LE(tiff, 0);      // no 1st IFD

    static constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    const std::size_t length = 2 + sizeof kExifHeader + tiff.size();
    std::vector<unsigned char> segment = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(length & 0xFF)};
    segment.insert(segment.end(), std::begin(kExifHeader), std::end(kExifHeader));
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// Replaces the encoder's JFIF header by the Exif segment, so that Exif is the first segment.
std::vector<unsigned char> WithExif(const std::vector<unsigned char>& jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("encoder gave no JPEG");
    std::vector<unsigned char> out = {0xFF, 0xD8};
    const std::vector<unsigned char> exif = ExifSegment();
    out.insert(out.end(), exif.begin(), exif.end());
    std::size_t pos = 2;
    // Copy the segments up to the scan, leaving out APP0.
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size())
            throw std::runtime_error("encoder gave a malformed JPEG");
        if (jpeg[pos + 1] != 0xE0)
            out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length));
        pos += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
    return out;
}

} // namespace

CAMKIT_RAWSettings DeriveRAWSettings(const std::string& iopCode, const std::vector<unsigned char>&) {
    CAMKIT_RAWSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.lStructVer = kStructVer;
    std::strncpy(settings.strIOPCode, iopCode.c_str(), sizeof settings.strIOPCode - 1);
    settings.lShootCondition = 1;
    settings.lFileType = CAMKIT_FORMAT_JPEG;
    settings.lImageSize = 7;
    settings.lImageQuality = 2;
    settings.lExposureBias = 0;
    settings.lDynamicRange = 100;
    settings.lWideDynamicRange = 0;
    settings.lToneStyle = 1;
    settings.lBlackImageTone = 0;
    settings.lMonochromaticColor_RG = 0;
    settings.lGrainEffect = 1;
    settings.lColorLustreEffect = 1;
    settings.lColorLustreBlue = 1;
    settings.lSmoothSkinEffect = 1;
    settings.lWBShootCond = 1;
    settings.lWhiteBalance = 2;
    settings.lWBShift_R = 0;
    settings.lWBShift_B = 0;
    settings.lWBColorTemp = 10000;
    settings.lHighLightTone = 0;
    settings.lShadowTone = 0;
    settings.lColorMode = 0;
    settings.lSharpness = 0;
    settings.lNoiseReduction = 8192;
    settings.lClarity = 0;
    settings.lOAQMode = 2;
    settings.lColorSpace = 1;
    settings.lDigitalTeleConv = 2;
    settings.lPortraitEnhancer = 1;
    return settings;
}

DevelopedImage DevelopImage(const CAMKIT_RAWSettings&, const std::vector<unsigned char>&, long lQuality) {
    const cv::Mat picture = RenderPicture(lQuality);
    std::vector<unsigned char> encoded;
    if (!cv::imencode(".jpg", picture, encoded, {cv::IMWRITE_JPEG_QUALITY, 90}))
        throw std::runtime_error("JPEG encoding failed");
    DevelopedImage image;
    image.format = CAMKIT_FORMAT_JPEG;
    image.data = WithExif(encoded);
    image.width = picture.cols;
    image.height = picture.rows;
    image.bitDepth = 8;
    return image;
}

} // namespace camsim
