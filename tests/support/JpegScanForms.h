// JPEGs whose decode the decoder's scan count and coefficient bound have to limit, and honest files
// of the same forms, made with libjpeg-turbo: scans repeated after encoding, scan scripts of many
// scans, a frame stating a far larger size than its data, and pictures after the EOI. Each hostile
// form is also the inner JPEG item of a small camera HEIF.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegFixture.h"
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

// The frame's stated size rewritten.
inline Bytes StatingSize(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

} // namespace jpegforms

// Made once a process.
inline const std::vector<JpegForm>& JpegScanForms() {
    static const std::vector<JpegForm> forms = [] {
        using namespace jpegforms;
        const Bytes progressive = EncodeJpeg({.width = 256, .height = 256, .progressive = true});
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
            // Whole, the output alone is past the limit; bounded, the coefficients still are.
            {"progressive-stating-32768", StatingSize(progressive, 32768, 32768)},
        };
        const size_t hostile = out.size();
        for (size_t i = 0; i < hostile; ++i) {
            const camsim::Bytes camera =
                camsim::HeifFile(cv::Mat(64, 64, CV_8UC3, cv::Scalar(160, 90, 40)), 60, {},
                                 camsim::Bytes(out[i].bytes.begin(), out[i].bytes.end()), {256, 256});
            out.push_back(
                {"inner-jpeg-" + out[i].name, {camera.begin(), camera.end()}, true, true, out[i].quiet});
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
