#include "JPEGDEC.h"

#include "JPEGSIMD.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

using namespace LibExif;

const unsigned short theBitsMask[17] = {0,   1,    3,    7,    15,   31,    63,    127,  255,
                                        511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};

const unsigned char zig[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                               12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                               35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                               58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// ---------------------------------------------------------------------------------------------------------
// Inverse DCT

namespace {

// One 8-point pass of the Loeffler-Ligtenberg-Moschytz transform with 13-bit constants; the outputs are
// not yet descaled. 64-bit arithmetic: sums of 16-bit inputs times the constants exceed 32 bits. With
// FirstHalf the inputs 4 to 7 are known to be zero and drop out of the sums.
// The transform's small fixed loops are unrolled and its helpers inlined also where the build does not
// optimise for speed on its own: they are the decoder's hottest code.
#define JPEG_HOT [[gnu::always_inline]] inline

template <bool FirstHalf>
JPEG_HOT void idct8(int64_t x0, int64_t x1, int64_t x2, int64_t x3, int64_t x4, int64_t x5, int64_t x6,
                    int64_t x7, int64_t out[8]) {
    if (FirstHalf)
        x4 = x5 = x6 = x7 = 0;
    int64_t z1 = (x2 + x6) * 4433;
    const int64_t t2 = z1 - x6 * 15137;
    const int64_t t3 = z1 + x2 * 6270;
    const int64_t t0 = (x0 + x4) * 8192;
    const int64_t t1 = (x0 - x4) * 8192;
    const int64_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;

    const int64_t a = x7, b = x5, c = x3, d = x1;
    const int64_t z5 = (a + b + c + d) * 9633;
    z1 = (a + d) * -7373;
    const int64_t z2 = (b + c) * -20995;
    const int64_t z3 = (a + c) * -16069 + z5;
    const int64_t z4 = (b + d) * -3196 + z5;
    const int64_t u0 = a * 2446 + z1 + z3;
    const int64_t u1 = b * 16819 + z2 + z4;
    const int64_t u2 = c * 25172 + z2 + z3;
    const int64_t u3 = d * 12299 + z1 + z4;

    out[0] = t10 + u3;
    out[7] = t10 - u3;
    out[1] = t11 + u2;
    out[6] = t11 - u2;
    out[2] = t12 + u1;
    out[5] = t12 - u1;
    out[3] = t13 + u0;
    out[4] = t13 - u0;
}

// Row pass in place: results keep 2 fraction bits, stored back as 16-bit values. Bit r of `rows` marks
// row r as holding a non-zero value, bit 8 + r a non-zero AC value; rows without either stay zero.
// Bit 16 + c marks column c as holding a value.
template <bool FirstHalf> JPEG_HOT void idctRows(short* block, unsigned rows) {
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        if (!(rows & (1u << r)))
            continue;
        short* x = block + 8 * r;
        if (!(rows & (0x100u << r))) {
            const short dc = static_cast<short>(x[0] * 4);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                x[i] = dc;
            continue;
        }
        int64_t out[8];
        idct8<FirstHalf>(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], out);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            x[i] = static_cast<short>((out[i] + 1024) >> 11);
    }
}

// Column pass of column c: the eight level-shifted samples, top to bottom. With only row 0 left after
// the row pass, every column holds a DC term alone.
template <bool FirstHalf> JPEG_HOT void idctColumn(const short* block, int c, bool firstRowOnly, int out[8]) {
    const short* x = block + c;
    if (firstRowOnly || (x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
        const int v = ((x[0] + 16) >> 5) + 128;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            out[i] = v;
        return;
    }
    int64_t t[8];
    idct8<FirstHalf>(x[0], x[8], x[16], x[24], x[32], x[40], x[48], x[56], t);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<int>((t[i] + 131072) >> 18) + 128;
}

JPEG_HOT unsigned char clampSample(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The inverse DCT of a dequantised block, clamped and stored as its top-left columns x rows samples;
// `mask` tells the non-zero rows as for idctRows.
void idctStore(short* block, unsigned mask, unsigned char* dst, int stride, int columns, int rows) {
    if ((mask & 0xFFFF) == 1) {
        // Only DC: every row becomes DC x 4, every column ((DC x 4 + 16) >> 5) + 128.
        const short rowValue = static_cast<short>(block[0] * 4);
        const unsigned char v = clampSample(((rowValue + 16) >> 5) + 128);
        if (columns == 8) {
            const uint64_t eight = 0x0101010101010101ULL * v;
            for (int r = 0; r < rows; ++r)
                std::memcpy(dst + r * stride, &eight, 8);
        } else {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    dst[r * stride + c] = v;
        }
        return;
    }
    if (JPEGSIMD::enabled()) {
        if (columns == 8 && rows == 8) {
            JPEGSIMD::inverseDCT(block, dst, stride);
            return;
        }
        unsigned char samples[64];
        JPEGSIMD::inverseDCT(block, samples, 8);
        for (int r = 0; r < rows; ++r)
            std::memcpy(dst + r * stride, samples + 8 * r, static_cast<size_t>(columns));
        return;
    }
    // Blocks whose values all lie in the first four columns (rows) skip half of the row (column) sums.
    if (mask & 0xF00000)
        idctRows<false>(block, mask);
    else
        idctRows<true>(block, mask);
    const bool firstRowOnly = (mask & 0xFF) == 1;
    int out[8][8]; // [column][row]
    if (mask & 0xF0) {
#pragma GCC unroll 8
        for (int c = 0; c < 8; ++c)
            idctColumn<false>(block, c, firstRowOnly, out[c]);
    } else {
#pragma GCC unroll 8
        for (int c = 0; c < 8; ++c)
            idctColumn<true>(block, c, firstRowOnly, out[c]);
    }
    for (int r = 0; r < rows; ++r) {
        // A whole row is gathered and stored at once.
        unsigned char samples[8];
#pragma GCC unroll 8
        for (int c = 0; c < 8; ++c)
            samples[c] = clampSample(out[c][r]);
        if (columns == 8)
            std::memcpy(dst + r * stride, samples, 8);
        else
            std::memcpy(dst + r * stride, samples, static_cast<size_t>(columns));
    }
}

} // namespace

void JPEGinverseDCT(short* block) {
    idctRows<false>(block, 0xFFFF);
    short result[64];
    for (int c = 0; c < 8; ++c) {
        int out[8];
        idctColumn<false>(block, c, false, out);
        for (int r = 0; r < 8; ++r)
            result[8 * r + c] = static_cast<short>(out[r]);
    }
    std::memcpy(block, result, sizeof result);
}

// ---------------------------------------------------------------------------------------------------------
// Bit reader

JPEG_ReadBitStream::JPEG_ReadBitStream(IO_Stream& s) : stream(s), buffer(new unsigned char[kBufferSize]) {}

JPEG_ReadBitStream::~JPEG_ReadBitStream() {
    delete[] buffer;
}

short JPEG_ReadBitStream::fillByteBuffer() {
    const unsigned position = stream.position();
    const unsigned size = stream.size();
    if (position >= size)
        return kNoMoreData;
    const unsigned n = std::min(size - position, kBufferSize);
    const short result = stream.readByte(n, buffer);
    if (result != kOK)
        return result;
    readIndex = 0;
    fillCount = n;
    return kOK;
}

short JPEG_ReadBitStream::appendByte() {
    if (readIndex >= fillCount) {
        const short result = fillByteBuffer();
        if (result != kOK)
            return result;
    }
    bits = (bits << 8) | buffer[readIndex++];
    if ((bits & 0xFFFF) == 0xFF00) {
        // A stuffed zero after 0xFF: the byte after it takes its place.
        if (readIndex >= fillCount) {
            const short result = fillByteBuffer();
            if (result != kOK)
                return result;
        }
        bits = (bits & ~uint64_t(0xFF)) | buffer[readIndex++];
    }
    count += 8;
    return kOK;
}

bool JPEG_ReadBitStream::refill(int n) {
    while (count < n) {
        // Whole words at once while they hold no 0xFF (and none precedes them).
        if (fillCount - readIndex >= 8 && (bits & 0xFF) != 0xFF) {
            uint64_t word;
            std::memcpy(&word, buffer + readIndex, 8);
            word = __builtin_bswap64(word);
            const uint64_t inverted = ~word;
            if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) == 0) {
                const int take = (64 - count) >> 3;
                bits = take == 8 ? word : (bits << (8 * take)) | (word >> (64 - 8 * take));
                count += 8 * take;
                readIndex += take;
                continue;
            }
        }
        if (appendByte() != kOK)
            return false;
    }
    return true;
}

short JPEG_ReadBitStream::readBits(int n, unsigned short& out) {
    const short result = peekBits(n, out);
    if (result == kOK)
        count -= n;
    return result;
}

short JPEG_ReadBitStream::peekBits(int n, unsigned short& out) {
    out = 0;
    if (n <= 0)
        return kOK;
    while (count < n) {
        const short result = appendByte();
        if (result != kOK)
            return result;
    }
    out = static_cast<unsigned short>((bits >> (count - n)) & theBitsMask[n]);
    return kOK;
}

short JPEG_ReadBitStream::nextByte(unsigned& value) {
    unsigned short v;
    const short result = readBits(8, v);
    value = v;
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Huffman tables

short JPEG_Decoder::HuffmanDecodeTable::initialize(const unsigned char* dht) {
    release();
    if (!dht)
        return kInvalidRequest;
    int L = 0;
    for (int n = 16; n >= 1; --n)
        if (dht[n - 1] != 0) {
            L = n;
            break;
        }
    if (L == 0)
        return kBadHuffmanTable;
    const unsigned cells = 1u << L;
    lookup = new (std::nothrow) Cell[cells];
    if (!lookup)
        return kCapacityExhausted;
    std::memset(lookup, 0, cells * sizeof(Cell));
    codeLength = static_cast<unsigned short>(L);
    const unsigned char* value = dht + 16;
    unsigned cursor = 0;
    for (int n = 1; n <= L; ++n) {
        const unsigned span = 1u << (L - n);
        for (int i = 0; i < dht[n - 1]; ++i, ++value) {
            if (cursor + span > cells) {
                release();
                return kBadHuffmanTable;
            }
            for (unsigned c = 0; c < span; ++c)
                lookup[cursor + c] = {*value, static_cast<unsigned char>(n)};
            cursor += span;
        }
    }
    // The small table answers every code of up to kFastBits bits; a zero length sends the lookup on to
    // the full table (a longer code, or none).
    for (unsigned i = 0; i < (1u << kFastBits); ++i) {
        const Cell cell = L <= kFastBits ? lookup[i >> (kFastBits - L)] : lookup[i << (L - kFastBits)];
        fast[i] = cell.length <= kFastBits ? cell : Cell{0, 0};
    }
    return kOK;
}

void JPEG_Decoder::HuffmanDecodeTable::release() {
    delete[] lookup;
    lookup = nullptr;
    codeLength = 0;
    std::memset(fast, 0, sizeof fast);
}

short JPEG_Decoder::setHuffmanTable(const unsigned char* dc, const unsigned char* ac) {
    dcData = dc;
    acData = ac;
    short result = dcTable.initialize(dc);
    if (result != kOK)
        return result;
    // A DC value is the size of the difference: beyond 15 bits it has no meaning and could not be read.
    int total = 0;
    for (int n = 0; n < 16; ++n)
        total += dc[n];
    for (int i = 0; i < total; ++i)
        if (dc[16 + i] > 15)
            return kBadHuffmanTable;
    result = acTable.initialize(ac);
    if (result != kOK)
        return result;
    constexpr int F = HuffmanDecodeTable::kFastBits;
    for (unsigned i = 0; i < (1u << F); ++i) {
        const HuffmanDecodeTable::Cell cell = acTable.fast[i];
        const int run = cell.value >> 4, size = cell.value & 15;
        if (cell.length == 0 || cell.length + size > F) {
            fastAC[i] = {0, 0, 0};
        } else if (cell.value == 0) {
            fastAC[i] = {0, kEndOfBlock, cell.length};
        } else {
            const int total = cell.length + size;
            int v = size == 0 ? 0 : static_cast<int>(i >> (F - total)) & theBitsMask[size];
            if (size != 0 && v < (1 << (size - 1)))
                v -= (1 << size) - 1;
            fastAC[i] = {static_cast<short>(v), static_cast<unsigned char>(run),
                         static_cast<unsigned char>(total)};
        }
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------------------
// Block decoding

namespace {

// For natural position p: bit (p / 8) marks its row, bit 8 + p / 8 that the row holds an AC term,
// bit 16 + p % 8 its column.
constexpr auto rowBits = [] {
    std::array<unsigned, 64> bits{};
    for (int p = 0; p < 64; ++p)
        bits[p] = (1u << (p / 8)) | ((p % 8) != 0 ? 0x100u << (p / 8) : 0u) | (0x10000u << (p % 8));
    return bits;
}();

// The next Huffman code's value, or -1 for no code or the end of the data within it.
inline int decodeSymbol(JPEG_ReadBitStream& bs, const JPEG_Decoder::HuffmanDecodeTable& table) {
    using Table = JPEG_Decoder::HuffmanDecodeTable;
    if (bs.count >= Table::kFastBits) {
        const Table::Cell cell =
            table.fast[(bs.bits >> (bs.count - Table::kFastBits)) & ((1 << Table::kFastBits) - 1)];
        if (cell.length != 0) {
            bs.count -= cell.length;
            return cell.value;
        }
    }
    const int L = table.codeLength;
    bs.ensure(L);
    // At the end of the data the missing bits read as zeros; a code that reaches into them is refused.
    const unsigned index = bs.count >= L ? static_cast<unsigned>(bs.bits >> (bs.count - L)) & theBitsMask[L]
                                         : static_cast<unsigned>(bs.bits << (L - bs.count)) & theBitsMask[L];
    const Table::Cell cell = table.lookup[index];
    if (cell.length == 0 || cell.length > bs.count)
        return -1;
    bs.count -= cell.length;
    return cell.value;
}

// The next s bits as a signed difference (s = 1..15), or false when the data ends first.
inline bool receiveExtend(JPEG_ReadBitStream& bs, int s, int& value) {
    if (!bs.ensure(s))
        return false;
    bs.count -= s;
    const int v = static_cast<int>(bs.bits >> bs.count) & theBitsMask[s];
    value = v < (1 << (s - 1)) ? v - ((1 << s) - 1) : v;
    return true;
}

} // namespace

short JPEG_Decoder::decodeBlock(JPEG_ReadBitStream& bs, short* block, unsigned& mask) {
    bs.ensure(32);
    const int s = decodeSymbol(bs, dcTable);
    if (s < 0)
        return kCorruptData;
    if (s > 0) {
        int v;
        if (!receiveExtend(bs, s, v))
            return kCorruptData;
        predictor = static_cast<short>(predictor + v);
    }
    const short* q = quantizeTable;
    block[0] = static_cast<short>(predictor * q[0]);
    unsigned rows = 0x10001; // the DC term: row 0, column 0
    constexpr int F = HuffmanDecodeTable::kFastBits;
    // The bit state lives in registers here and goes back to the reader around every refill.
    uint64_t bits = bs.bits;
    int count = bs.count;
    for (int k = 1; k < 64;) {
        if (count < F) {
            bs.bits = bits;
            bs.count = count;
            bs.ensure(57);
            bits = bs.bits;
            count = bs.count;
        }
        if (count >= F) {
            const FastAC e = fastAC[(bits >> (count - F)) & ((1u << F) - 1)];
            if (e.length != 0) {
                count -= e.length;
                if (e.run == kEndOfBlock)
                    break;
                k += e.run;
                if (k > 63)
                    return kCorruptData;
                if (e.value != 0) {
                    const unsigned pos = zig[k];
                    block[pos] = static_cast<short>(e.value * q[k]);
                    rows |= rowBits[pos];
                }
                ++k;
                continue;
            }
        }
        // Longer codes, large coefficients and the end of the data.
        bs.bits = bits;
        bs.count = count;
        bs.ensure(32);
        const int rs = decodeSymbol(bs, acTable);
        if (rs < 0)
            return kCorruptData;
        if (rs == 0) {
            bits = bs.bits;
            count = bs.count;
            break;
        }
        const int index = k + (rs >> 4);
        if (index > 63)
            return kCorruptData;
        const int size = rs & 15;
        if (size != 0) {
            int v;
            if (!receiveExtend(bs, size, v))
                return kCorruptData;
            const unsigned pos = zig[index];
            block[pos] = static_cast<short>(v * q[index]);
            rows |= rowBits[pos];
        }
        k = index + 1;
        bits = bs.bits;
        count = bs.count;
    }
    bs.bits = bits;
    bs.count = count;
    mask = rows;
    return kOK;
}

short JPEG_Decoder::dehuffman(JPEG_ReadBitStream& bs, short* block) {
    std::memset(block, 0, 64 * sizeof(short));
    unsigned mask;
    return decodeBlock(bs, block, mask);
}

short JPEG_Decoder::decodeFrom(unsigned char* dst, int stride, JPEG_ReadBitStream& bs, int columns,
                               int rows) {
    unsigned mask;
    const short result = decodeBlock(bs, scratch, mask);
    if (result != kOK) {
        std::memset(scratch, 0, sizeof scratch);
        return result;
    }
    if (columns > 0 && rows > 0)
        idctStore(scratch, mask, dst, stride, std::min(columns, 8), std::min(rows, 8));
    // Only the marked rows were written; clearing them keeps the block zero for the next one.
    for (int r = 0; r < 8; ++r)
        if (mask & (1u << r))
            std::memset(scratch + 8 * r, 0, 8 * sizeof(short));
    return kOK;
}

short JPEG_Decoder::decodeUnitsFrom(unsigned char* dst, int stride, int h, int v, JPEG_ReadBitStream& bs,
                                    int width, int height) {
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < h; ++j) {
            const short result =
                decodeFrom(dst + int64_t(8 * i) * stride + 8 * j, stride, bs, width - 8 * j, height - 8 * i);
            if (result != kOK)
                return result;
        }
    return kOK;
}

// ---------------------------------------------------------------------------------------------------------
// Decompressors

JPEG_InterleavedDecompressor::JPEG_InterleavedDecompressor(IO_Stream& s, unsigned short interval)
    : stream(s), restartInterval(interval), bitStream(s) {}

JPEG_InterleavedDecompressor::~JPEG_InterleavedDecompressor() {
    delete[] decoders;
}

short JPEG_InterleavedDecompressor::initialize(int count) {
    if (count <= 0 || count > 0xFFFF)
        return kInvalidRequest;
    delete[] decoders;
    decoders = new JPEG_Decoder[count];
    decoderCount = static_cast<unsigned short>(count);
    componentCount = static_cast<unsigned short>(count);
    return kOK;
}

void JPEG_InterleavedDecompressor::resetRestart(int number) {
    mcuCounter = 0;
    nextRestart = static_cast<unsigned short>(number & 7);
    for (int i = 0; i < decoderCount; ++i)
        decoders[i].predictor = 0;
}

short JPEG_InterleavedDecompressor::checkInterval(JPEG_ReadBitStream& bs) {
    if (restartInterval == 0)
        return kOK;
    const bool due = mcuCounter == restartInterval;
    ++mcuCounter;
    if (!due)
        return kOK;
    bs.alignToByte();
    unsigned byte = 0;
    do {
        if (bs.nextByte(byte) != kOK)
            return kCorruptData;
    } while (byte != 0xFF);
    // Any number of fill bytes may precede the marker.
    do {
        if (bs.nextByte(byte) != kOK)
            return kCorruptData;
    } while (byte == 0xFF);
    if (byte != 0xD0u + nextRestart)
        return kBadRestart;
    for (int i = 0; i < decoderCount; ++i)
        decoders[i].predictor = 0;
    nextRestart = static_cast<unsigned short>((nextRestart + 1) & 7);
    mcuCounter = 1;
    return kOK;
}

JPEG_YCCInterleavedDecompressor::JPEG_YCCInterleavedDecompressor(IO_Stream& s, unsigned short interval)
    : JPEG_InterleavedDecompressor(s, interval) {}

short JPEG_YCCInterleavedDecompressor::setAssign(const unsigned char* planeOfComponent) {
    const int n = componentCount;
    if (!planeOfComponent || n < 1 || n > 3)
        return kInvalidRequest;
    unsigned char map[3] = {0, 1, 2};
    bool seen[3] = {false, false, false};
    for (int k = 0; k < n; ++k) {
        const unsigned plane = planeOfComponent[k];
        if (plane >= unsigned(n) || seen[plane])
            return kInvalidRequest;
        seen[plane] = true;
        map[plane] = static_cast<unsigned char>(k);
    }
    std::memcpy(planeMap, map, sizeof map);
    return kOK;
}

void JPEG_YCCInterleavedDecompressor::setTotal(unsigned total) {
    rowsDone = 0;
    rowsTotal = total;
}

short JPEG_YCCInterleavedDecompressor::decompress(Image_YCC* ycc, const unsigned char* planeOfComponent) {
    if (planeOfComponent) {
        const short result = setAssign(planeOfComponent);
        if (result != kOK)
            return result;
    }
    if (!ycc || !ycc->lumaPlane || componentCount < 1 || componentCount > 3)
        return kInvalidRequest;
    const int n = componentCount;
    int h = 1, v = 1;
    if (n == 3) {
        h = ycc->hFactor;
        v = ycc->vFactor;
    } else {
        const int64_t chromaBytes = int64_t(ycc->chromaWidth) * ycc->chromaHeight();
        std::memset(ycc->cbPlane, 128, chromaBytes);
        std::memset(ycc->crPlane, 128, chromaBytes);
    }
    const int mcuWidth = 8 * h, mcuHeight = 8 * v;
    const int lumaComponent = planeMap[0];

    unsigned char* rowStart[3];
    int stride[3];
    unsigned char* planes[3] = {ycc->lumaPlane, ycc->cbPlane, ycc->crPlane};
    for (int k = 0; k < n; ++k) {
        int plane = 0;
        for (int p = 0; p < n; ++p)
            if (planeMap[p] == k)
                plane = p;
        rowStart[k] = planes[plane];
        stride[k] = plane == 0 ? ycc->width : ycc->chromaWidth;
    }

    int remainingHeight = ycc->height;
    while (remainingHeight > 0) {
        const int rows = std::min(remainingHeight, mcuHeight);
        int remainingWidth = ycc->width;
        unsigned char* pos[3] = {rowStart[0], rowStart[1], rowStart[2]};
        while (remainingWidth > 0) {
            const int columns = std::min(remainingWidth, mcuWidth);
            short result = checkInterval(bitStream);
            if (result != kOK)
                return result;
            for (int k = 0; k < n; ++k) {
                JPEG_Decoder* d = decoder(k);
                if (!d)
                    return kInvalidRequest;
                if (k == lumaComponent && (h > 1 || v > 1)) {
                    result = d->decodeUnitsFrom(pos[k], stride[k], h, v, bitStream, columns, rows);
                    pos[k] += mcuWidth;
                } else {
                    const int c = k == lumaComponent ? columns : columns / h;
                    const int r = k == lumaComponent ? rows : rows / v;
                    result = d->decodeFrom(pos[k], stride[k], bitStream, c, r);
                    pos[k] += 8;
                }
                if (result != kOK)
                    return result;
            }
            remainingWidth -= columns;
        }
        for (int k = 0; k < n; ++k)
            rowStart[k] += int64_t(k == lumaComponent ? mcuHeight : 8) * stride[k];
        ++rowsDone;
        remainingHeight -= rows;
    }
    return kOK;
}
