// The files the simulated camera delivers: a JPEG with its Exif first, a TIFF (8 or 16 bits) with
// an embedded Exif JPEG, and the Exif block they share with the HEIF.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "SimMemory.h"
#include "SimSettingEffects.h"
#include "SimSource.h"

namespace camsim {

using Bytes = std::vector<unsigned char>;

// What a developed image says about itself besides its pixels.
struct ImageMetadata {
    ShotFacts shot;
    ColourSpace colourSpace = ColourSpace::sRGB;
};

// Long side of the images a file embeds for quick display, and the box of Exif thumbnails.
constexpr int kDisplayLongSide = 1920;
const cv::Size kThumbnailBox(160, 120);

// 16 bits per channel to 8, rounded.
cv::Mat To8Bit(const cv::Mat& picture16);

// The picture scaled down to fit a box (never up).
cv::Mat FitWithin(const cv::Mat& picture, cv::Size box);

// A TIFF structure (little-endian) with the 0th IFD (Make, Model, Orientation, resolution,
// Software, DateTime), the Exif IFD (versions, exposure, dates, colour space, pixel size), the
// Interoperability IFD and, when a thumbnail is given, a 1st IFD naming it.
Bytes ExifTiff(const ImageMetadata& metadata, cv::Size picture, const Bytes& thumbnailJpeg);

// The XMP packet a developed image carries its stars in (rating 0 to 5): an xmp:Rating element,
// padded so that a later rating can be written in place.
std::string XmpPacket(int rating);

// A baseline JPEG of an 8-bit BGR picture, JFIF as the encoder writes it.
Bytes PlainJpeg(const cv::Mat& bgr8, int quality);

// A JPEG whose first segment is the Exif APP1 (with a thumbnail), followed by the XMP APP1 when the
// shot was rated; the encoder's JFIF APP0 is gone.
LargeBytes ExifJpeg(const cv::Mat& bgr8, int quality, const ImageMetadata& metadata);

// An uncompressed RGB TIFF of an 8- or 16-bit BGR picture: 0th IFD with the image and its Exif,
// tag 0xC4FA naming the embedded JPEG (offset, length and two reserved zeros), the XMP packet
// (tag 700) when the shot was rated, 1st IFD with an uncompressed RGB thumbnail.
LargeBytes TiffFile(const cv::Mat& picture, const ImageMetadata& metadata, const LargeBytes& embeddedJpeg);

} // namespace camsim
