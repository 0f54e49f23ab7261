// What the simulated camera's image processor makes of a RAW file: the settings it proposes for the
// file and the images it develops from it.
#pragma once

#include <string>
#include <vector>

#include "CAMKITAPI.h"

namespace camsim {

struct DevelopedImage {
    long format = CAMKIT_FORMAT_JPEG;
    std::vector<unsigned char> data;
    long width = 0;
    long height = 0;
    long bitDepth = 8;
};

// The camera's development settings for a RAW file it has just received.
CAMKIT_RAWSettings DeriveRAWSettings(const std::string& iopCode, const std::vector<unsigned char>& raw);

// Develops the RAW file with the settings. lQuality is CAMKIT_ConvertRAWImage's development mode.
DevelopedImage DevelopImage(const CAMKIT_RAWSettings& settings, const std::vector<unsigned char>& raw,
                            long lQuality);

} // namespace camsim
