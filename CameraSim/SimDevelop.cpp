/*
 * Proposes development settings for a RAW file and develops the file into a JPEG, TIFF or HEIF
 * image. DevelopImage reads the bytes into a SentFile and leaves the rest to DevelopSentFile,
 * which translates the settings into effects, renders one picture and encodes it in the format the
 * effects name. Nothing is kept between calls.
 */
#include "SimDevelop.h"

#include <cstring>

#include "SimEncode.h"
#include "SimHeif.h"
#include "SimPipeline.h"
#include "SimSettingEffects.h"

namespace camsim {

namespace {

constexpr long kStructVer = 0x0100;

DevelopedImage Delivered(long format, LargeBytes data, cv::Size size, long bitDepth) {
    DevelopedImage image;
    image.format = format;
    image.data = std::move(data);
    image.width = size.width;
    image.height = size.height;
    image.bitDepth = bitDepth;
    return image;
}

} // namespace

// Only the tone style comes from the file and the IOP code from the caller; all other settings are
// fixed.
CAMKIT_RAWSettings DeriveRAWSettings(const std::string& iopCode, const std::vector<unsigned char>& raw) {
    CAMKIT_RAWSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.lStructVer = kStructVer;
    // Copying one byte less than the buffer keeps the last zero from the memset, so a long code is
    // cut but still terminated.
    std::strncpy(settings.strIOPCode, iopCode.c_str(), sizeof settings.strIOPCode - 1);
    settings.lShootCondition = 1;
    settings.lFileType = CAMKIT_FORMAT_JPEG;
    settings.lImageSize = 7;
    settings.lImageQuality = 2;
    settings.lExposureBias = 0;
    settings.lDynamicRange = 100;
    settings.lWideDynamicRange = 0;
    settings.lToneStyle = ReadRawFacts(raw.data(), raw.size()).toneStyle;
    settings.lBlackImageTone = 0;
    settings.lMonochromaticColor_RG = 0;
    settings.lGrainEffect = 1;
    settings.lColorLustreEffect = 1;
    settings.lColorLustreBlue = 1;
    settings.lSmoothSkinEffect = 1;
    settings.lWBShootCond = 1;
    settings.lWhiteBalance = 2;
    settings.lWBShift_R = 0;
    settings.lWBShift_B = 0;
    settings.lWBColorTemp = 10000;
    settings.lHighLightTone = 0;
    settings.lShadowTone = 0;
    settings.lColorMode = 0;
    settings.lSharpness = 0;
    settings.lNoiseReduction = 8192;
    settings.lClarity = 0;
    settings.lOAQMode = 2;
    settings.lColorSpace = 1;
    settings.lDigitalTeleConv = 2;
    settings.lPortraitEnhancer = 1;
    return settings;
}

DevelopedImage DevelopSentFile(const SentFile& file, const CAMKIT_RAWSettings& settings, long lQuality) {
    // Every mode except kDevelopFull counts as a preview, unknown numbers included.
    const bool preview = lQuality != kDevelopFull;
    const DevelopEffects effects = EffectsOf(settings, preview);
    const ImageMetadata metadata{file.facts, effects.colourSpace};
    const cv::Size fit = preview ? cv::Size(kPreviewLongSide, kPreviewLongSide) : cv::Size();
    const cv::Size display(kDisplayLongSide, kDisplayLongSide);
    // Rendering is done in 16 bits only when the output can hold them.
    const int depth = effects.output == OutputKind::Tiff16 ? CV_16U : CV_8U;
    cv::Mat picture = DevelopPicture(file.picture, effects, fit, depth);

    switch (effects.output) {
    case OutputKind::Tiff8:
    case OutputKind::Tiff16: {
        // The TIFF carries a display-sized JPEG of the same picture. It is scaled before the
        // conversion to 8 bits, so fewer pixels are converted and the full picture keeps its
        // depth.
        cv::Mat shown = FitWithin(picture, display);
        if (depth == CV_16U)
            shown = To8Bit(shown);
        const LargeBytes embedded = ExifJpeg(shown, effects.jpegQuality, metadata);
        return Delivered(CAMKIT_FORMAT_TIFF, TiffFile(picture, metadata, embedded), picture.size(),
                         depth == CV_16U ? 16 : 8);
    }
    case OutputKind::Heif: {
        // Taken now because the picture is moved away below. The size reported is the one
        // HeifSizeOf gives, not the picture's own.
        const cv::Size size = HeifSizeOf(picture.size());
        cv::Mat shown = FitWithin(picture, display);
        const Bytes inner = PlainJpeg(shown, effects.jpegQuality);
        // Must be read before the release, which empties the Mat. For a small picture FitWithin
        // returns the same pixels, so the release also drops a second hold on them before the
        // picture is handed over.
        const cv::Size innerSize = shown.size();
        shown.release();
        const Bytes heif = HeifFile(std::move(picture), effects.heifQuality, metadata, inner, innerSize);
        return Delivered(CAMKIT_FORMAT_HEIF, LargeBytes(heif.begin(), heif.end()), size, 8);
    }
    case OutputKind::Jpeg:
        break;
    }
    return Delivered(CAMKIT_FORMAT_JPEG, ExifJpeg(picture, effects.jpegQuality, metadata), picture.size(), 8);
}

// Reads the RAW file anew at each call. To develop one file several times, read it once and call
// DevelopSentFile.
DevelopedImage DevelopImage(const CAMKIT_RAWSettings& settings, const std::vector<unsigned char>& raw,
                            long lQuality) {
    return DevelopSentFile(ReadSentFile(raw.data(), raw.size()), settings, lQuality);
}

} // namespace camsim
