// The CPU time of the decoder's JPEG decodes against its CPU bound: the costliest honest files
// (progressive 4:4:4 pictures of 45 MP from noise at quality 95, Huffman and arithmetic coded, each
// also with a restart after every MCU, decoded whole and at the strip's 512 pixels) and a small file
// stating the largest grey frame the memory limit admits, of one DC scan, decoded at 512 pixels.
// Each reports its CPU time as a share of the bound for its bytes (`of_bound`); an honest file keeps
// to half of it. The refused forms of the same frame report how long their refusal takes.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "Common/ImageDecoder.h"
#include "JpegFixture.h"
#include "JpegScanForms.h"

namespace {

using testsupport::Bytes;

struct Form {
    Bytes bytes;
    QSize bounds;
    bool honest = true;
};

const Form& FormOf(int index) {
    static std::map<int, Form> made;
    Form& form = made[index];
    if (!form.bytes.empty())
        return form;
    const bool arithmetic = index % 2 == 1;
    const int restartMcus = index / 2 % 2 == 1 ? 1 : 0;
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
        form.bytes = testsupport::EncodeJpeg({.width = 8256,
                                              .height = 5504,
                                              .quality = 95,
                                              .sampling = testsupport::Sampling::S444,
                                              .progressive = true,
                                              .restartMcus = restartMcus,
                                              .arithmetic = arithmetic,
                                              .noise = true});
        break;
    case 4:
        // One DC scan over 12160 x 12160: 96 bytes, its coefficient buffer 281 MiB.
        form.bytes = testsupport::jpegforms::WithoutScan(
            testsupport::jpegforms::StatedWork(true, false, false, 0, 1, 12160), 1);
        form.bounds = QSize(512, 512);
        break;
    case 5:
        form.bytes = testsupport::jpegforms::StatedWork(true, false, false, 0, 63, 12160);
        form.bounds = QSize(512, 512);
        form.honest = false;
        break;
    case 6:
        form.bytes = testsupport::jpegforms::StatedWork(true, false, true, 0, 63, 12160);
        form.bounds = QSize(512, 512);
        form.honest = false;
        break;
    default:
        // Huffman-coded, padded to a bit a block: EOB runs skip the blocks of its 63 AC scans.
        form.bytes = testsupport::jpegforms::StatedWork(false, false, false, 0, 63, 12160);
        form.bounds = QSize(512, 512);
        form.honest = false;
        break;
    }
    return form;
}

void BM_Decode(benchmark::State& state) {
    const Form& form = FormOf(static_cast<int>(state.range(0)));
    const QSize bounds = state.range(1) != 0 ? QSize(512, 512) : form.bounds;
    bool decoded = true;
    for (auto _ : state) {
        // Every decode pays: a refusal is not answered from memory.
        ImageDecoder::ForgetRefusals();
        const QImage image = ImageDecoder::Decode(form.bytes.data(), form.bytes.size(), {bounds, true});
        decoded = decoded && !image.isNull();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (form.honest && !decoded)
        state.SkipWithError("an honest file was refused");
    state.counters["bytes"] = double(form.bytes.size());
    state.counters["bound_s"] =
        std::chrono::duration<double>(ImageDecoder::JpegCpuLimit(form.bytes.size())).count();
}

} // namespace

// index: 0 Huffman, 1 arithmetic, 2 and 3 the same with a restart after every MCU, 4 the one-scan
// frame, 5 and 6 its refused forms of 63 AC scans and of 63 DC refinements, 7 the AC scans'
// Huffman-coded form; bounded: 512 pixels.
BENCHMARK(BM_Decode)
    ->ArgNames({"form", "bounded"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({5, 1})
    ->Args({6, 1})
    ->Args({7, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
