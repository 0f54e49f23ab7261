// Decoding a 24-megapixel 4:2:2 JPEG (quality 92; the summary adds 4:2:0) from memory to RGB, single thread:
// ours beside libjpeg-turbo as built and with its SIMD turned off. libjpeg-turbo reads JSIMD_FORCENONE once
// per process, so the SIMD-off figures come from a child run of this program with it set, in which every
// decoder runs again in turn under the same conditions.
//
// Two ways each: into an RGB buffer that is reused (the codec alone), and into a new RGB image per
// decode (what JPEG_JIFReader::readRGB hands out; the first touch of 72 MB of fresh memory costs both
// sides the same page faults). libjpeg-turbo uses the accurate integer IDCT and replicated chroma,
// the work our reader does. The summary pairs the decoders round by round, so that a busy machine
// slows them alike.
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

Bytes encode(const Bytes& rgb, int vFactor) {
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
    info.comp_info[0].v_samp_factor = vFactor;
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

// 4:2:2 (vFactor 1), or 4:2:0 (2).
const Bytes& testJpeg(int vFactor = 1) {
    static const Bytes rgb = picture();
    static const Bytes jpeg422 = encode(rgb, 1);
    if (vFactor == 1)
        return jpeg422;
    static const Bytes jpeg420 = encode(rgb, 2);
    return jpeg420;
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

// Our reader over the JPEG in memory.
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

template <class Decode> double timed(Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum Decoder { kLibjpeg, kOurs, kOursArithmetic, kDecoders };
const char* const kDecoderNames[kDecoders] = {"libjpeg-turbo", "ours", "ours without tables"};

// Buffers that the reused-buffer runs write into, touched once beforehand.
struct Targets {
    std::unique_ptr<unsigned char[]> theirs{new unsigned char[kRGBBytes]()};
    Image_RGB ours;
    Targets() {
        ours.create(kWidth, kHeight, Image_RGB::RGB);
        std::memset(ours.pixels, 0, kRGBBytes);
    }
};

// One decode, timed: into the reused buffer, or into a new image as readRGB hands out. The tables are
// built first (the library's faster converters); "without tables" asks for the arithmetic converter by
// name, since the tables, once built, stay for the process.
double decodeOnce(const Bytes& jpeg, Decoder decoder, bool fresh, Targets& targets) {
    if (decoder == kLibjpeg) {
        std::unique_ptr<unsigned char[]> buffer(fresh ? new unsigned char[kRGBBytes] : nullptr);
        unsigned char* rgb = fresh ? buffer.get() : targets.theirs.get();
        return timed([&] { decodeWithLibjpeg(jpeg, rgb); });
    }
    Exif_MakeTable().makeTables();
    if (fresh) {
        Image_RGB* rgb = nullptr;
        const double t = timed([&] {
            OurDecoder ours(jpeg);
            if (ours.reader.readRGB(rgb) != 0)
                throw std::runtime_error("our decoder failed");
        });
        delete rgb;
        return t;
    }
    return timed([&] {
        OurDecoder ours(jpeg);
        std::unique_ptr<Image_ColorConverter> converter(
            decoder == kOurs ? Image_ColorConverter::ycc2rgb(Image_DefaultCoefficients)
                             : new Image_CalcYCC2RGB);
        if (converter->initialize(&targets.ours, 0, 0, kWidth, kHeight) != 0 ||
            ours.reader.convertStrips(*converter) != 0)
            throw std::runtime_error("our decoder failed");
    });
}

// The decoders run in turn, `runs` times, so that each meets the same load on the machine; the
// minimum of each.
std::vector<double> pairedMinimums(const Bytes& jpeg, bool fresh, int runs, Targets& targets) {
    std::vector<double> best(kDecoders, 1e30);
    for (int i = 0; i < runs; ++i)
        for (int d = 0; d < kDecoders; ++d)
            if (!(fresh && d == kOursArithmetic))
                best[d] = std::min(best[d], decodeOnce(jpeg, Decoder(d), fresh, targets));
    return best;
}

void BM_Decode(benchmark::State& state) {
    const Decoder decoder = Decoder(state.range(0));
    const bool fresh = state.range(1) != 0;
    Targets targets;
    double total = 0;
    for (auto _ : state)
        total += decodeOnce(testJpeg(), decoder, fresh, targets);
    state.counters["MP/s"] = kMegapixels * double(state.iterations()) / total;
    state.SetLabel(std::string(kDecoderNames[decoder]) + (fresh ? ", new image, " : ", reused buffer, ") +
                   std::to_string(testJpeg().size() / 1024) + " KiB JPEG");
}
BENCHMARK(BM_Decode)
    ->Args({kOurs, 0})
    ->Args({kOursArithmetic, 0})
    ->Args({kLibjpeg, 0})
    ->Args({kOurs, 1})
    ->Args({kLibjpeg, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

std::string self;
constexpr int kPairedRuns = 10;
// Minimum times of the child run without SIMD, by [fresh][decoder].
std::vector<double> withoutSIMD[2];

// Runs this program again with JSIMD_FORCENONE=1; the child decodes with every decoder in turn and
// prints the times, one line per round. Each iteration here takes one of libjpeg-turbo's times.
void BM_LibjpegTurboNoSIMD(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    const Bytes& jpeg = testJpeg();
    std::string path = (std::filesystem::temp_directory_path() / "peloria-jpegbench-XXXXXX").string();
    const int fd = mkstemp(path.data());
    const bool written = fd >= 0 && write(fd, jpeg.data(), jpeg.size()) == ssize_t(jpeg.size());
    if (fd >= 0)
        close(fd);
    std::vector<std::vector<double>> rounds;
    if (written) {
        const std::string command = "JSIMD_FORCENONE=1 '" + self + "' " + kChildFlag + " '" + path + "' " +
                                    (fresh ? "1 " : "0 ") + std::to_string(kPairedRuns);
        if (FILE* child = popen(command.c_str(), "r")) {
            double t[kDecoders];
            while (fscanf(child, "%lf %lf %lf", &t[0], &t[1], &t[2]) == 3)
                rounds.emplace_back(t, t + kDecoders);
            pclose(child);
        }
    }
    std::filesystem::remove(path);
    if (rounds.empty()) {
        state.SkipWithError("the SIMD-off child run failed");
        return;
    }
    withoutSIMD[fresh].assign(kDecoders, 1e30);
    for (const auto& round : rounds)
        for (int d = 0; d < kDecoders; ++d)
            if (round[d] > 0) // 0: not run
                withoutSIMD[fresh][d] = std::min(withoutSIMD[fresh][d], round[d]);
    size_t i = 0;
    double total = 0;
    for (auto _ : state) {
        const double t = rounds[i++ % rounds.size()][kLibjpeg];
        state.SetIterationTime(t);
        total += t;
    }
    state.counters["MP/s"] = kMegapixels * double(state.iterations()) / total;
    state.SetLabel(std::string("libjpeg-turbo without SIMD") + (fresh ? ", new image" : ", reused buffer"));
}
BENCHMARK(BM_LibjpegTurboNoSIMD)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int childMain(const char* path, bool fresh, int runs) {
    std::ifstream in(path, std::ios::binary);
    const Bytes jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Targets targets;
    for (int i = 0; i < runs; ++i) {
        double t[kDecoders] = {};
        for (int d = 0; d < kDecoders; ++d)
            if (!(fresh && d == kOursArithmetic))
                t[d] = decodeOnce(jpeg, Decoder(d), fresh, targets);
        std::printf("%.9f %.9f %.9f\n", t[0], t[1], t[2]);
    }
    return 0;
}

void printRatios(const char* heading, const std::vector<double>& best) {
    std::printf("%s\n", heading);
    for (int d = kOurs; d < kDecoders; ++d)
        if (best[d] < 1e29)
            std::printf("  %-22s %7.1f MP/s   %-16s %7.1f MP/s   ours takes %.2fx its time\n",
                        kDecoderNames[d], kMegapixels / best[d], kDecoderNames[kLibjpeg],
                        kMegapixels / best[kLibjpeg], best[d] / best[kLibjpeg]);
}

void printSummary() {
    std::printf("\nPaired: each decoder in turn, %d rounds, the minimum time of each.\n", kPairedRuns);
    for (bool fresh : {false, true}) {
        Targets targets;
        printRatios(fresh ? "libjpeg-turbo as built, new image per decode:"
                          : "libjpeg-turbo as built, reused buffer:",
                    pairedMinimums(testJpeg(), fresh, kPairedRuns, targets));
        if (!withoutSIMD[fresh].empty())
            printRatios(fresh ? "libjpeg-turbo without SIMD (child run), new image per decode:"
                              : "libjpeg-turbo without SIMD (child run), reused buffer:",
                        withoutSIMD[fresh]);
    }
    Targets targets;
    printRatios("4:2:0, libjpeg-turbo as built, reused buffer:",
                pairedMinimums(testJpeg(2), false, kPairedRuns, targets));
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
