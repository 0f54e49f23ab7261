/*
 * Synthesises an ORW file from a recipe and reads its sensor data back. Mosaic samples the scene
 * through the colour filter, and Develop turns those samples into the picture of the preview JPEG,
 * whose metadata PreviewExif builds. GenerateOrw joins header, playback block, preview and sensor
 * section, then fills in the header offsets once the parts are placed. Each part records its field
 * positions from its own start, and they are shifted as the part is nested. ReadSensorData parses
 * the layout that SensorSection writes, so the two must change together.
 */
#include "RawGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegSegments.h"

namespace rawgen {

namespace {

constexpr size_t kHeaderSize = 256;
constexpr size_t kSensorHeaderSize = 64;
constexpr char kSensorMagic[8] = {'B', 'A', 'Y', 'E', 'R', 'R', 'A', 'W'};

// As-shot white balance of the generated camera: raw red and blue are weaker than green.
constexpr uint16_t kWbRed = 2048, kWbGreen = 1024, kWbBlue = 1536;

struct Rgb {
    double r, g, b;
};

// Decodes an sRGB component between 0 and 1 to linear light: 0.5 becomes about 0.214.
double ToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The inverse of ToLinear. The clamp is needed because sensor noise can take a developed value
// slightly below 0 or above 1.
double ToSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// A small deterministic generator (xorshift64*).
class Random {
public:
    // The +1 gives seed 0 the state 1; from a state of zero the shifts would yield nothing but
    // zeros.
    explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result runs from 0 up to
    // but not including 1.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }

private:
    uint64_t s_;
};

// The sRGB colours of the chart's 24 patches, row by row.
constexpr uint8_t kChart[24][3] = {
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52},
};

// The scene in linear light at sensor resolution.
class SceneRenderer {
public:
    // Only a reference to the recipe is kept, so the recipe must outlive the renderer. The noise
    // patches are drawn once here, which lets At return the same colour for every sample of a
    // patch.
    explicit SceneRenderer(const OrwRecipe& recipe) : recipe_(recipe) {
        if (recipe.scene == Scene::Noise) {
            Random rnd(recipe.seed);
            for (auto& c : noise_) {
                // Braced initialisers are evaluated left to right, so the three draws have a fixed
                // order and a seed gives the same patches everywhere.
                c = {rnd.Unit(), rnd.Unit(), rnd.Unit()};
            }
        }
    }

    Rgb At(uint32_t x, uint32_t y) const {
        const double u = (x + 0.5) / recipe_.width;
        const double v = (y + 0.5) / recipe_.height;
        switch (recipe_.scene) {
        case Scene::Chart: {
            // Row times six plus column. At 64 x 48, sample (20, 30) has u = 0.32 and v = 0.64,
            // which gives column 1, row 2 and patch 13.
            const int i = std::min(3, int(v * 4)) * 6 + std::min(5, int(u * 6));
            return {ToLinear(kChart[i][0] / 255.0), ToLinear(kChart[i][1] / 255.0),
                    ToLinear(kChart[i][2] / 255.0)};
        }
        case Scene::Gradient: {
            // Hue runs through six sectors from top to bottom, and each channel is a clamped
            // trapezoid over it. At hue 1, r = 1, g = 1 and b = 0, which is yellow; u then scales
            // the brightness.
            const double hue = v * 6.0;
            const double r = std::clamp(std::abs(hue - 3.0) - 1.0, 0.0, 1.0);
            const double g = std::clamp(2.0 - std::abs(hue - 2.0), 0.0, 1.0);
            const double b = std::clamp(2.0 - std::abs(hue - 4.0), 0.0, 1.0);
            return {r * u, g * u, b * u};
        }
        case Scene::Noise: {
            const Rgb& c = noise_[(std::min(7, int(v * 8)) * 8 + std::min(7, int(u * 8)))];
            return c;
        }
        case Scene::Image: {
            const SourceImage& s = *recipe_.source;
            // A source with no pixels, or with fewer bytes than its dimensions call for, renders
            // as black instead of being read past its end.
            if (s.width == 0 || s.height == 0 || s.rgb.size() < size_t(s.width) * s.height * 3) {
                return {0, 0, 0};
            }
            // Picks the nearest source pixel without interpolation: x = 10 of 64 gives u = 0.164,
            // which is column 16 of a source 100 pixels wide.
            const size_t sx = std::min<size_t>(s.width - 1, size_t(u * s.width));
            const size_t sy = std::min<size_t>(s.height - 1, size_t(v * s.height));
            const uint8_t* p = &s.rgb[(sy * s.width + sx) * 3];
            return {ToLinear(p[0] / 255.0), ToLinear(p[1] / 255.0), ToLinear(p[2] / 255.0)};
        }
        }
        return {0, 0, 0};
    }

private:
    const OrwRecipe& recipe_;
    Rgb noise_[64]{};
};

// The colour (0 red, 1 green, 2 blue) of a sample.
int ColourAt(Cfa cfa, uint32_t x, uint32_t y) {
    // One row per Cfa value, in enum order, listing the cell as top left, top right, bottom left,
    // bottom right. Reordering the enum would silently swap colours.
    static const int kCells[4][4] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
    return kCells[int(cfa)][(y % 2) * 2 + x % 2];
}

// Black rises with the bit depth: 256 at 12 bits, 1024 at 14 and 4096 at 16. The shift needs bits
// to be at least 10.
uint16_t BlackLevel(uint16_t bits) {
    return uint16_t(64u << (bits - 10));
}
uint16_t WhiteLevel(uint16_t bits) {
    return uint16_t((1u << bits) - 1);
}

SensorData Mosaic(const OrwRecipe& recipe) {
    SensorData s;
    // Clearing the lowest bit rounds an odd size down, 65 to 64, so that the mosaic consists of
    // whole 2 x 2 cells.
    s.width = recipe.width & ~1u;
    s.height = recipe.height & ~1u;
    s.bitDepth = recipe.bitDepth;
    s.cfa = recipe.cfa;
    s.blackLevel = BlackLevel(recipe.bitDepth);
    s.whiteLevel = WhiteLevel(recipe.bitDepth);
    s.wbRed = kWbRed, s.wbGreen = kWbGreen, s.wbBlue = kWbBlue;
    s.samples.resize(size_t(s.width) * s.height);
    const SceneRenderer scene(recipe);
    // The seed is altered so that the sensor noise does not replay the draws that coloured the
    // Noise scene's patches.
    Random rnd(recipe.seed ^ 0x5A5A5A5Aull);
    const double range = s.whiteLevel - s.blackLevel;
    const double mul[3] = {kWbRed / 1024.0, kWbGreen / 1024.0, kWbBlue / 1024.0};
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            const Rgb c = scene.At(x, y);
            const int k = ColourAt(recipe.cfa, x, y);
            // Dividing by the white-balance gain weakens red and blue as the sensor would; Develop
            // multiplies it back. Full red at 14 bits gives 1.0 / 2, so the sample is 1024 + 0.5 *
            // 15359 = 8703.5 before noise.
            const double lin = (k == 0 ? c.r : k == 1 ? c.g : c.b) / mul[k];
            // Noise spans two levels either way. One number is drawn per sample in row order, so
            // changing the loop order changes the file that a seed produces.
            const double noise = (rnd.Unit() - 0.5) * 4.0;
            const double v = s.blackLevel + std::clamp(lin, 0.0, 1.0) * range + noise;
            // The noise is added after the scene value was clamped, so the sum has to be limited
            // again to fit the sample range.
            s.samples[size_t(y) * s.width + x] =
                uint16_t(std::clamp(std::lround(v), long(0), long(s.whiteLevel)));
        }
    }
    return s;
}

// A half-size picture of the mosaic: one RGB pixel per 2 x 2 cell, white-balanced, sRGB (BGR order).
cv::Mat Develop(const SensorData& s) {
    cv::Mat img(int(s.height / 2), int(s.width / 2), CV_8UC3);
    const double range = s.whiteLevel - s.blackLevel;
    const double mul[3] = {s.wbRed / 1024.0, s.wbGreen / 1024.0, s.wbBlue / 1024.0};
    for (int y = 0; y < img.rows; ++y) {
        for (int x = 0; x < img.cols; ++x) {
            double sum[3] = {0, 0, 0};
            int n[3] = {0, 0, 0};
            for (uint32_t dy = 0; dy < 2; ++dy) {
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint32_t sx = uint32_t(x) * 2 + dx, sy = uint32_t(y) * 2 + dy;
                    const int k = ColourAt(s.cfa, sx, sy);
                    // Black is subtracted before averaging. The count in n is needed because a
                    // cell holds two green samples but one red and one blue.
                    sum[k] += (s.samples[size_t(sy) * s.width + sx] - s.blackLevel) / range;
                    ++n[k];
                }
            }
            auto& px = img.at<cv::Vec3b>(y, x);
            for (int k = 0; k < 3; ++k) {
                const double v = ToSrgb(sum[k] / std::max(1, n[k]) * mul[k]);
                // OpenCV expects blue first, so red (k = 0) goes to index 2.
                px[2 - k] = uint8_t(std::lround(v * 255.0));
            }
        }
    }
    return img;
}

Bytes Encode(const cv::Mat& img, int quality) {
    std::vector<uint8_t> out;
    cv::imencode(".jpg", img, out, {cv::IMWRITE_JPEG_QUALITY, quality});
    return out;
}

// Two u16 values, big-endian.
Bytes Pair(uint16_t a, uint16_t b) {
    ByteWriter w(true);
    w.U16(a).U16(b);
    return w.Take();
}

bool Omitted(const std::vector<uint16_t>& list, uint16_t tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

Ifd MakerIfd(const OrwRecipe& recipe) {
    const Shooting& s = recipe.shooting;
    Ifd m;
    m.Undefined(0x0000, {'0', '1', '0', '0'});
    m.AsciiN(0x0010, recipe.serial, 48);
    m.AsciiN(0x1000, recipe.quality, 8);
    for (const auto& [tag, value] : s.makerShorts) {
        m.Short(tag, {value});
    }
    if (recipe.rating >= 0) {
        m.SLong(0x1431, {recipe.rating});
    }
    m.Ascii(0x1447, recipe.conditionCode);
    m.Ascii(0x1448, recipe.compatibilityCode);
    if (!s.focusAreas.empty()) {
        m.Short(0x4180, s.focusAreas);
    }
    // Signed tone values, the lens's focal-length and aperture range.
    m.SShort(0x100F, {0}).SShort(0x1040, {0}).SShort(0x1041, {0}).Long(0x1150, {recipe.hdr});
    // The shortest and longest focal length are the same, as are the two apertures, which
    // describes a prime lens at f/2.
    m.Rational(0x1404, {{s.focalNum, s.focalDen}}).Rational(0x1405, {{s.focalNum, s.focalDen}});
    m.Rational(0x1406, {{20, 10}}).Rational(0x1407, {{20, 10}});
    if (s.adjustMaker) {
        s.adjustMaker(m);
    }
    // Removal comes last, so an omitted tag stays out even if makerShorts or adjustMaker has set
    // it.
    for (uint16_t tag : recipe.faults.omitMakerTags) {
        m.Remove(tag);
    }
    return m;
}

double Log2(double v) {
    return std::log(v) / std::log(2.0);
}

// The Exif of the preview JPEG, and where its numbers lie.
Built PreviewExif(const OrwRecipe& recipe, uint32_t previewWidth, uint32_t previewHeight,
                  const Bytes& thumbnail) {
    const Shooting& s = recipe.shooting;
    Ifd exif;
    // Tags 0x9201 and 0x9202 repeat exposure time and f-number as logarithms in hundredths. With
    // the defaults, 1/250 s gives log2(250) = 7.97, stored as 797/100, and f/2.8 gives 2 *
    // log2(2.8) = 2.97, stored as 297/100. Numerators and denominators must be non-zero for this.
    exif.Rational(0x829A, {{s.exposureNum, s.exposureDen}})
        .Rational(0x829D, {{s.fNumberNum, s.fNumberDen}})
        .Short(0x8822, {s.exposureProgram})
        .Short(0x8827, {s.iso})
        .Short(0x8830, {1})
        .Undefined(0x9000, {'0', '2', '3', '0'})
        .Ascii(0x9003, recipe.captureTime)
        .Ascii(0x9004, recipe.captureTime)
        .Undefined(0x9101, {1, 2, 3, 0})
        .SRational(0x9201, {{int32_t(std::lround(Log2(double(s.exposureDen) / s.exposureNum) * 100)), 100}})
        .Rational(0x9202, {{uint32_t(std::lround(2 * Log2(double(s.fNumberNum) / s.fNumberDen) * 100)), 100}})
        .SRational(0x9204, {{s.biasNum, s.biasDen}})
        .Rational(0x9205, {{200, 100}})
        .Short(0x9207, {s.meteringMode})
        .Short(0x9209, {s.flash})
        .Rational(0x920A, {{s.focalNum, s.focalDen}})
        .Ascii(0x9291, recipe.subSec)
        .Undefined(0xA000, {'0', '1', '0', '0'})
        .Short(0xA001, {s.colorSpace})
        .Long(0xA002, {previewWidth})
        .Long(0xA003, {previewHeight})
        .Short(0xA405, {s.focal35})
        .AsciiN(0xA431, recipe.serial, 11)
        .Rational(0xA432, {{s.focalNum, s.focalDen}, {s.focalNum, s.focalDen}, {20, 10}, {20, 10}})
        .Ascii(0xA433, s.lensMake)
        .Ascii(0xA434, s.lensModel);
    if (recipe.faults.badMakerSignature) {
        // The note is built as usual and then changed in a single byte, so a reader that rejects
        // it does so because of the signature and not because of its contents.
        Built maker = BuildMakerNote(MakerIfd(recipe));
        maker.bytes[7] = 'Z';
        exif.MakerNoteBytes(maker.bytes);
    } else {
        exif.MakerNote(MakerIfd(recipe));
    }
    // Runs before the interoperability entry is added, so the callback can change the maker note
    // and the tags above but does not see tag 0xA005.
    if (s.adjustExif) {
        s.adjustExif(exif);
    }
    if (recipe.faults.exifLoop) {
        // Offset 8 is the first position after the eight-byte TIFF header. A reader that follows
        // pointers without remembering where it has been would go round in circles.
        exif.RawEntry(0xA005, kLong, 1, 8);
    } else {
        Ifd interop;
        interop.Ascii(0x0001, "R98").Undefined(0x0002, {'0', '1', '0', '0'});
        exif.Sub(0xA005, interop);
    }

    Ifd ifd0;
    ifd0.Ascii(0x010F, recipe.make)
        .Ascii(0x0110, recipe.model)
        .Short(0x0112, {recipe.orientation})
        .Rational(0x011A, {{72, 1}})
        .Rational(0x011B, {{72, 1}})
        .Short(0x0128, {2})
        .Ascii(0x0131, recipe.software)
        .Ascii(0x0132, recipe.captureTime)
        .Short(0x0213, {2})
        .Sub(0x8769, exif);
    if (s.adjustIfd0) {
        s.adjustIfd0(ifd0);
    }
    // Without a thumbnail there is no 1st IFD at all, rather than one with an empty image.
    if (!thumbnail.empty()) {
        Ifd ifd1;
        ifd1.Short(0x0103, {6})
            .Short(0x0112, {recipe.orientation})
            .Rational(0x011A, {{72, 1}})
            .Rational(0x011B, {{72, 1}})
            .Short(0x0128, {2})
            .JpegThumbnail(thumbnail);
        ifd0.Next(ifd1);
    }
    return BuildTiff(ifd0, recipe.bigEndianExif);
}

// The preview JPEG with its Exif APP1 first; tiffAt receives the position of the TIFF header.
Bytes MakePreview(const OrwRecipe& recipe, const SensorData& sensor, std::vector<Field>* fields,
                  size_t* tiffAt) {
    const cv::Mat picture = Develop(sensor);
    Bytes thumbnail;
    if (recipe.thumbnail) {
        // The scale is capped at 1, so a small picture is not enlarged: 320 columns shrink to 160,
        // while 32 stay 32. The lower limit of one pixel keeps very flat pictures valid for
        // resize.
        const double scale = std::min(1.0, 160.0 / std::max(1, picture.cols));
        cv::Mat small;
        cv::resize(picture, small,
                   cv::Size(std::max(1, int(picture.cols * scale)), std::max(1, int(picture.rows * scale))),
                   0, 0, cv::INTER_AREA);
        thumbnail = Encode(small, 80);
    }
    Built exif = PreviewExif(recipe, uint32_t(picture.cols), uint32_t(picture.rows), thumbnail);
    const Bytes encoded = Encode(picture, recipe.previewQuality);
    // The Exif segment must directly follow SOI, because the constant below assumes that position.
    Bytes jpeg = SpliceAfterSoi(encoded, {ExifSegment(exif.bytes)}, true);
    constexpr size_t kTiffInJpeg = 2 + 4 + 6; // SOI, APP1 marker and length, "Exif\0\0"
    if (fields != nullptr) {
        // Exif positions count from the TIFF header and are moved to count from the start of the
        // JPEG, as those of SegmentFields already do. GenerateOrw looks the entries up by this
        // prefix, so the two strings must match.
        ShiftFields(exif.fields, kTiffInJpeg, "Exif: ");
        *fields = SegmentFields(jpeg);
        fields->insert(fields->end(), exif.fields.begin(), exif.fields.end());
    }
    if (tiffAt != nullptr) {
        *tiffAt = kTiffInJpeg;
    }
    return jpeg;
}

Bytes PlaybackBlock(const OrwRecipe& recipe, uint32_t width, uint32_t height, std::vector<Field>& fields) {
    const std::vector<std::pair<uint16_t, Bytes>> all = {
        {0x100, Pair(1, 0)},
        {0x110, Pair(uint16_t(height), uint16_t(width))},
        {0x111, Pair(uint16_t(height), uint16_t(width))},
        {0x113, Pair(0, 0)},
        {0x117, Pair(0, 0)},
        {0x119, Pair(uint16_t(width), uint16_t(height))},
        {0x130, Bytes{0x08, 0, 0, 0}},
        {0x141, Pair(recipe.bitDepth, 36)},
    };
    ByteWriter w(true);
    fields.push_back({0, 4, true, "playback record count"});
    // A placeholder, patched below once it is known how many records were not omitted.
    w.U32(0);
    uint32_t count = 0;
    for (const auto& [tag, data] : all) {
        if (Omitted(recipe.faults.omitPlayTags, tag)) {
            continue;
        }
        // Taken before the record is written, so the 2 skips the tag that comes ahead of the
        // length.
        fields.push_back({w.Size() + 2, 2, true, "playback record length"});
        w.U16(tag).U16(uint16_t(data.size())).Append(data);
        ++count;
    }
    w.Patch32(0, recipe.faults.playCount.value_or(count));
    // The first record's length lies at byte 6, after the four-byte count and the two-byte tag.
    // With no records the block is only four bytes long and there is nothing to patch.
    if (recipe.faults.playRecordLength && count > 0) {
        w.Patch16(6, *recipe.faults.playRecordLength);
    }
    return w.Take();
}

Bytes SensorSection(const SensorData& s) {
    // Unlike the file header and the playback block, this section is little-endian, and its data
    // offset counts from the start of the section.
    ByteWriter w(false);
    w.Append(kSensorMagic, sizeof kSensorMagic)
        .U32(1)
        .U32(s.width)
        .U32(s.height)
        .U16(s.bitDepth)
        .U16(uint16_t(s.cfa))
        .U16(s.blackLevel)
        .U16(s.whiteLevel)
        .U16(s.wbRed)
        .U16(s.wbGreen)
        .U16(s.wbBlue)
        .U16(0)
        .U32(uint32_t(kSensorHeaderSize))
        .U32(uint32_t(s.samples.size() * 2));
    // The fields above take 44 bytes; zeros fill the header to 64, where the data offset says the
    // samples begin.
    w.Zeros(kSensorHeaderSize - w.Size());
    for (uint16_t v : s.samples) {
        w.U16(v);
    }
    return w.Take();
}

// Zero means not found. That is unambiguous here because a file starts with its text signature,
// not with a recorded number.
size_t FieldPos(const std::vector<Field>& fields, const std::string& what) {
    for (const Field& f : fields) {
        if (f.what == what) {
            return f.pos;
        }
    }
    return 0;
}

} // namespace

Bytes PreviewJpeg(const OrwRecipe& recipe) {
    return MakePreview(recipe, Mosaic(recipe), nullptr, nullptr);
}

OrwFile GenerateOrw(const OrwRecipe& recipe) {
    OrwFile f;
    const SensorData sensor = Mosaic(recipe);
    std::vector<Field> playFields, jpegFields;
    size_t tiffInJpeg = 0;
    const Bytes play = PlaybackBlock(recipe, sensor.width, sensor.height, playFields);
    const Bytes jpeg = MakePreview(recipe, sensor, &jpegFields, &tiffInJpeg);
    const Bytes raw = SensorSection(sensor);

    ByteWriter w(true);
    w.Text("ORVANTISCCD-RAW").Zeros(5);
    Bytes code(8, 0);
    // Copies at most eight bytes into a zeroed field, so a shorter code is padded and a longer one
    // is cut.
    std::memcpy(code.data(), recipe.headerCode.data(), std::min<size_t>(8, recipe.headerCode.size()));
    w.Append(code);
    Bytes model(32, 0);
    // One byte less than the field, so the model name always ends in a zero.
    std::memcpy(model.data(), recipe.model.data(), std::min<size_t>(31, recipe.model.size()));
    w.Append(model);
    w.Zeros(kHeaderSize - w.Size());

    // Offsets are noted just before each part is appended, and lengths come from the part itself,
    // so alignment padding is not counted in them.
    f.layout.playOffset = w.Size();
    f.layout.playLength = play.size();
    w.Append(play).Align(4);
    f.layout.jpegOffset = w.Size();
    f.layout.jpegLength = jpeg.size();
    f.layout.exifOffset = f.layout.jpegOffset + tiffInJpeg;
    w.Append(jpeg).Align(16);
    f.layout.sensorOffset = w.Size();
    f.layout.sensorLength = raw.size();
    w.Append(raw);

    const Faults& faults = recipe.faults;
    // The header could not hold these numbers until the parts were placed. A fault replaces only
    // the number in the file; f.layout keeps the true position.
    w.Patch32(84, faults.jpegOffset.value_or(uint32_t(f.layout.jpegOffset)));
    w.Patch32(88, faults.jpegLength.value_or(uint32_t(f.layout.jpegLength)));
    w.Patch32(92, faults.playOffset.value_or(uint32_t(f.layout.playOffset)));
    w.Patch32(96, uint32_t(f.layout.playLength));
    w.Patch32(136, faults.sensorOffset.value_or(uint32_t(f.layout.sensorOffset)));
    w.Patch32(140, uint32_t(f.layout.sensorLength));

    f.fields = {{84, 4, true, "header JPEG offset"},         {88, 4, true, "header JPEG length"},
                {92, 4, true, "header playback offset"},     {96, 4, true, "header playback length"},
                {136, 4, true, "header sensor data offset"}, {140, 4, true, "header sensor data length"}};
    // Both lists were relative to their own part; after this they are positions in the file, which
    // patchCount below relies on.
    ShiftFields(playFields, f.layout.playOffset);
    ShiftFields(jpegFields, f.layout.jpegOffset);
    f.fields.insert(f.fields.end(), playFields.begin(), playFields.end());
    f.fields.insert(f.fields.end(), jpegFields.begin(), jpegFields.end());
    const size_t s = f.layout.sensorOffset;
    f.fields.insert(f.fields.end(), {{s + 12, 4, false, "sensor width"},
                                     {s + 16, 4, false, "sensor height"},
                                     {s + 36, 4, false, "sensor data offset"},
                                     {s + 40, 4, false, "sensor data length"}});

    f.bytes = w.Take();
    const auto patchCount = [&](const std::string& ifd, std::optional<uint32_t> value) {
        // The position is that of the IFD's two-byte entry count. Six bytes further, past that
        // count and the first entry's tag and type, lies the first entry's value count.
        const size_t at = FieldPos(f.fields, "Exif: " + ifd + " entry count");
        if (value && at != 0) {
            // Only the Exif IFD follows the recipe's byte order; the maker IFD is patched as
            // little-endian in either case.
            const bool be = ifd == "Exif IFD" && recipe.bigEndianExif;
            ByteWriter::Put32(f.bytes.data() + at + 6, *value, be);
        }
    };
    patchCount("Exif IFD", faults.exifCount);
    patchCount("maker IFD", faults.makerCount);
    // Cutting comes last so that the patches above work on the whole buffer. Layout and fields are
    // not adjusted and may then point past the end.
    if (faults.truncateAt && *faults.truncateAt < f.bytes.size()) {
        f.bytes.resize(*faults.truncateAt);
    }
    return f;
}

std::optional<SensorData> ReadSensorData(const uint8_t* data, uint64_t length) {
    // Compares with the remaining length instead of adding pos and n, and subtracts only once pos
    // is known not to exceed length, so nothing can wrap.
    const auto fits = [&](uint64_t pos, uint64_t n) { return pos <= length && n <= length - pos; };
    if (data == nullptr || length < 148 || std::memcmp(data, "ORVANTISCCD-RAW", 15) != 0) {
        return std::nullopt;
    }
    const uint64_t at = ByteWriter::Get32(data + 136, true);
    const uint64_t size = ByteWriter::Get32(data + 140, true);
    // The order matters: the magic is compared only once the section is known to lie in the buffer
    // and to hold a full header.
    if (!fits(at, size) || size < kSensorHeaderSize || std::memcmp(data + at, kSensorMagic, 8) != 0) {
        return std::nullopt;
    }
    const uint8_t* p = data + at;
    SensorData s;
    if (ByteWriter::Get32(p + 8, false) != 1) {
        return std::nullopt;
    }
    s.width = ByteWriter::Get32(p + 12, false);
    s.height = ByteWriter::Get32(p + 16, false);
    s.bitDepth = ByteWriter::Get16(p + 20, false);
    const uint16_t cfa = ByteWriter::Get16(p + 22, false);
    s.blackLevel = ByteWriter::Get16(p + 24, false);
    s.whiteLevel = ByteWriter::Get16(p + 26, false);
    s.wbRed = ByteWriter::Get16(p + 28, false);
    s.wbGreen = ByteWriter::Get16(p + 30, false);
    s.wbBlue = ByteWriter::Get16(p + 32, false);
    const uint64_t dataAt = ByteWriter::Get32(p + 36, false);
    const uint64_t dataSize = ByteWriter::Get32(p + 40, false);
    const uint64_t samples = uint64_t(s.width) * s.height;
    // Even sides keep the 2 x 2 cells whole, cfa above 3 has no row in kCells, and black must lie
    // below white to leave a range. Testing dataAt against size first keeps size - dataAt from
    // wrapping.
    if (s.width == 0 || s.height == 0 || s.width % 2 != 0 || s.height % 2 != 0 || cfa > 3 ||
        (s.bitDepth != 12 && s.bitDepth != 14 && s.bitDepth != 16) || s.blackLevel >= s.whiteLevel ||
        dataSize != samples * 2 || dataAt < kSensorHeaderSize || dataAt > size || dataSize > size - dataAt) {
        return std::nullopt;
    }
    s.cfa = Cfa(cfa);
    s.samples.resize(samples);
    for (uint64_t i = 0; i < samples; ++i) {
        // Assembled byte by byte, so neither the host's byte order nor the alignment of the buffer
        // matters.
        s.samples[i] = ByteWriter::Get16(p + dataAt + 2 * i, false);
    }
    return s;
}

} // namespace rawgen
