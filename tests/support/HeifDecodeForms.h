// HEIFs whose decode a guard has to count in full, and honest files of the same forms: pictures
// coded as the simulated camera codes them, or by libheif itself, put together by the test box
// builder. Each hostile form costs more at any size; here they are sized for an allocation limit of
// kHeifFormsLimitMegabytes, within which every picture they state fits, and are made in seconds.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HeifBoxBuilder.h"
#include "HeifLibheif.h"
#include "HevcTrailingPicture.h"
#include "SimHeif.h"

namespace testsupport {

inline constexpr int kHeifFormsLimitMegabytes = 2;

struct HeifForm {
    std::string name;
    std::vector<uint8_t> bytes;
    // Hostile: no picture; honest: the picture libheif decodes.
    bool hostile = true;
    // The form is the inner JPEG item of a small camera HEIF, which is the file.
    bool inner = false;
};

namespace heifforms {

using heiftest::Bytes;

// The NAL units of an "hvcC" box, each after a length of 4 bytes as in an item's data.
inline Bytes ConfigurationUnits(const Bytes& hvcC) {
    // Box header, 22 bytes of fields, the number of arrays; each array: its kind and its units,
    // each unit after a length of 2 bytes.
    size_t at = 8 + 22;
    Bytes units;
    const auto u16 = [&hvcC](size_t where) { return size_t(hvcC.at(where)) << 8 | hvcC.at(where + 1); };
    const size_t arrays = hvcC.at(at++);
    for (size_t array = 0; array < arrays; ++array) {
        const size_t count = u16(at + 1);
        at += 3;
        for (size_t unit = 0; unit < count; ++unit) {
            const size_t length = u16(at);
            heiftest::Put32(units, length);
            units.insert(units.end(), hvcC.begin() + std::ptrdiff_t(at + 2),
                         hvcC.begin() + std::ptrdiff_t(at + 2 + length));
            at += 2 + length;
        }
    }
    return units;
}

inline camsim::HeifCodedPicture Picture(int width, int height, const cv::Scalar& colour) {
    return camsim::HeifCodePicture(cv::Mat(height, width, CV_8UC3, colour), 60);
}

inline Bytes Ispe(cv::Size size) {
    return heiftest::Ispe(uint32_t(size.width), uint32_t(size.height));
}

// One coded item of this configuration and data, stating `stated` or no size.
inline Bytes CodedFile(const Bytes& hvcC, const Bytes& data, std::optional<cv::Size> stated) {
    heiftest::HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", data}};
    recipe.properties = {hvcC};
    recipe.associations = {{1, {0x81}}};
    if (stated) {
        recipe.properties.push_back(Ispe(*stated));
        recipe.associations[0].associations.push_back(2);
    }
    return heiftest::BuildHeif(recipe);
}

// A grid of rows x columns references to one tile item stating `tile`, laid out over `canvas`.
inline Bytes GridFile(const Bytes& hvcC, const Bytes& data, cv::Size tile, int rows, int columns,
                      cv::Size canvas) {
    heiftest::HeifRecipe recipe;
    recipe.items = {{1, "grid", "",
                     heiftest::GridData(uint32_t(canvas.width), uint32_t(canvas.height), uint8_t(rows),
                                        uint8_t(columns))},
                    {2, "hvc1", "", data}};
    recipe.properties = {Ispe(canvas), hvcC, Ispe(tile)};
    recipe.associations = {{1, {1}}, {2, {0x82, 3}}};
    recipe.iref = heiftest::DimgIref({{1, std::vector<uint32_t>(size_t(rows) * size_t(columns), 2)}});
    return heiftest::BuildHeif(recipe);
}

// A coded picture with an alpha image that states the picture's size and codes `alpha`.
inline Bytes AlphaFile(const camsim::HeifCodedPicture& picture, const camsim::HeifCodedPicture& alpha) {
    heiftest::HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", picture.data}, {2, "hvc1", "", alpha.data}};
    recipe.properties = {picture.hvcC, Ispe(picture.size), alpha.hvcC,
                         heiftest::AuxC("urn:mpeg:hevc:2015:auxid:1")};
    recipe.associations = {{1, {0x81, 2}}, {2, {0x83, 2, 4}}};
    recipe.iref = heiftest::Iref({{"auxl", 2, {1}}});
    return heiftest::BuildHeif(recipe);
}

} // namespace heifforms

// Made once a process: the coded pictures take a while to encode.
inline const std::vector<HeifForm>& HeifDecodeForms() {
    static const std::vector<HeifForm> forms = [] {
        using namespace heifforms;
        const cv::Scalar blue(160, 90, 40);
        // 2048 x 2048 is four times what the limit lets a picture have.
        const camsim::HeifCodedPicture large = Picture(2048, 2048, blue);
        const camsim::HeifCodedPicture wide = Picture(2048, 64, blue);
        const camsim::HeifCodedPicture wideTile = Picture(1024, 64, blue);
        const camsim::HeifCodedPicture medium = Picture(256, 256, cv::Scalar(40, 160, 90));
        const camsim::HeifCodedPicture small = Picture(64, 64, cv::Scalar(40, 90, 160));
        const Bytes largeInData = heiftest::Concat({ConfigurationUnits(large.hvcC), large.data});
        const Bytes hiddenSets = CodedFile(wide.hvcC, largeInData, wide.size);

        heiftest::LibheifFile withAlpha;
        withAlpha.width = 256;
        withAlpha.alpha = true;
        withAlpha.gridWrapper = false;
        heiftest::LibheifFile deep;
        deep.bitDepth = 10;
        deep.fullChroma = true;
        deep.gridWrapper = false;

        std::vector<HeifForm> out = {
            // States and configures 2048 x 64, its data carry the parameter sets of 2048 x 2048.
            {"parameter-sets-in-data", hiddenSets},
            {"parameter-sets-in-tile-data",
             GridFile(wideTile.hvcC, largeInData, wideTile.size, 1, 2, {2048, 64})},
            // 16 references to a tile stating 64 x 64 and coding 256 x 256.
            {"tile-coded-larger", GridFile(medium.hvcC, medium.data, {64, 64}, 4, 4, {256, 256})},
            // 576 references to a tile stating 8 x 8 and coding 64 x 64, the block it fills up:
            // more coded pixels than four pictures of the limit, for a canvas of 192 x 192.
            {"tile-named-576-times", GridFile(small.hvcC, small.data, {8, 8}, 24, 24, {192, 192})},
            {"tile-named-64-times", GridFile(small.hvcC, small.data, small.size, 8, 8, {512, 512}), false},
            {"grid-2x2", GridFile(small.hvcC, small.data, small.size, 2, 2, {128, 128}), false},
            // An alpha image stating the picture's 2048 x 64 and coding 2048 x 2048.
            {"alpha-coded-larger", AlphaFile(wide, large)},
            {"alpha-of-own-size", heiftest::WriteWithLibheif(withAlpha), false},
            {"full-chroma-10-bit", heiftest::WriteWithLibheif(deep), false},
            {"several-pictures",
             CodedFile(medium.hvcC, heiftest::Concat({medium.data, medium.data, medium.data, medium.data}),
                       medium.size)},
            {"no-stated-size", CodedFile(small.hvcC, small.data, std::nullopt)},
        };
        // The encoder's IDR picture as a trailing (1, 0), broken-link (16) or clean random-access (21)
        // picture naming 16 references: the guard counts one picture, the decoder makes 17.
        const auto namingReferences = [](const camsim::HeifCodedPicture& picture, unsigned type) {
            const heiftest::RewrittenPicture rewritten =
                heiftest::AsPictureNamingReferences(ConfigurationUnits(picture.hvcC), picture.data, type);
            return camsim::HeifCodedPicture{rewritten.hvcC, rewritten.data, picture.size};
        };
        for (unsigned type : {1u, 0u, 16u, 21u}) {
            const camsim::HeifCodedPicture picture = namingReferences(medium, type);
            out.push_back({"picture-of-type-" + std::to_string(type) + "-naming-references",
                           CodedFile(picture.hvcC, picture.data, picture.size)});
        }
        const camsim::HeifCodedPicture trailingTile = namingReferences(small, 1);
        out.push_back({"tile-naming-references",
                       GridFile(trailingTile.hvcC, trailingTile.data, small.size, 2, 2, {128, 128})});
        out.push_back({"alpha-naming-references", AlphaFile(medium, namingReferences(medium, 1))});
        const camsim::Bytes camera =
            camsim::HeifFile(cv::Mat(64, 64, CV_8UC3, blue), 60, {},
                             camsim::Bytes(hiddenSets.begin(), hiddenSets.end()), {2048, 64});
        out.push_back({"inner-jpeg-parameter-sets-in-data", {camera.begin(), camera.end()}, true, true});
        return out;
    }();
    return forms;
}

} // namespace testsupport
