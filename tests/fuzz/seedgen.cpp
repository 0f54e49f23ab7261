// Writes the seeds of the reader fuzz targets, one folder per target under the folder named first
// on the command line, from the project's own generators: the RAW generator's files (plain and
// hostile) and TIFF builder, the container library's Exif JPEG and TIFF writers, the simulated
// camera's HEIF (plain, files claiming less than they decode to, and the forms a HEIF decode is
// counted in) and 16-bit TIFF, libjpeg-turbo's JPEGs of the forms whose cost a decode counts, the
// stores' own files and the profile named second.
#include <opencv2/core.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ActiveImageRecollection.h"
#include "EXIFUNWR.h"
#include "EXIFWR.h"
#include "HeifDecodeForms.h"
#include "HeifGridFixture.h"
#include "IMAGE.h"
#include "JpegScanForms.h"
#include "MEMOSTRM.h"
#include "PathHistory.h"
#include "PreferenceController.h"
#include "RawGen.h"
#include "SimEncode.h"
#include "SimHeif.h"
#include "TIFF.h"
#include "TiffBuilder.h"

namespace fs = std::filesystem;
using rawgen::Bytes;

namespace {

using Seeds = std::map<std::string, Bytes>;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "seedgen: %s\n", what.c_str());
    std::exit(1);
}

void Require(bool condition, const std::string& what) {
    if (!condition) {
        Fail(what);
    }
}

// ---- RAW files ----

Seeds OrwFiles() {
    Seeds seeds;
    rawgen::OrwRecipe plain;
    seeds["plain.ORW"] = rawgen::GenerateOrw(plain).bytes;
    rawgen::OrwRecipe turned;
    turned.orientation = 6;
    turned.bigEndianExif = true;
    turned.rating = 3;
    seeds["turned-big-endian.ORW"] = rawgen::GenerateOrw(turned).bytes;
    using Break = void (*)(rawgen::Faults&);
    const std::pair<const char*, Break> hostile[] = {
        {"truncated", [](rawgen::Faults& f) { f.truncateAt = 3000; }},
        {"jpeg-offset-past-end", [](rawgen::Faults& f) { f.jpegOffset = 0xFFFFFFF0u; }},
        {"jpeg-length-huge", [](rawgen::Faults& f) { f.jpegLength = 0x7FFFFFFFu; }},
        {"play-count-huge", [](rawgen::Faults& f) { f.playCount = 0xFFFFu; }},
        {"exif-count-huge", [](rawgen::Faults& f) { f.exifCount = 0xFFFFFFFFu; }},
        {"maker-count-huge", [](rawgen::Faults& f) { f.makerCount = 0xFFFFFFFFu; }},
        {"bad-maker-signature", [](rawgen::Faults& f) { f.badMakerSignature = true; }},
        {"exif-loop", [](rawgen::Faults& f) { f.exifLoop = true; }},
    };
    for (const auto& [name, breakIt] : hostile) {
        rawgen::OrwRecipe recipe;
        breakIt(recipe.faults);
        seeds[std::string("hostile-") + name + ".ORW"] = rawgen::GenerateOrw(recipe).bytes;
    }
    return seeds;
}

// ---- The container library's writers ----

std::unique_ptr<Image_RGB> Picture(int width, int height) {
    auto rgb = std::make_unique<Image_RGB>();
    Require(rgb->create(width, height, Image_RGB::RGB) == 0, "picture");
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = rgb->pixels + y * rgb->rowBytes + 3 * x;
            pixel[0] = static_cast<unsigned char>(x * 255 / width);
            pixel[1] = static_cast<unsigned char>(y * 255 / height);
            pixel[2] = static_cast<unsigned char>((x + y) * 4);
        }
    }
    return rgb;
}

Bytes Contents(MemoStream& stream) {
    return Bytes(stream.buffer(), stream.buffer() + stream.size());
}

// Thumbnail type 0 writes none; 1 to 5 are the writers' kinds.
template <class Writer> Bytes Written(unsigned short order, unsigned short thumbnailType) {
    const auto picture = Picture(48, 32);
    const auto thumbnail = Picture(24, 16);
    MemoStream stream;
    Require(stream.initialize(1u << 20) == 0, "stream");
    Writer writer(stream, order, nullptr, nullptr);
    Require(writer.open() == 0, "open");
    if constexpr (std::is_same_v<Writer, Exif_CompWriter>) {
        Require(writer.writeSubfiles() == 0, "subfiles");
    } else {
        Require(writer.writeSubfiles(picture.get()) == 0, "subfiles");
    }
    if (thumbnailType != 0) {
        Require(writer.writeThumbnail(thumbnail.get(), thumbnailType) == 0, "thumbnail");
    }
    Require(writer.writeRGB(picture.get()) == 0, "image");
    Require(writer.close() == 0, "close");
    return Contents(stream);
}

template <class Writer> Seeds WrittenFiles(const char* stem, const char* extension) {
    Seeds seeds;
    for (unsigned short order : {kTIFFLittleEndian, kTIFFBigEndian}) {
        for (unsigned short type = 0; type <= 5; ++type) {
            const std::string name = std::string(stem) + (order == kTIFFBigEndian ? "-MM" : "-II") +
                                     "-thumbnail" + std::to_string(type) + extension;
            seeds[name] = Written<Writer>(order, type);
        }
    }
    return seeds;
}

// ---- The simulated camera's files ----

// A gradient in 8 bits per channel, or scaled to 16.
cv::Mat CameraPicture(bool sixteenBits) {
    cv::Mat picture(48, 64, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 4), static_cast<uchar>(y * 5),
                                                    static_cast<uchar>((x + y) * 2));
        }
    }
    if (sixteenBits) {
        cv::Mat wide;
        picture.convertTo(wide, CV_16UC3, 257.0);
        return wide;
    }
    return picture;
}

Seeds CameraFiles() {
    camsim::ImageMetadata metadata;
    metadata.shot.orientation = 6;
    metadata.shot.make = "ORVANTIS";
    metadata.shot.model = "OV-1";
    metadata.shot.dateTime = "2024:05:01 10:20:30";
    const cv::Mat picture8 = CameraPicture(false);
    const camsim::LargeBytes jpeg = camsim::ExifJpeg(picture8, 85, metadata);
    const camsim::Bytes inner = camsim::PlainJpeg(picture8, 80);
    const camsim::Bytes heif = camsim::HeifFile(picture8.clone(), 60, metadata, inner, picture8.size());
    const camsim::LargeBytes tiff16 = camsim::TiffFile(CameraPicture(true), metadata, jpeg);
    return {{"camera.JPG", Bytes(jpeg.begin(), jpeg.end())},
            {"camera.HEIC", Bytes(heif.begin(), heif.end())},
            {"camera-16bit.TIF", Bytes(tiff16.begin(), tiff16.end())}};
}

// Named as a JPEG, as a browsed folder may hold them; the second states 64 x 64 as its size, the
// others state no size or less than they decode to. And a small overlay and coded picture, and the
// hostile and honest forms whose decode the decoder's guard counts.
Seeds HostileHeif() {
    const std::vector<uint8_t> grid = testsupport::HugeHeifGrid();
    const std::vector<uint8_t> understated = testsupport::HugeHeifGrid({64, 64});
    Seeds seeds = {{"hostile-heif-grid-20480.jpg", Bytes(grid.begin(), grid.end())},
                   {"hostile-heif-grid-20480-stated-64.jpg", Bytes(understated.begin(), understated.end())}};
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifFiles())
        seeds["hostile-heif-" + file.name + ".jpg"] = Bytes(file.bytes.begin(), file.bytes.end());
    const cv::Mat picture = CameraPicture(false);
    const camsim::Bytes overlay = camsim::HeifOverlayFile(picture.clone(), 60, {100, 80});
    const camsim::Bytes coded = camsim::HeifCodedFile(picture.clone(), 60);
    seeds["overlay.HEIC"] = Bytes(overlay.begin(), overlay.end());
    seeds["coded.HEIC"] = Bytes(coded.begin(), coded.end());
    for (const testsupport::HeifForm& form : testsupport::HeifDecodeForms())
        seeds["heif-form-" + form.name + ".HEIC"] = Bytes(form.bytes.begin(), form.bytes.end());
    return seeds;
}

// JPEGs whose scans, coefficients, work or segments libjpeg counts as the decoder decodes, on their
// own and as a HEIF's inner JPEG item, and honest files of their forms; the small files stating
// scans of restarts, DC refinements or block visits their bytes cannot carry, and the one DC scan
// of their frame; frames in every coding whose scans carry no byte.
Seeds JpegScanForms() {
    Seeds seeds;
    for (const testsupport::JpegForm& form : testsupport::JpegEmptyScanForms())
        seeds["jpeg-empty-scans-" + form.name + ".JPG"] = Bytes(form.bytes.begin(), form.bytes.end());
    for (const testsupport::JpegForm& form : testsupport::JpegScanForms())
        seeds["jpeg-form-" + form.name + (form.inner ? ".HEIC" : ".JPG")] =
            Bytes(form.bytes.begin(), form.bytes.end());
    for (const testsupport::JpegForm& form : testsupport::JpegCpuForms())
        seeds["jpeg-cpu-" + form.name + (form.inner ? ".HEIC" : ".JPG")] = Bytes(form.bytes.begin(), form.bytes.end());
    for (const testsupport::JpegDecodeForm& form : testsupport::JpegDecodeForms()) {
        if (form.seed)
            seeds["jpeg-decode-" + form.name + ".JPG"] = Bytes(form.bytes.begin(), form.bytes.end());
    }
    for (const bool arithmetic : {true, false}) {
        for (const bool colour : {false, true}) {
            for (const bool dcRefinements : {false, true}) {
                for (const int restartMcus : {1, 4, 0}) {
                    const std::string name = std::string("jpeg-stated-work-") +
                                             (arithmetic ? "arithmetic" : "huffman") +
                                             (colour ? "-444" : "-grey") + (dcRefinements ? "-dc" : "-ac") +
                                             "-restart-" + std::to_string(restartMcus) + ".JPG";
                    seeds[name] = testsupport::jpegforms::StatedWork(arithmetic, colour, dcRefinements,
                                                                     restartMcus, 63, colour ? 7000 : 12160);
                }
            }
        }
    }
    // The forms refused after their first scans, stating a frame within the fuzz target's own bounds:
    // there their own limits refuse them, where the bounds refuse the frames above.
    for (const bool arithmetic : {true, false}) {
        for (const bool colour : {false, true}) {
            for (const bool dcRefinements : {false, true}) {
                const std::string name =
                    std::string("jpeg-within-bounds-stated-work-") + (arithmetic ? "arithmetic" : "huffman") +
                    (colour ? "-444" : "-grey") + (dcRefinements ? "-dc" : "-ac") + ".JPG";
                seeds[name] = testsupport::jpegforms::StatedWork(arithmetic, colour, dcRefinements, 0, 63,
                                                                 colour ? 1360 : 2048);
            }
        }
    }
    seeds["jpeg-within-bounds-arithmetic-dc-swings-of-64-scans.JPG"] =
        testsupport::jpegforms::WithScanRepeated(testsupport::ArithmeticDcSwing(2048, 2048), 0, 64);
    seeds["jpeg-within-bounds-8-ac-refinements-over-4000-grey.JPG"] =
        testsupport::jpegforms::GreyRefinements(8, 4000, 4000, true);
    seeds["jpeg-stated-work-one-dc-scan.JPG"] = testsupport::jpegforms::WithoutScan(
        testsupport::jpegforms::StatedWork(true, false, false, 0, 1, 12160), 1);
    return seeds;
}

// ---- Strip TIFFs from the TIFF builder ----

// YCbCr's chroma subsampling and position (1 centred, 2 co-sited).
struct Chroma {
    uint16_t hFactor, vFactor, positioning;
};

// RGB strips of the given bits per sample, or 8-bit YCbCr data units with chroma; one strip of the
// given bytes after the directory.
Bytes StripTiff(uint32_t width, uint32_t height, uint16_t bits, const Bytes& strip,
                const Chroma* chroma = nullptr) {
    auto build = [&](uint32_t stripOffset) {
        rawgen::Ifd ifd;
        ifd.Long(256, {width})
            .Long(257, {height})
            .Short(258, {bits, bits, bits})
            .Short(259, {1})
            .Short(262, {uint16_t(chroma ? 6 : 2)})
            .Long(273, {stripOffset})
            .Short(277, {3})
            .Long(278, {height})
            .Long(279, {static_cast<uint32_t>(strip.size())});
        // The YCbCr reader wants the resolution and the reference range as well.
        if (chroma)
            ifd.Rational(282, {{72, 1}})
                .Rational(283, {{72, 1}})
                .Short(530, {chroma->hFactor, chroma->vFactor})
                .Short(531, {chroma->positioning})
                .Rational(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}});
        return rawgen::BuildTiff(ifd, false).bytes;
    };
    Bytes file = build(static_cast<uint32_t>(build(0).size()));
    file.insert(file.end(), strip.begin(), strip.end());
    return file;
}

// 4:2:0 data units of 6 bytes, their values spread so that neighbouring chroma rows differ.
Bytes YCbCrUnits(uint32_t width, uint32_t height) {
    Bytes units(size_t(width / 2) * (height / 2) * 6);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint8_t>(i * 37 + i / 6 * 101);
    return units;
}

Seeds BuiltTiffs() {
    const Chroma cosited{2, 2, 2};
    return {{"strips-8bit.TIF", StripTiff(6, 4, 8, Bytes(6 * 4 * 3, 90))},
            // Three bands of rows, the last a short one.
            {"strips-ycbcr420-cosited.TIF", StripTiff(10, 38, 8, YCbCrUnits(10, 38), &cosited)},
            {"strips-16bit.TIF", StripTiff(6, 4, 16, Bytes(6 * 4 * 6, 90))},
            // A claimed size far beyond its one short strip.
            {"strips-16bit-huge-claim.TIF", StripTiff(65535, 65535, 16, Bytes(16, 7))},
            // Strips that each lie inside the file, all naming its one row.
            {"strips-16bit-aliased.TIF", rawgen::AliasedStripTiff(65535, 16384)}};
}

// ---- The stores' files, written by the stores into a data home of their own ----

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Require(static_cast<bool>(in), "read " + path.string());
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Seeds StoreFiles(const fs::path& dataHome) {
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    {
        PreferenceController preferences;
        preferences.loadConfig();
        preferences.saveConfig();
        preferences.loadLayout();
        preferences.saveLayout();
    }
    PathHistory history(10);
    history.AddPath("/home/user/Pictures", "Pictures");
    history.AddPath("/media/card/DCIM/100ORVAN", "100ORVAN");
    Require(history.Save(), "history");
    ActiveImageRecollection recollection(10);
    recollection.SetActiveImage("/home/user/Pictures", "P1010001.ORW");
    Require(recollection.Save(), "recollection");
    Seeds seeds;
    for (const std::string& path :
         {PreferenceController::ConfigFilePath(), PreferenceController::LayoutFilePath(),
          PathHistory::FilePath(), ActiveImageRecollection::FilePath()}) {
        seeds[fs::path(path).filename().string()] = ReadFile(path);
    }
    return seeds;
}

void Merge(Seeds& into, const Seeds& from) {
    into.insert(from.begin(), from.end());
}

void WriteFamily(const fs::path& folder, const Seeds& seeds) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Require(static_cast<bool>(out.flush()), "write " + (folder / name).string());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        Fail("usage: seedgen <seed folder> <profile>");
    }
    const fs::path out = argv[1];
    const Seeds orw = OrwFiles();
    const Seeds jpegs = WrittenFiles<Exif_CompWriter>("exif", ".JPG");
    const Seeds tiffs = WrittenFiles<Exif_UncompRGBWriter>("exif", ".TIF");
    const Seeds camera = CameraFiles();
    const Seeds built = BuiltTiffs();
    rawgen::OrwRecipe preview;
    const Bytes previewJpeg = rawgen::PreviewJpeg(preview);

    Seeds jpeg = jpegs;
    jpeg["preview.JPG"] = previewJpeg;
    jpeg["camera.JPG"] = camera.at("camera.JPG");
    Seeds container = jpegs;
    Merge(container, tiffs);
    Merge(container, built);
    container["camera-16bit.TIF"] = camera.at("camera-16bit.TIF");
    Seeds images = orw;
    Merge(images, jpegs);
    Merge(images, tiffs);
    Merge(images, camera);
    Seeds decoder = jpegs;
    Merge(decoder, tiffs);
    Merge(decoder, camera);
    Merge(decoder, built);
    Merge(decoder, HostileHeif());
    Merge(decoder, JpegScanForms());
    Seeds inspect = orw;
    Merge(inspect, camera);
    inspect["exif-II-thumbnail5.JPG"] = jpegs.at("exif-II-thumbnail5.JPG");
    inspect["profile.VQ1"] = ReadFile(argv[2]);
    // Longer than the part of a file the inspection reads first.
    rawgen::OrwRecipe large;
    large.width = 256;
    large.height = 192;
    inspect["large.ORW"] = rawgen::GenerateOrw(large).bytes;
    Require(inspect["large.ORW"].size() > 16 * 1024, "large ORW");

    const fs::path dataHome = out / "data-home";
    fs::remove_all(dataHome);
    const Seeds stores = StoreFiles(dataHome);
    fs::remove_all(dataHome);

    WriteFamily(out / "jpeg", jpeg);
    WriteFamily(out / "container", container);
    WriteFamily(out / "elib", images);
    WriteFamily(out / "core", images);
    WriteFamily(out / "decoder", decoder);
    WriteFamily(out / "inspect", inspect);
    WriteFamily(out / "stores", stores);
    return 0;
}
