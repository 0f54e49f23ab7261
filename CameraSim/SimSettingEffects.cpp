#include "SimSettingEffects.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace camsim {

namespace {

// Output file type (lFileType): 7 JPEG, 9 TIFF 8 bits, 11 TIFF 16 bits, 18 HEIF; anything else
// gives a JPEG.
OutputKind OutputOf(long fileType) {
    switch (fileType) {
    case 9:
        return OutputKind::Tiff8;
    case 11:
        return OutputKind::Tiff16;
    case 18:
        return OutputKind::Heif;
    default:
        return OutputKind::Jpeg;
    }
}

// Image quality (lImageQuality): 6 SuperFine, 2 Fine, 3 Normal. The custom-slot codes 1, 4, 5 and 7
// are read as the qualities they stand for (1, 4 Fine; 5 Normal; 7 SuperFine); anything else is
// Fine.
//   SuperFine: JPEG 97, HEIF 90
//   Fine:      JPEG 92, HEIF 80
//   Normal:    JPEG 80, HEIF 65
void SetQuality(long quality, DevelopEffects& effects) {
    switch (quality) {
    case 6:
    case 7:
        effects.jpegQuality = 97;
        effects.heifQuality = 90;
        break;
    case 3:
    case 5:
        effects.jpegQuality = 80;
        effects.heifQuality = 65;
        break;
    default:
        effects.jpegQuality = 92;
        effects.heifQuality = 80;
        break;
    }
}

// Quality of the camera's previews (any development mode but 1).
constexpr int kPreviewJpegQuality = 85;

// Noise reduction (lNoiseReduction) is coded, not scaled: 0x5000 +4, 0x6000 +3, 0 +2, 0x1000 +1,
// 0x2000 0, 0x3000 -1, 0x4000 -2, 0x7000 -3, 0x8000 -4; another code is 0. Level 0 is the camera's
// standard smoothing (0.5); each step changes it by 1/8, so -4 switches it off and +4 doubles it.
double NoiseReductionOf(long code) {
    static constexpr std::pair<long, int> kLevels[] = {
        {0x5000, 4},  {0x6000, 3},  {0x0000, 2},  {0x1000, 1},  {0x2000, 0},
        {0x3000, -1}, {0x4000, -2}, {0x7000, -3}, {0x8000, -4},
    };
    int level = 0;
    for (const auto& [value, steps] : kLevels)
        if (value == code)
            level = steps;
    return 0.5 + 0.125 * level;
}

// White balance.
//   lWBShootCond 1: as shot (the multipliers the file records), whatever lWhiteBalance says.
//   lWBShootCond 2 (or any other value), by lWhiteBalance:
//     2 Auto                grey world over the picture
//     0x8020 Auto_White     grey world over the bright parts: whites come out white
//     0x8021 Auto_Ambience  half way between Auto and daylight: keeps some colour of the light
//     0x8007 Temperature    lWBColorTemp kelvin (2000 .. 15000; 0 or out of range: 5300 K)
//     4 Daylight 5300 K, 0x8006 Shade 7500 K, 6 Incand 3000 K
//     0x8001 FLight1 6500 K, 0x8002 FLight2 5000 K, 0x8003 FLight3 4000 K, each with green x0.92
//                           against the green cast of fluorescent light
//     8 UWater              7500 K with red x1.3, for the red that water absorbs
//     0x8008, 0x8009, 0x800A Custom1..3: the camera's three registered measurements, 6000 K, 4500 K
//                           and 3300 K
//     0 INVALID and unknown codes: as shot
//   The file's own multipliers stand for daylight (5300 K); a lower temperature makes the picture
//   bluer, a higher one warmer.
//   lWBShift_R, lWBShift_B (-9 .. 9): each step multiplies the channel by 2^(1/20); positive red is
//   redder, positive blue bluer.
WhiteBalanceEffect WhiteBalanceEffectOf(const CAMKIT_RAWSettings& s) {
    struct Preset {
        long code;
        double kelvin, redGain, greenGain;
    };
    static constexpr Preset kPresets[] = {
        {4, 5300, 1, 1},         {0x8006, 7500, 1, 1},    {6, 3000, 1, 1},   {0x8001, 6500, 1, 0.92},
        {0x8002, 5000, 1, 0.92}, {0x8003, 4000, 1, 0.92}, {8, 7500, 1.3, 1}, {0x8008, 6000, 1, 1},
        {0x8009, 4500, 1, 1},    {0x800A, 3300, 1, 1},
    };
    WhiteBalanceEffect wb;
    if (s.lWBShootCond != 1) {
        if (s.lWhiteBalance == 2)
            wb.mode = WhiteBalanceMode::Auto;
        else if (s.lWhiteBalance == 0x8020)
            wb.mode = WhiteBalanceMode::AutoWhite;
        else if (s.lWhiteBalance == 0x8021)
            wb.mode = WhiteBalanceMode::AutoAmbience;
        else if (s.lWhiteBalance == 0x8007) {
            wb.mode = WhiteBalanceMode::Kelvin;
            wb.kelvin = s.lWBColorTemp >= 2000 && s.lWBColorTemp <= 15000 ? double(s.lWBColorTemp) : 5300.0;
        }
        for (const Preset& preset : kPresets)
            if (preset.code == s.lWhiteBalance) {
                wb.mode = WhiteBalanceMode::Kelvin;
                wb.kelvin = preset.kelvin;
                wb.redGain = preset.redGain;
                wb.greenGain = preset.greenGain;
            }
    }
    const auto shift = [](long steps) { return std::exp2(std::clamp(steps, -9L, 9L) / 20.0); };
    wb.redShift = shift(s.lWBShift_R);
    wb.blueShift = shift(s.lWBShift_B);
    return wb;
}

// Tone styles (lToneStyle). Colour styles:
//   1 Terrane     standard: the plain tone curve, natural colour
//   2 Brilla      vivid: contrast +0.25, saturation 1.3
//   3 Mollina     soft: contrast -0.2, saturation 0.9
//   11 Patina     faded: contrast -0.1, saturation 0.7, blacks lifted 4 %, slightly warm
//   4 SALONhi     studio, crisp: contrast +0.15, saturation 1.05
//   5 SALONStd    studio, gentle: contrast -0.05, saturation 0.95
//   16 Cineva     cinema: flat (contrast -0.25), muted (0.8)
//   17 Archiva    documentary: hard (contrast +0.2), muted (0.75)
//   18 SilverLeaf bleach bypass: contrast +0.35, saturation 0.55
//   19 Memoria    nostalgic: contrast -0.1, saturation 0.85, blacks lifted 3 %, warm
//   20 Verida     lush: contrast +0.1, saturation 1.15
// Monochrome styles (R = G = B before toning), by the filter a black-and-white film shooter would
// use:
//   6 BW, 7 BYe (yellow filter: blue darker), 8 BR (red filter: blue and green darker), 9 BG (green
//   filter: red darker); 12 Granito, 13 GranitoYe, 14 GranitoR, 15 GranitoG are the same with a
//   harder, grittier curve; 10 Sepia is BW with warm toning.
// Unknown codes are Terrane.
ToneStyleEffect StyleOf(long code) {
    constexpr std::array<double, 3> kPlain = {0.299, 0.587, 0.114};
    constexpr std::array<double, 3> kYellow = {0.36, 0.58, 0.06};
    constexpr std::array<double, 3> kRed = {0.62, 0.33, 0.05};
    constexpr std::array<double, 3> kGreen = {0.22, 0.72, 0.06};
    struct Row {
        long code;
        ToneStyleEffect style;
    };
    // contrast, saturation, black lift, warmth, monochrome, filter, sepia
    static constexpr Row kStyles[] = {
        {2, {0.25, 1.3, 0, 0, false, kPlain, 0}},
        {3, {-0.2, 0.9, 0, 0, false, kPlain, 0}},
        {11, {-0.1, 0.7, 0.04, 0.01, false, kPlain, 0}},
        {4, {0.15, 1.05, 0, 0, false, kPlain, 0}},
        {5, {-0.05, 0.95, 0, 0, false, kPlain, 0}},
        {16, {-0.25, 0.8, 0, 0, false, kPlain, 0}},
        {17, {0.2, 0.75, 0, 0, false, kPlain, 0}},
        {18, {0.35, 0.55, 0, 0, false, kPlain, 0}},
        {19, {-0.1, 0.85, 0.03, 0.03, false, kPlain, 0}},
        {20, {0.1, 1.15, 0, 0, false, kPlain, 0}},
        {6, {0.1, 0, 0, 0, true, kPlain, 0}},
        {7, {0.1, 0, 0, 0, true, kYellow, 0}},
        {8, {0.1, 0, 0, 0, true, kRed, 0}},
        {9, {0.1, 0, 0, 0, true, kGreen, 0}},
        {12, {0.4, 0, 0, 0, true, kPlain, 0}},
        {13, {0.4, 0, 0, 0, true, kYellow, 0}},
        {14, {0.4, 0, 0, 0, true, kRed, 0}},
        {15, {0.4, 0, 0, 0, true, kGreen, 0}},
        {10, {0.05, 0, 0, 0, true, kPlain, 9}},
    };
    for (const Row& row : kStyles)
        if (row.code == code)
            return row.style;
    return {};
}

// Grain (lGrainEffect, the camera's combined code): 2 weak small, 3 strong small, 4 weak large,
// 5 strong large; 1, 6, 7 and others off. Weak grain has a 2.5 % amplitude, strong 5 %; large
// grain is twice the size.
void SetGrain(long code, DevelopEffects& effects) {
    effects.grainAmount = code == 2 || code == 4 ? 0.025 : code == 3 || code == 5 ? 0.05 : 0.0;
    effects.grainLarge = code == 4 || code == 5;
}

// OFF / WEAK / STRONG settings (1, 2, 3) as 0, 1, 2.
int Strength(long code) {
    return code == 2 ? 1 : code == 3 ? 2 : 0;
}

} // namespace

DevelopEffects EffectsOf(const CAMKIT_RAWSettings& s, bool preview) {
    DevelopEffects e;
    if (preview) {
        e.output = OutputKind::Jpeg;
        e.jpegQuality = kPreviewJpegQuality;
    } else {
        e.output = OutputOf(s.lFileType);
        SetQuality(s.lImageQuality, e);
    }
    // Colour space (lColorSpace): 2 Adobe RGB, anything else sRGB.
    e.colourSpace = s.lColorSpace == 2 ? ColourSpace::AdobeRGB : ColourSpace::sRGB;
    // Image size (lImageSize): see ImageSizeOf. Digital tele-converter (lDigitalTeleConv): 1 on.
    e.imageSize = s.lImageSize;
    e.teleConverter = s.lDigitalTeleConv == 1;

    e.whiteBalance = WhiteBalanceEffectOf(s);

    // Exposure bias (lExposureBias): ten per third of a stop, -150 .. 150; the light doubles per stop.
    e.exposureGain = std::exp2(std::clamp(s.lExposureBias, -150L, 150L) / 30.0);
    // Dynamic range (lDynamicRange, per cent: 100, 200, 400, and 800 for an HDR shot): the scene
    // range above white that the highlight shoulder takes in, so that highlights keep detail
    // instead of clipping. Other values are 100.
    const long range = s.lDynamicRange;
    e.rangeExpansion = range == 200 || range == 400 || range == 800 ? double(range) / 100 : 1.0;
    // Wide dynamic range (lWideDynamicRange 0 .. 3): each level takes in half as much range again
    // (x1.5, x2, x2.5) and lifts the shadows.
    const long wide = std::clamp(s.lWideDynamicRange, 0L, 3L);
    e.rangeExpansion *= 1 + 0.5 * double(wide);
    e.shadowLift = 0.05 * double(wide);
    // Highlight and shadow tone (ten per step, +40 .. -20).
    e.highlightTone = std::clamp(s.lHighLightTone, -20L, 40L) / 10.0;
    e.shadowTone = std::clamp(s.lShadowTone, -20L, 40L) / 10.0;

    e.style = StyleOf(s.lToneStyle);
    // Monochrome tone (lBlackImageTone, warm + / cool -) and monochrome colour
    // (lMonochromaticColor_RG, red + / green -), ten per step -180 .. 180; they tint the monochrome
    // styles only.
    if (e.style.monochrome) {
        e.monoWarmCool = std::clamp(s.lBlackImageTone, -180L, 180L) / 10.0 + e.style.sepia;
        e.monoRedGreen = std::clamp(s.lMonochromaticColor_RG, -180L, 180L) / 10.0;
    }
    // Colour (lColorMode, ten per step -40 .. 40): each step changes saturation by 1/8.
    e.saturation = 1 + 0.125 * std::clamp(s.lColorMode, -40L, 40L) / 10.0;
    // Colour depth (lColorLustreEffect) and blue colour depth (lColorLustreBlue): weak and strong
    // darken saturated colours (blues only for the latter) by up to 12 % and 24 %.
    e.colourDepth = 0.12 * Strength(s.lColorLustreEffect);
    e.blueDepth = 0.12 * Strength(s.lColorLustreBlue);

    // Sharpness (lSharpness, ten per step -40 .. 40): the camera's standard unsharp mask of 0.4,
    // 0.25 per step; below -1.6 steps it turns into softening. Lens diffraction optimisation
    // (lOAQMode 1 on) adds 0.3 to restore the detail that diffraction takes.
    e.sharpening = 0.4 + 0.25 * std::clamp(s.lSharpness, -40L, 40L) / 10.0 + (s.lOAQMode == 1 ? 0.3 : 0.0);
    e.noiseReduction = NoiseReductionOf(s.lNoiseReduction);
    // Clarity (lClarity, ten per step -50 .. 50): local contrast of 0.15 per step.
    e.clarity = 0.15 * std::clamp(s.lClarity, -50L, 50L) / 10.0;
    // Smooth skin (lSmoothSkinEffect weak, strong) smooths the fine detail of skin tones by 0.5 or
    // 1.0; the portrait enhancer (lPortraitEnhancer 2 soft, 3 medium, 4 hard) adds 0.25 per level
    // and brightens skin by 1.5 % per level.
    const long portrait = std::clamp(s.lPortraitEnhancer, 1L, 4L) - 1;
    e.skinSmoothing = 0.5 * Strength(s.lSmoothSkinEffect) + 0.25 * double(portrait);
    e.skinBrightening = 0.015 * double(portrait);
    SetGrain(s.lGrainEffect, e);
    return e;
}

// The image-size table. A code is a size class and an aspect:
//   aspects: 1-3 3:2, 16:9, 1:1; 4-6 and 7-9 the same; 10-13, 14-17 and 18-21 4:3, 65:24, 5:4,
//   7:6; 22-27 3:4 and 17:6 in pairs; PRINTO_MINI (28) 3:4, PRINTO_SQ (29) 1:1, PRINTO_WIDE (30) 3:2.
//   classes: L is the largest centred area of that aspect in the frame; M is L scaled by 1/sqrt(2)
//   (half the pixels); S is L scaled by 1/2 (a quarter of the pixels). The three instant-print
//   formats are S sizes.
// An unknown code delivers the whole frame. Sizes round to the nearest pixel, at least 1.
namespace {

struct SizeCode {
    int aspectW, aspectH;
    double scale;
};

constexpr double kL = 1.0;
constexpr double kM = 0.70710678118654752;
constexpr double kS = 0.5;

bool SizeCodeOf(long code, SizeCode& out) {
    static constexpr SizeCode kTable[30] = {
        {3, 2, kS},   {16, 9, kS}, {1, 1, kS},   {3, 2, kM}, {16, 9, kM},  {1, 1, kM},
        {3, 2, kL},   {16, 9, kL}, {1, 1, kL},   {4, 3, kS}, {65, 24, kS}, {5, 4, kS},
        {7, 6, kS},   {4, 3, kL},  {65, 24, kL}, {5, 4, kL}, {7, 6, kL},   {4, 3, kM},
        {65, 24, kM}, {5, 4, kM},  {7, 6, kM},   {3, 4, kL}, {17, 6, kL},  {3, 4, kM},
        {17, 6, kM},  {3, 4, kS},  {17, 6, kS},  {3, 4, kS}, {1, 1, kS},   {3, 2, kS},
    };
    if (code < 1 || code > 30)
        return false;
    out = kTable[code - 1];
    return true;
}

// The largest centred area of an aspect inside the frame.
cv::Rect LargestArea(int aspectW, int aspectH, cv::Size frame) {
    int width = frame.width;
    int height = frame.height;
    if (int64_t(frame.width) * aspectH > int64_t(frame.height) * aspectW)
        width = int(std::lround(double(frame.height) * aspectW / aspectH));
    else
        height = int(std::lround(double(frame.width) * aspectH / aspectW));
    width = std::clamp(width, 1, frame.width);
    height = std::clamp(height, 1, frame.height);
    return {(frame.width - width) / 2, (frame.height - height) / 2, width, height};
}

} // namespace

cv::Size ImageSizeOf(long code, cv::Size frame) {
    SizeCode size;
    if (!SizeCodeOf(code, size))
        return frame;
    const cv::Rect area = LargestArea(size.aspectW, size.aspectH, frame);
    return {std::max(1, int(std::lround(area.width * size.scale))),
            std::max(1, int(std::lround(area.height * size.scale)))};
}

cv::Rect ImageAreaOf(long code, cv::Size frame, bool teleConverter) {
    SizeCode size;
    cv::Rect area = SizeCodeOf(code, size) ? LargestArea(size.aspectW, size.aspectH, frame)
                                           : cv::Rect(0, 0, frame.width, frame.height);
    if (teleConverter) {
        const int width = std::max(1, area.width / 2);
        const int height = std::max(1, area.height / 2);
        area = {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
    }
    return area;
}

// The Planckian locus (Kim et al. cubic fit, 1667 .. 25000 K) to XYZ and on to linear sRGB.
cv::Vec3d LightColourOf(double kelvin) {
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    const double y = t <= 2222   ? -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683
                     : t <= 4000 ? -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867
                                 : 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    const double X = x / y, Y = 1.0, Z = (1 - x - y) / y;
    const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
    return {std::max(r, 1e-3) / g, 1.0, std::max(b, 1e-3) / g};
}

} // namespace camsim
