// rawgen: writes a synthetic ORW file (and, on request, its preview JPEG alone).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RawGen.h"

namespace {

// Goes to stdout for --help and to stderr for bad arguments. The defaults quoted here are not set
// in main, which leaves an option's recipe member alone when the option is absent, so keep the
// text in step with OrwRecipe.
const char kUsage[] =
    "usage: rawgen [options] OUTPUT.ORW\n"
    "  --width N --height N      sensor size in samples (even; default 64 x 48)\n"
    "  --bits 12|14|16           bit depth of the samples (default 14)\n"
    "  --cfa RGGB|BGGR|GRBG|GBRG colour filter arrangement (default RGGB)\n"
    "  --scene chart|gradient|noise, --image FILE, --seed N   what the sensor saw\n"
    "  --make S --model S --software S --serial S\n"
    "  --condition-code S --compatibility-code S --header-code S (8 characters)\n"
    "  --orientation 1-8 --rating N (negative: none) --time 'YYYY:MM:DD HH:MM:SS' --subsec S\n"
    "  --hdr                     an HDR shot (maker tag 1150 = 0x80: several frames in one RAW)\n"
    "  --sequence N              the shot's sequence number (default none: the camera refuses it)\n"
    "  --iso N --exposure N/D --fnumber N/D --bias N/D --focal N/D --quality TEXT\n"
    "  --big-endian-exif --no-thumbnail\n"
    "  --preview FILE            also write the preview JPEG\n"
    "  hostile variants: --truncate N --jpeg-offset N --jpeg-length N --play-offset N\n"
    "                    --sensor-offset N --play-count N --exif-count N --maker-count N\n"
    "                    --omit-play-tag HEX --omit-maker-tag HEX --bad-maker-signature --exif-loop\n";

// Succeeds only if the whole text is one number that fits T. "12x" stops early and fails, as do an
// empty string and an out-of-range value, and out is then left unchanged. In base 16 a "0x" prefix
// is refused too, because parsing stops at the x.
template <typename T> bool Number(std::string_view s, T& out, int base = 10) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Splits at the first slash, so "1/200" gives 1 and 200, while "1/2/3" fails on "2/3". The
// numerator may already be stored when the denominator fails.
template <typename A, typename B> bool Fraction(std::string_view s, A& num, B& den) {
    const size_t slash = s.find('/');
    return slash != std::string_view::npos && Number(s.substr(0, slash), num) &&
           Number(s.substr(slash + 1), den);
}

bool WriteFile(const std::string& path, const rawgen::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If the file could not be opened, the stream is already in a failed state and this write does
    // nothing, so the one test below covers both cases.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    rawgen::OrwRecipe recipe;
    std::string output, preview;
    bool ok = true;
    // The first bad argument clears ok and ends the loop; the recipe is then never used, so
    // half-set members do no harm.
    for (int i = 1; i < argc && ok; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Looks ahead at the next argument without consuming it. It may start with a dash, which
        // lets "--rating -1" work.
        const std::string_view v = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
        // Consumes the value by stepping i past it, and fails if there was none. Options with a
        // value must call it once, before they parse v; flags such as --hdr must not call it, or
        // they would swallow the next argument.
        const auto take = [&] {
            ok = ok && hasValue;
            ++i;
            return ok;
        };
        // Fresh for each argument, so a number from an earlier option cannot leak into a later
        // one.
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        uint16_t u16 = 0;
        if (a == "--width") {
            ok = take() && Number(v, recipe.width);
        } else if (a == "--height") {
            ok = take() && Number(v, recipe.height);
        } else if (a == "--bits") {
            ok = take() && Number(v, recipe.bitDepth) &&
                 (recipe.bitDepth == 12 || recipe.bitDepth == 14 || recipe.bitDepth == 16);
        } else if (a == "--cfa") {
            ok = take();
            // The position in this list is cast to Cfa, so the order must match the enumerator
            // values.
            const char* names[] = {"RGGB", "BGGR", "GRBG", "GBRG"};
            bool found = false;
            for (int k = 0; k < 4; ++k) {
                if (v == names[k]) {
                    recipe.cfa = rawgen::Cfa(k);
                    found = true;
                }
            }
            ok = ok && found;
        } else if (a == "--scene") {
            ok = take();
            // An unknown word falls through to Chart here and is refused by the check that
            // follows.
            recipe.scene = v == "gradient" ? rawgen::Scene::Gradient
                           : v == "noise"  ? rawgen::Scene::Noise
                                           : rawgen::Scene::Chart;
            ok = ok && (v == "chart" || v == "gradient" || v == "noise");
        } else if (a == "--image") {
            ok = take();
            // An unreadable file gives an empty Mat rather than an exception, hence the test on
            // the next line. IMREAD_COLOR yields three 8-bit channels whatever the file holds.
            cv::Mat img = cv::imread(std::string(v), cv::IMREAD_COLOR);
            ok = ok && !img.empty();
            if (ok) {
                // OpenCV decodes to BGR, and the recipe gets its samples as RGB.
                cv::cvtColor(img, img, cv::COLOR_BGR2RGB);
                // Shares a member with --scene, so the later of the two options on the command
                // line wins.
                recipe.scene = rawgen::Scene::Image;
                recipe.source =
                    rawgen::SourceImage{uint32_t(img.cols), uint32_t(img.rows),
                                        std::vector<uint8_t>(img.data, img.data + img.total() * 3)};
            }
        } else if (a == "--seed") {
            ok = take() && Number(v, recipe.seed);
        } else if (a == "--make") {
            // The comma makes this two statements: ok gets the result of take, and the member is
            // assigned either way. With the value missing, v is empty, but ok is false and the run
            // ends with the usage text.
            ok = take(), recipe.make = v;
        } else if (a == "--model") {
            ok = take(), recipe.model = v;
        } else if (a == "--software") {
            ok = take(), recipe.software = v;
        } else if (a == "--serial") {
            ok = take(), recipe.serial = v;
        } else if (a == "--condition-code") {
            ok = take(), recipe.conditionCode = v;
        } else if (a == "--compatibility-code") {
            ok = take(), recipe.compatibilityCode = v;
        } else if (a == "--header-code") {
            ok = take(), recipe.headerCode = v;
        } else if (a == "--quality") {
            ok = take(), recipe.quality = v;
        } else if (a == "--orientation") {
            ok = take() && Number(v, recipe.orientation);
        } else if (a == "--rating") {
            ok = take() && Number(v, recipe.rating);
        } else if (a == "--hdr") {
            recipe.hdr = 0x80;
        } else if (a == "--time") {
            ok = take(), recipe.captureTime = v;
        } else if (a == "--sequence") {
            // Parsing into a 16-bit number sets the range: 65535 is accepted and 65536 refused.
            ok = take() && Number(v, u16);
            if (ok)
                recipe.shooting.makerShorts[0x1438] = u16;
        } else if (a == "--subsec") {
            ok = take(), recipe.subSec = v;
        } else if (a == "--iso") {
            ok = take() && Number(v, recipe.shooting.iso);
        } else if (a == "--exposure") {
            ok = take() && Fraction(v, recipe.shooting.exposureNum, recipe.shooting.exposureDen);
        } else if (a == "--fnumber") {
            ok = take() && Fraction(v, recipe.shooting.fNumberNum, recipe.shooting.fNumberDen);
        } else if (a == "--bias") {
            ok = take() && Fraction(v, recipe.shooting.biasNum, recipe.shooting.biasDen);
        } else if (a == "--focal") {
            ok = take() && Fraction(v, recipe.shooting.focalNum, recipe.shooting.focalDen);
        } else if (a == "--big-endian-exif") {
            recipe.bigEndianExif = true;
        } else if (a == "--no-thumbnail") {
            recipe.thumbnail = false;
        } else if (a == "--preview") {
            ok = take(), preview = v;
        } else if (a == "--truncate") {
            // The comma binds last here as well, so the fault is set even when parsing fails; ok
            // then stops the run before GenerateOrw. The numeric faults below follow the same
            // pattern and are read as decimal.
            ok = take() && Number(v, u64), recipe.faults.truncateAt = u64;
        } else if (a == "--jpeg-offset") {
            ok = take() && Number(v, u32), recipe.faults.jpegOffset = u32;
        } else if (a == "--jpeg-length") {
            ok = take() && Number(v, u32), recipe.faults.jpegLength = u32;
        } else if (a == "--play-offset") {
            ok = take() && Number(v, u32), recipe.faults.playOffset = u32;
        } else if (a == "--sensor-offset") {
            ok = take() && Number(v, u32), recipe.faults.sensorOffset = u32;
        } else if (a == "--play-count") {
            ok = take() && Number(v, u32), recipe.faults.playCount = u32;
        } else if (a == "--exif-count") {
            ok = take() && Number(v, u32), recipe.faults.exifCount = u32;
        } else if (a == "--maker-count") {
            ok = take() && Number(v, u32), recipe.faults.makerCount = u32;
        } else if (a == "--omit-play-tag") {
            // Tags are given in hex without a prefix, so "1150" means 0x1150. The option can be
            // repeated, and each use adds a tag to the list.
            ok = take() && Number(v, u16, 16), recipe.faults.omitPlayTags.push_back(u16);
        } else if (a == "--omit-maker-tag") {
            ok = take() && Number(v, u16, 16), recipe.faults.omitMakerTags.push_back(u16);
        } else if (a == "--bad-maker-signature") {
            recipe.faults.badMakerSignature = true;
        } else if (a == "--exif-loop") {
            recipe.faults.exifLoop = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!a.empty() && a[0] != '-' && output.empty()) {
            output = a;
        } else {
            ok = false;
        }
    }
    // Exit code 2 means bad usage, while 1 below means a file could not be written.
    if (!ok || output.empty() || recipe.width < 2 || recipe.height < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Generation waits until all arguments are read, so options may also follow the output name.
    const rawgen::OrwFile orw = rawgen::GenerateOrw(recipe);
    if (!WriteFile(output, orw.bytes)) {
        std::fprintf(stderr, "rawgen: cannot write %s\n", output.c_str());
        return 1;
    }
    // The preview is encoded only on request. If writing it fails, the ORW file written before it
    // stays in place.
    if (!preview.empty() && !WriteFile(preview, rawgen::PreviewJpeg(recipe))) {
        std::fprintf(stderr, "rawgen: cannot write %s\n", preview.c_str());
        return 1;
    }
    return 0;
}
