// What the simulated camera's image processor makes of a RAW file: the settings it proposes for the
// file and the images it develops from it.
#pragma once

#include <string>
#include <vector>

#include "CAMKITAPI.h"
#include "SimMemory.h"
#include "SimSource.h"

namespace camsim {

// CAMKIT_ConvertRAWImage's development mode for a full development; every other mode makes a
// preview: a JPEG of the camera's preview quality whose long side is at most kPreviewLongSide.
constexpr long kDevelopFull = 1;
constexpr int kPreviewLongSide = 1920;

struct DevelopedImage {
    long format = CAMKIT_FORMAT_JPEG; // a 16-bit TIFF is a TIFF too, told apart by its bit depth
    LargeBytes data;
    long width = 0;
    long height = 0;
    long bitDepth = 8;
};

// The camera's development settings for a RAW file it has just received.
CAMKIT_RAWSettings DeriveRAWSettings(const std::string& iopCode, const std::vector<unsigned char>& raw);

// Develops the RAW file with the settings. lQuality is CAMKIT_ConvertRAWImage's development mode.
DevelopedImage DevelopImage(const CAMKIT_RAWSettings& settings, const std::vector<unsigned char>& raw,
                            long lQuality);

// The same for a file already read (or a picture made in memory).
DevelopedImage DevelopSentFile(const SentFile& file, const CAMKIT_RAWSettings& settings, long lQuality);

} // namespace camsim
