// Result codes of the image container and codec library: a signed 16-bit number, 0 on success.
// Lower layers' codes pass up unchanged unless a caller maps them on purpose.
#pragma once

namespace LibExif {

constexpr short kOK = 0;

// General conditions.
constexpr short kInvalidRequest = 1000;    // bad argument, buffer too small, read past a stream's data
constexpr short kWrongState = 1001;        // not opened / already opened, not analysed, nothing left
constexpr short kCapacityExhausted = 1002; // stream capacity, directory size, allocation
constexpr short kUnsupported = 1003;       // compression, sampling, bit depth, photometric, ...
constexpr short kZeroDenominator = 1004;   // a YCbCr coefficient with a zero denominator
constexpr short kThumbnailTooLarge = 1007; // a JPEG thumbnail over 65535 bytes

// Container kind.
constexpr short kNotExif = 1100;
constexpr short kJPEGWithoutExif = 1102;
constexpr short kTIFFWithoutExif = 1103;

// TIFF structure.
constexpr short kNotTIFF = 1200; // malformed header or directory
constexpr short kWrongPhotometric = 1201;
constexpr short kBadParameter = 1202;
constexpr short kTagAbsent = 1203;
constexpr short kTagPresent = 1204;
constexpr short kWrongType = 1205;
constexpr short kWrongCount = 1206;

// JPEG structure.
constexpr short kNotJPEG = 1300;
constexpr short kBadJPEGSegment = 1301;
constexpr short kCorruptData = 1302;
constexpr short kBadHuffmanTable = 1303;
constexpr short kBadRestart = 1304;
constexpr short kNoMoreData = 1305;

} // namespace LibExif
