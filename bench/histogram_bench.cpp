// The histogram analyser on a 24-megapixel image: 6000 x 4000 24-bit RGB of seeded noise over a
// gradient (goal: under 20 ms per call on one core, Release), the same picture as 48-bit RGB, and
// the histogram pane's whole path from a JPEG of that size (decoding, conversion, analysis).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Common/ImageDecoder.h"
#include "PLRCtrlHistogram.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"

namespace {

// Times AnalyzeHistogram on one generated picture, made on first use and kept for all three cases.
// The 24-bit case passes it as it is, the 48-bit case widens its samples first, and the JPEG case
// encodes it once and then times decoding, conversion and analysis together. Each case keeps one
// analyser for its whole loop and takes its rate from the same pixel count, so the rates compare
// directly.
constexpr uint64_t kWidth = 6000;
constexpr uint64_t kHeight = 4000;
// Only reported beside the result; a slower run does not fail.
constexpr double kGoalMilliseconds = 20.0;

// A diagonal gradient with up to +-24 of noise per sample, the same on every run.
const std::vector<uint8_t>& NoisyGradient() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> out(kWidth * kHeight * 3);
        // The fixed seed repeats the noise, but the distribution's method is the standard
        // library's own, so another library may give a different picture.
        std::mt19937 random(20240506);
        std::uniform_int_distribution<int> noise(-24, 24);
        for (uint64_t y = 0; y < kHeight; ++y)
            for (uint64_t x = 0; x < kWidth; ++x) {
                // Halving the sum of the two ramps gives 0 to 254: at x 3000, y 2000 it is (127 +
                // 127) / 2 = 127. Noise can take that to -24 or 278, so the sum is clamped before
                // the cast, which would otherwise wrap. Each channel draws its own noise.
                const int base = static_cast<int>((x * 255 / kWidth + y * 255 / kHeight) / 2);
                for (uint64_t c = 0; c < 3; ++c)
                    out[(y * kWidth + x) * 3 + c] =
                        static_cast<uint8_t>(std::clamp(base + noise(random), 0, 255));
            }
        return out;
    }();
    return pixels;
}

void SetCounters(benchmark::State& state) {
    // kIsRate divides the total by the elapsed time: 10 rounds of 24 megapixels in 0.2 s would
    // report 1200.
    state.counters["megapixels_per_s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6 *
                                                                static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

void BM_AnalyzeRgb24(benchmark::State& state) {
    const std::vector<uint8_t>& pixels = NoisyGradient();
    PLRCtrlHistogram histogram;
    for (auto _ : state) {
        histogram.AnalyzeHistogram(pixels.data(), nullptr, kWidth, kHeight, kWidth * 3, HISTOGRAM_LAYOUT_RGB);
        benchmark::DoNotOptimize(histogram.m_bins);
    }
    SetCounters(state);
    state.counters["goal_ms"] = kGoalMilliseconds;
}

void BM_AnalyzeRgb48(benchmark::State& state) {
    const std::vector<uint8_t>& narrow = NoisyGradient();
    // Repeating the byte in both halves spreads 0-255 over the full 16 bits: 0 stays 0, 128
    // becomes 32896 and 255 becomes 65535.
    std::vector<uint16_t> deep(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i)
        deep[i] = static_cast<uint16_t>(narrow[i] << 8 | narrow[i]);
    PLRCtrlHistogram histogram;
    for (auto _ : state) {
        // The row stride is in bytes, not samples: 6 a pixel, 36,000 a row.
        histogram.AnalyzeHistogram(reinterpret_cast<const uint8_t*>(deep.data()), nullptr, kWidth, kHeight,
                                   kWidth * 6, HISTOGRAM_LAYOUT_RGB48);
        benchmark::DoNotOptimize(histogram.m_bins);
    }
    SetCounters(state);
}

void BM_PaneFromJpeg(benchmark::State& state) {
    // The application keeps references to argc and argv, so they are static like it. The library
    // may call this function several times, and only one application may exist.
    static int argc = 1;
    static char name[] = "histogram_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The image wraps the shared pixels without copying them; they are static and so outlive it.
    const QImage picture(NoisyGradient().data(), kWidth, kHeight, kWidth * 3, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(picture)) {
        state.SkipWithError("no JPEG writer");
        return;
    }
    // Points into bytes, which must not change while the loop runs.
    const auto* jpeg = reinterpret_cast<const uint8_t*>(bytes.constData());
    PLRCtrlHistogram histogram;
    for (auto _ : state) {
        const auto bitmap =
            MakeHistogramBitmap(ImageDecoder::Decode(jpeg, static_cast<size_t>(bytes.size())));
        if (!bitmap) {
            state.SkipWithError("the JPEG did not decode");
            return;
        }
        // Size, stride and layout come from the bitmap, not from the constants above, so they
        // match whatever the conversion produced.
        histogram.AnalyzeHistogram(bitmap->data, nullptr, bitmap->width, bitmap->height, bitmap->bytesPerRow,
                                   bitmap->layout);
        benchmark::DoNotOptimize(histogram.m_bins);
    }
    SetCounters(state);
    state.counters["jpeg_mb"] = static_cast<double>(bytes.size()) / 1048576.0;
}

} // namespace

BENCHMARK(BM_AnalyzeRgb24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalyzeRgb48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaneFromJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
