// What each value of the camera's development settings does to the picture. The codes are those of
// the camera record (CAMKIT_RAWSettings); this file turns one record into the numbers the image
// processor works with. Every choice of effect is written down beside its code in the .cpp file.
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "CAMKITAPI.h"

namespace camsim {

enum class OutputKind { Jpeg, Tiff8, Tiff16, Heif };
enum class ColourSpace { sRGB, AdobeRGB };

// How the white balance is found; the multipliers follow from the picture for the automatic modes.
enum class WhiteBalanceMode { AsShot, Auto, AutoWhite, AutoAmbience, Kelvin };

struct WhiteBalanceEffect {
    WhiteBalanceMode mode = WhiteBalanceMode::AsShot;
    double kelvin = 5300; // Kelvin mode: the colour temperature of the light to neutralise
    double redGain = 1.0; // extra factors of a mode (underwater red, fluorescent green)
    double greenGain = 1.0;
    double redShift = 1.0; // the R/B fine tuning, as channel factors
    double blueShift = 1.0;
};

struct ToneStyleEffect {
    double contrast = 0;   // S-curve strength; negative flattens
    double saturation = 1; // colour styles
    double blackLift = 0;  // faded blacks
    double warmth = 0;     // colour styles: red up and blue down in the mid-tones
    bool monochrome = false;
    std::array<double, 3> monoWeights = {0.299, 0.587, 0.114}; // R, G, B through the filter
    double sepia = 0; // built-in warm toning of the sepia style, in tone steps
};

struct DevelopEffects {
    // Output
    OutputKind output = OutputKind::Jpeg;
    int jpegQuality = 92;
    int heifQuality = 80;
    ColourSpace colourSpace = ColourSpace::sRGB;

    // Framing: the size code's aspect and class, and the tele-converter's 2x centre crop
    long imageSize = 7;
    bool teleConverter = false;

    WhiteBalanceEffect whiteBalance;

    // Exposure and tone
    double exposureGain = 1;   // linear factor
    double rangeExpansion = 1; // how much scene range above white the highlights take in (1, 2, 4, 8)
    double shadowLift = 0;     // wide dynamic range
    double highlightTone = 0;  // steps, +4 .. -2; positive: brighter, harder highlights
    double shadowTone = 0;     // steps, +4 .. -2; positive: deeper, harder shadows
    ToneStyleEffect style;
    double monoWarmCool = 0; // steps, +18 warm .. -18 cool (monochrome styles)
    double monoRedGreen = 0; // steps, +18 red .. -18 green (monochrome styles)
    double saturation = 1;   // colour setting on top of the style
    double colourDepth = 0;  // darkening of saturated colours
    double blueDepth = 0;    // the same for blues only

    // Detail
    double sharpening = 0;     // unsharp-mask amount on edges; negative softens
    double noiseReduction = 0; // 0 .. 1, smoothing of small fluctuations
    double clarity = 0;        // local contrast amount; negative softens
    double skinSmoothing = 0;  // 0 .. 1.5 on skin tones
    double skinBrightening = 0;
    double grainAmount = 0; // 0 off
    bool grainLarge = false;
};

// The effects of a camera record. Previews are always JPEGs of the camera's preview quality.
// lStructVer, strIOPCode and lShootCondition leave the picture alone: the camera keeps no shot
// settings other than those it proposed when the file arrived, so a record developed "with the
// shooting conditions" and one developed "with these settings" give the same picture.
DevelopEffects EffectsOf(const CAMKIT_RAWSettings& settings, bool preview);

// The image-size table. frame is the full picture the sensor (or the embedded preview) gives;
// the result is the size of the delivered image for the code.
cv::Size ImageSizeOf(long code, cv::Size frame);

// The part of the frame that the delivered image shows: the size code's aspect, centred, and with
// the tele-converter the middle half of that in each direction.
cv::Rect ImageAreaOf(long code, cv::Size frame, bool teleConverter);

// The linear sRGB colour (green 1) of the light of a colour temperature.
cv::Vec3d LightColourOf(double kelvin);

} // namespace camsim
