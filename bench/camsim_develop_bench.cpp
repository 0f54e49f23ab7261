// The simulated camera's development of a 20-megapixel RAW file on one core: reading the sent
// file, then developing it into a full-size JPEG, a 16-bit TIFF, a HEIF and a preview. Each case
// also reports the peak resident memory of one development (getrusage in a child process that
// holds the file as the camera does).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <opencv2/core.hpp>

#include "RawGen.h"
#include "SimDevelop.h"

namespace {

constexpr uint32_t kWidth = 5472;
constexpr uint32_t kHeight = 3648; // 19.96 megapixels

// One core, and no worker threads of OpenCV's own.
const bool kOneCore = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof one, &one);
                break;
            }
    cv::setNumThreads(0);
    return true;
}();

// A picture with detail everywhere, as a photograph has: waves of several sizes and colours over
// fine noise.
rawgen::SourceImage Photograph() {
    rawgen::SourceImage source;
    source.width = kWidth;
    source.height = kHeight;
    source.rgb.resize(std::size_t(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double fine = double(noise >> 24) / 255.0 - 0.5;
            const double wave =
                0.5 + 0.2 * std::sin(x * 0.011) * std::cos(y * 0.017) + 0.1 * std::sin((x + 2.0 * y) * 0.09);
            const double hue = double(x) / kWidth * 6.28;
            for (int c = 0; c < 3; ++c) {
                const double v = wave * (0.75 + 0.25 * std::sin(hue + c * 2.1)) + 0.06 * fine;
                source.rgb[(std::size_t(y) * kWidth + x) * 3 + std::size_t(c)] =
                    uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            }
        }
    return source;
}

// The sent file, and the camera's reading of it.
struct Fixture {
    std::vector<unsigned char> raw;
    std::unique_ptr<camsim::SentFile> sent;
};

const Fixture& TheFile() {
    static const Fixture fixture = [] {
        rawgen::OrwRecipe recipe;
        recipe.width = kWidth;
        recipe.height = kHeight;
        recipe.scene = rawgen::Scene::Image;
        recipe.source = Photograph();
        Fixture f;
        f.raw = rawgen::GenerateOrw(recipe).bytes;
        f.sent = std::make_unique<camsim::SentFile>(camsim::ReadSentFile(f.raw.data(), f.raw.size()));
        return f;
    }();
    return fixture;
}

CAMKIT_RAWSettings SettingsFor(long fileType) {
    CAMKIT_RAWSettings settings = camsim::DeriveRAWSettings("IOP-BENCH", {});
    settings.lFileType = fileType;
    return settings;
}

// The peak resident memory of one run of the work, in a child process, in megabytes; the child
// starts with what this process holds (the RAW file and its reading, about 80 MB, and the
// libraries).
double PeakMegabytes(const std::function<void()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return -1;
    malloc_trim(0); // what earlier cases freed is not the child's
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long kilobytes = usage.ru_maxrss;
        const ssize_t written = write(pipe[1], &kilobytes, sizeof kilobytes);
        _exit(written == sizeof kilobytes ? 0 : 1);
    }
    close(pipe[1]);
    long kilobytes = -1024;
    if (child < 0 || read(pipe[0], &kilobytes, sizeof kilobytes) != sizeof kilobytes)
        kilobytes = -1024;
    close(pipe[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return double(kilobytes) / 1024.0;
}

void Report(benchmark::State& state, const camsim::DevelopedImage& image, const std::function<void()>& once) {
    state.counters["out_MB"] = double(image.data.size()) / (1024.0 * 1024.0);
    state.counters["width"] = double(image.width);
    state.counters["height"] = double(image.height);
    state.counters["peak_MB"] = PeakMegabytes(once);
}

void Develop(benchmark::State& state, long fileType, long mode) {
    const Fixture& file = TheFile();
    const CAMKIT_RAWSettings settings = SettingsFor(fileType);
    camsim::DevelopedImage image;
    for (auto _ : state) {
        image = camsim::DevelopSentFile(*file.sent, settings, mode);
        benchmark::DoNotOptimize(image.data.data());
    }
    image = {};
    Report(state, camsim::DevelopSentFile(*file.sent, settings, mode), [&] {
        benchmark::DoNotOptimize(camsim::DevelopSentFile(*file.sent, settings, mode).data.data());
    });
}

void BM_ReadSentFile(benchmark::State& state) {
    const Fixture& file = TheFile();
    for (auto _ : state) {
        const camsim::SentFile sent = camsim::ReadSentFile(file.raw.data(), file.raw.size());
        benchmark::DoNotOptimize(sent.picture.data.data);
    }
    state.counters["raw_MB"] = double(file.raw.size()) / (1024.0 * 1024.0);
}

void BM_DevelopFullJpeg(benchmark::State& state) {
    Develop(state, 7, camsim::kDevelopFull);
}
void BM_DevelopTiff16(benchmark::State& state) {
    Develop(state, 11, camsim::kDevelopFull);
}
void BM_DevelopHeif(benchmark::State& state) {
    Develop(state, 18, camsim::kDevelopFull);
}
void BM_DevelopPreview(benchmark::State& state) {
    Develop(state, 7, 0);
}

// The first development of a newly sent file: reading it, then the full-size JPEG.
void BM_ReadAndDevelopFullJpeg(benchmark::State& state) {
    const Fixture& file = TheFile();
    const CAMKIT_RAWSettings settings = SettingsFor(7);
    const auto once = [&] {
        benchmark::DoNotOptimize(camsim::DevelopImage(settings, file.raw, camsim::kDevelopFull).data.data());
    };
    for (auto _ : state)
        once();
    state.counters["peak_MB"] = PeakMegabytes(once);
}

// CPU time is that of the whole process: the HEVC encoder works in threads of its own.
BENCHMARK(BM_ReadSentFile)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_DevelopFullJpeg)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_ReadAndDevelopFullJpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_DevelopTiff16)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_DevelopHeif)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
BENCHMARK(BM_DevelopPreview)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();

} // namespace
