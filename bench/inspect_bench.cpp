// Inspecting a folder as the browser does (RCNV_Inspect on every file, the simulated camera open):
// a folder of 20-megapixel generated ORW files and one of camera-like JPEG files of about 5 MB, in
// files per second and bytes read per file, beside exiv2 reading the Exif of the same files in the
// same run (of an ORW file, its preview JPEG, which holds the Exif). The files are written once, so
// the page cache is warm. PELORIA_INSPECT_BENCH_FILES sets the number of files per folder (100).
#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RCNV.h"
#include "RawGen.h"

namespace fs = std::filesystem;

namespace {

int FilesPerKind() {
    const char* text = std::getenv("PELORIA_INSPECT_BENCH_FILES");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 100;
}

// A scene with smooth areas, edges and fine texture, as a photograph has.
rawgen::SourceImage NaturalScene(uint32_t width, uint32_t height) {
    rawgen::SourceImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    unsigned seed = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15) - 8;
            const double sky = 140 + 60 * std::sin(x * 0.0021) * std::cos(y * 0.0017);
            const double texture = ((x / 37 + y / 53) % 3) * 18 + 12 * std::sin(x * 0.09 + y * 0.05);
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(sky + texture * (c + 1) / 3 + c * 15 - 20) + noise;
                image.rgb[(size_t(y) * width + x) * 3 + c] = static_cast<uint8_t>(v < 0     ? 0
                                                                                  : v > 255 ? 255
                                                                                            : v);
            }
        }
    }
    return image;
}

rawgen::OrwRecipe CameraRecipe(uint32_t width, uint32_t height) {
    rawgen::OrwRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.model = "PX10";
    recipe.software = "Digital Camera PX10 Ver1.2";
    recipe.conditionCode = "PX10_0100";
    recipe.compatibilityCode = "PX10_0100";
    recipe.shooting.makerShorts[0x1438] = 1; // the image sequence number
    recipe.scene = rawgen::Scene::Image;
    recipe.source = NaturalScene(width / 4, height / 4);
    return recipe;
}

// The two folders, made once and removed at exit: copies of one generated file each, so that making
// them takes seconds; every copy is a file of its own in the page cache.
struct Folders {
    fs::path root;
    fs::path orw;
    fs::path jpeg;
    uint64_t orwBytes = 0;
    uint64_t jpegBytes = 0;

    Folders() {
        std::string pattern = (fs::temp_directory_path() / "peloria-inspect-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        orw = root / "orw";
        jpeg = root / "jpeg";
        fs::create_directories(orw);
        fs::create_directories(jpeg);
        // 5184 x 3888 samples: 20 megapixels.
        const rawgen::Bytes raw = rawgen::GenerateOrw(CameraRecipe(5184, 3888)).bytes;
        // A developed 4000 x 3000 picture at quality 97, with the camera's Exif, maker note and thumbnail.
        rawgen::OrwRecipe still = CameraRecipe(8000, 6000);
        still.previewQuality = 97;
        const rawgen::Bytes picture = rawgen::PreviewJpeg(still);
        orwBytes = raw.size();
        jpegBytes = picture.size();
        for (int i = 0; i < FilesPerKind(); ++i) {
            char name[32];
            snprintf(name, sizeof name, "P%07d", i);
            Write(orw / (std::string(name) + ".ORW"), raw);
            Write(jpeg / (std::string(name) + ".JPG"), picture);
        }
    }
    ~Folders() {
        std::error_code error;
        fs::remove_all(root, error);
    }

    static void Write(const fs::path& path, const rawgen::Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

// The library with the shipped settings and the simulated camera open, for the whole run.
struct Library {
    bool open = false;
    Library() {
        RCNV_LibrarySettings settings;
        std::memset(&settings, 0, sizeof settings);
        open = RCNV_Init(&settings) == RCNV_OK && RCNV_OpenUSB() == RCNV_OK;
    }
    ~Library() { RCNV_Exit(); }
};

bool OpenLibrary() {
    static const Library library;
    return library.open;
}

// Bytes this process has read from files so far.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

void ReportFiles(benchmark::State& state, int64_t files, uint64_t bytesRead, uint64_t fileBytes) {
    state.SetItemsProcessed(files);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
    state.counters["read/file"] =
        files > 0 ? static_cast<double>(bytesRead) / static_cast<double>(files) : 0.0;
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder))
        paths.push_back(entry.path().string());
    return paths;
}

void InspectFolder(benchmark::State& state, const fs::path& folder, uint64_t fileBytes) {
    if (!OpenLibrary()) {
        state.SkipWithError("the library or the simulated camera did not open");
        return;
    }
    long supported = 0;
    int64_t files = 0;
    const uint64_t readBefore = BytesRead();
    for (auto _ : state) {
        for (const std::string& path : Listing(folder)) {
            long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
            char orgName[1024] = {};
            _RCNV_OBJECT_INFO info;
            RCNV_Inspect(path.c_str(), &support, &attached, orgName, &angle, &fileError, &info, &reserved2,
                         &reserved3);
            supported += support;
            ++files;
        }
    }
    ReportFiles(state, files, BytesRead() - readBefore, fileBytes);
    // The share of files the camera develops: 1 when every inspection reached the support decision.
    state.counters["supported"] =
        files > 0 ? static_cast<double>(supported) / static_cast<double>(files) : 0.0;
}

// The preview JPEG of an ORW file, found through its header (big-endian offset and length at 84).
std::vector<uint8_t> PreviewOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t header[92] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return {};
    auto u32 = [&](size_t at) {
        return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
               uint32_t{header[at + 3]};
    };
    std::vector<uint8_t> jpeg(u32(88));
    in.seekg(u32(84));
    if (!in.read(reinterpret_cast<char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size())))
        return {};
    return jpeg;
}

void Exiv2Folder(benchmark::State& state, const fs::path& folder, bool preview, uint64_t fileBytes) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    size_t tags = 0;
    int64_t files = 0;
    const uint64_t readBefore = BytesRead();
    for (auto _ : state) {
        for (const std::string& path : Listing(folder)) {
            try {
                std::vector<uint8_t> jpeg = preview ? PreviewOf(path) : std::vector<uint8_t>();
                auto image = preview ? Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()))
                                     : Exiv2::ImageFactory::open(path);
                image->readMetadata();
                tags += image->exifData().count();
            } catch (const Exiv2::AnyError&) {
                state.SkipWithError("exiv2 could not read a file");
                return;
            }
            ++files;
        }
    }
    benchmark::DoNotOptimize(tags);
    ReportFiles(state, files, BytesRead() - readBefore, fileBytes);
}

void BM_InspectOrwFolder(benchmark::State& state) {
    InspectFolder(state, TheFolders().orw, TheFolders().orwBytes);
}
void BM_InspectJpegFolder(benchmark::State& state) {
    InspectFolder(state, TheFolders().jpeg, TheFolders().jpegBytes);
}
void BM_Exiv2OrwFolder(benchmark::State& state) {
    Exiv2Folder(state, TheFolders().orw, true, TheFolders().orwBytes);
}
void BM_Exiv2JpegFolder(benchmark::State& state) {
    Exiv2Folder(state, TheFolders().jpeg, false, TheFolders().jpegBytes);
}

BENCHMARK(BM_InspectOrwFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exiv2OrwFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectJpegFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exiv2JpegFolder)->Unit(benchmark::kMillisecond);

} // namespace
