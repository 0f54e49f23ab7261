// The Exif library on a 20-megapixel generated ORW file and its preview JPEG: reading the head
// of the file as the shooting-condition reader does, the orientation rewrite and the Exif writer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RawGen.h"
#include "exif.h"

namespace {

// Times the Exif library's calls on one generated ORW file, built on first use and shared by the
// reading, rotating and writing cases. They use it in place, as a copy of its preview JPEG, or,
// for the rotation that changes the bytes, as a full copy. Buffers and records are prepared before
// the timed loops. The last case times the file generator itself.
const rawgen::OrwFile& LargeOrw() {
    static const rawgen::OrwFile f = [] {
        rawgen::OrwRecipe recipe;
        recipe.width = 5184;
        recipe.height = 3888;
        recipe.scene = rawgen::Scene::Gradient;
        return rawgen::GenerateOrw(recipe);
    }();
    return f;
}

// The size is in bytes, hence the division by 8; it must be a multiple of 8 or the area comes out
// short. The 64-bit elements give the area 8-byte alignment.
std::vector<uint64_t> WorkArea() {
    return std::vector<uint64_t>(ELIB_WORK_AREA_SIZE / 8);
}

void BM_ReadOrwHead(benchmark::State& state) {
    const rawgen::OrwFile& f = LargeOrw();
    // At most the first 10,240,000 bytes are offered; a shorter file is offered whole, so the
    // length never passes its end.
    const uint64_t head = std::min<uint64_t>(f.bytes.size(), 10240000);
    std::vector<uint64_t> work = WorkArea();
    for (auto _ : state) {
        benchmark::DoNotOptimize(elibRdGetInfoOrw(f.bytes.data(), work.data(), head, ELIB_WORK_AREA_SIZE, 0));
    }
}
BENCHMARK(BM_ReadOrwHead);

void BM_ReadPreviewWithKeep(benchmark::State& state) {
    const rawgen::OrwFile& f = LargeOrw();
    const std::vector<uint8_t> jpeg(f.bytes.begin() + long(f.layout.jpegOffset),
                                    f.bytes.begin() + long(f.layout.jpegOffset + f.layout.jpegLength));
    std::vector<uint64_t> work = WorkArea();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            elibRdGetInfoStill(jpeg.data(), work.data(), jpeg.size(), ELIB_WORK_AREA_SIZE, 1));
    }
    // Passed once after the loop, so this call is not part of the measured time.
    _ELIB_HOLD_DATA none{};
    elibAccessHoldData(&none, 0, 1);
}
BENCHMARK(BM_ReadPreviewWithKeep);

void BM_RotateOrw(benchmark::State& state) {
    std::vector<uint8_t> orw = LargeOrw().bytes;
    ELIB_REWRITE_DATA d{};
    std::strcpy(d.software, "OV-1 Ver.1.0");
    std::strcpy(d.dateTime, "2024:05:01 10:20:30");
    ELIB_REWRITE_INFO out[8];
    // The first round writes 6, the next 1, then 6 again, so each call asks for a different
    // orientation from the one before. All rounds rewrite the same buffer.
    int orientation = 1;
    for (auto _ : state) {
        d.orientation = orientation = orientation == 1 ? 6 : 1;
        benchmark::DoNotOptimize(elibRotateOrw(orw.data(), out, orw.size(), &d));
    }
}
BENCHMARK(BM_RotateOrw);

void BM_WriteJpegExif(benchmark::State& state) {
    const rawgen::OrwFile& f = LargeOrw();
    const std::vector<uint8_t> jpeg(f.bytes.begin() + long(f.layout.jpegOffset),
                                    f.bytes.begin() + long(f.layout.jpegOffset + f.layout.jpegLength));
    std::vector<uint64_t> work = WorkArea();
    auto rec = std::make_unique<ELIB_ALL_EXIF_INFO>();
    *rec = {};
    rec->fileKind = ELIB_KIND_EXIF;
    rec->writeMode = 1;
    // The record is filled once from the preview, untimed; the loop then only writes it out again.
    elibGetAllExifInfo(jpeg.data(), jpeg.size(), rec.get(), nullptr, work.data());
    std::vector<uint8_t> out(1 << 17);
    for (auto _ : state) {
        // The length goes in by address, so it is set back to the full 131,072 bytes each round in
        // case the call changed it.
        uint64_t length = out.size();
        benchmark::DoNotOptimize(elibMakeAllExifInfo(out.data(), &length, rec.get()));
    }
    _ELIB_HOLD_DATA none{};
    elibAccessHoldData(&none, 0, 1);
}
BENCHMARK(BM_WriteJpegExif);

void BM_GenerateOrw(benchmark::State& state) {
    rawgen::OrwRecipe recipe;
    recipe.width = uint32_t(state.range(0));
    // Multiplying before dividing keeps 4:3 exact: 640 gives 480 and 2048 gives 1536.
    recipe.height = uint32_t(state.range(0)) * 3 / 4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawgen::GenerateOrw(recipe).bytes.size());
    }
}
BENCHMARK(BM_GenerateOrw)->Arg(640)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
