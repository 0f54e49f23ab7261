// libjpeg-turbo as the test oracle of the JPEG decoder and writers: it encodes the test pictures and
// decodes them into component planes (accurate integer IDCT), dequantised coefficients and RGB; for the
// streams our writers produce every warning is a failure, and it hands back the quantised coefficients
// and the decoded planes.
#pragma once

#include "DIBPIX.h"
#include "TestSupport.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace oracle {

using testsupport::Bytes;

// Keeps the fatal error and the warnings apart, so a decode that ran to the end but complained on
// the way still has its pixels while ok() is false.
struct JpegMessages {
    std::vector<std::string> warnings;
    std::string error;
    bool ok() const { return warnings.empty() && error.empty(); }
    std::string text() const {
        std::string s = error;
        // The separator goes in only when something stands before it: error "E" with warnings "a"
        // and "b" gives "E; a; b", and without an error the result is "a; b".
        for (const auto& w : warnings)
            s += (s.empty() ? "" : "; ") + w;
        return s;
    }
};

// libjpeg only knows the embedded jpeg_error_mgr, and the callbacks cast that pointer back to this
// struct. pub must therefore stay the first member. messages is borrowed and has to outlive the
// codec object.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    JpegMessages* messages;
};

// libjpeg does not expect error_exit to return, so this saves the text and jumps to the setjmp
// armed by the function that runs the codec. The message has to be formatted before the jump,
// while cinfo is still in its failing state.
inline void jpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char buffer[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, buffer);
    e->messages->error = buffer;
    std::longjmp(e->jump, 1);
}

// Collects warnings and lets the codec carry on. libjpeg passes level -1 for a warning and 0 or
// more for trace messages, which are dropped here.
inline void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char buffer[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, buffer);
    e->messages->warnings.emplace_back(buffer);
    // libjpeg's standard handler does this counting; since this one replaces it, the counter has
    // to be kept up here.
    cinfo->err->num_warnings++;
}

// Warnings are failures too where warningsFail: a stream we feed the oracle must be clean.
inline void jpegWarningFails(j_common_ptr cinfo, int level) {
    // The warning text ends up in messages->error, not in warnings, and decoding stops at the
    // first one.
    if (level < 0)
        jpegErrorExit(cinfo);
}

// Prepares the error manager and returns the pointer to store in cinfo.err, which must happen
// before jpeg_create_compress or jpeg_create_decompress, since those can already report errors.
// The caller keeps err alive as long as the codec object.
inline jpeg_error_mgr* errorsInto(JpegErrorManager& err, JpegMessages* messages, bool warningsFail = false) {
    // Fills in the whole default table, format_message included, so it has to run before the two
    // callbacks are replaced.
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = warningsFail ? jpegWarningFails : jpegEmitMessage;
    err.messages = messages;
    return &err.pub;
}

// The defaults describe a 16x16 YCbCr picture with chroma halved horizontally. The sampling
// factors only take effect with three components.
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

// The settings of an encoding in a line, for traces.
inline std::string describe(const Encoding& e) {
    // The default settings read "16x16 c3 2x1 q90 dri0".
    return std::to_string(e.width) + "x" + std::to_string(e.height) + " c" + std::to_string(e.components) +
           " " + std::to_string(e.hFactor) + "x" + std::to_string(e.vFactor) + " q" +
           std::to_string(e.quality) + " dri" + std::to_string(e.restartInterval) +
           (e.optimize ? " optimized" : "");
}

// A picture with gradients, edges, saturated colours and noise, so that every coefficient band and the
// clipping of the colour conversion get exercised.
inline Bytes testPicture(int width, int height, int components, unsigned seed = 1) {
    // The result depends on the arguments alone, so a failing case can be repeated exactly.
    // components may be at most 3, the size of v below.
    Bytes pixels(size_t(width) * height * components);
    // Unsigned arithmetic wraps by definition, so the noise sequence is the same on platforms with
    // the same width of unsigned.
    unsigned state = seed * 2654435761u + 12345;
    auto noise = [&]() {
        state = state * 1103515245u + 12345u;
        // Takes five bits of the state, 0 to 31, and shifts them to the range -16 to 15.
        return int((state >> 16) & 31) - 16;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The ramp runs from 0 in the first column to 255 in the last. A picture one pixel
            // wide would divide by zero here and gets mid-grey instead; the rows below do the same
            // for height.
            const int gx = width > 1 ? x * 255 / (width - 1) : 128;
            const int gy = height > 1 ? y * 255 / (height - 1) : 128;
            // Cells of 5x7 pixels, every third one striped: in the top row columns 0 to 4 are
            // striped, 5 to 14 are not, 15 to 19 are again.
            const bool stripe = ((x / 5) + (y / 7)) % 3 == 0;
            int v[3] = {gx, gy, stripe ? 255 - gx : (gx + gy) / 2};
            // Cells of 11x9 pixels, one in four: in the top row columns 11 to 21 turn red, then 55
            // to 65. This overrides the stripes.
            if ((x / 11 + y / 9) % 4 == 1) {
                v[0] = 255;
                v[1] = v[2] = 0; // saturated red
            }
            for (int c = 0; c < components; ++c) {
                // The weights add up to 10, so grey stays within 0 to 255; a red cell gives 255 *
                // 3 / 10 = 76.
                int value = components == 1 ? (v[0] * 3 + v[1] * 5 + v[2] * 2) / 10 : v[c];
                // The noise can leave the byte range, as 255 + 15 = 270 or 0 - 16 = -16, hence the
                // clamping in the store that follows.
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

// Declared ahead because sample() calls it before its definition.
Bytes encode(const Bytes& pixels, const Encoding& e);

// The test picture of that size and sampling (luma h x v, chroma 1 x 1), encoded.
inline Bytes sample(int w, int h, int hFactor, int vFactor, int components = 3, int quality = 85,
                    bool optimize = false, int restartInterval = 0) {
    // Progressive, arithmetic and RGB coding keep their defaults, so this yields baseline-style
    // Huffman streams only. The noise seed is w + h, which makes each size reproducible.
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

// Expects width * height * components interleaved bytes without row padding, and throws
// std::runtime_error with libjpeg's text when the encoder gives up.
inline Bytes encode(const Bytes& pixels, const Encoding& e) {
    jpeg_compress_struct info;
    JpegMessages messages;
    JpegErrorManager err;
    info.err = errorsInto(err, &messages);
    // A null buffer tells jpeg_mem_dest to allocate one itself and enlarge it as needed; the
    // caller then releases it with free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        free(out);
        throw std::runtime_error("libjpeg encode: " + messages.error);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(e.width);
    info.image_height = static_cast<JDIMENSION>(e.height);
    info.input_components = e.components;
    info.in_color_space = e.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Derives the coded colour space, sampling and tables from in_color_space, so that must be set
    // before and every override must come after.
    jpeg_set_defaults(&info);
    // TRUE limits the quantiser steps to 255, the largest a baseline table can hold.
    jpeg_set_quality(&info, e.quality, TRUE);
    if (e.rgbCoded)
        jpeg_set_colorspace(&info, JCS_RGB);
    // This must follow jpeg_set_colorspace, which resets the sampling factors of the components.
    // Grey keeps the factors libjpeg chose.
    if (e.components == 3) {
        info.comp_info[0].h_samp_factor = e.hFactor;
        info.comp_info[0].v_samp_factor = e.vFactor;
        for (int c = 1; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_interval = static_cast<unsigned>(e.restartInterval);
    info.optimize_coding = e.optimize ? TRUE : FALSE;
    info.arith_code = e.arithmetic ? TRUE : FALSE;
    // The scan script is built from the component count and coded colour space, so those have to
    // be settled by now.
    if (e.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(e.width) * e.components;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though the compressor only reads the samples.
        // next_scanline moves on with each row written.
        JSAMPROW row = const_cast<unsigned char*>(pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // out and outSize hold their final values only after jpeg_finish_compress. The buffer is not
    // part of the compressor's own memory, so it survives the destroy call above.
    Bytes result(out, out + outSize);
    free(out);
    return result;
}

// Owns a strict decompressor, where a warning ends the decode, and releases libjpeg's memory when
// it leaves scope. Users arm setjmp on err.jump before the first read and call fail() after a
// jump. info.err points into this same object, so it must not be copied or moved.
struct Decompressor {
    jpeg_decompress_struct info;
    JpegMessages messages;
    JpegErrorManager err;
    explicit Decompressor(const Bytes& jpeg) {
        info.err = errorsInto(err, &messages, true);
        jpeg_create_decompress(&info);
        // Reads straight from the caller's bytes, which must stay alive and unchanged until
        // decoding is over.
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    [[noreturn]] void fail() { throw std::runtime_error("libjpeg decode: " + messages.error); }
};

// Downsampled component planes, each cropped to its own visible size.
struct Planes {
    std::vector<Bytes> plane;
    std::vector<int> width, height;
};

// Has libjpeg hand out the samples before upsampling and colour conversion, one MCU row at a time,
// and copies only the visible part of each line.
inline Planes decodePlanes(const Bytes& jpeg) {
    Decompressor d(jpeg);
    Planes result;
    if (setjmp(d.err.jump))
        d.fail();
    jpeg_read_header(&d.info, TRUE);
    // jpeg_read_header sets the decoding defaults and jpeg_start_decompress acts on them, so
    // options belong between the two.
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
        // The component's share of the image size, rounded up: a picture 17 wide with 2x1 sampling
        // has luma 17 and chroma 9 wide.
        result.width.push_back(int(ci.downsampled_width));
        result.height.push_back(int(ci.downsampled_height));
        result.plane.emplace_back();
        // libjpeg writes whole blocks, past the visible width, so the lines are block-aligned with
        // 16 bytes to spare. A component fills v_samp_factor * 8 lines per MCU row.
        rows[c].assign(size_t(ci.v_samp_factor) * DCTSIZE, Bytes(ci.width_in_blocks * DCTSIZE + 16));
        for (auto& r : rows[c])
            pointers[c].push_back(r.data());
        // Taken only once pointers[c] is complete, because a further push_back could move its
        // storage.
        arrays[c] = pointers[c].data();
    }
    while (d.info.output_scanline < d.info.output_height) {
        // Delivers one MCU row for all components: with 2x2 sampling that is 16 luma lines and 8
        // of each chroma plane. output_scanline advances by maxV * 8, possibly past the image
        // height.
        jpeg_read_raw_data(&d.info, arrays.data(), JDIMENSION(maxV * DCTSIZE));
        for (int c = 0; c < n; ++c) {
            for (auto& r : rows[c]) {
                // Drops the padding lines at the bottom: a plane 17 lines high arrives as three
                // groups of 8, and 7 of those 24 lines are left out.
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
    // blocksWide, when given, gets one entry appended per component; it is not emptied first.
    Decompressor d(jpeg);
    std::vector<std::vector<short>> result;
    if (setjmp(d.err.jump))
        d.fail();
    jpeg_read_header(&d.info, TRUE);
    // Used in place of jpeg_start_decompress: it reads all scans into virtual block arrays and
    // runs no IDCT.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d.info);
    for (int c = 0; c < d.info.num_components; ++c) {
        jpeg_component_info& ci = d.info.comp_info[c];
        result.emplace_back();
        if (blocksWide)
            blocksWide->push_back(int(ci.width_in_blocks));
        // Covers only the blocks that hold image samples. At 17 pixels wide and 2x1 sampling luma
        // has 3 blocks per row, whereas readCoefficients lists the 4 of the padded grid.
        for (JDIMENSION by = 0; by < ci.height_in_blocks; ++by) {
            JBLOCKARRAY row = (d.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d.info),
                                                               arrays[c], by, 1, FALSE);
            // Coefficients and quantval are both in natural order in libjpeg's memory, so the same
            // k fits both. The row pointer is good only until the next access to the array.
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
    // Grey streams are expanded to R = G = B, so the result has three bytes per pixel in every
    // case, which the stride below relies on.
    d.info.out_color_space = JCS_RGB;
    d.info.dct_method = JDCT_ISLOW;
    // Each chroma sample is simply repeated over the pixels it covers, instead of being
    // interpolated with its neighbours.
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
    // Fields not assigned below stay zero. The record only points at base and does not own it.
    PixMap record = {};
    record.baseAddr = base;
    // The top bit is a flag sharing the field with the row length, so rowBytes must stay below
    // 0x8000: 256 is stored as 0x8100.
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

    // Takes a well-formed stream that begins with SOI; the segment lengths are used as they stand.
    // Tables between the scans of a progressive file remain in scan, as the walk ends at the first
    // SOS.
    explicit Split(const Bytes& jpeg) {
        size_t at = 2;
        while (at + 4 <= jpeg.size() && jpeg[at + 1] != 0xDA) {
            // Big-endian, counting its own two bytes but not the marker. FF E0 00 10 gives 16, so
            // 18 bytes are copied and at moves from 2 to 20.
            const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
            head.push_back(
                {jpeg[at + 1], Bytes(jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length))});
            at += 2 + length;
        }
        scan.assign(jpeg.begin() + long(at), jpeg.end());
    }
    // Writes SOI itself, then the segments in their current order; an untouched Split gives back
    // its input.
    Bytes join() const {
        Bytes out = {0xFF, 0xD8};
        for (const Segment& s : head)
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        out.insert(out.end(), scan.begin(), scan.end());
        return out;
    }
    void remove(unsigned char marker) {
        // Removes every segment with this marker, for instance all DQT segments when there are
        // several.
        std::erase_if(head, [marker](const Segment& s) { return s.marker == marker; });
    }
    // Returns the first match or null. The pointer goes into head, so adding or removing segments
    // can invalidate it. An edit that resizes bytes must also update the length stored inside
    // them.
    Segment* find(unsigned char marker) {
        for (Segment& s : head)
            if (s.marker == marker)
                return &s;
        return nullptr;
    }
    static Segment make(unsigned char marker, const Bytes& payload) {
        // The length field counts itself: a 14-byte payload gives 00 10 and 18 bytes in all. The
        // payload can be at most 65533 bytes for the field to hold it.
        Bytes b = {0xFF, marker, static_cast<unsigned char>((payload.size() + 2) >> 8),
                   static_cast<unsigned char>(payload.size() + 2)};
        b.insert(b.end(), payload.begin(), payload.end());
        return {marker, b};
    }
};

// One component as the decoder sees it.
struct JpegComponent {
    int h = 0, v = 0;
    int quantTable = 0;
    int widthInBlocks = 0, heightInBlocks = 0; // of the padded block grid
    std::vector<short> coefficients;           // widthInBlocks x heightInBlocks blocks, natural order
    // Stays empty when libjpeg has no table saved for the component.
    std::vector<unsigned short> quant;         // natural order
    // The indices are not checked. With widthInBlocks 4, block row 1, column 2 and k 5 lead to (1
    // * 4 + 2) * 64 + 5 = 389. The values are still quantised, unlike those of decodeCoefficients.
    short at(int blockRow, int blockColumn, int k) const {
        return coefficients[(static_cast<size_t>(blockRow) * widthInBlocks + blockColumn) * 64 + k];
    }
};

// Check messages.ok() before using the rest: after an error the fields hold whatever had been read
// by then.
struct JpegCoefficients {
    JpegMessages messages;
    int width = 0, height = 0;
    int restartInterval = 0;
    std::vector<JpegComponent> components;
};

namespace detail {
// Kept free of objects with destructors between setjmp and longjmp.
inline bool readCoefficients(const unsigned char* data, size_t size, JpegCoefficients* out) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    // Warnings are collected here and decoding goes on, so a test can look at both the complaint
    // and the data.
    cinfo.err = errorsInto(err, &out->messages);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    out->width = static_cast<int>(cinfo.image_width);
    out->height = static_cast<int>(cinfo.image_height);
    out->restartInterval = static_cast<int>(cinfo.restart_interval);
    out->components.resize(cinfo.num_components);
    for (int c = 0; c < cinfo.num_components; ++c) {
        jpeg_component_info* comp = &cinfo.comp_info[c];
        JpegComponent& o = out->components[c];
        o.h = comp->h_samp_factor;
        o.v = comp->v_samp_factor;
        o.quantTable = comp->quant_tbl_no;
        // Rounds up to whole MCUs, as libjpeg does when it allocates its block arrays: 3 blocks
        // with a sampling factor of 2 become (3 + 1) / 2 * 2 = 4. That is why the padding blocks
        // can be read below.
        o.widthInBlocks = static_cast<int>((comp->width_in_blocks + comp->h_samp_factor - 1) /
                                           comp->h_samp_factor * comp->h_samp_factor);
        o.heightInBlocks = static_cast<int>((comp->height_in_blocks + comp->v_samp_factor - 1) /
                                            comp->v_samp_factor * comp->v_samp_factor);
        o.coefficients.assign(static_cast<size_t>(o.widthInBlocks) * o.heightInBlocks * 64, 0);
        if (comp->quant_table != nullptr)
            o.quant.assign(comp->quant_table->quantval, comp->quant_table->quantval + 64);
        for (int row = 0; row < o.heightInBlocks; ++row) {
            JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                                arrays[c], row, 1, FALSE);
            for (int col = 0; col < o.widthInBlocks; ++col)
                for (int k = 0; k < 64; ++k)
                    o.coefficients[(static_cast<size_t>(row) * o.widthInBlocks + col) * 64 + k] =
                        rows[0][col][k];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Leaves fancy upsampling at libjpeg's default, which is on, so subsampled chroma can differ from
// what decodeRGB returns for the same stream.
inline bool readPixels(const unsigned char* data, size_t size, J_COLOR_SPACE space, JpegMessages* messages,
                       int* width, int* height, int* channels, std::vector<unsigned char>* pixels) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = errorsInto(err, messages);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    cinfo.dct_method = JDCT_ISLOW;
    // The output size and channel count read next are established by this call.
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *channels = cinfo.output_components;
    pixels->resize(static_cast<size_t>(*width) * *height * *channels);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels->data() + static_cast<size_t>(cinfo.output_scanline) * *width * *channels;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
} // namespace detail

// The success flag is not needed here, because a failure leaves its text in out.messages.
inline JpegCoefficients readCoefficients(const std::vector<unsigned char>& jpeg) {
    JpegCoefficients out;
    detail::readCoefficients(jpeg.data(), jpeg.size(), &out);
    return out;
}

struct JpegPixels {
    JpegMessages messages;
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
};

// Decoded pixels, interleaved, in the given colour space (JCS_RGB or JCS_YCbCr).
inline JpegPixels readPixels(const std::vector<unsigned char>& jpeg, J_COLOR_SPACE space = JCS_RGB) {
    JpegPixels out;
    detail::readPixels(jpeg.data(), jpeg.size(), space, &out.messages, &out.width, &out.height, &out.channels,
                       &out.pixels);
    return out;
}

// Decoded planes as coded (no upsampling, no colour conversion), each padded to whole blocks.
struct JpegPlanes {
    // width and height are those of the image; strides and rows give the size of each padded
    // plane, so lines must be addressed through strides.
    JpegMessages messages;
    int width = 0, height = 0;
    int strides[3] = {0, 0, 0};
    int rows[3] = {0, 0, 0};
    std::vector<unsigned char> planes[3];
};

namespace detail {
// Works on exactly three components, so the stream must have that many.
inline bool readPlanes(const unsigned char* data, size_t size, JpegPlanes* out) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = errorsInto(err, &out->messages);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.raw_data_out = TRUE;
    cinfo.out_color_space = JCS_YCbCr;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.image_width);
    out->height = static_cast<int>(cinfo.image_height);
    const int lines = cinfo.max_v_samp_factor * DCTSIZE;
    // Rounds up to whole MCU rows: height 33 with 2x2 sampling has 16 lines per row and (33 + 15)
    // / 16 = 3 rows, so luma gets 48 lines and chroma 24.
    const int imcuRows = static_cast<int>((cinfo.image_height + lines - 1) / lines);
    for (int c = 0; c < 3; ++c) {
        jpeg_component_info* comp = &cinfo.comp_info[c];
        int blocksWide = static_cast<int>((comp->width_in_blocks + comp->h_samp_factor - 1) /
                                          comp->h_samp_factor * comp->h_samp_factor);
        out->strides[c] = blocksWide * DCTSIZE;
        out->rows[c] = imcuRows * comp->v_samp_factor * DCTSIZE;
        out->planes[c].assign(static_cast<size_t>(out->strides[c]) * out->rows[c], 0);
    }
    // Room for the largest vertical sampling factor JPEG allows, 4 times 8 lines.
    JSAMPROW rows0[32], rows1[32], rows2[32];
    JSAMPARRAY image[3] = {rows0, rows1, rows2};
    for (int r = 0; r < imcuRows; ++r) {
        for (int c = 0; c < 3; ++c) {
            int n = cinfo.comp_info[c].v_samp_factor * DCTSIZE;
            for (int i = 0; i < n; ++i)
                image[c][i] = out->planes[c].data() + static_cast<size_t>(r * n + i) * out->strides[c];
        }
        jpeg_read_raw_data(&cinfo, image, static_cast<JDIMENSION>(lines));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
} // namespace detail

inline JpegPlanes readPlanes(const std::vector<unsigned char>& jpeg) {
    JpegPlanes out;
    detail::readPlanes(jpeg.data(), jpeg.size(), &out);
    return out;
}

// Zigzag position k to natural index, written out here so that the oracle shares nothing with ours.
inline constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// libjpeg-turbo's own baseline encoding with the given quantisation tables (zigzag order, as a DQT
// carries them) and its standard Huffman tables. Input is either interleaved RGB pixels or, with
// rawPlanes, the three already subsampled planes (each padded to whole MCUs).
struct JpegEncodeSettings {
    int width = 0, height = 0;
    int h = 2, v = 1;
    // Both tables are borrowed and must point to 64 values each, for either kind of input.
    const short* lumaTable = nullptr;   // zigzag order
    const short* chromaTable = nullptr; // zigzag order
    int restartInterval = 0;
    bool jfif = false; // an APP0 segment in front
};

// For writeJpeg every plane has to reach the image height rounded up to whole MCUs, since full
// groups of lines are read even at the bottom edge.
struct RawPlanes {
    int strides[3] = {0, 0, 0};
    int rows[3] = {0, 0, 0};
    std::vector<unsigned char> planes[3];
};

namespace detail {
// Exactly one source is used: raw when it is not null, otherwise pixels as packed RGB. The caller
// passes a null *out and frees the buffer afterwards.
inline bool writeJpeg(const JpegEncodeSettings* s, const unsigned char* pixels, const RawPlanes* raw,
                      JpegMessages* messages, unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = errorsInto(err, messages);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(s->width);
    cinfo.image_height = static_cast<JDIMENSION>(s->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = raw != nullptr ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Resets sampling, table numbers and the JFIF flag, so the assignments to those fields have to
    // come after it.
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.write_JFIF_header = s->jfif ? TRUE : FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;
    cinfo.raw_data_in = raw != nullptr ? TRUE : FALSE;
    cinfo.restart_interval = static_cast<unsigned>(s->restartInterval);
    cinfo.comp_info[0].h_samp_factor = s->h;
    cinfo.comp_info[0].v_samp_factor = s->v;
    for (int c = 1; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    unsigned luma[64], chroma[64];
    for (int k = 0; k < 64; ++k) {
        // jpeg_add_quant_table expects natural order, so zigzag position 2 goes to index 8. The
        // encoder puts the table back in zigzag order when it writes the DQT.
        luma[kNaturalOrder[k]] = static_cast<unsigned>(s->lumaTable[k]);
        chroma[kNaturalOrder[k]] = static_cast<unsigned>(s->chromaTable[k]);
    }
    // A scale of 100 percent leaves the values as given; TRUE still forces them into 1 to 255.
    // Slot 0 serves luma and slot 1 both chroma components.
    jpeg_add_quant_table(&cinfo, 0, luma, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chroma, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (raw == nullptr) {
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row =
                const_cast<unsigned char*>(pixels) + static_cast<size_t>(cinfo.next_scanline) * s->width * 3;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
    } else {
        // Sized for a luma factor v of 1 or 2; chroma is always 8 lines per MCU row because its
        // factor is 1.
        JSAMPROW rows0[16], rows1[8], rows2[8];
        JSAMPARRAY image[3] = {rows0, rows1, rows2};
        const int lines = 8 * s->v;
        // y and next_scanline advance together, as each call takes exactly one MCU row of lines.
        for (int y = 0; cinfo.next_scanline < cinfo.image_height; y += lines) {
            for (int c = 0; c < 3; ++c) {
                int n = c == 0 ? lines : 8;
                int first = c == 0 ? y : y / s->v;
                for (int i = 0; i < n; ++i)
                    image[c][i] = const_cast<unsigned char*>(raw->planes[c].data()) +
                                  static_cast<size_t>(first + i) * raw->strides[c];
            }
            jpeg_write_raw_data(&cinfo, image, static_cast<JDIMENSION>(lines));
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
} // namespace detail

// bytes stays empty when encoding failed; the reason is then in messages.error.
struct JpegEncoded {
    JpegMessages messages;
    std::vector<unsigned char> bytes;
};

inline JpegEncoded writeJpeg(const JpegEncodeSettings& settings, const std::vector<unsigned char>& rgb) {
    JpegEncoded result;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The bytes are copied out only after success, when size has its final value.
    if (detail::writeJpeg(&settings, rgb.data(), nullptr, &result.messages, &out, &size))
        result.bytes.assign(out, out + size);
    std::free(out);
    return result;
}

inline JpegEncoded writeJpeg(const JpegEncodeSettings& settings, const RawPlanes& planes) {
    JpegEncoded result;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (detail::writeJpeg(&settings, nullptr, &planes, &result.messages, &out, &size))
        result.bytes.assign(out, out + size);
    std::free(out);
    return result;
}

// Peak signal-to-noise ratio in dB of two equally long sample runs.
inline double psnr(const unsigned char* a, const unsigned char* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal runs, and empty ones, have no error to divide by, so a fixed 99 dB stands in for
    // infinity.
    if (sum == 0)
        return 99.0;
    double mse = sum / double(n);
    // If every sample is off by 1, mse is 1 and the result is about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace oracle
