/*
 * Makes JPEG test images in memory with libjpeg, inserts extra segments into existing ones, and
 * checks that a JPEG decodes without a warning. Both encoders pass their settings and rows as a
 * callable to one wrapper, which owns the compressor, the output buffer and the error jump. The
 * check uses the same error manager, so a libjpeg error surfaces as empty bytes from the encoders
 * and as false from the check. The segment functions work on the bytes alone and never start
 * libjpeg. No state is kept between calls, so equal arguments give equal bytes.
 */
#include "JpegFixture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <jpeglib.h>

namespace testsupport {

namespace {

// mgr must stay the first member: libjpeg keeps only a pointer to it, and the callbacks cast that
// pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    int warnings = 0;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// goes back to the setjmp of the running call, which must still be on the stack.
void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg passes -1 for warnings about corrupt data, after which it carries on, and 0 or more for
// trace messages, which are dropped here.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) {
        ++reinterpret_cast<ErrorManager*>(info->err)->warnings;
    }
}

// Runs body over a compressor that writes to memory; a libjpeg error gives no bytes. The body
// finishes the compression itself: libjpeg reads its scan script until then.
template <typename Body> Bytes Compress(Body&& body) {
    jpeg_compress_struct c{};
    ErrorManager err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Armed before the first libjpeg call that can fail. The struct starts zeroed, so destroying
    // it also works when creation itself failed.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&c);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    body(c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest leaves its malloc'ed buffer to the caller, so it outlives the compressor and
    // is copied before being freed. Its final address and size are set only when the body finishes
    // the compression.
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

} // namespace

Bytes EncodeJpeg(const JpegOptions& o) {
    return Compress([&](jpeg_compress_struct& c) {
        c.image_width = JDIMENSION(o.width);
        c.image_height = JDIMENSION(o.height);
        const bool grey = o.colour == JpegColour::Grey;
        const bool cmyk = o.colour == JpegColour::Cmyk || o.colour == JpegColour::Ycck;
        c.input_components = grey ? 1 : cmyk ? 4 : 3;
        c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
        // Needs the input colour space set above, and resets the other parameters, so every later
        // setting has to follow it.
        jpeg_set_defaults(&c);
        if (o.colour == JpegColour::Ycck) {
            jpeg_set_colorspace(&c, JCS_YCCK);
        }
        jpeg_set_quality(&c, o.quality, TRUE);
        // Only the first component's factors change. For a colour picture with chroma at 1x1, S420
        // gives 2x2, halving chroma both ways; S444 gives 1x1, with chroma at full size.
        const int h = o.sampling == Sampling::S444 ? 1 : 2;
        const int v = o.sampling == Sampling::S420 ? 2 : 1;
        c.comp_info[0].h_samp_factor = grey ? 1 : h;
        c.comp_info[0].v_samp_factor = grey ? 1 : v;
        // A row count above zero wins over restartMcus: libjpeg then recomputes the interval from
        // the MCUs per row at the start of each scan.
        c.restart_in_rows = o.restartInterval;
        if (o.restartMcus != 0) {
            c.restart_interval = unsigned(o.restartMcus);
        }
        c.arith_code = o.arithmetic ? TRUE : FALSE;
        // Comes after the colour space is settled, because libjpeg picks the script by component
        // count and colour space.
        if (o.progressive) {
            jpeg_simple_progression(&c);
        }
        std::vector<jpeg_scan_info> script;
        for (const JpegScan& scan : o.scans) {
            jpeg_scan_info info{};
            info.comps_in_scan = int(scan.components.size());
            for (size_t i = 0; i < scan.components.size() && i < MAX_COMPS_IN_SCAN; ++i) {
                info.component_index[i] = scan.components[i];
            }
            info.Ss = scan.ss;
            info.Se = scan.se;
            info.Ah = scan.ah;
            info.Al = scan.al;
            script.push_back(info);
        }
        // A script given by the caller replaces the one from the progressive option; an empty list
        // leaves that choice as it is.
        if (!script.empty()) {
            c.scan_info = script.data();
            c.num_scans = int(script.size());
        }
        jpeg_start_compress(&c, TRUE);
        const size_t channels = size_t(c.input_components);
        std::vector<uint8_t> row(size_t(o.width) * channels);
        // A fixed non-zero seed makes the noise the same on each run; zero would stay zero under
        // these shifts. The state runs on from row to row, and noise takes precedence over flat.
        uint64_t state = 0x9E3779B97F4A7C15u;
        while (c.next_scanline < c.image_height) {
            if (o.noise) {
                for (uint8_t& sample : row) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    sample = uint8_t(state >> 24);
                }
                JSAMPROW rows[1] = {row.data()};
                jpeg_write_scanlines(&c, rows, 1);
                continue;
            }
            if (o.flat) {
                std::fill(row.begin(), row.end(), uint8_t{128});
                JSAMPROW rows[1] = {row.data()};
                jpeg_write_scanlines(&c, rows, 1);
                continue;
            }
            // Across, down, a constant and (CMYK) a diagonal; grey takes the first.
            const uint8_t down = uint8_t(c.next_scanline * 255 / std::max(1, o.height - 1));
            for (int x = 0; x < o.width; ++x) {
                // Spans 0 to 255 over the width: 5 pixels give 0, 63, 127, 191, 255. The max keeps
                // a width of 1 from dividing by zero.
                const uint8_t across = uint8_t(x * 255 / std::max(1, o.width - 1));
                const uint8_t values[] = {across, down, 128, uint8_t((across + down) / 2)};
                std::copy(values, values + channels, row.begin() + std::ptrdiff_t(size_t(x) * channels));
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
    });
}

// Writes DCT coefficients directly instead of pixels, so the DC values are exactly those chosen
// here, untouched by the forward transform or quantisation.
Bytes ArithmeticDcSwing(int width, int height) {
    return Compress([&](jpeg_compress_struct& c) {
        c.image_width = JDIMENSION(width);
        c.image_height = JDIMENSION(height);
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&c);
        c.arith_code = TRUE;
        // The zeroed fields, with Ss and Se both 0, describe a DC-only scan, which makes the file
        // progressive; no AC coefficients are sent.
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        c.scan_info = &scan;
        c.num_scans = 1;
        // Blocks are counted rounding up: a width of 17 gives (17 + 7) / 8 = 3.
        const JDIMENSION across = (JDIMENSION(width) + DCTSIZE - 1) / DCTSIZE;
        const JDIMENSION down = (JDIMENSION(height) + DCTSIZE - 1) / DCTSIZE;
        const auto common = reinterpret_cast<j_common_ptr>(&c);
        jvirt_barray_ptr coefficients =
            c.mem->request_virt_barray(common, JPOOL_IMAGE, TRUE, across, down, 1);
        // The array must be requested, then realized, before any row of it can be accessed.
        c.mem->realize_virt_arrays(common);
        for (JDIMENSION row = 0; row < down; ++row) {
            JBLOCKROW blocks = c.mem->access_virt_barray(common, coefficients, row, 1, TRUE)[0];
            for (JDIMENSION column = 0; column < across; ++column) {
                std::fill(std::begin(blocks[column]), std::end(blocks[column]), JCOEF{0});
                // The index runs on across rows, so the sign alternates even where an odd row
                // ends. Successive DC values differ by 32768, one more than a signed 16-bit number
                // holds.
                blocks[column][0] = JCOEF((size_t{row} * across + column) % 2 == 0 ? -16384 : 16384);
            }
        }
        // Takes the place of jpeg_start_compress; the coefficients are encoded only in
        // jpeg_finish_compress, so the array must last until then.
        jpeg_write_coefficients(&c, &coefficients);
        jpeg_finish_compress(&c);
    });
}

Bytes WithSegments(const Bytes& jpeg, const std::vector<Bytes>& segments, bool keepApp0) {
    return rawgen::SpliceAfterSoi(jpeg, segments, !keepApp0);
}

// Gives no bytes unless an APP0 segment directly follows the two SOI bytes. The segments are
// copied in order as they are, so each must bring its own marker and length.
Bytes WithSegmentsAfterApp0(const Bytes& jpeg, const std::vector<Bytes>& segments) {
    if (jpeg.size() < 6 || jpeg[2] != 0xFF || jpeg[3] != 0xE0) {
        return {};
    }
    // The big-endian length counts its own two bytes but not the marker: 00 10 is 16, so the
    // segment ends at offset 20.
    const size_t end = 4 + ((size_t{jpeg[4]} << 8) | jpeg[5]);
    if (end > jpeg.size()) {
        return {};
    }
    Bytes out(jpeg.begin(), jpeg.begin() + long(end));
    for (const Bytes& segment : segments) {
        out.insert(out.end(), segment.begin(), segment.end());
    }
    out.insert(out.end(), jpeg.begin() + long(end), jpeg.end());
    return out;
}

// The sizes are written only once all rows are read; they are also set when warnings then make the
// result false, but stay untouched if an error comes earlier.
bool DecodesCleanly(const Bytes& jpeg, int* width, int* height) {
    jpeg_decompress_struct d{};
    ErrorManager err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(size_t(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
    }
    if (width != nullptr) {
        *width = int(d.output_width);
    }
    if (height != nullptr) {
        *height = int(d.output_height);
    }
    // Reads on to the end of the image and can still warn, so the count is checked only
    // afterwards. Truncated data ends in a warning rather than an error, which is why warnings
    // count as failure.
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return err.warnings == 0;
}

} // namespace testsupport
