// A HEIF of a few hundred bytes that claims a 20480 x 20480 picture: a grid of 5 x 5 cells that
// all name one 64 x 64 coded picture, written by the simulated camera's box writer. Decoded
// whole, it asks for gigabytes. With `stated`, the grid item states that size instead.
// And HEIFs that state less than they decode to, or nothing at all.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SimHeif.h"

namespace testsupport {

inline std::vector<uint8_t> HugeHeifGrid(cv::Size stated = {}) {
    const camsim::Bytes grid = camsim::HeifGridFile(cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 90, 160)), 60,
                                                    {20480, 20480}, {5, 5}, stated);
    return {grid.begin(), grid.end()};
}

// The name of the file whose inner JPEG item holds a lying grid; the file itself is small.
inline constexpr const char* kInnerGrid = "inner-jpeg-grid";

struct NamedHeif {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Files whose primary image decodes to gigabytes: grids and overlays that state no size or one row
// for a canvas of 20480 x 20480 or more, and a small HEIF whose inner JPEG item holds the first grid.
inline const std::vector<NamedHeif>& LyingHeifGrids() {
    static const std::vector<NamedHeif> files = [] {
        const auto tile = [] { return cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 90, 160)); };
        const cv::Size huge(20480, 20480);
        const cv::Size row(20480, 1);
        const camsim::Bytes sizeless = camsim::HeifGridFile(tile(), 60, huge, {10, 10}, std::nullopt);
        const std::pair<std::string, camsim::Bytes> made[] = {
            {"grid-no-size", sizeless},
            {"overlay-no-size", camsim::HeifOverlayFile(tile(), 60, {32767, 32767}, std::nullopt)},
            {"grid-one-row", camsim::HeifGridFile(tile(), 60, huge, {10, 10}, row)},
            {"overlay-one-row", camsim::HeifOverlayFile(tile(), 60, huge, row)},
            {kInnerGrid, camsim::HeifFile(tile(), 60, {}, sizeless, huge)},
        };
        std::vector<NamedHeif> out;
        for (const auto& [name, bytes] : made)
            out.push_back({name, {bytes.begin(), bytes.end()}});
        return out;
    }();
    return files;
}

// The grids and overlays above, and one coded picture of 8192 x 8192 that states no size or one
// row. Made once a process: the coded pictures take a while to encode.
inline const std::vector<NamedHeif>& LyingHeifFiles() {
    static const std::vector<NamedHeif> files = [] {
        std::vector<NamedHeif> out = LyingHeifGrids();
        const auto large = [] { return cv::Mat(8192, 8192, CV_8UC3, cv::Scalar(40, 90, 160)); };
        for (const auto& [name, claimed] :
             {std::pair<std::string, std::optional<cv::Size>>{"coded-no-size", {}},
              {"coded-one-row", cv::Size(8192, 1)}}) {
            const camsim::Bytes bytes = camsim::HeifCodedFile(large(), 60, claimed);
            out.push_back({name, {bytes.begin(), bytes.end()}});
        }
        return out;
    }();
    return files;
}

} // namespace testsupport
