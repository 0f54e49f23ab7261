// Inspecting a folder as the browser does (RCNV_Inspect on every file, the simulated camera open):
// 1,000 generated ORW files and 1,000 JPEG files, in files per second, beside exiv2 reading the Exif
// of the same files in the same run (of an ORW file, its preview JPEG, which holds the Exif).
#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>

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

constexpr int kFilesPerKind = 1000;

// The two folders, made once and removed at exit.
struct Folders {
    fs::path root;
    fs::path orw;
    fs::path jpeg;

    Folders() {
        std::string pattern = (fs::temp_directory_path() / "peloria-inspect-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        orw = root / "orw";
        jpeg = root / "jpeg";
        fs::create_directories(orw);
        fs::create_directories(jpeg);
        for (int i = 0; i < kFilesPerKind; ++i) {
            rawgen::OrwRecipe recipe;
            recipe.model = "PX10";
            recipe.software = "Digital Camera PX10 Ver1.2";
            recipe.conditionCode = "PX10_0100";
            recipe.compatibilityCode = "PX10_0100";
            recipe.seed = static_cast<uint64_t>(i) + 1;
            recipe.rating = i % 6;
            recipe.shooting.makerShorts[0x1438] = static_cast<uint16_t>(i);
            char name[32];
            snprintf(name, sizeof name, "P%07d", i);
            Write(orw / (std::string(name) + ".ORW"), rawgen::GenerateOrw(recipe).bytes);
            Write(jpeg / (std::string(name) + ".JPG"), rawgen::PreviewJpeg(recipe));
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

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder))
        paths.push_back(entry.path().string());
    return paths;
}

void InspectFolder(benchmark::State& state, const fs::path& folder) {
    if (!OpenLibrary()) {
        state.SkipWithError("the library or the simulated camera did not open");
        return;
    }
    long supported = 0;
    int64_t files = 0;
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
    state.SetItemsProcessed(files);
    // The share of files the camera develops: 1 when every inspection reached the support decision.
    state.counters["supported"] =
        files > 0 ? static_cast<double>(supported) / static_cast<double>(files) : 0.0;
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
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

void Exiv2Folder(benchmark::State& state, const fs::path& folder, bool preview) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    size_t tags = 0;
    int64_t files = 0;
    for (auto _ : state) {
        for (const std::string& path : Listing(folder)) {
            try {
                Exiv2::Image::AutoPtr image;
                std::vector<uint8_t> jpeg;
                if (preview) {
                    jpeg = PreviewOf(path);
                    image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
                } else {
                    image = Exiv2::ImageFactory::open(path);
                }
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
    state.SetItemsProcessed(files);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_InspectOrwFolder(benchmark::State& state) {
    InspectFolder(state, TheFolders().orw);
}
void BM_InspectJpegFolder(benchmark::State& state) {
    InspectFolder(state, TheFolders().jpeg);
}
void BM_Exiv2OrwFolder(benchmark::State& state) {
    Exiv2Folder(state, TheFolders().orw, true);
}
void BM_Exiv2JpegFolder(benchmark::State& state) {
    Exiv2Folder(state, TheFolders().jpeg, false);
}

BENCHMARK(BM_InspectOrwFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exiv2OrwFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectJpegFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exiv2JpegFolder)->Unit(benchmark::kMillisecond);

} // namespace
