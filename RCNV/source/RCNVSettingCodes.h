// Value codes of the development settings that the capability queries and the rejected-setting
// rules test, and the groups of codes they test for.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace RCNVCode {

constexpr long kOn = 1; // OpticAcuity, digital tele-converter, white balance as shot
constexpr long kOff = 2;

constexpr long kFileTypeJPEG = 7;
constexpr long kFileTypeTIFF = 9;
constexpr long kFileTypeTIFF16 = 11;
constexpr long kFileTypeHEIF = 18;

constexpr long kColorSpaceSRGB = 1;
constexpr long kColorSpaceAdobeRGB = 2;

constexpr long kGrainEffectOff = 1;
constexpr long kToneStyleSepia = 10;
constexpr long kHDRHighest = 4; // "800PLUS"

constexpr long kImageSizeL3x2 = 7;
constexpr long kImageSizeM3x2 = 4;

// Bits of the crop-mode scope: the size fixed to L3x2; medium sizes only; medium sizes and no
// highlight or shadow tone.
constexpr long kCropFixedL3x2 = 1;
constexpr long kCropMedium = 2;
constexpr long kCropMediumNoTones = 4;

inline bool IsIn(long value, std::initializer_list<long> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

inline bool IsTIFF(long fileType) {
    return fileType == kFileTypeTIFF || fileType == kFileTypeTIFF16;
}

// Black-and-white and monochrome-film tone styles; sepia is not among them.
inline bool IsMonochrome(long toneStyle) {
    return IsIn(toneStyle, {6, 7, 8, 9, 12, 13, 14, 15});
}

// The medium sizes a cropped image may have (M3x4 and M17x6 are not among them).
inline bool IsCropMediumSize(long imageSize) {
    return IsIn(imageSize, {4, 5, 6, 18, 19, 20, 21});
}

// Instant-print sizes, made as JPEG only.
inline bool IsInstantPrintSize(long imageSize) {
    return IsIn(imageSize, {28, 29, 30});
}

} // namespace RCNVCode
