// Encoding a 24-megapixel picture with the library's JPEG/Exif writer and with libjpeg-turbo at the
// same quantisation and Huffman tables (Annex K, 4:2:2, integer DCT): time, size and PSNR against
// the source, both decoded by libjpeg-turbo. At quality 92 the comparison is taken apart: the
// chroma planes, the coder and the two chroma coefficients that are never coded, each on its own.
#include "EXIFWR.h"
#include "IMAGE.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// ---------------------------------------------------------------------------------------------
// Quality 92: where the difference to libjpeg-turbo comes from.

using Bytes = std::vector<unsigned char>;

// Quality 92 as libjpeg-turbo scales the Annex K tables (16 %), as our writer's factor over 1024.
constexpr int kScale92 = 164;

constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Our scaled table in natural order, as libjpeg-turbo takes it.
std::vector<unsigned> NaturalTable(const short* zigzag) {
    short scaled[64];
    Exif_Writer::scaleTable(zigzag, kScale92, scaled);
    std::vector<unsigned> natural(64);
    for (int k = 0; k < 64; ++k)
        natural[kZigZag[k]] = static_cast<unsigned>(scaled[k]);
    return natural;
}

// The bytes of the entropy-coded data: from the end of the SOS segment to the end of the file.
double ScanBytes(const Bytes& jpeg) {
    for (size_t i = 2; i + 3 < jpeg.size();) {
        const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (jpeg[i + 1] == 0xDA)
            return double(jpeg.size() - (i + 2 + length));
        i += 2 + length;
    }
    return 0;
}

Bytes OursQ92(short positioning, short vFactor = 1) {
    MemoStream out;
    out.initialize(64u << 20);
    Exif_CompWriter writer(out, 0, nullptr, nullptr);
    if (writer.open() || writer.setYCCParams(2, vFactor, positioning, Image_DefaultCoefficients) ||
        writer.setImageScaleFactor(kScale92) || writer.writeSubfiles() || writer.writeRGB(&picture()) ||
        writer.close())
        return {};
    return Bytes(out.buffer(), out.buffer() + out.size());
}

// libjpeg-turbo with our quality-92 tables, from the RGB picture or from planes we made (raw data).
Bytes LibjpegQ92(const Image_YCC* planes, int vFactor = 1) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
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
    const std::vector<unsigned> luma = NaturalTable(JPEG_JIFWriter::defaultQuantizeTableForLuma);
    const std::vector<unsigned> chroma = NaturalTable(JPEG_JIFWriter::defaultQuantizeTableForChroma);
    jpeg_add_quant_table(&cinfo, 0, luma.data(), 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chroma.data(), 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = vFactor;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;
    cinfo.write_JFIF_header = FALSE;
    if (planes != nullptr) {
        jpeg_set_colorspace(&cinfo, JCS_YCbCr);
        cinfo.in_color_space = JCS_YCbCr;
        cinfo.raw_data_in = TRUE;
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (planes == nullptr) {
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = picture().pixels + static_cast<long>(cinfo.next_scanline) * picture().rowBytes;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
    } else {
        // Eight rows of each plane per call.
        JSAMPROW y[8], cb[8], cr[8];
        JSAMPARRAY data[3] = {y, cb, cr};
        while (cinfo.next_scanline < cinfo.image_height) {
            for (int i = 0; i < 8; ++i) {
                const long row = static_cast<long>(cinfo.next_scanline) + i;
                y[i] = planes->lumaPlane + row * planes->width;
                cb[i] = planes->cbPlane + row * planes->chromaWidth;
                cr[i] = planes->crPlane + row * planes->chromaWidth;
            }
            jpeg_write_raw_data(&cinfo, data, 8);
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes result(out, out + size);
    std::free(out);
    return result;
}

// Our 4:2:2 planes of the picture, with the chroma filter of the positioning (1 centred, 2 co-sited).
std::unique_ptr<Image_YCC> OurPlanes(short positioning) {
    auto ycc = std::make_unique<Image_YCC>(2, 1);
    ycc->positioning = positioning;
    ycc->create(kWidth, kHeight);
    ycc->copyFromRGB(&picture());
    return ycc;
}

// Decodes to coefficients, lets edit change them and codes them again with the standard tables.
Bytes Transcode(const Bytes& in, const std::function<void(j_decompress_ptr, jvirt_barray_ptr*)>& edit) {
    jpeg_decompress_struct d;
    jpeg_error_mgr derr, cerr;
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, in.data(), in.size());
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
    if (edit)
        edit(&d, coefficients);
    jpeg_compress_struct c;
    c.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    jpeg_copy_critical_parameters(&d, &c);
    c.optimize_coding = FALSE;
    c.write_JFIF_header = FALSE;
    jpeg_write_coefficients(&c, coefficients);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    Bytes result(out, out + size);
    std::free(out);
    return result;
}

// Calls visit(component, block) on every block of the image.
void ForEachBlock(j_decompress_ptr d, jvirt_barray_ptr* coefficients,
                  const std::function<void(int, JCOEF*)>& visit) {
    for (int ci = 0; ci < d->num_components; ++ci) {
        const jpeg_component_info& comp = d->comp_info[ci];
        for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
            JBLOCKARRAY blocks = (*d->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(d),
                                                               coefficients[ci], row, 1, TRUE);
            for (JDIMENSION col = 0; col < comp.width_in_blocks; ++col)
                visit(ci, blocks[0][col]);
        }
    }
}

// The quantised coefficients of a file, component after component.
std::vector<JCOEF> CoefficientsOf(const Bytes& jpeg) {
    std::vector<JCOEF> all;
    Transcode(jpeg, [&](j_decompress_ptr d, jvirt_barray_ptr* coefficients) {
        ForEachBlock(d, coefficients, [&](int, JCOEF* block) { all.insert(all.end(), block, block + 64); });
    });
    return all;
}

void Report(benchmark::State& state, const Bytes& jpeg) {
    state.counters["bytes"] = double(jpeg.size());
    state.counters["scan_bytes"] = ScanBytes(jpeg);
    state.counters["PSNR_dB"] = psnrAgainstSource(jpeg.data(), jpeg.size());
}

// Our writer at quality 92, chroma co-sited (its default, 1-2-1 filter) and centred (pair average).
void BM_Q92_Ours(benchmark::State& state) {
    Bytes jpeg;
    for (auto _ : state)
        jpeg = OursQ92(static_cast<short>(state.range(0)));
    Report(state, jpeg);
}
BENCHMARK(BM_Q92_Ours)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// libjpeg-turbo with the same tables from the RGB picture: the reference.
void BM_Q92_LibjpegTurbo(benchmark::State& state) {
    Bytes jpeg;
    for (auto _ : state)
        jpeg = LibjpegQ92(nullptr);
    Report(state, jpeg);
}
BENCHMARK(BM_Q92_LibjpegTurbo)->Unit(benchmark::kMillisecond)->Iterations(1);

// libjpeg-turbo coding our planes (co-sited 2, centred 1): what remains against BM_Q92_Ours is the
// coder (DCT, quantiser, positions 62 and 63); against BM_Q92_LibjpegTurbo the colour conversion
// and the chroma filter.
void BM_Q92_LibjpegTurboOnOurPlanes(benchmark::State& state) {
    const std::unique_ptr<Image_YCC> planes = OurPlanes(static_cast<short>(state.range(0)));
    Bytes jpeg;
    for (auto _ : state)
        jpeg = LibjpegQ92(planes.get());
    Report(state, jpeg);
    // The coefficients of both coders on the same planes.
    const std::vector<JCOEF> theirs = CoefficientsOf(jpeg);
    const std::vector<JCOEF> ours = CoefficientsOf(OursQ92(static_cast<short>(state.range(0))));
    double differ = 0, larger = 0, oursNonzero = 0, theirsNonzero = 0, chroma6263 = 0;
    for (size_t i = 0; i < theirs.size() && i < ours.size(); ++i) {
        differ += theirs[i] != ours[i] ? 1 : 0;
        larger += std::abs(ours[i]) > std::abs(theirs[i]) ? 1 : 0;
        oursNonzero += ours[i] != 0 ? 1 : 0;
        theirsNonzero += theirs[i] != 0 ? 1 : 0;
    }
    const size_t lumaCoefficients = size_t(kWidth) * kHeight;
    for (size_t i = lumaCoefficients; i < theirs.size(); i += 64)
        chroma6263 += (theirs[i + 62] != 0 ? 1 : 0) + (theirs[i + 63] != 0 ? 1 : 0);
    state.counters["coef_differ_%"] = theirs.empty() ? 0 : 100.0 * differ / double(theirs.size());
    state.counters["chroma_62_63_nonzero"] = chroma6263;
    // Of the differing coefficients, the share where ours is the larger in magnitude.
    state.counters["ours_larger_%"] = differ > 0 ? 100.0 * larger / differ : 0;
    state.counters["nonzero_ours/theirs"] = theirsNonzero > 0 ? oursNonzero / theirsNonzero : 0;
}
BENCHMARK(BM_Q92_LibjpegTurboOnOurPlanes)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Our coefficients coded again by libjpeg-turbo with the same Huffman tables: the same size shows
// that our entropy coder adds nothing.
void BM_Q92_OursRecodedByLibjpegTurbo(benchmark::State& state) {
    const Bytes ours = OursQ92(2);
    Bytes jpeg;
    for (auto _ : state)
        jpeg = Transcode(ours, nullptr);
    Report(state, jpeg);
    state.counters["ours_scan_bytes"] = ScanBytes(ours);
}
BENCHMARK(BM_Q92_OursRecodedByLibjpegTurbo)->Unit(benchmark::kMillisecond)->Iterations(1);

// libjpeg-turbo's file with chroma positions 62 and 63 dropped, as our coder does.
void BM_Q92_LibjpegTurboWithout62And63(benchmark::State& state) {
    const Bytes reference = LibjpegQ92(nullptr);
    Bytes jpeg;
    for (auto _ : state)
        jpeg = Transcode(reference, [](j_decompress_ptr d, jvirt_barray_ptr* coefficients) {
            ForEachBlock(d, coefficients, [](int ci, JCOEF* block) {
                if (ci > 0)
                    block[kZigZag[62]] = block[kZigZag[63]] = 0;
            });
        });
    Report(state, jpeg);
}
BENCHMARK(BM_Q92_LibjpegTurboWithout62And63)->Unit(benchmark::kMillisecond)->Iterations(1);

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

namespace {

// Quality 92 from the RGB picture, ours (co-sited chroma, its default) and libjpeg-turbo with the same
// tables, in turn for some rounds so that a busy machine slows both alike; the minimum time of each.
void printPairedSummary() {
    constexpr int kRounds = 5;
    const double megapixels = double(kWidth) * kHeight / 1e6;
    auto seconds = [](auto encode) {
        const auto start = std::chrono::steady_clock::now();
        const Bytes jpeg = encode();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return jpeg.empty() ? 1e30 : t;
    };
    std::printf("\nPaired: quality 92 from RGB, each encoder in turn, %d rounds, the minimum time of each.\n",
                kRounds);
    for (short v : {short(1), short(2)}) {
        double ours = 1e30, theirs = 1e30;
        for (int i = 0; i < kRounds; ++i) {
            ours = std::min(ours, seconds([v] { return OursQ92(2, v); }));
            theirs = std::min(theirs, seconds([v] { return LibjpegQ92(nullptr, v); }));
        }
        std::printf("  %s  ours %7.1f MP/s   libjpeg-turbo %7.1f MP/s   ours takes %.2fx its time (%.2fx its "
                    "speed)\n",
                    v == 1 ? "4:2:2" : "4:2:0", megapixels / ours, megapixels / theirs, ours / theirs,
                    theirs / ours);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPairedSummary();
    return 0;
}
