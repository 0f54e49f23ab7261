// libjpeg-turbo as the test oracle of the JPEG decoder: it encodes the test pictures and decodes them
// into component planes (accurate integer IDCT), dequantised coefficients and RGB.
#pragma once

#include "DIBPIX.h"
#include "TestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace oracle {

using testsupport::Bytes;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are failures too: a stream we feed the oracle must be clean.
inline void onMessage(j_common_ptr info, int level) {
    if (level < 0)
        onError(info);
}

struct Encoding {
    int width = 16;
    int height = 16;
    int components = 3; // 1 grey, 3 YCbCr
    int hFactor = 2;    // luma sampling; chroma is 1x1
    int vFactor = 1;
    int quality = 90;
    int restartInterval = 0; // in MCUs
    bool optimize = false;   // per-image Huffman tables
    bool progressive = false;
    bool arithmetic = false;
    bool rgbCoded = false; // samples coded as RGB: APP14 transform 0, component IDs 'R', 'G', 'B'
};

// A picture with gradients, edges, saturated colours and noise, so that every coefficient band and the
// clipping of the colour conversion get exercised.
inline Bytes testPicture(int width, int height, int components, unsigned seed = 1) {
    Bytes pixels(size_t(width) * height * components);
    unsigned state = seed * 2654435761u + 12345;
    auto noise = [&]() {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 31) - 16;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int gx = width > 1 ? x * 255 / (width - 1) : 128;
            const int gy = height > 1 ? y * 255 / (height - 1) : 128;
            const bool stripe = ((x / 5) + (y / 7)) % 3 == 0;
            int v[3] = {gx, gy, stripe ? 255 - gx : (gx + gy) / 2};
            if ((x / 11 + y / 9) % 4 == 1) {
                v[0] = 255;
                v[1] = v[2] = 0; // saturated red
            }
            for (int c = 0; c < components; ++c) {
                int value = components == 1 ? (v[0] * 3 + v[1] * 5 + v[2] * 2) / 10 : v[c];
                value += noise();
                pixels[(size_t(y) * width + x) * components + c] =
                    static_cast<unsigned char>(value < 0     ? 0
                                               : value > 255 ? 255
                                                             : value);
            }
        }
    }
    return pixels;
}

Bytes encode(const Bytes& pixels, const Encoding& e);

// The test picture of that size and sampling (luma h x v, chroma 1 x 1), encoded.
inline Bytes sample(int w, int h, int hFactor, int vFactor, int components = 3, int quality = 85,
                    bool optimize = false, int restartInterval = 0) {
    Encoding e;
    e.width = w;
    e.height = h;
    e.hFactor = hFactor;
    e.vFactor = vFactor;
    e.components = components;
    e.quality = quality;
    e.optimize = optimize;
    e.restartInterval = restartInterval;
    return encode(testPicture(w, h, components, unsigned(w + h)), e);
}

inline Bytes encode(const Bytes& pixels, const Encoding& e) {
    jpeg_compress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        free(out);
        throw std::runtime_error(std::string("libjpeg encode: ") + err.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(e.width);
    info.image_height = static_cast<JDIMENSION>(e.height);
    info.input_components = e.components;
    info.in_color_space = e.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, e.quality, TRUE);
    if (e.rgbCoded)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (e.components == 3) {
        info.comp_info[0].h_samp_factor = e.hFactor;
        info.comp_info[0].v_samp_factor = e.vFactor;
        for (int c = 1; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_interval = static_cast<unsigned>(e.restartInterval);
    info.optimize_coding = e.optimize ? TRUE : FALSE;
    info.arith_code = e.arithmetic ? TRUE : FALSE;
    if (e.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(e.width) * e.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes result(out, out + outSize);
    free(out);
    return result;
}

struct Decompressor {
    jpeg_decompress_struct info;
    ErrorManager err;
    explicit Decompressor(const Bytes& jpeg) {
        info.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.emit_message = onMessage;
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    [[noreturn]] void fail() { throw std::runtime_error(std::string("libjpeg decode: ") + err.message); }
};

// Downsampled component planes, each cropped to its own visible size.
struct Planes {
    std::vector<Bytes> plane;
    std::vector<int> width, height;
};

inline Planes decodePlanes(const Bytes& jpeg) {
    Decompressor d(jpeg);
    Planes result;
    if (setjmp(d.err.jump))
        d.fail();
    jpeg_read_header(&d.info, TRUE);
    d.info.raw_data_out = TRUE;
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d.info);
    const int n = d.info.num_components;
    const int maxV = d.info.max_v_samp_factor;
    std::vector<std::vector<Bytes>> rows(n);
    std::vector<std::vector<JSAMPROW>> pointers(n);
    std::vector<JSAMPARRAY> arrays(n);
    for (int c = 0; c < n; ++c) {
        const jpeg_component_info& ci = d.info.comp_info[c];
        result.width.push_back(int(ci.downsampled_width));
        result.height.push_back(int(ci.downsampled_height));
        result.plane.emplace_back();
        rows[c].assign(size_t(ci.v_samp_factor) * DCTSIZE, Bytes(ci.width_in_blocks * DCTSIZE + 16));
        for (auto& r : rows[c])
            pointers[c].push_back(r.data());
        arrays[c] = pointers[c].data();
    }
    while (d.info.output_scanline < d.info.output_height) {
        jpeg_read_raw_data(&d.info, arrays.data(), JDIMENSION(maxV * DCTSIZE));
        for (int c = 0; c < n; ++c) {
            for (auto& r : rows[c]) {
                if (int(result.plane[c].size()) >= result.width[c] * result.height[c])
                    break;
                result.plane[c].insert(result.plane[c].end(), r.begin(), r.begin() + result.width[c]);
            }
        }
    }
    jpeg_finish_decompress(&d.info);
    return result;
}

// Dequantised coefficients of every block, per component, blocks in raster order, natural order inside.
inline std::vector<std::vector<short>> decodeCoefficients(const Bytes& jpeg,
                                                          std::vector<int>* blocksWide = nullptr) {
    Decompressor d(jpeg);
    std::vector<std::vector<short>> result;
    if (setjmp(d.err.jump))
        d.fail();
    jpeg_read_header(&d.info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d.info);
    for (int c = 0; c < d.info.num_components; ++c) {
        jpeg_component_info& ci = d.info.comp_info[c];
        result.emplace_back();
        if (blocksWide)
            blocksWide->push_back(int(ci.width_in_blocks));
        for (JDIMENSION by = 0; by < ci.height_in_blocks; ++by) {
            JBLOCKARRAY row = (d.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d.info),
                                                               arrays[c], by, 1, FALSE);
            for (JDIMENSION bx = 0; bx < ci.width_in_blocks; ++bx)
                for (int k = 0; k < DCTSIZE2; ++k)
                    result[c].push_back(static_cast<short>(row[0][bx][k] * ci.quant_table->quantval[k]));
        }
    }
    jpeg_finish_decompress(&d.info);
    return result;
}

// RGB (or grey) pixels with the accurate integer IDCT and no fancy upsampling.
inline Bytes decodeRGB(const Bytes& jpeg) {
    Decompressor d(jpeg);
    Bytes pixels;
    if (setjmp(d.err.jump))
        d.fail();
    jpeg_read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d.info);
    const size_t stride = size_t(d.info.output_width) * 3;
    pixels.resize(stride * d.info.output_height);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels.data() + d.info.output_scanline * stride;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return pixels;
}

// A direct-colour pixel map over the caller's memory, as the readers accept it.
inline PixMap directPixMap(void* base, int rowBytes, int width, int height) {
    PixMap record = {};
    record.baseAddr = base;
    record.rowBytes = static_cast<int16_t>(0x8000 | rowBytes);
    record.boundsRight = static_cast<int16_t>(width);
    record.boundsBottom = static_cast<int16_t>(height);
    record.pixelType = 16;
    record.pixelSize = 32;
    record.cmpCount = 3;
    record.cmpSize = 8;
    return record;
}

// A JPEG cut into its header segments (each whole, from its 0xFF) and the rest from SOS on, so that
// tests can drop, add or change segments.
struct Split {
    struct Segment {
        unsigned char marker;
        Bytes bytes;
    };
    std::vector<Segment> head; // after SOI
    Bytes scan;                // SOS segment, entropy-coded data, EOI

    explicit Split(const Bytes& jpeg) {
        size_t at = 2;
        while (at + 4 <= jpeg.size() && jpeg[at + 1] != 0xDA) {
            const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
            head.push_back(
                {jpeg[at + 1], Bytes(jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length))});
            at += 2 + length;
        }
        scan.assign(jpeg.begin() + long(at), jpeg.end());
    }
    Bytes join() const {
        Bytes out = {0xFF, 0xD8};
        for (const Segment& s : head)
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        out.insert(out.end(), scan.begin(), scan.end());
        return out;
    }
    void remove(unsigned char marker) {
        std::erase_if(head, [marker](const Segment& s) { return s.marker == marker; });
    }
    Segment* find(unsigned char marker) {
        for (Segment& s : head)
            if (s.marker == marker)
                return &s;
        return nullptr;
    }
    static Segment make(unsigned char marker, const Bytes& payload) {
        Bytes b = {0xFF, marker, static_cast<unsigned char>((payload.size() + 2) >> 8),
                   static_cast<unsigned char>(payload.size() + 2)};
        b.insert(b.end(), payload.begin(), payload.end());
        return {marker, b};
    }
};

} // namespace oracle
