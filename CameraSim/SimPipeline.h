// The simulated camera's image processor: from the linear picture of a RAW file to the finished
// picture, ready to encode.
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "SimSettingEffects.h"
#include "SimSource.h"

namespace camsim {

// Develops a picture: framing and size, demosaic, white balance, exposure and tone, style and
// colour, then noise reduction and sharpening, clarity and grain. fitWithin, when not empty, is a
// box the result is scaled down into (previews). The result is BGR, encoded for the effects'
// colour space, with 8 or 16 bits per channel (depth CV_8U or CV_16U).
cv::Mat DevelopPicture(const SourcePicture& source, const DevelopEffects& effects, cv::Size fitWithin,
                       int depth);

// The white-balance multipliers (R, G, B) that the effects give for a picture; linear is its framed
// linear data (BGR, any size), which the automatic modes look at. Green's multiplier is 1, so that
// a change of balance changes the colours and leaves the brightness.
std::array<double, 3> WhiteBalanceOf(const WhiteBalanceEffect& effect, const SourcePicture& source,
                                     const cv::Mat& linear);

// The colour of the 2 x 2 cell position (0 red, 1 green, 2 blue) of a colour arrangement.
int MosaicColourAt(int cfa, int x, int y);

} // namespace camsim
