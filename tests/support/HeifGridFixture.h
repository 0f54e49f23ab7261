// A HEIF of a few hundred bytes that claims a 20480 x 20480 picture: a grid of 5 x 5 cells that
// all name one 64 x 64 coded picture, written by the simulated camera's box writer. Decoded
// whole, it asks for gigabytes. With `stated`, the grid item states that size instead.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "SimHeif.h"

namespace testsupport {

inline std::vector<uint8_t> HugeHeifGrid(cv::Size stated = {}) {
    const camsim::Bytes grid = camsim::HeifGridFile(cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 90, 160)), 60,
                                                    {20480, 20480}, {5, 5}, stated);
    return {grid.begin(), grid.end()};
}

} // namespace testsupport
