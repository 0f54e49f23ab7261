// The simulated camera's HEIF files. libheif encodes the picture (HEVC) and its Exif; our box
// writer then lays the file out as the camera delivers it, with what libheif does not write: the
// rotation property even at 0, the pixel information, and the inner JPEG item that viewers without
// a HEIF decoder show.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

#include "SimEncode.h"

namespace camsim {

// A HEIF of an 8-bit BGR picture, brand "heic":
//   items: 1 the picture ("hvc1", primary), 2 its Exif ("Exif", 4-byte TIFF-header offset, then
//   "Exif\0\0" and the TIFF structure), 3 the inner JPEG ("jpeg", a thumbnail of item 1), 4 its XMP
//   packet ("mime", application/rdf+xml) with the shot's rating, 0 when it was not rated;
//   properties, in this order: hvcC, pixi (3 x 8 bits), ispe (picture size), irot (the Exif
//   orientation as quarter turns anticlockwise: 1 0, 3 2, 6 3, 8 1), ispe (inner JPEG size) and,
//   for sRGB, the colour information libheif writes; items 1 and 3 take theirs.
// The inner JPEG is a plain JPEG of the picture reduced for display, not turned. The picture is
// taken over (and let go before the encoder's big work); the HEVC encoder takes YCbCr 4:2:0, so
// a picture with an odd side loses its last row or column, and a side below 64 pixels is filled
// up by repeating its last row or column (see HeifSizeOf).
Bytes HeifFile(cv::Mat bgr8, int quality, const ImageMetadata& metadata, const Bytes& innerJpeg,
               cv::Size innerSize);

// Files for testing readers, which no camera delivers. Each states `claimed` as its primary
// image's size: by default (an empty size) its real one, with std::nullopt no size at all.

// A HEIF whose primary image is a grid of `size` pixels in `cells` (columns, rows; 1 to 256
// each), every cell naming the one coded picture, which claims the cell's size whatever its own:
// a file of a few kilobytes that decodes to a picture of any size.
Bytes HeifGridFile(cv::Mat bgr8, int quality, cv::Size size, cv::Size cells,
                   std::optional<cv::Size> claimed = cv::Size());

// A HEIF whose primary image is an overlay ("iovl") on a `canvas` of that size, with the coded
// picture as its one layer at its top-left corner.
Bytes HeifOverlayFile(cv::Mat bgr8, int quality, cv::Size canvas,
                      std::optional<cv::Size> claimed = cv::Size());

// A HEIF of one coded picture ("hvc1") of the picture's size as HeifSizeOf frames it.
Bytes HeifCodedFile(cv::Mat bgr8, int quality, std::optional<cv::Size> claimed = cv::Size());

// A picture coded as HeifFile codes it, for test files put together from its parts: its HEVC
// configuration box ("hvcC", header included), its item data and its size as HeifSizeOf frames it.
struct HeifCodedPicture {
    Bytes hvcC;
    Bytes data;
    cv::Size size;
};
HeifCodedPicture HeifCodePicture(cv::Mat bgr8, int quality);

// The size of the HEIF picture of a developed picture: even sides of at least 64 pixels.
cv::Size HeifSizeOf(cv::Size picture);

// The irot angle of an Exif orientation.
int QuarterTurnsOf(int orientation);

} // namespace camsim
