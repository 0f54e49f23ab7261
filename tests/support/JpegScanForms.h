// JPEGs whose decode the decoder's limits on scans, coefficient memory, work and segments have to
// stop, and honest files of the same forms, made with libjpeg-turbo: scans repeated after encoding,
// scan scripts of many scans, a frame stating a far larger size than its data, segments whose
// length field is 0 or 1, thousands of segments, and pictures after the EOI. Each hostile form of
// the first list is also the inner JPEG item of a small camera HEIF.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegFixture.h"
#include "SimEncode.h"
#include "SimHeif.h"

namespace testsupport {

struct JpegForm {
    std::string name;
    std::vector<uint8_t> bytes;
    // Hostile: no picture, whole or bounded; honest: the picture libjpeg-turbo decodes.
    bool hostile = true;
    // The form is the inner JPEG item of a small camera HEIF, which is the file.
    bool inner = false;
    // libjpeg-turbo decodes it without a warning.
    bool quiet = false;
    // The form is the thumbnail in the Exif segment of a small baseline JPEG, which is the file.
    bool thumbnail = false;
    // Hostile: refused before libjpeg reads a row of its scans.
    bool unread = false;
};

namespace jpegforms {

// Where each scan's SOS marker stands. libjpeg-turbo stuffs every 0xFF of its entropy-coded data,
// so 0xFF 0xDA is a marker wherever it stands.
inline std::vector<size_t> ScanStarts(const Bytes& jpeg) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            starts.push_back(i);
        }
    }
    return starts;
}

// The file with one of its scans (SOS header and entropy-coded data) written `times` times.
inline Bytes WithScanRepeated(const Bytes& jpeg, size_t scan, size_t times) {
    const std::vector<size_t> starts = ScanStarts(jpeg);
    const size_t begin = starts.at(scan);
    // The last scan runs up to the EOI.
    const size_t end = scan + 1 < starts.size() ? starts[scan + 1] : jpeg.size() - 2;
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
    for (size_t i = 1; i < times; ++i) {
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(begin), jpeg.begin() + std::ptrdiff_t(end));
    }
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(end), jpeg.end());
    return out;
}

// The index of the file's shortest scan.
inline size_t ShortestScan(const Bytes& jpeg) {
    const std::vector<size_t> starts = ScanStarts(jpeg);
    size_t shortest = 0;
    size_t shortestLength = SIZE_MAX;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : jpeg.size() - 2;
        if (end - starts[i] < shortestLength) {
            shortestLength = end - starts[i];
            shortest = i;
        }
    }
    return shortest;
}

// A valid progression of `scans` scans (4 to 66) of a colour picture: the DC of all components,
// the luma's AC band cut into scans - 3 parts, the chroma's AC each in one.
inline std::vector<JpegScan> Progression(int scans) {
    std::vector<JpegScan> script{{{0, 1, 2}, 0, 0, 0, 0}};
    const int parts = scans - 3;
    for (int part = 0; part < parts; ++part) {
        const int first = part + 1;
        script.push_back({{0}, first, part + 1 == parts ? 63 : first, 0, 0});
    }
    script.push_back({{1}, 1, 63, 0, 0});
    script.push_back({{2}, 1, 63, 0, 0});
    return script;
}

// The frame's stated size rewritten (Huffman or arithmetic coding).
inline Bytes StatingSize(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        const uint8_t marker = jpeg[i + 1];
        if (jpeg[i] == 0xFF && ((marker >= 0xC0 && marker <= 0xC2) || marker == 0xC9 || marker == 0xCA)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

// A marker segment: the marker, its length field and the payload.
inline Bytes Segment(uint8_t marker, const Bytes& payload = {}) {
    const size_t length = payload.size() + 2;
    Bytes out{0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A segment whose length field says `length` (below 2: no room even for itself), without payload.
inline Bytes BareSegment(uint8_t marker, uint16_t length) {
    return {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
}

// The bytes inserted right after the SOI.
inline Bytes AfterSoi(const Bytes& jpeg, const Bytes& inserted) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The segment repeated `times` times right after the SOI.
inline Bytes RepeatedAfterSoi(const Bytes& jpeg, const Bytes& segment, size_t times) {
    Bytes inserted;
    inserted.reserve(segment.size() * times);
    for (size_t i = 0; i < times; ++i) {
        inserted.insert(inserted.end(), segment.begin(), segment.end());
    }
    return AfterSoi(jpeg, inserted);
}

// The first segment of the marker, whole; empty without one.
inline Bytes FirstSegment(const Bytes& jpeg, uint8_t marker) {
    for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) {
            const size_t length = size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
            return Bytes(jpeg.begin() + std::ptrdiff_t(i), jpeg.begin() + std::ptrdiff_t(i + 2 + length));
        }
    }
    return {};
}

// The bytes inserted at the start of a scan's entropy-coded data, right after its SOS segment.
inline Bytes AtScanData(const Bytes& jpeg, size_t scan, const Bytes& inserted) {
    const size_t start = ScanStarts(jpeg).at(scan);
    const size_t data = start + 2 + (size_t{jpeg[start + 2]} << 8 | jpeg[start + 3]);
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(data));
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(data), jpeg.end());
    return out;
}

// The file without one of its scans.
inline Bytes WithoutScan(const Bytes& jpeg, size_t scan) {
    const std::vector<size_t> starts = ScanStarts(jpeg);
    const size_t begin = starts.at(scan);
    const size_t end = scan + 1 < starts.size() ? starts[scan + 1] : jpeg.size() - 2;
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(begin));
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(end), jpeg.end());
    return out;
}

// A grey progressive picture of an empty DC scan and `refinements` AC refinement scans of the whole
// band, stating width x height: each refinement visits 63 coefficients of every block. Arithmetic
// coding fills any number of blocks from the bytes it has; Huffman coding takes a bit a block.
inline Bytes GreyRefinements(size_t refinements, uint16_t width, uint16_t height, bool arithmetic = false) {
    JpegOptions grey{.width = 16, .height = 16, .colour = JpegColour::Grey, .arithmetic = arithmetic};
    grey.scans = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}};
    const Bytes coded = WithoutScan(EncodeJpeg(grey), 1);
    return StatingSize(WithScanRepeated(coded, 1, refinements), width, height);
}

// A progressive picture of 16 x 16, grey or 4:4:4, stating side x side: a DC-first scan and `times`
// scans of the luma's AC band 1..1 or of DC refinements, each with a restart interval of
// `restartMcus` MCUs (0: none); the DC-first scan's point transform made 0, so that every DC
// refinement refines a bit never read. With Huffman coding, zeros follow the EOI to give the frame's
// blocks their bit each. Past the few blocks coded, libjpeg still visits every block of each scan and
// at every restart clears the coder and looks for the marker.
inline Bytes StatedWork(bool arithmetic, bool colour, bool dcRefinements, int restartMcus, size_t times,
                        uint16_t side) {
    JpegOptions options{.width = 16,
                        .height = 16,
                        .sampling = Sampling::S444,
                        .restartMcus = restartMcus,
                        .colour = colour ? JpegColour::Rgb : JpegColour::Grey,
                        .arithmetic = arithmetic};
    const std::vector<int> all = colour ? std::vector<int>{0, 1, 2} : std::vector<int>{0};
    options.scans = {{all, 0, 0, 0, 1},
                     dcRefinements ? JpegScan{all, 0, 0, 1, 0} : JpegScan{{0}, 1, 1, 0, 0}};
    Bytes coded = EncodeJpeg(options);
    if (dcRefinements) {
        const size_t start = ScanStarts(coded).at(0);
        coded.at(start + 1 + (size_t{coded[start + 2]} << 8 | coded[start + 3])) = 0;
    }
    Bytes out = StatingSize(WithScanRepeated(coded, 1, times), side, side);
    if (!arithmetic) {
        const size_t blocks = size_t((side + 7) / 8) * size_t((side + 7) / 8) * all.size();
        out.resize(std::max(out.size(), blocks / 8 + 1), 0);
    }
    return out;
}

// The file with every scan's entropy-coded data taken out, its SOS segments kept.
inline Bytes WithoutScanData(const Bytes& jpeg) {
    Bytes out;
    size_t from = 0;
    for (const size_t start : ScanStarts(jpeg)) {
        const size_t data = start + 2 + (size_t{jpeg[start + 2]} << 8 | jpeg[start + 3]);
        size_t end = data;
        while (end + 1 < jpeg.size() &&
               !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) {
            ++end;
        }
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(from), jpeg.begin() + std::ptrdiff_t(data));
        from = end;
    }
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(from), jpeg.end());
    return out;
}

// A frame of side x side, grey or 4:4:4, coded as the options say, whose scans carry no entropy-coded
// byte: the scans of a 16 x 16 picture, the scan `repeated` written `times` times, their data taken
// out. Huffman-coded, zeros follow the EOI to give the frame's blocks their bit each.
inline Bytes EmptyScans(JpegOptions options, uint16_t side, size_t repeated = 0, size_t times = 1) {
    options.width = 16;
    options.height = 16;
    options.sampling = Sampling::S444;
    Bytes coded = EncodeJpeg(options);
    if (times > 1) {
        coded = WithScanRepeated(coded, repeated, times);
    }
    Bytes out = StatingSize(WithoutScanData(coded), side, side);
    if (!options.arithmetic) {
        const size_t components = options.colour == JpegColour::Grey ? 1 : 3;
        const size_t blocks = size_t((side + 7) / 8) * size_t((side + 7) / 8) * components;
        out.resize(std::max(out.size(), blocks / 8 + 1), 0);
    }
    return out;
}

// ArithmeticDcSwing of 12160 x 12160, made once a process.
inline const Bytes& ArithmeticDcSwing12160() {
    static const Bytes swing = ArithmeticDcSwing(12160, 12160);
    return swing;
}

} // namespace jpegforms

constexpr size_t kMemoryLimitBound = SIZE_MAX;

// A JPEG the decoder decodes through libjpeg itself, refused or decoded.
struct JpegDecodeForm {
    std::string name;
    std::vector<uint8_t> bytes;
    bool refused = true;
    // Refused: the largest allocation allowed on the way; 0 for the allocation limit,
    // kMemoryLimitBound for the decoder's JPEG memory limit.
    size_t allocationBound = 0;
    // Refused: only a decode without bounds is (a bounded one is honest).
    bool wholeOnly = false;
    // Small enough for a fuzz seed.
    bool seed = true;
};

// The hostile forms that the decoder's own marker walk once read differently from libjpeg, and
// honest forms whose decode libjpeg pays for at an honest cost. Made once a process.
inline const std::vector<JpegDecodeForm>& JpegDecodeForms() {
    static const std::vector<JpegDecodeForm> forms = [] {
        using namespace jpegforms;
        std::vector<JpegDecodeForm> out;
        const Bytes progressive = EncodeJpeg({.width = 256, .height = 256, .progressive = true});
        const Bytes repeated = WithScanRepeated(progressive, ShortestScan(progressive), 200);
        const Bytes stating = StatingSize(progressive, 32768, 32768);
        const std::pair<const char*, uint8_t> markers[] = {{"com", 0xFE},   {"app0", 0xE0},  {"app1", 0xE1},
                                                           {"app14", 0xEE}, {"app15", 0xEF}, {"dnl", 0xDC}};
        for (const auto& [marker, code] : markers) {
            for (uint16_t length : {0, 1}) {
                const std::string segment = std::string(marker) + "-of-length-" + std::to_string(length);
                out.push_back(
                    {segment + "-before-repeated-scans", AfterSoi(repeated, BareSegment(code, length))});
                out.push_back(
                    {segment + "-before-stating-32768", AfterSoi(stating, BareSegment(code, length))});
            }
        }
        // libjpeg takes FF 02 inside a scan for an invalid marker and searches on to the next
        // marker at the next restart point.
        const Bytes restarts =
            EncodeJpeg({.width = 256, .height = 256, .progressive = true, .restartMcus = 1});
        const Bytes scans301 =
            WithScanRepeated(restarts, ShortestScan(restarts), 301 - ScanStarts(restarts).size() + 1);
        out.push_back({"ff02-in-scan-data-of-301-scans", AtScanData(scans301, 0, {0xFF, 0x02, 0xFE, 0xFE})});
        const Bytes baseline = EncodeJpeg({.width = 256, .height = 192});
        for (const auto& [marker, code] : {std::pair{"com", uint8_t(0xFE)}, std::pair{"app1", uint8_t(0xE1)},
                                           std::pair{"app2", uint8_t(0xE2)}}) {
            out.push_back({std::string("1001-") + marker + "-segments",
                           RepeatedAfterSoi(WithSegments(baseline, {}), Segment(code), 1001)});
        }
        // Its coefficient buffer (256 MiB) is within the memory limit: the work limit refuses it.
        out.push_back({"63-ac-refinements-over-11584-grey", GreyRefinements(63, 11584, 11584, true), true,
                       kMemoryLimitBound});
        // Counted as Huffman-coded coefficients, these would pass the work limit.
        out.push_back({"8-ac-refinements-over-11584-grey", GreyRefinements(8, 11584, 11584, true), true,
                       kMemoryLimitBound});
        // 8192 x 8192 Huffman-coded blocks need 128 KiB; its coefficients (128 MiB) are not made.
        out.push_back(
            {"grey-8192-stated-by-64",
             StatingSize(
                 EncodeJpeg({.width = 64, .height = 64, .progressive = true, .colour = JpegColour::Grey}),
                 8192, 8192),
             true, size_t{16} << 20});
        const auto honest = [&out](std::string name, Bytes bytes, bool seed = true) {
            out.push_back({std::move(name), std::move(bytes), false, 0, false, seed});
        };
        honest("1000-com-segments", RepeatedAfterSoi(WithSegments(baseline, {}), Segment(0xFE), 1000));
        honest("restart-after-every-mcu", EncodeJpeg({.width = 256, .height = 192, .restartMcus = 1}));
        honest("100000-dht-segments", RepeatedAfterSoi(baseline, FirstSegment(baseline, 0xC4), 100000),
               false);
        honest("100000-dqt-segments", RepeatedAfterSoi(baseline, FirstSegment(baseline, 0xDB), 100000),
               false);
        honest("arithmetic-sof9", EncodeJpeg({.width = 256, .height = 192, .arithmetic = true}));
        honest("arithmetic-sof10",
               EncodeJpeg({.width = 256, .height = 192, .progressive = true, .arithmetic = true}));
        JpegOptions arithmetic64{.width = 256, .height = 192, .arithmetic = true};
        arithmetic64.scans = Progression(64);
        honest("arithmetic-sof10-of-64-scans", EncodeJpeg(arithmetic64));
        honest("cmyk-baseline", EncodeJpeg({.width = 96, .height = 64, .colour = JpegColour::Cmyk}));
        honest("cmyk-progressive",
               EncodeJpeg({.width = 96, .height = 64, .progressive = true, .colour = JpegColour::Cmyk}));
        honest("ycck-baseline", EncodeJpeg({.width = 96, .height = 64, .colour = JpegColour::Ycck}));
        honest("grey", EncodeJpeg({.width = 96, .height = 64, .colour = JpegColour::Grey}));
        honest("no-eoi", Bytes(progressive.begin(), progressive.end() - 2));
        Bytes after = baseline;
        after.insert(after.end(), repeated.begin(), repeated.end());
        honest("second-picture-after-eoi", after);
        cv::Mat picture(120, 200, CV_8UC3);
        for (int y = 0; y < picture.rows; ++y) {
            for (int x = 0; x < picture.cols; ++x) {
                picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x), uint8_t(y * 2), 90);
            }
        }
        for (uint16_t orientation : {1, 6, 8}) {
            camsim::ImageMetadata metadata;
            metadata.shot.orientation = orientation;
            const camsim::LargeBytes exif = camsim::ExifJpeg(picture, 85, metadata);
            honest(orientation == 1 ? "exif-with-thumbnail"
                                    : "exif-orientation-" + std::to_string(orientation),
                   Bytes(exif.begin(), exif.end()));
        }
        return out;
    }();
    return forms;
}

// The 12160 x 12160 grey arithmetic-coded picture whose one DC-first scan makes every block's DC
// difference 32768 (its coefficient buffer within the memory limit), that scan written `scans`
// times: a file of about a kilobyte whose decode costs the coder 32 decisions a block a scan.
inline Bytes ArithmeticDcSwings(size_t scans) {
    return jpegforms::WithScanRepeated(jpegforms::ArithmeticDcSwing12160(), 0, scans);
}

// The picture of `bytes` in a baseline JPEG's Exif segment, as its first directory's thumbnail.
inline Bytes AsExifThumbnail(const Bytes& bytes) {
    const Bytes outer = EncodeJpeg({.width = 160, .height = 120});
    const camsim::Bytes tiff = camsim::ExifTiff({}, cv::Size(160, 120), camsim::Bytes(bytes.begin(), bytes.end()));
    return WithSegments(outer, {rawgen::ExifSegment(Bytes(tiff.begin(), tiff.end()))});
}

// The file as the inner JPEG item of a small camera HEIF.
inline Bytes AsInnerJpeg(const Bytes& bytes) {
    const camsim::Bytes camera = camsim::HeifFile(cv::Mat(64, 64, CV_8UC3, cv::Scalar(160, 90, 40)), 60, {},
                                                  camsim::Bytes(bytes.begin(), bytes.end()), {256, 256});
    return {camera.begin(), camera.end()};
}

// Files of about a kilobyte whose decode would cost seconds of CPU time: the DC swings of 64 and
// 65 scans, the first as an Exif thumbnail and as a HEIF's inner JPEG. Made once a process.
inline const std::vector<JpegForm>& JpegCpuForms() {
    static const std::vector<JpegForm> forms = [] {
        const Bytes swings = ArithmeticDcSwings(64);
        return std::vector<JpegForm>{
            {"arithmetic-dc-swings-of-64-scans", swings},
            {"arithmetic-dc-swings-of-65-scans", ArithmeticDcSwings(65)},
            {"exif-thumbnail-of-arithmetic-dc-swings", AsExifThumbnail(swings), true, false, false, true},
            {"inner-jpeg-arithmetic-dc-swings", AsInnerJpeg(swings), true, true},
        };
    }();
    return forms;
}

// Frames of 49 and 148 MP in every coding whose scans carry no entropy-coded byte, each scan past
// the decoder's other limits: Huffman and arithmetic, sequential 4:4:4, progressive 4:4:4 of a DC scan
// and nine DC refinements, progressive grey of a DC scan and nine scans of the AC band 1..1. Made once
// a process.
inline const std::vector<JpegForm>& JpegEmptyScanForms() {
    static const std::vector<JpegForm> forms = [] {
        using namespace jpegforms;
        std::vector<JpegScan> dcRefinements{{{0, 1, 2}, 0, 0, 0, 9}};
        for (int bit = 9; bit > 0; --bit) {
            dcRefinements.push_back({{0, 1, 2}, 0, 0, bit, bit - 1});
        }
        const std::vector<JpegScan> acBand1{{{0}, 0, 0, 0, 0}, {{0}, 1, 1, 0, 0}};
        std::vector<JpegForm> out;
        for (const bool arithmetic : {false, true}) {
            const std::string coding = arithmetic ? "arithmetic" : "huffman";
            out.push_back({coding + "-sequential-444-of-7008", EmptyScans({.arithmetic = arithmetic}, 7008)});
            JpegOptions refined{.arithmetic = arithmetic};
            refined.scans = dcRefinements;
            out.push_back({coding + "-progressive-444-of-7008-dc-refinements", EmptyScans(refined, 7008)});
            JpegOptions band1{.colour = JpegColour::Grey, .arithmetic = arithmetic};
            band1.scans = acBand1;
            out.push_back({coding + "-progressive-grey-of-12160-ac-band-1", EmptyScans(band1, 12160, 1, 9)});
        }
        return out;
    }();
    return forms;
}

// Made once a process.
inline const std::vector<JpegForm>& JpegScanForms() {
    static const std::vector<JpegForm> forms = [] {
        using namespace jpegforms;
        const Bytes progressive = EncodeJpeg({.width = 256, .height = 256, .progressive = true});
        const Bytes arithmetic = EncodeJpeg(
            {.width = 256, .height = 256, .progressive = true, .colour = JpegColour::Grey, .arithmetic = true});
        JpegOptions sequential{.width = 256, .height = 256};
        // One scan a component: the decoder keeps every coefficient as for a progressive file.
        sequential.scans = {{{0}}, {{1}}, {{2}}};
        JpegOptions longest{.width = 256, .height = 256};
        longest.scans = Progression(64);
        JpegOptions tooLong = longest;
        tooLong.scans = Progression(65);
        const Bytes repeated = WithScanRepeated(progressive, ShortestScan(progressive), 200);

        std::vector<JpegForm> out = {
            // libjpeg-turbo warns of the progression, then runs every scan.
            {"progressive-scan-repeated", repeated},
            {"progression-of-65-scans", EncodeJpeg(tooLong), true, false, true},
            {"sequential-scan-repeated", WithScanRepeated(EncodeJpeg(sequential), 0, 100), true, false, true},
            // Whole, the output alone is past the limit; bounded, the coefficients still are, and
            // Huffman-coded blocks need more bits than the file has.
            {"progressive-stating-32768", StatingSize(progressive, 32768, 32768), true, false, false, false, true},
            // Arithmetic-coded blocks may take no bits: the memory limit refuses the coefficients
            // (312 MiB), whose first scan passes the work limit.
            {"arithmetic-grey-stating-12800", StatingSize(arithmetic, 12800, 12800), true, false, false, false,
             true},
        };
        const size_t hostile = out.size();
        for (size_t i = 0; i < hostile; ++i) {
            out.push_back({"inner-jpeg-" + out[i].name, AsInnerJpeg(out[i].bytes), true, true, out[i].quiet, false,
                           out[i].unread});
        }
        Bytes baseline = EncodeJpeg({.width = 256, .height = 256});
        // Further pictures follow the EOI as in a camera's JPEG; these scans are not the picture's.
        baseline.insert(baseline.end(), repeated.begin(), repeated.end());
        out.push_back({"progressive", progressive, false, false, true});
        out.push_back({"progression-of-64-scans", EncodeJpeg(longest), false, false, true});
        out.push_back({"sequential-of-3-scans", EncodeJpeg(sequential), false, false, true});
        out.push_back({"baseline-with-pictures-after-eoi", baseline, false, false, true});
        return out;
    }();
    return forms;
}

} // namespace testsupport
