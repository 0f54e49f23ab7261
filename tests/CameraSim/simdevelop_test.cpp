// The simulated camera's development: every setting moves the picture the way a photographer
// expects, measured with statistics of developed pictures.
#include "SimDevelopTestSupport.h"

#include <opencv2/imgproc.hpp>

#include "JpegSegments.h"
#include "Mutator.h"
#include "SimSource.h"

namespace simdevelop_test {

using namespace simtest;

namespace {

// Scene colours are linear light in the order red, green, blue, while the pictures measured later
// are indexed blue 0, green 1, red 2. A scene of {0.5, 0.08, 0.04} therefore shows up with its
// largest mean in channel 2. Mixing up the two orders would turn the colour tests round.
const cv::Vec3d kMidGrey(0.18, 0.18, 0.18);

// A two-part scene: the left half one colour, the right half another.
Scene Halves(int width, cv::Vec3d left, cv::Vec3d right) {
    // The lambda copies its captures because the scene is called long after Halves has returned.
    // Column width / 2 already belongs to the right: at width 96, columns 0 to 47 are left and 48
    // to 95 right.
    return [=](int x, int) { return x < width / 2 ? left : right; };
}

// The region keeps clear of the border and of the seam in the middle, so sharpening, demosaicing
// or local contrast at the seam does not leak into the mean. In a 96 x 64 picture it covers
// columns 12 to 35 and rows 16 to 47, twelve columns short of the seam at 48.
cv::Rect LeftPart(const cv::Mat& p) {
    return {p.cols / 8, p.rows / 4, p.cols / 4, p.rows / 2};
}
// Mirrors LeftPart with the same margins: at 96 x 64 it covers columns 60 to 83, twelve away from
// both the seam and the right border. Multiplying before dividing keeps the integer arithmetic
// from losing the fraction 5/8.
cv::Rect RightPart(const cv::Mat& p) {
    return {p.cols * 5 / 8, p.rows / 4, p.cols / 4, p.rows / 2};
}

// Takes a mean in picture order, blue first. The blue mean must be above zero, or the quotient is
// no usable number.
double RedOverBlue(const cv::Vec3d& bgr) {
    return bgr[2] / bgr[0];
}

// Compares ratios of linear luminance, since values encoded for display do not double when the
// light does. The flat frame must leave room for one stop more: if the brighter picture clipped,
// its ratio would fall short of 2.
TEST(SimDevelop, OneStopMoreExposureDoublesTheLight) {
    const rawgen::OrwFile file = GeneratedFlat(96, 64, {70, 70, 70});
    CAMKIT_RAWSettings settings = Settings();
    const double base = LinearLuminanceOf(Decoded(DevelopFile(file, settings)));
    // The bias counts 30 to the stop, so 30 doubles the light, -30 halves it and 10 is a third of
    // a stop.
    settings.lExposureBias = 30;
    const double brighter = LinearLuminanceOf(Decoded(DevelopFile(file, settings)));
    settings.lExposureBias = -30;
    const double darker = LinearLuminanceOf(Decoded(DevelopFile(file, settings)));
    // An assertion rather than an expectation, because the ratios below divide by this value and
    // mean little for a nearly black picture.
    ASSERT_GT(base, 0.03);
    EXPECT_NEAR(brighter / base, 2.0, 0.1);
    EXPECT_NEAR(darker / base, 0.5, 0.03);
    // A third of a stop is a factor of 2^(1/3), about 1.26, so anything from 1.21 to 1.31 passes.
    settings.lExposureBias = 10;
    EXPECT_NEAR(LinearLuminanceOf(Decoded(DevelopFile(file, settings))) / base, std::exp2(1.0 / 3), 0.05)
        << "a third of a stop";
}

// Red and blue are shifted in opposite directions so that their ratio moves as far as it can. The
// test asks for at least a fifth more than neutral on the warm side and less than 1/1.2, about
// 0.83 of neutral, on the cool side.
TEST(SimDevelop, AWarmWhiteBalanceShiftRaisesRedOverBlue) {
    const rawgen::OrwFile file = Generated(96, 64);
    CAMKIT_RAWSettings settings = Settings();
    const double neutral = RedOverBlue(MeanOf(Decoded(DevelopFile(file, settings))));
    settings.lWBShift_R = 9;
    settings.lWBShift_B = -9;
    const double warm = RedOverBlue(MeanOf(Decoded(DevelopFile(file, settings))));
    settings.lWBShift_R = -9;
    settings.lWBShift_B = 9;
    const double cool = RedOverBlue(MeanOf(Decoded(DevelopFile(file, settings))));
    EXPECT_GT(warm, neutral * 1.2);
    EXPECT_LT(cool, neutral / 1.2);
}

TEST(SimDevelop, WhiteBalanceModesNeutraliseTheirLight) {
    // With one grey over the whole frame, any difference between red and blue comes from the
    // balance and not from the subject.
    const SentFile file = Mosaic(48, 32, Uniform(kMidGrey));
    CAMKIT_RAWSettings settings = Settings();
    const cv::Vec3d asShot = MeanOf(Picture(file, settings));
    EXPECT_NEAR(asShot[0], asShot[2], 0.002) << "a grey shot stays grey";

    // The mode counts only under this condition. With lWBShootCond at 1 the as-shot balance wins
    // whatever the mode says, as the automatic balance test checks at its end.
    settings.lWBShootCond = 2;
    // Works on the settings shared by the whole test, but writes both mode and temperature on each
    // call, so nothing is carried over from the call before. It returns a mean by value, which
    // lets two calls stand in one expectation in whichever order they are evaluated.
    const auto picture = [&](long mode, long kelvin = 0) {
        settings.lWhiteBalance = mode;
        settings.lWBColorTemp = kelvin;
        return MeanOf(Picture(file, settings));
    };
    EXPECT_NEAR(RedOverBlue(picture(4)), RedOverBlue(asShot), 0.01) << "daylight is how the file was shot";
    // Mode 0x8007 takes its balance from lWBColorTemp; 5300 K must land on the same result as
    // daylight.
    EXPECT_NEAR(RedOverBlue(picture(0x8007, 5300)), RedOverBlue(asShot), 0.01);
    // Correcting a warm light makes the picture bluer, a cold light warmer.
    EXPECT_LT(RedOverBlue(picture(6)), RedOverBlue(asShot) * 0.8) << "incandescent";
    // The temperature names the light to be corrected, so a low one removes red and a high one
    // adds it: the ratio has to climb from 3000 K over 4500 K to 7500 K.
    EXPECT_LT(RedOverBlue(picture(0x8007, 3000)), RedOverBlue(picture(0x8007, 4500)));
    EXPECT_LT(RedOverBlue(picture(0x8007, 4500)), RedOverBlue(picture(0x8007, 7500)));
    EXPECT_GT(RedOverBlue(picture(0x8006)), RedOverBlue(asShot) * 1.1) << "shade";
    EXPECT_GT(RedOverBlue(picture(8)), RedOverBlue(picture(0x8006))) << "underwater adds red";
    // Fluorescent light is judged by green instead of red over blue. It is enough that green is no
    // longer the largest channel of a grey subject.
    const cv::Vec3d fluorescent = picture(0x8002);
    EXPECT_LT(fluorescent[1], std::max(fluorescent[0], fluorescent[2])) << "fluorescent takes out green";
    EXPECT_NEAR(RedOverBlue(picture(0x8007, 0)), RedOverBlue(asShot), 0.01) << "no temperature: 5300 K";
    // The tolerance is far tighter than for daylight, because this picture has to be the as-shot
    // one and not merely a similar balance.
    EXPECT_NEAR(RedOverBlue(picture(0)), RedOverBlue(asShot), 1e-9) << "INVALID is as shot";
    EXPECT_NEAR(RedOverBlue(picture(0x8008)), RedOverBlue(picture(0x8007, 6000)), 1e-6) << "custom 1";
}

// A balance changes colours, not brightness, and what the sensor clipped stays white.
TEST(SimDevelop, WhiteBalanceKeepsBrightnessAndWhiteHighlights) {
    const int width = 96;
    // The right half is at the top of the sensor's range, so its three channels arrive equal and
    // clipped. Applying different gains to them without care for clipping would tint it.
    const SentFile file = Mosaic(width, 64, Halves(width, kMidGrey, {1.0, 1.0, 1.0}));
    CAMKIT_RAWSettings settings = Settings();
    const cv::Mat asShot = Picture(file, settings);
    settings.lWBShootCond = 2;
    // The modes pull in different directions: 6 towards blue, 0x8006 and 8 towards red, 0x8007 by
    // temperature, and 2 by what the automatic finds in the frame.
    for (long mode : {6L, 0x8006L, 8L, 0x8007L, 2L}) {
        settings.lWhiteBalance = mode;
        // 2500 K is the lowest temperature in the sweep further down, which makes this a strong
        // correction for mode 0x8007.
        settings.lWBColorTemp = 2500;
        const cv::Mat picture = Picture(file, settings);
        // Green stands for brightness here, as red and blue are the channels a balance is expected
        // to move.
        EXPECT_NEAR(MeanOf(picture, LeftPart(picture))[1], MeanOf(asShot, LeftPart(asShot))[1], 0.002)
            << "mode " << mode;
        const cv::Vec3d highlight = MeanOf(picture, RightPart(picture));
        // All three channels must stay near full scale; one falling behind would colour the white.
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(highlight[c], 0.995) << "mode " << mode << ", channel " << c;
    }
}

TEST(SimDevelop, AutomaticWhiteBalanceTakesOutACast) {
    // Red is 2.5 times blue in linear light. The encoded picture compresses that ratio, which is
    // why the as-shot bound below is only 1.5.
    const cv::Vec3d cast(0.30, 0.20, 0.12);
    // A checkerboard of 8 x 8 cells alternating between half and full brightness of the same
    // colour. At (0, 0) the factor is 0.5, at (8, 0) it is 1.0, so lightness varies while the
    // colour cast stays constant.
    const SentFile file =
        Mosaic(64, 48, [&](int x, int y) { return cast * (0.5 + 0.5 * ((x / 8 + y / 8) % 2)); });
    CAMKIT_RAWSettings settings = Settings();
    EXPECT_GT(RedOverBlue(MeanOf(Picture(file, settings))), 1.5) << "as shot, the cast stays";
    settings.lWBShootCond = 2;
    settings.lWhiteBalance = 2;
    // The automatic mode has to bring both red and blue to green, which rules out a result that
    // only swaps one cast for another.
    const cv::Vec3d automatic = MeanOf(Picture(file, settings));
    EXPECT_NEAR(automatic[2], automatic[1], 0.01);
    EXPECT_NEAR(automatic[0], automatic[1], 0.01);
    settings.lWhiteBalance = 0x8020;
    const cv::Vec3d white = MeanOf(Picture(file, settings));
    EXPECT_NEAR(white[2], white[0], 0.01) << "white priority";
    settings.lWhiteBalance = 0x8021;
    // Measured against the full automatic result, not against grey: this mode must leave at least
    // a tenth more red over blue than mode 2 does.
    const double ambience = RedOverBlue(MeanOf(Picture(file, settings)));
    EXPECT_GT(ambience, RedOverBlue(automatic) * 1.1) << "ambience keeps some of the light's colour";
    // The mode is still 0x8021 here, so only the shooting condition can bring the cast back.
    settings.lWBShootCond = 1;
    EXPECT_GT(RedOverBlue(MeanOf(Picture(file, settings))), 1.5) << "as shot wins over the mode";
}

// Checks the grey twice for each style: in the decoded file, where the encoder could bring in
// colour, and in the picture that Picture returns.
TEST(SimDevelop, MonochromeStylesGiveEqualChannels) {
    const rawgen::OrwFile file = Generated(96, 64);
    CAMKIT_RAWSettings settings = Settings();
    for (long style : {6L, 7L, 8L, 9L, 12L, 13L, 14L, 15L}) {
        settings.lToneStyle = style;
        for (const cv::Mat& picture :
             {Decoded(DevelopFile(file, settings)),
              Picture(camsim::ReadSentFile(file.bytes.data(), file.bytes.size()), settings)}) {
            std::vector<cv::Mat> channels;
            cv::split(picture, channels);
            // The infinity norm is the largest difference of any pixel, so zero means that the two
            // channels are identical throughout. Together with the next check this makes all three
            // equal.
            EXPECT_EQ(cv::norm(channels[0], channels[1], cv::NORM_INF), 0) << "style " << style;
            EXPECT_EQ(cv::norm(channels[1], channels[2], cv::NORM_INF), 0) << "style " << style;
        }
    }
    // The filters: a red filter makes red things lighter than a blue filter would... compared on
    // the chart's red patch (third row, third column).
    const SentFile chart = camsim::ReadSentFile(file.bytes.data(), file.bytes.size());
    // The chart has six columns and four rows, each patch 16 x 16 in a 96 x 64 frame. The third of
    // each starts at 32, so the region covers 35 to 42 both ways and stays inside the patch, clear
    // of its neighbours.
    const cv::Rect red(96 * 2 / 6 + 3, 64 * 2 / 4 + 3, 8, 8);
    settings.lToneStyle = 6;
    // One channel is enough, since monochrome pictures carry the same value in all three.
    const double plain = MeanOf(Picture(chart, settings), red)[1];
    settings.lToneStyle = 8;
    EXPECT_GT(MeanOf(Picture(chart, settings), red)[1], plain + 0.05) << "red filter";
    settings.lToneStyle = 9;
    EXPECT_LT(MeanOf(Picture(chart, settings), red)[1], plain) << "green filter";
}

TEST(SimDevelop, MonochromeToneAndColourTintTheGrey) {
    const SentFile file = Mosaic(48, 32, Uniform(kMidGrey));
    // Each case names the channel that must come out ahead and the one it must beat, on a subject
    // that is grey without the tint.
    struct Case {
        const char* what;
        long style, tone, colour;
        int stronger, weaker; // channels (B 0, G 1, R 2), or -1 for none
    };
    // Positive tone is warm and negative cool; positive colour is red and negative green. The last
    // case sets both to 180 on a colour style, which must ignore them and leave the grey neutral.
    const Case cases[] = {
        {"warm", 6, 90, 0, 2, 0},
        {"cool", 6, -90, 0, 0, 2},
        {"red", 6, 0, 90, 2, 1},
        {"green", 6, 0, -90, 1, 2},
        {"sepia is warm by itself", 10, 0, 0, 2, 0},
        {"colour styles take no monochrome tone", 1, 180, 180, -1, -1},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep one tint from adding to the next.
        CAMKIT_RAWSettings settings = Settings();
        settings.lToneStyle = c.style;
        settings.lBlackImageTone = c.tone;
        settings.lMonochromaticColor_RG = c.colour;
        const cv::Vec3d tinted = MeanOf(Picture(file, settings));
        // A negative channel index marks the case that expects no tint and must not be used as an
        // index, hence the separate measure of chroma.
        if (c.stronger < 0)
            EXPECT_LT(ChromaOf(tinted), 0.002) << c.what;
        else
            EXPECT_GT(tinted[c.stronger], tinted[c.weaker] + 0.02) << c.what;
    }
}

TEST(SimDevelop, TheImageSizeTable) {
    // Halving the pixels divides each side by the root of 2: 480 x 320 becomes 339 x 226 for code
    // 4, and a quarter of the pixels gives 240 x 160 for code 1. Other aspects are cut from the
    // frame first: code 14 keeps the full height and takes 320 * 4 / 3 = 426.7, rounded to 427.
    // Codes outside the table, here 0, 31 and -7, give the full frame.
    struct Row {
        long code;
        int width, height;
    };
    // A 480 x 320 frame: L is the largest area of the aspect, M half its pixels, S a quarter.
    const Row rows[] = {
        {1, 240, 160},  {2, 240, 135},  {3, 160, 160},  {4, 339, 226},  {5, 339, 191},  {6, 226, 226},
        {7, 480, 320},  {8, 480, 270},  {9, 320, 320},  {10, 214, 160}, {11, 240, 89},  {12, 200, 160},
        {13, 187, 160}, {14, 427, 320}, {15, 480, 177}, {16, 400, 320}, {17, 373, 320}, {18, 302, 226},
        {19, 339, 125}, {20, 283, 226}, {21, 264, 226}, {22, 240, 320}, {23, 480, 169}, {24, 170, 226},
        {25, 339, 120}, {26, 120, 160}, {27, 240, 85},  {28, 120, 160}, {29, 160, 160}, {30, 240, 160},
        {0, 480, 320},  {31, 480, 320}, {-7, 480, 320},
    };
    for (const Row& row : rows)
        EXPECT_EQ(camsim::ImageSizeOf(row.code, {480, 320}), cv::Size(row.width, row.height))
            << "code " << row.code;
    EXPECT_EQ(camsim::ImageSizeOf(9, {1, 1}), cv::Size(1, 1)) << "never below one pixel";
    // The area is centred and its offset rounded down: (480 - 427) / 2 = 26.5 gives 26.
    EXPECT_EQ(camsim::ImageAreaOf(14, {480, 320}, false), cv::Rect(26, 0, 427, 320));
    // With the tele-converter the sides are halved, 427 to 213 and 320 to 160, and the area is
    // centred again: (480 - 213) / 2 = 133.5 gives 133.
    EXPECT_EQ(camsim::ImageAreaOf(14, {480, 320}, true), cv::Rect(133, 80, 213, 160));
}

TEST(SimDevelop, ImageSizeCodesGiveTheSizesOfTheTable) {
    // The sensor is half the size of the one in the table test but has the same 3:2 shape. The
    // expected sizes come from ImageSizeOf, so this test checks that developing follows the table,
    // not the table itself.
    const rawgen::OrwFile file = Generated(240, 160);
    CAMKIT_RAWSettings settings = Settings();
    for (long code : {7L, 4L, 1L, 14L, 22L, 9L, 28L}) {
        settings.lImageSize = code;
        const DevelopedImage image = DevelopFile(file, settings);
        const cv::Size expected = camsim::ImageSizeOf(code, {240, 160});
        const cv::Mat decoded = Decoded(image);
        EXPECT_EQ(decoded.size(), expected) << "code " << code;
        // The size reported with the image and the size of the decoded pixels are checked
        // separately, as a caller may rely on either.
        EXPECT_EQ(cv::Size(int(image.width), int(image.height)), expected) << "code " << code;
    }
}

TEST(SimDevelop, JpegQualityChangesTheFileSize) {
    // A noisy scene gives the encoder detail to drop; on a flat one the qualities could end up
    // close in size.
    const rawgen::OrwFile file = Generated(160, 120, rawgen::Scene::Noise);
    CAMKIT_RAWSettings settings = Settings();
    settings.lGrainEffect = 3; // detail for the encoder to keep
    // Captures the settings by reference, so the file type changed further down applies to the
    // later calls as well.
    const auto size = [&](long quality) {
        settings.lImageQuality = quality;
        return DevelopFile(file, settings).data.size();
    };
    const std::size_t superFine = size(6), fine = size(2), normal = size(3);
    EXPECT_GT(superFine, fine);
    EXPECT_GT(fine, normal);
    // Codes 7 and 5 must give exactly the sizes of 6 and 3, and an unknown code such as 99 that of
    // 2, the fine quality.
    EXPECT_EQ(size(7), superFine) << "the slot codes name the same qualities";
    EXPECT_EQ(size(5), normal);
    EXPECT_EQ(size(99), fine);
    // The same three qualities again in HEIF. Only their order is compared, not their sizes
    // against the JPEGs.
    settings.lFileType = 18;
    const std::size_t heifSuperFine = size(6), heifFine = size(2), heifNormal = size(3);
    EXPECT_GT(heifSuperFine, heifFine) << "HEIF";
    EXPECT_GT(heifFine, heifNormal) << "HEIF";
}

// The width of the bright run through the middle row.
int BrightRun(const cv::Mat& picture) {
    // Counts the pixels of the middle row whose green lies above half of the 16-bit range. The
    // count equals the width of the run only while the row holds a single bright area.
    const int row = picture.rows / 2;
    int run = 0;
    for (int x = 0; x < picture.cols; ++x)
        run += picture.at<cv::Vec3w>(row, x)[1] > 32768 ? 1 : 0;
    return run;
}

TEST(SimDevelop, TheTeleConverterHalvesTheFieldOfView) {
    // A bright square of a quarter of the width in the middle of a dark frame.
    const int width = 128, height = 96;
    // The comparison is strict, so at width 128 the square covers columns 49 to 79, which is 31
    // and not 32. The tolerances of the run widths below allow for this.
    const SentFile file = Mosaic(width, height, [&](int x, int y) {
        const bool inside = std::abs(x - width / 2) < width / 8 && std::abs(y - height / 2) < width / 8;
        return inside ? cv::Vec3d(0.8, 0.8, 0.8) : cv::Vec3d(0.02, 0.02, 0.02);
    });
    CAMKIT_RAWSettings settings = Settings();
    const cv::Mat normal = Picture(file, settings);
    settings.lDigitalTeleConv = 1;
    const cv::Mat tele = Picture(file, settings);
    EXPECT_EQ(tele.size(), normal.size()) << "scaled back to the size of the table";
    // The run goes from about 32 columns to about 64: the middle half of the frame is enlarged
    // twice while the picture keeps its size.
    EXPECT_NEAR(BrightRun(normal), width / 4, 2);
    EXPECT_NEAR(BrightRun(tele), width / 2, 3);
    // Code 2 is the converter switched off and must give the same run as the default settings.
    settings.lDigitalTeleConv = 2;
    EXPECT_EQ(BrightRun(Picture(file, settings)), BrightRun(normal));
}

TEST(SimDevelop, HighlightAndShadowToneMoveTheirTones) {
    // One tone at each end of the scale, so that a setting for one end can be seen to move its own
    // half and leave the other.
    const SentFile file = Mosaic(96, 64, Halves(96, {0.03, 0.03, 0.03}, {0.6, 0.6, 0.6}));
    CAMKIT_RAWSettings settings = Settings();
    const cv::Mat base = Picture(file, settings);
    // Returns the green means as a pair, shadows first and highlights second, and sets both tones
    // on each call so that no earlier value lingers.
    const auto tones = [&](long highlight, long shadow) {
        settings.lHighLightTone = highlight;
        settings.lShadowTone = shadow;
        const cv::Mat picture = Picture(file, settings);
        return std::make_pair(MeanOf(picture, LeftPart(picture))[1], MeanOf(picture, RightPart(picture))[1]);
    };
    const auto [shadows, highlights] = tones(0, 0);
    // The margins follow the size of the step: 0.03 for a setting of 40 and 0.015 for -20.
    EXPECT_GT(tones(40, 0).second, highlights + 0.03) << "harder highlights are brighter";
    EXPECT_LT(tones(-20, 0).second, highlights - 0.015);
    EXPECT_LT(tones(0, 40).first, shadows - 0.03) << "harder shadows are deeper";
    EXPECT_GT(tones(0, -20).first, shadows + 0.015);
    EXPECT_NEAR(tones(40, 0).first, shadows, 0.02) << "highlight tone leaves the shadows";
}

TEST(SimDevelop, ToneStylesAndColourChangeSaturation) {
    // A reddish colour that is clearly saturated but short of the extreme, so its chroma can both
    // rise and fall.
    const SentFile file = Mosaic(48, 32, Uniform({0.35, 0.12, 0.05}));
    CAMKIT_RAWSettings settings = Settings();
    const auto chroma = [&](long style, long colour) {
        settings.lToneStyle = style;
        settings.lColorMode = colour;
        return ChromaOf(MeanOf(Picture(file, settings)));
    };
    const double standard = chroma(1, 0);
    EXPECT_GT(chroma(2, 0), standard + 0.03) << "vivid";
    EXPECT_LT(chroma(18, 0), standard - 0.05) << "bleach bypass";
    EXPECT_LT(chroma(16, 0), standard) << "cinema";
    EXPECT_GT(chroma(1, 40), standard + 0.05) << "colour +4";
    EXPECT_LT(chroma(1, -40), standard - 0.05) << "colour -4";
    // Exact equality is possible because the same file with equivalent settings develops to the
    // same pixels.
    EXPECT_EQ(chroma(77, 0), standard) << "unknown styles are the standard";
}

TEST(SimDevelop, ColourDepthDarkensSaturatedColours) {
    const int width = 96;
    // Three bands of 32 columns: red, blue and grey. The grey one is the control that must not
    // change.
    const SentFile file = Mosaic(width, 64, [&](int x, int) {
        return x < width / 3       ? cv::Vec3d(0.4, 0.05, 0.03)
               : x < 2 * width / 3 ? cv::Vec3d(0.03, 0.06, 0.4)
                                   : kMidGrey;
    });
    // Reads each band in its dominant channel: red in 2, blue in 0 and grey in green. The regions
    // start four columns inside their bands, at 4, 36 and 68, and end four before the next.
    const auto parts = [&](const cv::Mat& p) {
        return std::array<double, 3>{MeanOf(p, {4, 8, 24, 16})[2], MeanOf(p, {36, 8, 24, 16})[0],
                                     MeanOf(p, {68, 8, 24, 16})[1]};
    };
    CAMKIT_RAWSettings settings = Settings();
    const auto plain = parts(Picture(file, settings));
    settings.lColorLustreEffect = 3;
    const auto deep = parts(Picture(file, settings));
    EXPECT_LT(deep[0], plain[0] - 0.03) << "red";
    EXPECT_LT(deep[1], plain[1] - 0.03) << "blue";
    EXPECT_NEAR(deep[2], plain[2], 0.002) << "grey";
    // The general depth goes back to 1, its value for no effect, before the blue one is raised.
    // Otherwise the red band would still be darkened and could not show that blue acts alone.
    settings.lColorLustreEffect = 1;
    settings.lColorLustreBlue = 3;
    const auto blue = parts(Picture(file, settings));
    EXPECT_NEAR(blue[0], plain[0], 0.002) << "red stays";
    EXPECT_LT(blue[1], plain[1] - 0.03) << "blue deepens";
}

// The steepest step between neighbours along the middle row.
double EdgeSteepness(const cv::Mat& picture) {
    // Differences are scaled to the range 0 to 1. The loop starts at 1 because each pixel is
    // compared with the one to its left.
    const int row = picture.rows / 2;
    double steepest = 0;
    for (int x = 1; x < picture.cols; ++x)
        steepest = std::max(steepest, std::abs(double(picture.at<cv::Vec3w>(row, x)[1]) -
                                               double(picture.at<cv::Vec3w>(row, x - 1)[1])) /
                                          65535.0);
    return steepest;
}

// How far the brightest pixel of the bright side overshoots its plateau.
double Overshoot(const cv::Mat& picture) {
    // The maximum is taken over the whole row, which works because the bright side is the one
    // holding the peak.
    double top = 0;
    for (int x = 0; x < picture.cols; ++x)
        top = std::max(top, picture.at<cv::Vec3w>(picture.rows / 2, x)[1] / 65535.0);
    // The plateau is measured in RightPart, well away from the edge, so the overshoot itself does
    // not raise the level it is compared with.
    return top - MeanOf(picture, RightPart(picture))[1];
}

TEST(SimDevelop, SharpnessAndLensOptimisationRaiseEdgeContrast) {
    // The bright side stays below white, which leaves room for an overshoot that clipping would
    // otherwise hide.
    const SentFile file = Mosaic(96, 64, Halves(96, {0.05, 0.05, 0.05}, {0.4, 0.4, 0.4}));
    CAMKIT_RAWSettings settings = Settings();
    // The second argument switches the lens optimisation: 2 is off and 1 is on.
    const auto edge = [&](long sharpness, long lens) {
        settings.lSharpness = sharpness;
        settings.lOAQMode = lens;
        return Picture(file, settings);
    };
    const cv::Mat soft = edge(-40, 2), standard = edge(0, 2), hard = edge(40, 2), optimised = edge(0, 1);
    EXPECT_GT(Overshoot(hard), Overshoot(standard) + 0.01);
    // Softening is judged by steepness and not by overshoot, since a softer edge may have no
    // overshoot left to compare.
    EXPECT_LT(EdgeSteepness(soft), EdgeSteepness(standard) - 0.02);
    EXPECT_GT(Overshoot(optimised), Overshoot(standard) + 0.005);
}

TEST(SimDevelop, NoiseReductionSmoothsNoise) {
    // The last argument adds sensor noise to an even grey, so the spread of the picture measures
    // noise and no subject detail.
    const SentFile file = Mosaic(96, 64, Uniform(kMidGrey), 0.004);
    CAMKIT_RAWSettings settings = Settings();
    const auto spread = [&](long code) {
        settings.lNoiseReduction = code;
        const cv::Mat picture = Picture(file, settings);
        return SpreadOf(picture, Middle(picture));
    };
    // Three levels in rising strength; each must remove at least a tenth of the spread the one
    // before has left.
    const double off = spread(0x8000), standard = spread(0x2000), strongest = spread(0x5000);
    EXPECT_LT(standard, off * 0.9);
    EXPECT_LT(strongest, standard * 0.9);
    // The noise belongs to the file and developing adds no chance of its own, so an equal level
    // gives an equal spread to the last digit.
    EXPECT_EQ(spread(0x1234), standard) << "unknown codes are the standard level";
}

TEST(SimDevelop, ClarityRaisesLocalContrast) {
    // A mid-grey square in a bright surround.
    const int width = 144, height = 96;
    // With the strict comparison the square covers columns 61 to 83 and rows 37 to 59 of the 144 x
    // 96 frame.
    const SentFile file = Mosaic(width, height, [&](int x, int y) {
        return std::abs(x - width / 2) < 12 && std::abs(y - height / 2) < 12 ? kMidGrey
                                                                             : cv::Vec3d(0.5, 0.5, 0.5);
    });
    CAMKIT_RAWSettings settings = Settings();
    // Measures columns 66 to 77 and rows 42 to 53, at least five pixels inside the square, so what
    // is read is the local contrast of the area and not the edge itself.
    const cv::Rect square(width / 2 - 6, height / 2 - 6, 12, 12);
    const auto inside = [&](long clarity) {
        settings.lClarity = clarity;
        return MeanOf(Picture(file, settings), square)[1];
    };
    const double plain = inside(0);
    EXPECT_LT(inside(50), plain - 0.01) << "pushed away from its brighter surround";
    EXPECT_GT(inside(-50), plain + 0.01) << "drawn towards it";
}

// Correlation of horizontally neighbouring pixels' green, about the mean.
double NeighbourCorrelation(const cv::Mat& picture) {
    // Values near 0 mean that neighbours vary independently, as in fine grain; values near 1 mean
    // that they vary together, as in coarse grain.
    cv::Mat green;
    cv::extractChannel(picture, green, 1);
    // Floating point is needed before the mean is taken off, because unsigned pixels cannot hold
    // the negative differences.
    green.convertTo(green, CV_64F);
    // Without this the common brightness would dominate the products and push the result towards 1
    // for any grain.
    green -= cv::mean(green)[0];
    // Two views of the same data, shifted by one column: in 96 columns the left one holds 0 to 94
    // and the right one 1 to 95. No pixels are copied.
    const cv::Mat left = green.colRange(0, green.cols - 1), right = green.colRange(1, green.cols);
    // An entirely flat picture would divide zero by zero, so this is meant for pictures with
    // grain.
    return left.dot(right) / std::sqrt(left.dot(left) * right.dot(right));
}

TEST(SimDevelop, GrainAddsNoiseOfItsStrengthAndSize) {
    const SentFile file = Mosaic(96, 64, Uniform(kMidGrey));
    CAMKIT_RAWSettings settings = Settings();
    const auto grain = [&](long code) {
        settings.lGrainEffect = code;
        return Picture(file, settings);
    };
    // The spread without grain has to be close to nothing, or it would distort the ratio between
    // strong and weak grain below.
    const double off = SpreadOf(grain(1));
    EXPECT_LT(off, 0.002);
    EXPECT_EQ(SpreadOf(grain(6)), off) << "off, small";
    EXPECT_EQ(SpreadOf(grain(7)), off) << "off, large";
    const double weak = SpreadOf(grain(2)), strong = SpreadOf(grain(3));
    EXPECT_GT(weak, off + 0.005);
    // Strong grain spreads twice as far as weak; ratios from 1.7 to 2.3 pass.
    EXPECT_NEAR(strong / weak, 2.0, 0.3);
    // Compares code 5 with code 3 by how neighbours hang together, which tells the size of the
    // grain independently of its strength.
    EXPECT_GT(NeighbourCorrelation(grain(5)), NeighbourCorrelation(grain(3)) + 0.3)
        << "large grain is coarser";
    const cv::Mat grainy = grain(3);
    std::vector<cv::Mat> channels;
    cv::split(grainy, channels);
    // Equal channels show that one grain value is applied to all three. Separate noise in each
    // would speckle the grey with colour.
    EXPECT_EQ(cv::norm(channels[0], channels[1], cv::NORM_INF), 0) << "grain carries no colour";
}

TEST(SimDevelop, WiderDynamicRangeKeepsHighlights) {
    const SentFile file = Mosaic(96, 64, Halves(96, {0.02, 0.02, 0.02}, {0.7, 0.7, 0.7}));
    CAMKIT_RAWSettings settings = Settings();
    // One stop more lifts the bright half from 0.7 to 1.4, beyond full scale, so the normal range
    // must clip it. The dark half only goes from 0.02 to 0.04.
    settings.lExposureBias = 30;
    // Returns the shadow mean first and the highlight mean second; both range settings are written
    // on every call.
    const auto parts = [&](long range, long wide) {
        settings.lDynamicRange = range;
        settings.lWideDynamicRange = wide;
        const cv::Mat picture = Picture(file, settings);
        return std::make_pair(MeanOf(picture, LeftPart(picture))[1], MeanOf(picture, RightPart(picture))[1]);
    };
    EXPECT_GT(parts(100, 0).second, 0.995) << "clipped";
    // Each wider range has to pull the highlight further down from white, in the order 200, 400,
    // 800.
    EXPECT_LT(parts(200, 0).second, 0.98);
    EXPECT_LT(parts(400, 0).second, parts(200, 0).second);
    EXPECT_LT(parts(800, 0).second, parts(400, 0).second) << "the HDR level of an HDR shot";
    // Compares shadows and highlights at once, exactly, as 300 has to take the same path as 100.
    EXPECT_EQ(parts(300, 0), parts(100, 0)) << "other values are 100";
    EXPECT_GT(parts(100, 3).first, parts(100, 0).first + 0.02) << "wide range lifts the shadows";
    EXPECT_LT(parts(100, 3).second, 0.98);
}

TEST(SimDevelop, AdobeRGBHoldsColoursInSmallerNumbers) {
    const int width = 96;
    // The left half is a strong green, where the two colour spaces differ clearly. The grey half
    // must come out neutral in both.
    const SentFile file = Mosaic(width, 64, Halves(width, {0.02, 0.4, 0.02}, kMidGrey));
    CAMKIT_RAWSettings settings = Settings();
    const cv::Mat srgb = Picture(file, settings);
    settings.lColorSpace = 2;
    const cv::Mat adobe = Picture(file, settings);
    // Adobe RGB reaches further into green than sRGB, so the same colour sits nearer to grey when
    // written in its numbers.
    EXPECT_LT(ChromaOf(MeanOf(adobe, LeftPart(adobe))), ChromaOf(MeanOf(srgb, LeftPart(srgb))) - 0.04);
    EXPECT_LT(ChromaOf(MeanOf(adobe, RightPart(adobe))), 0.003) << "grey stays grey";
    settings.lColorSpace = 9;
    EXPECT_EQ(cv::norm(Picture(file, settings), srgb, cv::NORM_INF), 0) << "unknown spaces are sRGB";
}

TEST(SimDevelop, SkinSmoothingAndThePortraitEnhancerWorkOnSkinOnly) {
    const cv::Vec3d skin(0.45, 0.25, 0.15);
    // Skin and grey get the same noise, so a difference in smoothing can only come from the
    // colour.
    const SentFile skinFile = Mosaic(96, 64, Uniform(skin), 0.01);
    const SentFile greyFile = Mosaic(96, 64, Uniform(kMidGrey), 0.01);
    CAMKIT_RAWSettings settings = Settings();
    settings.lNoiseReduction = 0x8000; // no general smoothing
    // Returns the spread first and the green mean second: smoothing shows in the one, brightening
    // in the other. A setting of 1 is off for both.
    const auto develop = [&](const SentFile& file, long smooth, long portrait) {
        settings.lSmoothSkinEffect = smooth;
        settings.lPortraitEnhancer = portrait;
        const cv::Mat picture = Picture(file, settings);
        return std::make_pair(SpreadOf(picture, Middle(picture)), MeanOf(picture, Middle(picture))[1]);
    };
    const auto plain = develop(skinFile, 1, 1);
    EXPECT_LT(develop(skinFile, 2, 1).first, plain.first * 0.9);
    EXPECT_LT(develop(skinFile, 3, 1).first, develop(skinFile, 2, 1).first);
    EXPECT_LT(develop(skinFile, 1, 3).first, plain.first * 0.95);
    EXPECT_GT(develop(skinFile, 1, 4).second, plain.second + 0.02) << "the portrait enhancer brightens skin";
    // Even the strongest values of both settings must leave grey untouched, so spread and mean are
    // compared exactly.
    EXPECT_EQ(develop(greyFile, 3, 4), develop(greyFile, 1, 1)) << "grey is no skin";
}

TEST(SimDevelop, EachColourArrangementDevelopsTheSameColours) {
    // Red, green and blue are clearly ranked, so reading the sensor's colours in the wrong
    // arrangement would break the order checked below.
    const cv::Vec3d red(0.5, 0.08, 0.04);
    for (int cfa = 0; cfa < 4; ++cfa)
        for (long size : {7L, 1L}) { // demosaiced, and from whole cells
            CAMKIT_RAWSettings settings = Settings();
            settings.lImageSize = size;
            // The 0 is the noise, given here only to reach the arrangement that follows it.
            const cv::Mat picture = Picture(Mosaic(48, 32, Uniform(red), 0, cfa), settings);
            const cv::Vec3d mean = MeanOf(picture, Middle(picture));
            EXPECT_GT(mean[2], mean[1] + 0.3) << "arrangement " << cfa << ", size " << size;
            EXPECT_GT(mean[1], mean[0]) << "arrangement " << cfa << ", size " << size;
        }
}

TEST(SimDevelop, PreviewsAreReducedJpegs) {
    // Large enough for the preview box, a picture of 2200 x 1500.
    const SentFile file = Mosaic(2200, 1500, Uniform(kMidGrey));
    CAMKIT_RAWSettings settings = Settings();
    settings.lFileType = 11;
    settings.lImageQuality = 6;
    for (long mode : {0L, 2L}) {
        const DevelopedImage preview = camsim::DevelopSentFile(file, settings, mode);
        // The settings ask for file type 11, yet both preview modes must deliver a JPEG.
        EXPECT_EQ(preview.format, CAMKIT_FORMAT_JPEG) << "mode " << mode;
        EXPECT_EQ(preview.width, camsim::kPreviewLongSide) << "mode " << mode;
        EXPECT_EQ(preview.height, 1280) << "mode " << mode;
        EXPECT_EQ(Decoded(preview).size(), cv::Size(1920, 1280));
    }
    settings.lFileType = 7;
    settings.lImageSize = 1; // smaller than the box already
    const DevelopedImage small = camsim::DevelopSentFile(file, settings, 0);
    // The long side of 1100 is below the 1920 of the box, so the picture has to keep its size and
    // must not be enlarged.
    EXPECT_EQ(cv::Size(int(small.width), int(small.height)), cv::Size(1100, 734));
}

TEST(SimDevelop, FilesWithoutSensorDataDevelopFromTheirPreview) {
    rawgen::OrwRecipe recipe;
    recipe.width = 192;
    recipe.height = 128;
    // The same recipe is generated twice, once intact and once with the fault, so both files show
    // the same scene and their pictures can be compared.
    const rawgen::OrwFile whole = rawgen::GenerateOrw(recipe);
    recipe.faults.sensorOffset = 0; // the header names no sensor data
    const rawgen::OrwFile previewOnly = rawgen::GenerateOrw(recipe);

    const SentFile read = camsim::ReadSentFile(previewOnly.bytes.data(), previewOnly.bytes.size());
    // A picture that is no mosaic is already in full colour and has to skip demosaicing.
    EXPECT_FALSE(read.picture.IsMosaic());
    EXPECT_EQ(read.picture.data.size(), cv::Size(96, 64)) << "the preview is half the sensor";

    const CAMKIT_RAWSettings settings = Settings();
    const cv::Mat fromPreview = Decoded(DevelopFile(previewOnly, settings));
    const cv::Mat fromSensor = Decoded(DevelopFile(whole, settings));
    // Stops the test here, as the next step scales the other picture to this size and the
    // comparison would mean nothing at another one.
    ASSERT_EQ(fromPreview.size(), cv::Size(96, 64));
    cv::Mat reduced;
    // Area averaging brings 192 x 128 down to 96 x 64 by taking the mean of each 2 x 2 block,
    // which keeps the overall colour.
    cv::resize(fromSensor, reduced, fromPreview.size(), 0, 0, cv::INTER_AREA);
    const cv::Vec3d a = MeanOf(fromPreview), b = MeanOf(reduced);
    // Only the means are compared, with some tolerance: one picture went through the preview's own
    // encoding first and the two need not match pixel by pixel.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 0.03) << "channel " << c;
}

TEST(SimDevelop, AFileTheCameraCannotReadGivesAPlainPicture) {
    const std::vector<unsigned char> garbage(5000, 0x5A);
    const DevelopedImage image = camsim::DevelopImage(Settings(), garbage, camsim::kDevelopFull);
    const cv::Mat decoded = Decoded(image);
    // The stand-alone picture has a fixed size of 3:2, as 320 * 2 / 3 gives 213.
    ASSERT_EQ(decoded.size(), cv::Size(320, 213));
    const cv::Vec3d mean = MeanOf(decoded);
    // Linear 0.18 in the sRGB encoding is about 0.46.
    EXPECT_NEAR(mean[1], 0.46, 0.02) << "18 % grey";
    EXPECT_NEAR(mean[0], mean[2], 0.01);
    // An empty file takes the same way out as an unreadable one.
    EXPECT_EQ(camsim::DevelopImage(Settings(), {}, 1).width, 320) << "nothing at all";
}

} // namespace

namespace {

// Whatever the file holds, the camera delivers a picture: it reads what it can and never trusts a
// number of the file.
TEST(SimDevelop, DamagedFilesDevelopWithoutHarm) {
    // A small frame keeps each development short, since the test below runs one for every mutant.
    rawgen::OrwRecipe recipe;
    recipe.width = 32;
    recipe.height = 24;
    const rawgen::OrwFile file = rawgen::GenerateOrw(recipe);
    // The numbers the camera reads: not those of the maker note.
    std::vector<rawgen::Field> fields;
    // Fields are picked by their description: those whose text contains "maker" are left out, so
    // the mutants concentrate on numbers that steer the development.
    for (const rawgen::Field& field : file.fields)
        if (field.what.find("maker") == std::string::npos)
            fields.push_back(field);
    std::vector<testsupport::Mutant> mutants =
        testsupport::Mutants(file.bytes, fields, file.bytes.size() / 40);
    // The loop binds to the elements of a temporary vector that lives until the loop ends, so they
    // can be moved out instead of copied.
    for (testsupport::Mutant& flipped : testsupport::RandomFlips(file.bytes, 40, 8, 3))
        mutants.push_back(std::move(flipped));
    const CAMKIT_RAWSettings settings = Settings();
    for (const testsupport::Mutant& mutant : mutants) {
        // Returning at all is half of the check, as a crash or an exception would end the test.
        // The description of the mutant tells which damage caused a failure.
        const DevelopedImage image = camsim::DevelopImage(settings, mutant.bytes, camsim::kDevelopFull);
        EXPECT_FALSE(Decoded(image).empty()) << mutant.what;
    }
}

TEST(SimDevelop, TinySensorsDevelopInEverySize) {
    // The smallest sensors are one or a few colour cells. Quarter sizes, other aspects and the
    // tele-converter cut them down further, where a side could round to zero.
    for (const cv::Size sensor : {cv::Size(2, 2), cv::Size(4, 2), cv::Size(2, 6), cv::Size(6, 4)})
        for (long size : {7L, 1L, 22L, 30L, 0L})
            for (long tele : {1L, 2L}) {
                CAMKIT_RAWSettings settings = Settings();
                settings.lImageSize = size;
                settings.lDigitalTeleConv = tele;
                // Clarity works on a neighbourhood, which here is likely to be larger than the
                // whole picture, so it is switched on to try its borders.
                settings.lClarity = 50;
                const rawgen::OrwFile file = Generated(sensor.width, sensor.height);
                // The HEIF's encoder is costly: one size code suffices for it.
                for (long fileType : size == 7 ? std::vector<long>{7, 11, 18} : std::vector<long>{7, 11}) {
                    settings.lFileType = fileType;
                    const DevelopedImage image = DevelopFile(file, settings);
                    // No appearance is checked, only that a picture with a width and some data
                    // comes out.
                    EXPECT_GT(image.width, 0) << sensor << " size " << size;
                    EXPECT_GT(image.data.size(), 0u) << sensor << " size " << size;
                }
            }
}

} // namespace

namespace {

// ---- Every value of every development setting ---------------------------------------------------

// A scene on which every setting shows: a grey ramp over eight stops (exposure and tone), patches
// of skin, red, blue and grey (colour, white balance, skin, noise), and an edge from dark to bright
// (sharpness, clarity). The sensor adds a little noise.
constexpr int kSweepWidth = 144, kSweepHeight = 96; // 3:2, the default image size
// The ramp fills rows 0 to 31; the region leaves four rows free at both ends to keep the patches
// below out of the mean.
const cv::Rect kRamp(0, 4, 144, 24);
// In linear light these columns run from about 0.02 to 0.085.
const cv::Rect kRampShadows(44, 4, 36, 24);     // encoded about 0.15 .. 0.35
// In linear light these columns run from about 0.30 to 0.68, below white, so the highlights can
// move both ways.
const cv::Rect kRampHighlights(112, 4, 22, 24); // encoded about 0.6 .. 0.9
// Each patch is 36 columns wide and 32 rows high. The regions take the inner 28 x 24, leaving a
// margin of four on each side; the red one, for example, covers 40 to 67 of the patch from 36 to
// 71.
const cv::Rect kSkin(4, 36, 28, 24), kRed(40, 36, 28, 24), kBlue(76, 36, 28, 24), kGrey(112, 36, 28, 24);
// The edge lies at column 72. Both regions stay close to it, columns 60 to 69 and 74 to 83,
// because local contrast acts near an edge and would be diluted further away.
const cv::Rect kEdgeDark(60, 68, 10, 24), kEdgeBright(74, 68, 10, 24);

// Three bands of 32 rows each: ramp, patches and edge. The regions above are laid out for exactly
// this scene, so a change to one needs a change to the other.
SentFile SweepScene() {
    return Mosaic(
        kSweepWidth, kSweepHeight,
        [](int x, int y) {
            if (y < 32) {
                // Grows by a constant factor per column, from 0.004 at x = 0 to 0.004 * 250 = 1.0
                // at x = 143. As 250 is almost 2^8, that makes the eight stops.
                const double v = 0.004 * std::pow(250.0, x / double(kSweepWidth - 1));
                return cv::Vec3d(v, v, v);
            }
            if (y < 64) {
                static const cv::Vec3d kPatches[] = {
                    {0.45, 0.25, 0.15}, {0.4, 0.05, 0.03}, {0.03, 0.06, 0.4}, kMidGrey};
                // Column 143 gives 143 / 36 = 3, the last patch; a wider scene would run past the
                // end of the array.
                return kPatches[x / 36];
            }
            return x < kSweepWidth / 2 ? cv::Vec3d(0.08, 0.08, 0.08) : cv::Vec3d(0.4, 0.4, 0.4);
        },
        0.003);
}

// The statistic a setting moves; its values are listed in the order that must raise it.
using Statistic = std::function<double(const cv::Mat&)>;

// Green stands for brightness wherever a setting is judged by light and dark.
double Green(const cv::Mat& picture, cv::Rect region) {
    return MeanOf(picture, region)[1];
}

// One row of the sweep. The pointer to member lets a single loop write any of the settings, and
// the base puts the others into a state in which this one has an effect.
struct Sweep {
    const char* what;
    long CAMKIT_RAWSettings::*field;
    std::vector<long> values;
    // A setting whose values should lower a measure gives the negated measure, so the check has
    // just one direction.
    Statistic rises; // empty: the values need only give different pictures
    // Does nothing by default, so rows that need no preparation can leave it out.
    std::function<void(CAMKIT_RAWSettings&)> base = [](CAMKIT_RAWSettings&) {};
};

// Includes both ends when the step divides the distance: Steps(-20, 40, 5) gives 13 values. The
// step must be positive, or the loop does not end as intended.
std::vector<long> Steps(long from, long to, long step) {
    std::vector<long> values;
    for (long v = from; v <= to; v += step)
        values.push_back(v);
    return values;
}

std::vector<Sweep> Sweeps() {
    // Turns a measure that should fall into one that should rise, as for noise under growing noise
    // reduction. The statistic is captured by copy, since the result outlives the argument.
    const auto negated = [](Statistic s) { return [s](const cv::Mat& p) { return -s(p); }; };
    // Top and bottom are channel numbers in picture order, so (2, 0) is red over blue and (2, 1)
    // red over green.
    const auto ratio = [](cv::Rect region, int top, int bottom) {
        return [=](const cv::Mat& p) {
            const cv::Vec3d mean = MeanOf(p, region);
            return mean[top] / mean[bottom];
        };
    };
    const auto spread = [](cv::Rect region) { return [=](const cv::Mat& p) { return SpreadOf(p, region); }; };
    // Cuts out the lowest band first. EdgeSteepness looks at the middle row, which is then row 80
    // of the scene, right across the edge, instead of a row among the patches.
    const auto edge = [](const cv::Mat& p) { return EdgeSteepness(p(cv::Rect(0, 64, p.cols, 32))); };
    // Temperature and mode have no effect while the as-shot balance is in force, so these rows
    // need the condition set to 2.
    const auto manualWhiteBalance = [](long mode) {
        return [mode](CAMKIT_RAWSettings& s) {
            s.lWBShootCond = 2;
            s.lWhiteBalance = mode;
        };
    };
    const auto monochrome = [](CAMKIT_RAWSettings& s) { s.lToneStyle = 6; };
    // Must be in ascending order, as each value has to give a warmer picture than the one before
    // it. Neighbours as close as 2500 and 2550 still have to differ.
    std::vector<long> kelvins = {2500, 2550, 2650, 2700, 2800, 2850, 2950, 3000, 3100, 3200, 3300,
                                 3400, 3600, 3700, 3800, 4000, 4200, 4300, 4500, 4800, 5000, 5300,
                                 5600, 5900, 6300, 6700, 7100, 7700, 8300, 9100, 10000};
    // The order of the values is part of the test. Noise reduction goes by level and not by code,
    // so 0x8000 comes first and 0 only seventh. Tone style, grain, white-balance mode, colour
    // space and tele-converter have no natural order or no single measure, so their statistic is
    // empty and their values only have to look different.
    return {
        {"exposure bias", &CAMKIT_RAWSettings::lExposureBias, Steps(-150, 150, 10),
         [](const cv::Mat& p) { return Green(p, kRamp); }},
        {"dynamic range (800: an HDR shot)",
         &CAMKIT_RAWSettings::lDynamicRange,
         {100, 200, 400, 800},
         [](const cv::Mat& p) { return -Green(p, kRampHighlights); }},
        {"wide dynamic range",
         &CAMKIT_RAWSettings::lWideDynamicRange,
         {0, 1, 2, 3},
         [](const cv::Mat& p) { return Green(p, kRampShadows); }},
        {"highlight tone", &CAMKIT_RAWSettings::lHighLightTone, Steps(-20, 40, 5),
         [](const cv::Mat& p) { return Green(p, kRampHighlights); }},
        {"shadow tone", &CAMKIT_RAWSettings::lShadowTone, Steps(-20, 40, 5),
         [](const cv::Mat& p) { return -Green(p, kRampShadows); }},
        {"tone style", &CAMKIT_RAWSettings::lToneStyle, Steps(1, 20, 1), {}},
        {"monochrome tone, cool to warm", &CAMKIT_RAWSettings::lBlackImageTone, Steps(-180, 180, 10),
         ratio(kGrey, 2, 0), monochrome},
        {"monochrome colour, green to red", &CAMKIT_RAWSettings::lMonochromaticColor_RG, Steps(-180, 180, 10),
         ratio(kGrey, 2, 1), monochrome},
        {"grain", &CAMKIT_RAWSettings::lGrainEffect, {1, 2, 3, 4, 5}, {}},
        {"colour depth",
         &CAMKIT_RAWSettings::lColorLustreEffect,
         {1, 2, 3},
         [](const cv::Mat& p) { return -MeanOf(p, kRed)[2]; }},
        {"blue colour depth",
         &CAMKIT_RAWSettings::lColorLustreBlue,
         {1, 2, 3},
         [](const cv::Mat& p) { return -MeanOf(p, kBlue)[0]; }},
        {"smooth skin", &CAMKIT_RAWSettings::lSmoothSkinEffect, {1, 2, 3}, negated(spread(kSkin))},
        {"white-balance mode",
         &CAMKIT_RAWSettings::lWhiteBalance,
         {2, 0x8020, 0x8021, 0x8008, 0x8009, 0x800A, 0x8007, 4, 0x8006, 0x8001, 0x8002, 0x8003, 6, 8},
         {},
         manualWhiteBalance(2)},
        {"white-balance shift red", &CAMKIT_RAWSettings::lWBShift_R, Steps(-9, 9, 1), ratio(kGrey, 2, 1)},
        {"white-balance shift blue", &CAMKIT_RAWSettings::lWBShift_B, Steps(-9, 9, 1), ratio(kGrey, 0, 1)},
        {"colour temperature", &CAMKIT_RAWSettings::lWBColorTemp, kelvins, ratio(kGrey, 2, 0),
         manualWhiteBalance(0x8007)},
        {"colour", &CAMKIT_RAWSettings::lColorMode, Steps(-40, 40, 10),
         [](const cv::Mat& p) { return ChromaOf(MeanOf(p, kRed)); }},
        {"sharpness", &CAMKIT_RAWSettings::lSharpness, Steps(-40, 40, 10), edge},
        {"noise reduction, level -4 to 4",
         &CAMKIT_RAWSettings::lNoiseReduction,
         {0x8000, 0x7000, 0x4000, 0x3000, 0x2000, 0x1000, 0, 0x6000, 0x5000},
         negated(spread(kGrey))},
        {"clarity", &CAMKIT_RAWSettings::lClarity, Steps(-50, 50, 10),
         [](const cv::Mat& p) { return Green(p, kEdgeBright) - Green(p, kEdgeDark); }},
        {"lens optimisation, off and on", &CAMKIT_RAWSettings::lOAQMode, {2, 1}, edge},
        {"colour space", &CAMKIT_RAWSettings::lColorSpace, {1, 2}, {}},
        {"tele-converter", &CAMKIT_RAWSettings::lDigitalTeleConv, {2, 1}, {}},
        {"portrait enhancer",
         &CAMKIT_RAWSettings::lPortraitEnhancer,
         {1, 2, 3, 4},
         [](const cv::Mat& p) { return Green(p, kSkin); }},
    };
}

// Each value of each setting gives a picture of its own, the same picture each time it is developed,
// and moves the setting's statistic the way its value says.
TEST(SimDevelop, EveryValueOfEverySettingShowsInThePicture) {
    const SentFile file = SweepScene();
    for (const Sweep& sweep : Sweeps()) {
        std::vector<cv::Mat> pictures;
        for (long value : sweep.values) {
            // Each value starts from fresh settings, so a picture depends on its row's base and
            // its own value alone.
            CAMKIT_RAWSettings settings = Settings();
            sweep.base(settings);
            // The value is written after the base and therefore wins over it. The white-balance
            // mode row relies on this: its base sets mode 2 and each value replaces it.
            settings.*sweep.field = value;
            pictures.push_back(Picture(file, settings));
            // Grain and other effects that look random have to repeat exactly, or the comparisons
            // between values would pass by chance.
            EXPECT_EQ(cv::norm(Picture(file, settings), pictures.back(), cv::NORM_INF), 0)
                << sweep.what << " " << value << ": developed twice";
        }
        // Compares every pair and not just neighbours: the 31 exposure values make 465 pairs.
        // Sizes are compared first because the norm needs pictures of equal size, and a different
        // size already counts as different.
        for (std::size_t i = 0; i < pictures.size(); ++i)
            for (std::size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_TRUE(pictures[i].size() != pictures[j].size() ||
                            cv::norm(pictures[i], pictures[j], cv::NORM_INF) > 0)
                    << sweep.what << ": " << sweep.values[i] << " and " << sweep.values[j]
                    << " look the same";
        if (!sweep.rises)
            continue;
        // The rise has to be strict, so a setting that stops having an effect towards the end of
        // its range fails here.
        for (std::size_t i = 1; i < pictures.size(); ++i)
            EXPECT_GT(sweep.rises(pictures[i]), sweep.rises(pictures[i - 1]))
                << sweep.what << ": from " << sweep.values[i - 1] << " to " << sweep.values[i];
    }
}

// The colour styles against the standard one: harder or softer, more or less colourful, warmer.
TEST(SimDevelop, EachColourStyleHasItsCharacter) {
    const SentFile file = SweepScene();
    // The signs give only the direction against style 1. The test fixes the character of a style
    // and leaves its exact strength open.
    struct Style {
        long code;
        const char* name;
        int contrast, saturation; // +1 more, -1 less than the standard style
        bool warmer;
    };
    const Style styles[] = {
        {2, "Brilla", 1, 1, false},    {3, "Mollina", -1, -1, false},    {11, "Patina", -1, -1, true},
        {4, "SALONhi", 1, 1, false},   {5, "SALONStd", -1, -1, false},   {16, "Cineva", -1, -1, false},
        {17, "Archiva", 1, -1, false}, {18, "SilverLeaf", 1, -1, false}, {19, "Memoria", -1, -1, true},
        {20, "Verida", 1, 1, false},
    };
    // Returns three numbers: contrast as the difference across the edge, saturation as the chroma
    // of the blue patch, and warmth as red minus blue on the grey patch.
    const auto measure = [&](long style) {
        CAMKIT_RAWSettings settings = Settings();
        settings.lToneStyle = style;
        const cv::Mat p = Picture(file, settings);
        const cv::Vec3d grey = MeanOf(p, kGrey);
        return std::array<double, 3>{Green(p, kEdgeBright) - Green(p, kEdgeDark), ChromaOf(MeanOf(p, kBlue)),
                                     grey[2] - grey[0]};
    };
    const auto standard = measure(1);
    for (const Style& style : styles) {
        const auto m = measure(style.code);
        // Multiplying by the sign folds both directions into one check: a softer style that lowers
        // the contrast by 0.02 gives -1 * -0.02 = 0.02, which passes.
        EXPECT_GT(style.contrast * (m[0] - standard[0]), 0.005) << style.name << " contrast";
        EXPECT_GT(style.saturation * (m[1] - standard[1]), 0.005) << style.name << " saturation";
        // Styles not marked as warmer must keep grey as neutral as the standard does, so an
        // unintended tint fails as well.
        if (style.warmer)
            EXPECT_GT(m[2], standard[2] + 0.005) << style.name << " warmth";
        else
            EXPECT_NEAR(m[2], standard[2], 0.002) << style.name << " neutral";
    }
    // The gritty monochrome styles are harder than their plain counterparts.
    for (const auto& [plain, gritty] : {std::pair{6L, 12L}, {7L, 13L}, {8L, 14L}, {9L, 15L}})
        EXPECT_GT(measure(gritty)[0], measure(plain)[0] + 0.02) << "style " << gritty;
}

} // namespace

namespace {

// The camera reports the picture mode the shot was taken in: a monochrome saturation word names its
// monochrome style, any other word, a broken maker note or a file without one a colour shot.
TEST(SimDevelop, TheSentShotsPictureModeBecomesItsToneStyle) {
    // The word goes into the maker note of a generated file, and the style is read back from that
    // file's bytes.
    struct Case {
        uint16_t saturation;
        bool badSignature;
        long toneStyle;
    };
    // In these cases 0x03 in the upper byte leads to the plain monochrome styles and 0x05 to the
    // gritty ones, while the lower byte picks the variant: 0x0303 gives 9 and 0x0503 gives 15. The
    // last case repeats 0x0300 with a broken signature and must fall back to style 1, so the word
    // is not used from a note that fails its check.
    const Case cases[] = {{0x0000, false, 1},  {0x0100, false, 1},  {0x0300, false, 6},
                          {0x0301, false, 8},  {0x0303, false, 9},  {0x0310, false, 10},
                          {0x0500, false, 12}, {0x0503, false, 15}, {0x0300, true, 1}};
    for (const Case& c : cases) {
        rawgen::OrwRecipe recipe;
        recipe.width = 32;
        recipe.height = 24;
        recipe.shooting.makerShorts[0x1003] = c.saturation;
        recipe.faults.badMakerSignature = c.badSignature;
        const rawgen::Bytes bytes = rawgen::GenerateOrw(recipe).bytes;
        const std::vector<unsigned char> raw(bytes.begin(), bytes.end());
        EXPECT_EQ(camsim::DeriveRAWSettings("IOP0", raw).lToneStyle, c.toneStyle) << std::hex << c.saturation;
    }
    EXPECT_EQ(camsim::DeriveRAWSettings("IOP0", {}).lToneStyle, 1);
    const std::vector<unsigned char> garbage(300, 0x4D);
    EXPECT_EQ(camsim::DeriveRAWSettings("IOP0", garbage).lToneStyle, 1);
}

// The stars of the sent file come from its preview's XMP packet as the library reads them: the
// first rating element or attribute, its first character, held to 0-5; none without one.
TEST(SimDevelop, TheSentShotsRatingAndExposureComeFromItsPreview) {
    struct Case {
        const char* xmp; // null: no XMP segment
        int rating;
    };
    // The clamping shows in two cases: 9 is held to 5, and -1 begins with the minus sign, which
    // ends up at 0. A packet without a rating gives -1, the same as no packet, which keeps "none"
    // apart from zero stars.
    const Case cases[] = {
        {nullptr, -1},
        {"<x:xmpmeta><xmp:Rating>3</xmp:Rating></x:xmpmeta>", 3},
        {"<rdf:Description xmp:Rating=\"5\"/>", 5},
        {"<xmp:Rating>9</xmp:Rating>", 5},
        {"<xmp:Rating>-1</xmp:Rating>", 0},
        {"<xmp:CreatorTool>x</xmp:CreatorTool>", -1},
        {"<xmp:Rating>", -1}, // cut right after the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmp != nullptr ? c.xmp : "no XMP");
        rawgen::OrwRecipe recipe;
        recipe.width = 32;
        recipe.height = 24;
        // Exposure values chosen here must come back unchanged in every case, whatever the XMP
        // looks like.
        recipe.shooting.iso = 640;
        recipe.shooting.exposureNum = 1;
        recipe.shooting.exposureDen = 60;
        rawgen::OrwFile file = rawgen::GenerateOrw(recipe);
        // Cuts the embedded JPEG out of the file by the offset and length the generator reports.
        const rawgen::Bytes preview(file.bytes.begin() + std::ptrdiff_t(file.layout.jpegOffset),
                                    file.bytes.begin() +
                                        std::ptrdiff_t(file.layout.jpegOffset + file.layout.jpegLength));
        // The XMP segment goes after the preview's Exif segment, where the library's writer puts it.
        rawgen::Bytes jpeg = preview;
        if (c.xmp != nullptr) {
            // The Exif segment follows the two-byte start marker: its own marker is at offset 2
            // and its big-endian length at 4 and 5. That length counts its own two bytes, so a
            // length of 300 puts the end at 4 + 300 = 304. This holds only while Exif is the first
            // segment.
            const std::size_t exifEnd = 4 + (std::size_t(preview[4]) << 8 | preview[5]);
            const rawgen::Bytes segment = rawgen::XmpSegment(c.xmp);
            jpeg.insert(jpeg.begin() + std::ptrdiff_t(exifEnd), segment.begin(), segment.end());
        }
        const camsim::ShotFacts facts = camsim::ReadShotFacts(jpeg.data(), jpeg.size());
        EXPECT_EQ(facts.rating, c.rating);
        EXPECT_EQ(facts.iso, 640);
        EXPECT_EQ(facts.exposureTime.num, 1u);
        EXPECT_EQ(facts.exposureTime.den, 60u);
        // Cross-multiplied so that any form of the fraction passes: 28/10 gives 280 = 280 and 14/5
        // gives 140 = 140. It also avoids a division and its rounding.
        EXPECT_EQ(facts.fNumber.num * 10, facts.fNumber.den * 28) << "f/2.8";
        EXPECT_EQ(facts.make, "ORVANTIS") << "the Exif is still read";
    }
}

} // namespace
} // namespace simdevelop_test
