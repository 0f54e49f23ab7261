// Helpers of the tests of the simulated camera's development: pictures made in memory or by the
// RAW generator, developments, and the statistics the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RawGen.h"
#include "SimDevelop.h"
#include "SimPipeline.h"
#include "SimSettingEffects.h"

namespace simtest {

using camsim::DevelopedImage;
using camsim::SentFile;

// Linear light R, G, B (1 = white) at a sample position.
using Scene = std::function<cv::Vec3d(int x, int y)>;

constexpr double kBlack = 256;
constexpr double kWhite = 16383;

// A 14-bit mosaic (red top-left) of a scene as the sensor saw it, with Gaussian noise of the given
// part of white; its own white balance is neutral.
inline SentFile Mosaic(int width, int height, const Scene& scene, double noise = 0, int cfa = 0) {
    SentFile file;
    file.picture.data.create(height, width, CV_16UC1);
    file.picture.cfa = cfa;
    file.picture.black = kBlack;
    file.picture.white = kWhite;
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, noise * (kWhite - kBlack));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const cv::Vec3d rgb = scene(x, y);
            const double value = rgb[camsim::MosaicColourAt(cfa, x, y)];
            const double sample =
                kBlack + std::clamp(value, 0.0, 1.0) * (kWhite - kBlack) + (noise > 0 ? gauss(random) : 0);
            file.picture.data.at<uint16_t>(y, x) =
                uint16_t(std::clamp(std::lround(sample), 0L, long(kWhite)));
        }
    return file;
}

inline Scene Uniform(cv::Vec3d rgb) {
    return [rgb](int, int) { return rgb; };
}

// The camera's proposal for a file, as shot.
inline CAMKIT_RAWSettings Settings() {
    return camsim::DeriveRAWSettings("IOP-TEST", {});
}

// The developed picture itself, 16 bits, before any encoding.
inline cv::Mat Picture(const SentFile& file, const CAMKIT_RAWSettings& settings) {
    return camsim::DevelopPicture(file.picture, camsim::EffectsOf(settings, false), {}, CV_16U);
}

// A delivered JPEG or TIFF decoded as it is stored (not turned by its orientation).
inline cv::Mat Decoded(const DevelopedImage& image) {
    const cv::Mat encoded(1, int(image.data.size()), CV_8UC1, const_cast<unsigned char*>(image.data.data()));
    return cv::imdecode(encoded, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
}

inline rawgen::Bytes BytesOf(const DevelopedImage& image) {
    return rawgen::Bytes(image.data.begin(), image.data.end());
}

// Channel means (B, G, R) of a region, as parts of the full scale.
inline cv::Vec3d MeanOf(const cv::Mat& picture, cv::Rect region = {}) {
    const cv::Mat part = region.area() > 0 ? picture(region) : picture;
    const double scale = picture.depth() == CV_16U ? 65535.0 : 255.0;
    const cv::Scalar mean = cv::mean(part);
    return {mean[0] / scale, mean[1] / scale, mean[2] / scale};
}

// Standard deviation of the green channel of a region, as a part of the full scale.
inline double SpreadOf(const cv::Mat& picture, cv::Rect region = {}) {
    const cv::Mat part = region.area() > 0 ? picture(region) : picture;
    cv::Scalar mean, deviation;
    cv::meanStdDev(part, mean, deviation);
    return deviation[1] / (picture.depth() == CV_16U ? 65535.0 : 255.0);
}

inline double LinearFromSRGB(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Mean linear luminance of an sRGB picture's region.
inline double LinearLuminanceOf(const cv::Mat& picture, cv::Rect region = {}) {
    const cv::Mat part = region.area() > 0 ? picture(region) : picture;
    const double scale = picture.depth() == CV_16U ? 65535.0 : 255.0;
    double sum = 0;
    for (int y = 0; y < part.rows; ++y)
        for (int x = 0; x < part.cols; ++x) {
            double bgr[3];
            for (int c = 0; c < 3; ++c)
                bgr[c] = LinearFromSRGB(
                    (part.depth() == CV_16U ? part.at<cv::Vec3w>(y, x)[c] : part.at<cv::Vec3b>(y, x)[c]) /
                    scale);
            sum += 0.0722 * bgr[0] + 0.7152 * bgr[1] + 0.2126 * bgr[2];
        }
    return sum / double(part.total());
}

// Saturation of a colour: its spread of channels.
inline double ChromaOf(const cv::Vec3d& bgr) {
    return std::max({bgr[0], bgr[1], bgr[2]}) - std::min({bgr[0], bgr[1], bgr[2]});
}

// The middle of a picture, a quarter of each side.
inline cv::Rect Middle(const cv::Mat& picture) {
    return {picture.cols * 3 / 8, picture.rows * 3 / 8, std::max(1, picture.cols / 4),
            std::max(1, picture.rows / 4)};
}

// A file made by the RAW generator.
inline rawgen::OrwFile Generated(int width, int height, rawgen::Scene scene = rawgen::Scene::Chart,
                                 uint16_t orientation = 1) {
    rawgen::OrwRecipe recipe;
    recipe.width = uint32_t(width);
    recipe.height = uint32_t(height);
    recipe.scene = scene;
    recipe.orientation = orientation;
    return rawgen::GenerateOrw(recipe);
}

// A generated file of one flat sRGB colour.
inline rawgen::OrwFile GeneratedFlat(int width, int height, cv::Vec3b rgb) {
    rawgen::OrwRecipe recipe;
    recipe.width = uint32_t(width);
    recipe.height = uint32_t(height);
    recipe.scene = rawgen::Scene::Image;
    rawgen::SourceImage source;
    source.width = source.height = 2;
    for (int i = 0; i < 4; ++i)
        source.rgb.insert(source.rgb.end(), {rgb[0], rgb[1], rgb[2]});
    recipe.source = source;
    return rawgen::GenerateOrw(recipe);
}

inline DevelopedImage DevelopFile(const rawgen::OrwFile& file, const CAMKIT_RAWSettings& settings,
                                  long mode = camsim::kDevelopFull) {
    return camsim::DevelopImage(settings, file.bytes, mode);
}

} // namespace simtest
