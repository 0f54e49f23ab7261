// JPEG fixtures made with libjpeg-turbo (sampling, quality, restart interval), with marker segments
// spliced in after SOI.
#pragma once

#include <vector>

#include "JpegSegments.h"

namespace testsupport {

using rawgen::Bytes;

enum class Sampling { S444, S422, S420 };

// The colour the picture is coded in: YCbCr from RGB, grey, CMYK, or CMYK as YCCK (both inverted
// as Adobe writes them, with its APP14).
enum class JpegColour { Rgb, Grey, Cmyk, Ycck };

// One scan of a scan script: the components (indexes into the frame's), the spectral band and the
// successive-approximation bits.
struct JpegScan {
    std::vector<int> components{};
    int ss = 0, se = 63, ah = 0, al = 0;
};

struct JpegOptions {
    int width = 64;
    int height = 48;
    int quality = 85;
    Sampling sampling = Sampling::S420;
    int restartInterval = 0; // in MCU rows' worth of MCUs; 0 none
    bool progressive = false;
    // The encoder's scans in place of its own; a script that codes a band in parts is progressive.
    std::vector<JpegScan> scans{};
    int restartMcus = 0; // in MCUs, in place of restartInterval; 0 none
    JpegColour colour = JpegColour::Rgb;
    bool arithmetic = false;
    // Every sample random in place of the gradient: the costliest content to code and decode.
    bool noise = false;
    // Every sample 128 in place of the gradient: every coefficient 0, the cheapest content to code.
    bool flat = false;
};

// A gradient picture encoded by libjpeg-turbo; it begins with SOI and a JFIF APP0.
Bytes EncodeJpeg(const JpegOptions& options = {});

// A grey arithmetic-coded progressive picture of one DC-first scan in which the blocks' DC
// alternates between -16384 and 16384, every other coefficient 0: each difference of 32768 costs
// the decoder about 32 decisions of its coder, all predictable, so the scan takes a few bytes.
Bytes ArithmeticDcSwing(int width, int height);

// The picture with segments inserted after SOI (the JFIF APP0 dropped unless keepApp0).
Bytes WithSegments(const Bytes& jpeg, const std::vector<Bytes>& segments, bool keepApp0 = false);

// The picture with segments inserted right after its leading APP0 segment (empty without one).
Bytes WithSegmentsAfterApp0(const Bytes& jpeg, const std::vector<Bytes>& segments);

// Decodes with libjpeg-turbo; false on any error or warning.
bool DecodesCleanly(const Bytes& jpeg, int* width = nullptr, int* height = nullptr);

} // namespace testsupport
