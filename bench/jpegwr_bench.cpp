// Encoding a 24-megapixel picture with the library's JPEG/Exif writer and with libjpeg-turbo at the
// same quantisation and Huffman tables (Annex K, 4:2:2, integer DCT): time, size and PSNR against
// the source, both decoded by libjpeg-turbo.
#include "EXIFWR.h"
#include "IMAGE.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A picture with smooth areas, edges and fine texture, as a photograph has.
const Image_RGB& picture() {
    static Image_RGB* rgb = [] {
        auto* image = new Image_RGB;
        image->create(kWidth, kHeight, Image_RGB::RGB);
        unsigned seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            unsigned char* row = image->pixels + static_cast<long>(y) * image->rowBytes;
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                int noise = static_cast<int>((seed >> 16) & 15) - 8;
                double sky = 140 + 60 * std::sin(x * 0.0021) * std::cos(y * 0.0017);
                double texture = ((x / 37 + y / 53) % 3) * 18 + 12 * std::sin(x * 0.09 + y * 0.05);
                for (int c = 0; c < 3; ++c) {
                    int v = static_cast<int>(sky + texture * (c + 1) / 3 + c * 15 - 20) + noise;
                    row[3 * x + c] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        }
        return image;
    }();
    return *rgb;
}

// Decodes with libjpeg-turbo (integer IDCT) and compares with the source.
double psnrAgainstSource(const unsigned char* jpeg, unsigned long size) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const Image_RGB& source = picture();
    std::vector<unsigned char> row(static_cast<size_t>(cinfo.output_width) * 3);
    double sum = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        const unsigned char* src = source.pixels + static_cast<long>(y) * source.rowBytes;
        for (int i = 0; i < kWidth * 3; ++i) {
            double d = double(row[i]) - double(src[i]);
            sum += d * d;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    double mse = sum / (double(kWidth) * kHeight * 3);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

void BM_Ours_ExifCompWriter(benchmark::State& state) {
    const Image_RGB& rgb = picture();
    MemoStream out;
    out.initialize(64u << 20);
    for (auto _ : state) {
        out.empty();
        Exif_CompWriter writer(out, 0, nullptr, nullptr);
        if (writer.open() || writer.writeSubfiles() || writer.writeRGB(&rgb) || writer.close()) {
            state.SkipWithError("writer failed");
            return;
        }
        benchmark::DoNotOptimize(out.buffer());
    }
    state.counters["bytes"] = out.size();
    state.counters["PSNR_dB"] = psnrAgainstSource(out.buffer(), out.size());
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Ours_ExifCompWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LibjpegTurbo_SameTables(benchmark::State& state) {
    const Image_RGB& rgb = picture();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        std::free(out);
        out = nullptr;
        size = 0;
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        // Quality 50 keeps the Annex K tables unscaled; 2x1 luma sampling; no optimised Huffman tables.
        jpeg_set_quality(&cinfo, 50, TRUE);
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 1;
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.optimize_coding = FALSE;
        cinfo.write_JFIF_header = FALSE;
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = rgb.pixels + static_cast<long>(cinfo.next_scanline) * rgb.rowBytes;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(size);
    state.counters["PSNR_dB"] = psnrAgainstSource(out, size);
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::free(out);
}
BENCHMARK(BM_LibjpegTurbo_SameTables)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The coder alone: planes already in YCbCr 4:2:2.
void BM_Ours_EncoderOnly(benchmark::State& state) {
    static Image_YCC* ycc = [] {
        auto* image = new Image_YCC(2, 1);
        image->create(kWidth, kHeight);
        std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::rgb2ycc(image->coefficients));
        converter->initialize(&picture(), 0, 0, kWidth, kHeight);
        converter->copy(image, 0, 0);
        return image;
    }();
    MemoStream out;
    out.initialize(64u << 20);
    for (auto _ : state) {
        out.empty();
        JPEG_JIFWriter writer(out);
        writer.addQuantizeTable(0, JPEG_JIFWriter::defaultQuantizeTableForLuma);
        writer.addQuantizeTable(1, JPEG_JIFWriter::defaultQuantizeTableForChroma);
        writer.selectQuantizeTable(0, 1, 1);
        writer.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
        writer.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
        writer.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
        writer.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
        writer.selectHuffmanTable(0x00, 0x11, 0x11);
        if (writer.open() || writer.writeQuantizeTable() || writer.writeHuffmanTable() ||
            writer.writeFrame(ycc) || writer.writeScan() || writer.writeYCCImage(ycc) || writer.close()) {
            state.SkipWithError("encoder failed");
            return;
        }
        benchmark::DoNotOptimize(out.buffer());
    }
    state.counters["bytes"] = out.size();
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Ours_EncoderOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
