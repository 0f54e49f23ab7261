// Decoding a 24-megapixel 4:2:2 JPEG (quality 92) from memory to RGB, single thread: ours beside
// libjpeg-turbo as built and with its SIMD turned off. libjpeg-turbo reads JSIMD_FORCENONE once per
// process, so the SIMD-off figures come from a child run of this program with it set.
//
// Two ways each: into an RGB buffer that is reused (the codec alone), and into a new RGB image per
// decode (what JPEG_JIFReader::readRGB hands out; the first touch of 72 MB of fresh memory costs both
// sides the same page faults). libjpeg-turbo uses the accurate integer IDCT and replicated chroma,
// the work our reader does.
#include "FILESTRM.h"
#include "JPEGRD.h"
#include "MAKETBL.h"
#include "YCC2RGB.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;
constexpr size_t kRGBBytes = size_t(kWidth) * kHeight * 3;
constexpr const char* kChildFlag = "--libjpeg-child";

using Bytes = std::vector<unsigned char>;

// Photograph-like content: smooth shapes, some texture and a little sensor noise.
Bytes picture() {
    Bytes rgb(kRGBBytes);
    unsigned state = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double base = 60 * std::sin(x / 150.0) * std::cos(y / 90.0) + 30 * std::sin((x + y) / 37.0);
            const double texture = ((x / 40 + y / 40) % 2) ? 12 * std::sin(x / 3.0) : 0;
            for (int c = 0; c < 3; ++c) {
                state = state * 1103515245u + 12345u;
                const int noise = int((state >> 16) % 25) - 12;
                const int v =
                    int(128 + base * (1.0 - 0.3 * c) + texture + 25 * c * std::cos(y / 300.0) + noise);
                rgb[(size_t(y) * kWidth + x) * 3 + c] = static_cast<unsigned char>(v < 0     ? 0
                                                                                   : v > 255 ? 255
                                                                                             : v);
            }
        }
    return rgb;
}

Bytes encode(const Bytes& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data() + size_t(info.next_scanline) * kWidth * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(out, out + size);
    free(out);
    return jpeg;
}

const Bytes& testJpeg() {
    static const Bytes jpeg = encode(picture());
    return jpeg;
}

void decodeWithLibjpeg(const Bytes& jpeg, unsigned char* rgb) {
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        for (int i = 0; i < 16; ++i)
            rows[i] = rgb + std::min<size_t>(info.output_scanline + i, info.output_height - 1) * stride;
        jpeg_read_scanlines(&info, rows, 16);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Our reader over the JPEG in memory; the tables make the fast colour converters available.
struct OurDecoder {
    FileStream stream;
    JPEG_JIFReader reader{stream};
    explicit OurDecoder(const Bytes& jpeg) {
        unsigned length = static_cast<unsigned>(jpeg.size());
        stream.open(const_cast<unsigned char*>(jpeg.data()), &length, false);
        if (reader.analyze() != 0)
            throw std::runtime_error("our decoder refused the JPEG");
    }
};

std::map<std::string, double> secondsPerDecode;

void report(benchmark::State& state, const std::string& name, double total) {
    const double seconds = total / double(state.iterations());
    state.counters["MP/s"] = kMegapixels / seconds;
    state.SetLabel(std::to_string(testJpeg().size() / 1024) + " KiB JPEG");
    secondsPerDecode[name] = seconds;
}

template <class Decode> double timed(Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ours_ReusedBuffer(benchmark::State& state) {
    const Bytes& jpeg = testJpeg();
    Exif_MakeTable().makeTables();
    Image_RGB rgb;
    rgb.create(kWidth, kHeight, Image_RGB::RGB);
    std::memset(rgb.pixels, 0, kRGBBytes);
    double total = 0;
    for (auto _ : state)
        total += timed([&] {
            OurDecoder ours(jpeg);
            // Without the tables the factory gives the arithmetic converter; ask for it by name, since
            // the tables, once built, stay for the process.
            std::unique_ptr<Image_ColorConverter> converter(
                state.range(0) ? Image_ColorConverter::ycc2rgb(Image_DefaultCoefficients)
                               : new Image_CalcYCC2RGB);
            if (converter->initialize(&rgb, 0, 0, kWidth, kHeight) != 0 ||
                ours.reader.convertStrips(*converter) != 0)
                throw std::runtime_error("our decoder failed");
        });
    benchmark::DoNotOptimize(rgb.pixels);
    report(state, state.range(0) ? "ours, reused buffer" : "ours, reused buffer, no tables", total);
}
BENCHMARK(BM_Ours_ReusedBuffer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Ours_NewImage(benchmark::State& state) {
    const Bytes& jpeg = testJpeg();
    Exif_MakeTable().makeTables();
    double total = 0;
    for (auto _ : state) {
        Image_RGB* rgb = nullptr;
        total += timed([&] {
            OurDecoder ours(jpeg);
            if (ours.reader.readRGB(rgb) != 0)
                throw std::runtime_error("our decoder failed");
        });
        benchmark::DoNotOptimize(rgb->pixels);
        delete rgb;
    }
    report(state, "ours, new image", total);
}
BENCHMARK(BM_Ours_NewImage)->Unit(benchmark::kMillisecond)->MinTime(3);

// range(0): 1 = a new buffer per decode.
void BM_LibjpegTurbo(benchmark::State& state) {
    const Bytes& jpeg = testJpeg();
    std::unique_ptr<unsigned char[]> reused(new unsigned char[kRGBBytes]());
    double total = 0;
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> fresh(state.range(0) ? new unsigned char[kRGBBytes] : nullptr);
        unsigned char* rgb = fresh ? fresh.get() : reused.get();
        total += timed([&] { decodeWithLibjpeg(jpeg, rgb); });
        benchmark::DoNotOptimize(rgb);
    }
    report(state, state.range(0) ? "libjpeg-turbo, new image" : "libjpeg-turbo, reused buffer", total);
}
BENCHMARK(BM_LibjpegTurbo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

std::string self;

// Runs this program again with JSIMD_FORCENONE=1 to decode the same JPEG; each iteration takes one of
// the child's decode times.
void BM_LibjpegTurboNoSIMD(benchmark::State& state) {
    const Bytes& jpeg = testJpeg();
    std::string path = (std::filesystem::temp_directory_path() / "peloria-jpegbench-XXXXXX").string();
    const int fd = mkstemp(path.data());
    const bool written = fd >= 0 && write(fd, jpeg.data(), jpeg.size()) == ssize_t(jpeg.size());
    if (fd >= 0)
        close(fd);
    if (!written) {
        std::filesystem::remove(path);
        state.SkipWithError("cannot write the temporary JPEG");
        return;
    }
    const std::string command = "JSIMD_FORCENONE=1 '" + self + "' " + kChildFlag + " '" + path + "' " +
                                std::to_string(state.range(0)) + " 10";
    std::vector<double> times;
    if (FILE* child = popen(command.c_str(), "r")) {
        double t;
        while (fscanf(child, "%lf", &t) == 1)
            times.push_back(t);
        pclose(child);
    }
    std::filesystem::remove(path);
    if (times.empty()) {
        state.SkipWithError("the SIMD-off child run failed");
        return;
    }
    size_t i = 0;
    double total = 0;
    for (auto _ : state) {
        const double t = times[i++ % times.size()];
        state.SetIterationTime(t);
        total += t;
    }
    report(state,
           state.range(0) ? "libjpeg-turbo without SIMD, new image"
                          : "libjpeg-turbo without SIMD, reused buffer",
           total);
}
BENCHMARK(BM_LibjpegTurboNoSIMD)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

int childMain(const char* path, bool freshBuffers, int runs) {
    std::ifstream in(path, std::ios::binary);
    const Bytes jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<unsigned char[]> reused(new unsigned char[kRGBBytes]());
    decodeWithLibjpeg(jpeg, reused.get()); // warm-up
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<unsigned char[]> fresh(freshBuffers ? new unsigned char[kRGBBytes] : nullptr);
        const double t = timed([&] { decodeWithLibjpeg(jpeg, fresh ? fresh.get() : reused.get()); });
        std::printf("%.9f\n", t);
    }
    return 0;
}

void printSummary() {
    auto line = [](const char* ours, const char* theirs) {
        const auto o = secondsPerDecode.find(ours), t = secondsPerDecode.find(theirs);
        if (o != secondsPerDecode.end() && t != secondsPerDecode.end())
            std::printf("%-32s %7.1f MP/s   %-42s %7.1f MP/s   ours takes %.2fx its time\n", ours,
                        kMegapixels / o->second, theirs, kMegapixels / t->second, o->second / t->second);
    };
    std::printf("\n");
    line("ours, reused buffer", "libjpeg-turbo, reused buffer");
    line("ours, reused buffer", "libjpeg-turbo without SIMD, reused buffer");
    line("ours, reused buffer, no tables", "libjpeg-turbo without SIMD, reused buffer");
    line("ours, new image", "libjpeg-turbo, new image");
    line("ours, new image", "libjpeg-turbo without SIMD, new image");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kChildFlag) == 0)
        return childMain(argv[2], std::atoi(argv[3]) != 0, std::atoi(argv[4]));
    self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
