/*
 * Writes three-component images to a stream as baseline JPEG. JPEG_JIFWriter holds borrowed table
 * pointers and per-component selections, emits the marker segments from them, and for the scan
 * builds a compressor with one encoder per component. The compressor walks the image MCU by MCU;
 * each 8x8 block is transformed, quantised and Huffman coded into a shared bit stream, which
 * buffers bytes until they are flushed. Tables and selections have to be in place before the
 * segments and the scan that use them are written, and close() forgets them. Failures travel back
 * as short codes, with kOK meaning success.
 */
#include "JPEGWR.h"

#include <cstring>

#include "IOSTREAM.h"
#include "IMAGE.h"
#include "RESULT.h"

using namespace LibExif;

namespace {

// Fill value for luma samples outside the image. After the DCT's level shift by 128 it counts as
// 37, so a block lying wholly outside still codes a nonzero DC before quantisation.
constexpr unsigned char kLumaPad = 165;
// Fill value for chroma samples outside the plane; the level shift turns it into 0, so padding
// adds nothing to the coefficients.
constexpr unsigned char kChromaPad = 128;

// The planes of an Image_YCC as the scan reads them.
struct Planes {
    int width;
    int height;
    // Luma blocks per MCU across (h) and down (v), each 1 or 2; chroma has one block per component
    // whatever these are.
    int h;
    int v;
    int chromaWidth;
    int chromaHeight;
    const unsigned char* luma;
    const unsigned char* cb;
    const unsigned char* cr;
};

// Fills p and accepts the image only if the size is positive, both factors are 1 or 2 and no plane
// is null. On false, p may be partly filled and must not be used.
bool planesOf(const Image_YCC* ycc, Planes& p) {
    if (ycc == nullptr)
        return false;
    p.width = ycc->width;
    p.height = ycc->height;
    p.h = ycc->hFactor;
    p.v = ycc->vFactor;
    if (p.width < 1 || p.height < 1 || p.h < 1 || p.h > 2 || p.v < 1 || p.v > 2)
        return false;
    // Chroma sizes round up, so an odd last column or row keeps its chroma sample: width 17 with h
    // = 2 gives 9 chroma columns.
    p.chromaWidth = (p.width + p.h - 1) / p.h;
    p.chromaHeight = (p.height + p.v - 1) / p.v;
    p.luma = ycc->lumaPlane;
    p.cb = ycc->cbPlane;
    p.cr = ycc->crPlane;
    return p.luma != nullptr && p.cb != nullptr && p.cr != nullptr;
}

// The 8x8 block at (row, column) of a plane: where it lies wholly inside, the plane's own samples
// (stride: the plane's width); else a copy in `scratch` (stride 8) whose samples outside the plane are
// pad.
const unsigned char* blockAt(const unsigned char* plane, int planeWidth, int planeHeight, int row, int column,
                             unsigned char pad, unsigned char* scratch, int& stride) {
    // The fast path returns a pointer into the plane itself, so the caller has to step by stride
    // rather than by 8. The copy path returns scratch, whose contents last only until the next
    // call that uses the same scratch.
    if (row + 8 <= planeHeight && column + 8 <= planeWidth) {
        stride = planeWidth;
        return plane + static_cast<long>(row) * planeWidth + column;
    }
    stride = 8;
    std::memset(scratch, pad, 64);
    // This is zero or negative when the block starts at or beyond the right edge. The copy is then
    // skipped, because memcpy would take a negative count as a huge size, and the block stays all
    // pad.
    int columns = planeWidth - column;
    if (columns > 8)
        columns = 8;
    for (int y = 0; y < 8 && row + y < planeHeight; ++y) {
        if (columns > 0)
            std::memcpy(scratch + 8 * y, plane + static_cast<long>(row + y) * planeWidth + column, columns);
    }
    return scratch;
}

// Walks the blocks of every MCU in coding order (its luma blocks, then Cb and Cr): each block goes to
// block(component, samples, stride), then the MCU's end to mcuEnd(); the first code that is not kOK
// ends the walk.
template <class Block, class McuEnd> short eachMcuBlock(const Planes& p, Block block, McuEnd mcuEnd) {
    // An MCU covers 8h by 8v luma samples, and the counts round up so that partial MCUs at the
    // right and bottom edges are coded too. Width 24 with h = 2 gives 2 columns, and the second
    // MCU's right-hand luma blocks start at column 24 and are all pad.
    const int mcuWidth = 8 * p.h, mcuHeight = 8 * p.v;
    const int columns = (p.width + mcuWidth - 1) / mcuWidth;
    const int rows = (p.height + mcuHeight - 1) / mcuHeight;
    unsigned char scratch[64];
    int stride = 8;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            for (int k = 0; k < p.v; ++k)
                for (int l = 0; l < p.h; ++l) {
                    // Luma blocks go left to right, then top to bottom within the MCU. For h = 2,
                    // MCU column j = 3 and l = 1, the block starts at sample column (3 * 2 + 1) *
                    // 8 = 56.
                    const unsigned char* samples = blockAt(p.luma, p.width, p.height, (i * p.v + k) * 8,
                                                           (j * p.h + l) * 8, kLumaPad, scratch, stride);
                    if (const short rc = block(0, samples, stride); rc != kOK)
                        return rc;
                }
            for (int c = 1; c < 3; ++c) {
                const unsigned char* samples = blockAt(c == 1 ? p.cb : p.cr, p.chromaWidth, p.chromaHeight,
                                                       8 * i, 8 * j, kChromaPad, scratch, stride);
                if (const short rc = block(c, samples, stride); rc != kOK)
                    return rc;
            }
            if (const short rc = mcuEnd(); rc != kOK)
                return rc;
        }
    }
    return kOK;
}

// Rounds a 32-bit fixed-point product back, as the integer DCT's descaling does.
inline int descale(int x, int n) {
    // Adding half the divisor before the arithmetic shift rounds to nearest with halves going up:
    // descale(3, 1) is 2 and descale(-3, 1) is -1. n must be at least 1.
    return (x + (1 << (n - 1))) >> n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// JPEG_WriteBitStream

const unsigned short JPEG_WriteBitStream::maskTable[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                                           0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                                           0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The slack behind kBufferSize lets bytes run past the nominal end between two room checks;
// writeFullBuffer() later moves that excess to the front.
JPEG_WriteBitStream::JPEG_WriteBitStream(IO_Stream& stream)
    : myStream(stream), myBuffer(new unsigned char[kBufferSize + kSlack]) {}

// Frees the buffer without writing it, so bytes not yet flushed are lost; flushBits() has to come
// first.
JPEG_WriteBitStream::~JPEG_WriteBitStream() {
    delete[] myBuffer;
}

// Appends eight bytes of entropy-coded data, most significant first. There is no room check here,
// so the buffer must have space before the call.
void JPEG_WriteBitStream::putWord(uint64_t word) {
    const uint64_t inverted = ~word;
    // Tests all eight bytes at once for 0xFF: such a byte is zero in the inverted word, and the
    // expression is nonzero exactly when some byte is zero. Only a word without 0xFF may be stored
    // whole, since JPEG requires a zero byte after each 0xFF in entropy-coded data; other words go
    // through putByte() byte by byte.
    if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) == 0) {
        // The swap puts the first coded bit into the first byte in memory, which holds on a
        // little-endian host.
        const uint64_t bigEndian = __builtin_bswap64(word);
        std::memcpy(myBuffer + myPosition, &bigEndian, 8);
        myPosition += 8;
        return;
    }
    for (int shift = 56; shift >= 0; shift -= 8)
        putByte(static_cast<unsigned char>(word >> shift));
}

// Moves the whole bytes out of the accumulator, oldest bits first, and leaves 0 to 7 bits pending.
// With 19 bits pending it emits bits 18 to 11 and 10 to 3, keeps 3 and sets myFree to 61.
void JPEG_WriteBitStream::drainBytes() {
    unsigned pending = 64 - myFree;
    for (; pending >= 8; pending -= 8)
        putByte(static_cast<unsigned char>(myAccumulator >> (pending - 8)));
    myFree = 64 - pending;
}

// Writes exactly kBufferSize bytes and moves the rest to the front, so at least that many must be
// in the buffer. On failure the position and contents stay as they were.
short JPEG_WriteBitStream::writeFullBuffer() {
    const short rc = myStream.writeByte(static_cast<unsigned>(kBufferSize), myBuffer);
    if (rc != kOK)
        return rc;
    // The position is reduced first because it then equals the number of left-over bytes to move.
    // memmove tolerates source and destination overlapping.
    myPosition -= kBufferSize;
    std::memmove(myBuffer, myBuffer + kBufferSize, static_cast<size_t>(myPosition));
    return kOK;
}

// Appends the low count bits of value; higher bits are masked off so they cannot spill into bits
// already waiting. A count above 16 is refused, since maskTable ends there.
short JPEG_WriteBitStream::writeBits(unsigned short count, unsigned short value) {
    if (count > 16)
        return kInvalidRequest;
    Bits(*this).put(count, value & maskTable[count]);
    return checkRoom();
}

// Fills the current byte with 1 bits, the padding JPEG prescribes before a marker. With 3 bits
// pending it writes 5 ones; on a byte boundary it writes nothing.
short JPEG_WriteBitStream::skipToBoundary() {
    const unsigned pending = (64 - myFree) & 7;
    if (pending == 0)
        return kOK;
    return writeBits(static_cast<unsigned short>(8 - pending), 0xFFFF);
}

// Pads to a byte, empties the accumulator and hands the rest of the buffer to the stream. The
// position returns to 0 only after a successful write, so a failed flush keeps its bytes.
short JPEG_WriteBitStream::flushBits() {
    short rc = skipToBoundary();
    if (rc != kOK)
        return rc;
    drainBytes();
    rc = checkRoom();
    if (rc == kOK && myPosition > 0) {
        rc = myStream.writeByte(static_cast<unsigned>(myPosition), myBuffer);
        if (rc == kOK)
            myPosition = 0;
    }
    return rc;
}

// The padding and draining come first so that the marker follows every bit coded before it. Its
// two bytes then go straight into the buffer instead of through putByte(), because a marker's 0xFF
// must not get the zero byte that marks it as data.
short JPEG_WriteBitStream::writeMarker(unsigned char code) {
    short rc = skipToBoundary();
    if (rc != kOK)
        return rc;
    drainBytes();
    myBuffer[myPosition++] = 0xFF;
    myBuffer[myPosition++] = code;
    return checkRoom();
}

// ---------------------------------------------------------------------------------------------
// JPEG_Encoder::HuffmanEncodeTable

JPEG_Encoder::HuffmanEncodeTable::~HuffmanEncodeTable() {
    release();
}

// Leaves the table in the unset state: encodeCoefficients() answers kWrongState while a count is
// 0.
void JPEG_Encoder::HuffmanEncodeTable::release() {
    delete[] myEntries;
    myEntries = nullptr;
    myCount = 0;
}

// Builds a lookup indexed by symbol from the DHT layout: 16 counts, one per code length, then the
// symbols in code order. The old table is dropped first, so a failure leaves this one unset.
short JPEG_Encoder::HuffmanEncodeTable::initialize(const unsigned char* bitsAndValues) {
    release();
    if (bitsAndValues == nullptr)
        return kInvalidRequest;
    unsigned n = 0;
    for (int i = 0; i < 16; ++i)
        n += bitsAndValues[i];
    // A table lists each of the 256 byte values at most once.
    if (n > 256)
        return kInvalidRequest;
    const unsigned char* symbols = bitsAndValues + 16;
    unsigned largest = 0;
    for (unsigned i = 0; i < n; ++i)
        if (symbols[i] > largest)
            largest = symbols[i];
    // The array reaches only to the largest symbol used. A table without symbols still gets one
    // entry of length 0, which keeps its count different from that of an unset table.
    myCount = n == 0 ? 1 : largest + 1;
    myEntries = new Entry[myCount];
    std::memset(myEntries, 0, sizeof(Entry) * myCount);
    // Assigns canonical codes: consecutive within a length, doubled when moving to the next. With
    // the default luma DC table, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6
    // gets 1110.
    unsigned code = 0;
    unsigned k = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        for (unsigned i = 0; i < bitsAndValues[length - 1]; ++i, ++k) {
            myEntries[symbols[k]].code = static_cast<unsigned short>(code);
            myEntries[symbols[k]].length = static_cast<unsigned short>(length);
            ++code;
        }
        // More codes of a length than the length can hold: not a prefix code.
        if (code > (1u << length)) {
            // Reaching exactly 2^length is accepted, since the codes then fill that length
            // completely; going beyond fails. Three codes of length 1 give 3 > 2 and are refused,
            // and after two such codes any longer code fails at its own length.
            release();
            return kInvalidRequest;
        }
        code <<= 1;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// JPEG_Encoder

const unsigned char JPEG_Encoder::zigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Number of significant bits in a byte value: 0 for 0, 3 for 4 to 7, 8 for 128 to 255.
const unsigned char JPEG_Encoder::bitLength[256] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

namespace {
// Natural-order bits to zigzag-order bits, a byte at a time.
struct ZigzagBits {
    // byByte[b][x] holds the zigzag positions, as a bit mask, of the natural positions 8b + j
    // whose bit j is set in x. ORing eight lookups thus reorders a 64-bit mask. For b = 0 and x =
    // 0x06, natural positions 1 and 2 become zigzag 1 and 5, giving 0x22.
    uint64_t byByte[8][256];
    ZigzagBits() {
        // Inverts zigZag, which maps a zigzag position to its natural index. That table is
        // constant data, so it is ready when this object is built during static initialisation.
        unsigned char zigzagOf[64];
        for (int k = 0; k < 64; ++k)
            zigzagOf[JPEG_Encoder::zigZag[k]] = static_cast<unsigned char>(k);
        for (int b = 0; b < 8; ++b)
            for (int byte = 0; byte < 256; ++byte) {
                uint64_t bits = 0;
                for (int j = 0; j < 8; ++j)
                    if (byte & (1 << j))
                        bits |= uint64_t(1) << zigzagOf[8 * b + j];
                byByte[b][byte] = bits;
            }
    }
};
const ZigzagBits zigzagBits;

} // namespace

// Installs both tables or leaves the encoder unable to code: when the AC table fails, the DC table
// just built is released again, so a new DC table is not paired with an old AC one.
short JPEG_Encoder::setHuffmanTables(const unsigned char* dc, const unsigned char* ac) {
    short rc = myDcTable.initialize(dc);
    if (rc != kOK)
        return rc;
    rc = myAcTable.initialize(ac);
    if (rc != kOK) {
        myDcTable.release();
        return rc;
    }
    return kOK;
}

// Separable integer DCT on 8 contiguous rows of 8 samples, with the output in natural order. A
// flat block of 136 has level-shifted samples of 8; pass 1 gives 8 * 8 * 4 = 256 in each row's
// first place, and pass 2 gives (8 * 256) >> 5 = 64, which is the sum of the samples divided by 8.
void JPEG_Encoder::JPEGforwardDCT(const unsigned char* samples, short* coefficients) {
    // Factors scaled by 2^13, for example 0.541196100 * 8192 = 4433 after rounding. The shifts
    // below depend on these 13 bits.
    constexpr int c0_298631336 = 2446, c0_390180644 = 3196, c0_541196100 = 4433, c0_765366865 = 6270,
                  c0_899976223 = 7373, c1_175875602 = 9633, c1_501321110 = 12299, c1_847759065 = 15137,
                  c1_961570560 = 16069, c2_053119869 = 16819, c2_562915447 = 20995, c3_072711026 = 25172;
    int work[64];

    // Pass 1: rows; results keep two extra fraction bits.
    for (int r = 0; r < 8; ++r) {
        const unsigned char* d = samples + 8 * r;
        int* o = work + 8 * r;
        // The level shift centres samples on zero, giving -128 to 127, as JPEG requires for 8-bit
        // data.
        int d0 = d[0] - 128, d1 = d[1] - 128, d2 = d[2] - 128, d3 = d[3] - 128;
        int d4 = d[4] - 128, d5 = d[5] - 128, d6 = d[6] - 128, d7 = d[7] - 128;
        // Sums of mirrored samples feed the even outputs and differences the odd ones, so each
        // half needs fewer multiplications.
        int tmp0 = d0 + d7, tmp7 = d0 - d7, tmp1 = d1 + d6, tmp6 = d1 - d6;
        int tmp2 = d2 + d5, tmp5 = d2 - d5, tmp3 = d3 + d4, tmp4 = d3 - d4;
        int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        o[0] = (tmp10 + tmp11) * 4;
        o[4] = (tmp10 - tmp11) * 4;
        int z1 = (tmp12 + tmp13) * c0_541196100;
        // The shift of 11 removes the 13 constant bits but keeps the 2 fraction bits that o[0] and
        // o[4] get from their factor 4.
        o[2] = descale(z1 + tmp13 * c0_765366865, 11);
        o[6] = descale(z1 - tmp12 * c1_847759065, 11);
        // Odd half: z1 to z5 are products shared by the four outputs. They have to be formed
        // before tmp4 to tmp7 are overwritten by their own scaled values.
        z1 = tmp4 + tmp7;
        int z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
        int z5 = (z3 + z4) * c1_175875602;
        tmp4 *= c0_298631336;
        tmp5 *= c2_053119869;
        tmp6 *= c3_072711026;
        tmp7 *= c1_501321110;
        z1 *= -c0_899976223;
        z2 *= -c2_562915447;
        z3 = z3 * -c1_961570560 + z5;
        z4 = z4 * -c0_390180644 + z5;
        o[7] = descale(tmp4 + z1 + z3, 11);
        o[5] = descale(tmp5 + z2 + z4, 11);
        o[3] = descale(tmp6 + z2 + z3, 11);
        o[1] = descale(tmp7 + z1 + z4, 11);
    }
    // Pass 2: columns; removes the fraction bits and the factor 8 of the integer algorithm.
    for (int c = 0; c < 8; ++c) {
        const int* d = work + c;
        short* o = coefficients + c;
        int tmp0 = d[0] + d[56], tmp7 = d[0] - d[56], tmp1 = d[8] + d[48], tmp6 = d[8] - d[48];
        int tmp2 = d[16] + d[40], tmp5 = d[16] - d[40], tmp3 = d[24] + d[32], tmp4 = d[24] - d[32];
        int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        // Shift 5 is 2 fraction bits plus 3 for the factor 8. The outputs that went through a
        // multiplication need 13 more, hence 18 below.
        o[0] = static_cast<short>(descale(tmp10 + tmp11, 5));
        o[32] = static_cast<short>(descale(tmp10 - tmp11, 5));
        int z1 = (tmp12 + tmp13) * c0_541196100;
        o[16] = static_cast<short>(descale(z1 + tmp13 * c0_765366865, 18));
        o[48] = static_cast<short>(descale(z1 - tmp12 * c1_847759065, 18));
        z1 = tmp4 + tmp7;
        int z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
        int z5 = (z3 + z4) * c1_175875602;
        tmp4 *= c0_298631336;
        tmp5 *= c2_053119869;
        tmp6 *= c3_072711026;
        tmp7 *= c1_501321110;
        z1 *= -c0_899976223;
        z2 *= -c2_562915447;
        z3 = z3 * -c1_961570560 + z5;
        z4 = z4 * -c0_390180644 + z5;
        o[56] = static_cast<short>(descale(tmp4 + z1 + z3, 18));
        o[40] = static_cast<short>(descale(tmp5 + z2 + z4, 18));
        o[24] = static_cast<short>(descale(tmp6 + z2 + z3, 18));
        o[8] = static_cast<short>(descale(tmp7 + z1 + z4, 18));
    }
}

// Takes 64 divisors in zigzag order and prepares rounding terms and reciprocals for them. The
// pointer itself is kept. A table with an entry outside 1 to 255 stays recorded but marked
// invalid, so coding reports kInvalidRequest, while a null table reports kWrongState.
void JPEG_Encoder::setQuantizeTable(const short* table) {
    myQuantizeTable = table;
    myQuantizeTableValid = table != nullptr;
    for (int k = 0; k < 64 && myQuantizeTableValid; ++k) {
        if (table[k] < 1 || table[k] > 255) {
            myQuantizeTableValid = false;
            break;
        }
        // Half the divisor, added to the magnitude before dividing, rounds to nearest.
        myHalf[k] = static_cast<unsigned>(table[k]) >> 1;
        // The reciprocal must be rounded up for exact multiples to divide correctly. For q = 3 it
        // is 1431655766, and 3 times that shifted right by 32 is 1; rounded down, the product
        // would fall just below 2^32 and give 0.
        myReciprocal[k] =
            ((1ull << 32) + static_cast<unsigned>(table[k]) - 1) / static_cast<unsigned>(table[k]);
    }
    if (myQuantizeTableValid)
        myVectorTable.set(table, zigZag);
}

// Divides with rounding to nearest, halves away from zero, which matches the reciprocal arithmetic
// in encodeCoefficients(). For q = 16, 7 gives 0, 8 gives 1 and -8 gives -1. q must be at least 1.
int JPEG_Encoder::quantize(int value, int q) {
    int half = q >> 1;
    int limit = q - half;
    // Below this limit the rounded quotient is 0, so the division is skipped. For q = 5 the limit
    // is 3: 2 gives 0, and 3 gives (3 + 2) / 5 = 1.
    if (value > -limit && value < limit)
        return 0;
    int m = ((value < 0 ? -value : value) + half) / q;
    return value < 0 ? -m : m;
}

// Quantises one block of natural-order coefficients and codes it as a DC difference followed by
// run/size symbols for zigzag positions 1 to last. A failure part-way can leave symbols of the
// block in the stream and the DC predictor already moved, so the scan cannot simply continue after
// it.
short JPEG_Encoder::encodeCoefficients(const short* coefficients, int last, bool count,
                                       JPEG_WriteBitStream& bits) {
    if (myQuantizeTable == nullptr || myDcTable.count() == 0 || myAcTable.count() == 0)
        return kWrongState;
    if (!myQuantizeTableValid)
        return kInvalidRequest;

    // Quantised values in natural order: |value| + half is below 2^16 and the reciprocal 2^32 / q rounded
    // up, so the product's top half is the quotient.
    alignas(64) short values[64];
    // Each entry packs the JPEG size category in its low 5 bits and the extra bits above them, in
    // natural order like values.
    alignas(64) uint32_t coded[64];
    uint64_t naturalNonzero = 0;
    if (JPEGSIMD::enabled()) {
        naturalNonzero = JPEGSIMD::quantize(coefficients, myVectorTable, values, coded);
    } else {
        for (int k = 0; k < 64; ++k) {
            const int v = coefficients[zigZag[k]];
            // Works on the magnitude so that rounding is symmetric. A coefficient of -20 with q =
            // 16 gives n = 28 and m = 1, stored as -1.
            const unsigned n = static_cast<unsigned>(v < 0 ? -v : v) + myHalf[k];
            const int m = static_cast<int>((n * myReciprocal[k]) >> 32);
            values[zigZag[k]] = static_cast<short>(v < 0 ? -m : m);
            coded[zigZag[k]] = JPEGSIMD::codedValue(values[zigZag[k]]);
            naturalNonzero |= uint64_t(m != 0) << zigZag[k];
        }
    }

    // A symbol's code and the bits that follow it go out together (at most 16 + 16 bits).
    JPEG_WriteBitStream::Bits out(bits);
    const HuffmanEncodeTable::Codes dcCodes = myDcTable.codes(), acCodes = myAcTable.codes();
    long bitCount = 0;
    // extra holds no bits beyond its size.
    auto symbol = [&](const HuffmanEncodeTable::Codes& table, unsigned rs, unsigned size, unsigned extra) {
        unsigned short code, length;
        // A custom table without a code for a symbol the data needs cannot code this block.
        if (!table.lookup(rs, code, length))
            return false;
        bitCount += length + size;
        out.put(length + size, (static_cast<uint32_t>(code) << size) | extra);
        return true;
    };

    // DC is coded as the difference from the same component's previous block. With a predictor of
    // 10 and a value of 7 the difference is -3: size 2 with extra bits 00, which the default luma
    // table writes as 011 00.
    const int value = values[0];
    const int diff = value - myPreviousDC;
    myPreviousDC = static_cast<short>(value);
    const uint32_t dc = JPEGSIMD::codedValue(diff);
    if (!symbol(dcCodes, dc & 31, dc & 31, dc >> 5))
        return kInvalidRequest;

    // Zigzag positions 1 to last that hold a value, one bit each.
    uint64_t nonzero = 0;
    for (int b = 0; b < 8; ++b)
        nonzero |= zigzagBits.byByte[b][(naturalNonzero >> (8 * b)) & 0xFF];
    // Drops the DC bit and everything past last. The case of 63 is separate because shifting a
    // 64-bit value by 64 is undefined; for 61 the mask keeps bits 1 to 61.
    nonzero &= ~uint64_t(1) & (last == 63 ? ~uint64_t(0) : (uint64_t(1) << (last + 1)) - 1);
    int previous = 0;
    while (nonzero != 0) {
        // Visits just the nonzero coefficients: the lowest set bit is the next zigzag position,
        // and the following line clears it. The loop condition matters here, as the count of
        // trailing zeros is undefined for 0.
        const int k = __builtin_ctzll(nonzero);
        nonzero &= nonzero - 1;
        unsigned run = static_cast<unsigned>(k - previous - 1);
        previous = k;
        // A symbol can carry a run of at most 15 zeros, so each full 16 goes out as 0xF0. From
        // previous = 0 to k = 20 the run is 19: one 0xF0, then a symbol with run 3.
        for (; run >= 16; run -= 16)
            if (!symbol(acCodes, 0xF0, 0, 0))
                return kInvalidRequest;
        const uint32_t c = coded[zigZag[k]];
        const unsigned s = c & 31;
        // The symbol has the run in its high four bits and the size in its low four; run 3 with
        // size 2 is 0x32.
        if (!symbol(acCodes, run * 16 + s, s, c >> 5))
            return kInvalidRequest;
    }
    // Zigzag positions past `last` are never coded, so a shortened block always ends with EOB.
    if ((previous < last || last < 63) && !symbol(acCodes, 0x00, 0, 0))
        return kInvalidRequest;
    // Totals the code and extra bits of this block only, without stuffed bytes, padding or
    // markers. It is reached only when every symbol had a code.
    if (count)
        myBitCount += bitCount;
    // Room is checked once per block, so the buffer's slack has to take whatever a block adds
    // between checks.
    return bits.checkRoom();
}

namespace {
// Transforms one block with whichever DCT is enabled. The scalar one needs its 64 samples
// contiguous, so a block still lying in a wider plane is first gathered into a local copy.
void transform(const unsigned char* samples, int stride, short* coefficients) {
    if (JPEGSIMD::enabled()) {
        JPEGSIMD::forwardDCT(samples, stride, coefficients);
        return;
    }
    unsigned char block[64];
    if (stride != 8) {
        for (int y = 0; y < 8; ++y)
            std::memcpy(block + 8 * y, samples + static_cast<long>(y) * stride, 8);
        samples = block;
    }
    JPEG_Encoder::JPEGforwardDCT(samples, coefficients);
}
} // namespace

short JPEG_Encoder::encodeTo(const unsigned char* samples, JPEG_WriteBitStream& bits, int stride) {
    alignas(64) short coefficients[64];
    transform(samples, stride, coefficients);
    return encodeCoefficients(coefficients, 63, false, bits);
}

// Codes zigzag positions up to 61, dropping the last two (natural indexes 62 and 63) even when
// they are nonzero. The block therefore always closes with an end-of-block symbol.
short JPEG_Encoder::encode62To(const unsigned char* samples, JPEG_WriteBitStream& bits, int stride) {
    alignas(64) short coefficients[64];
    transform(samples, stride, coefficients);
    return encodeCoefficients(coefficients, 61, false, bits);
}

// Takes coefficients that are transformed but not yet quantised, in natural order. Unlike the
// sample overloads, the coefficient overloads add to the bit count.
short JPEG_Encoder::encodeTo(const short* coefficients, JPEG_WriteBitStream& bits) {
    return encodeCoefficients(coefficients, 63, true, bits);
}

short JPEG_Encoder::encode62To(const short* coefficients, JPEG_WriteBitStream& bits) {
    return encodeCoefficients(coefficients, 61, true, bits);
}

// Number of shorts forwardDCT() produces, or 0 for an unusable image. A 16x16 image with both
// factors 2 has one MCU: 4 * 64 + 128 = 384. The rounding must agree with eachMcuBlock(), because
// forwardDCT() writes without checking bounds.
unsigned long JPEG_Encoder::coefficientCount(const Image_YCC* ycc) {
    Planes p;
    if (!planesOf(ycc, p))
        return 0;
    unsigned long columns = static_cast<unsigned long>((p.width + 8 * p.h - 1) / (8 * p.h));
    unsigned long rows = static_cast<unsigned long>((p.height + 8 * p.v - 1) / (8 * p.v));
    return (static_cast<unsigned long>(p.h * p.v) * 64 + 128) * columns * rows;
}

// Returns unquantised coefficients in the MCU order that compress() reads back, or null for an
// unusable image. The array comes from new[] and belongs to the caller.
short* JPEG_Encoder::forwardDCT(const Image_YCC* ycc) {
    unsigned long total = coefficientCount(ycc);
    if (total == 0)
        return nullptr;
    Planes p;
    // The result needs no test: a nonzero total already means planesOf() accepted this image.
    planesOf(ycc, p);
    short* result = new short[total];
    short* out = result;
    eachMcuBlock(
        p,
        [&out](int, const unsigned char* samples, int stride) {
            transform(samples, stride, out);
            out += 64;
            return kOK;
        },
        [] { return kOK; });
    return result;
}

// ---------------------------------------------------------------------------------------------
// JPEG_InterleavedCompressor

JPEG_InterleavedCompressor::~JPEG_InterleavedCompressor() {
    delete[] myEncoders;
}

// Replaces all encoders, so pointers obtained earlier from encoder() become invalid and tables
// must be set again. A count of 0 is refused and leaves the present encoders alone.
short JPEG_InterleavedCompressor::initialize(unsigned short count) {
    if (count == 0)
        return kInvalidRequest;
    delete[] myEncoders;
    myEncoders = new JPEG_Encoder[count];
    myEncoderCount = count;
    return kOK;
}

// An index past the end wraps round: with 3 encoders, 4 selects encoder 1. The result is null
// while there are none.
JPEG_Encoder* JPEG_InterleavedCompressor::encoder(unsigned short i) const {
    if (myEncoderCount == 0)
        return nullptr;
    return &myEncoders[i % myEncoderCount];
}

// ---------------------------------------------------------------------------------------------
// JPEG_YCCInterleavedCompressor

JPEG_YCCInterleavedCompressor::JPEG_YCCInterleavedCompressor(IO_Stream& stream)
    : JPEG_InterleavedCompressor(stream), myBits(stream) {}

// Counts MCUs and, when an interval is full, writes a restart marker and zeroes every DC
// predictor, since a decoder does the same at that point. It cannot tell the last MCU from others,
// so a scan ending on a full interval also gets a marker, which JPEG_JIFWriter::close() takes
// away.
short JPEG_YCCInterleavedCompressor::endOfMCU() {
    if (myRestartInterval == 0 || ++myMcusInInterval < myRestartInterval)
        return kOK;
    myMcusInInterval = 0;
    short rc = myBits.writeMarker(static_cast<unsigned char>(0xD0 + myRestartCounter));
    if (rc != kOK)
        return rc;
    for (unsigned short c = 0; c < myEncoderCount; ++c)
        myEncoders[c].setPreviousDC(0);
    // The eight restart markers 0xD0 to 0xD7 are used in rotation, so after 7 comes 0.
    myRestartCounter = (myRestartCounter + 1) & 7;
    return kOK;
}

// Codes the image straight from its planes. DC predictors carry on from whatever they were, so
// they must be zeroed before a new scan, as initializeCompressor() does. The last bits may remain
// buffered until a flush.
short JPEG_YCCInterleavedCompressor::compress(const Image_YCC* ycc) {
    Planes p;
    if (!planesOf(ycc, p))
        return kInvalidRequest;
    if (myEncoderCount < 3)
        return kWrongState;
    return eachMcuBlock(
        p,
        [this](int component, const unsigned char* samples, int stride) {
            // The chroma blocks leave out the last two coefficients.
            return component == 0 ? myEncoders[0].encodeTo(samples, myBits, stride)
                                  : myEncoders[component].encode62To(samples, myBits, stride);
        },
        [this] { return endOfMCU(); });
}

// Codes coefficients already produced by forwardDCT() for an image of the same size and factors;
// the array must hold coefficientCount(ycc) values, as its length is not checked. This overload
// zeroes the DC predictors itself.
short JPEG_YCCInterleavedCompressor::compress(const Image_YCC* ycc, const short* coefficients) {
    unsigned long total = JPEG_Encoder::coefficientCount(ycc);
    if (total == 0 || coefficients == nullptr)
        return kInvalidRequest;
    if (myEncoderCount < 3)
        return kWrongState;
    for (unsigned short c = 0; c < myEncoderCount; ++c)
        myEncoders[c].setPreviousDC(0);
    Planes p;
    planesOf(ycc, p);
    unsigned long lumaValues = static_cast<unsigned long>(p.h * p.v) * 64;
    // Dividing by the size of one MCU recovers the MCU count: 32x16 with both factors 2 gives 768
    // / 384 = 2.
    unsigned long mcus = total / (lumaValues + 128);
    const short* in = coefficients;
    for (unsigned long m = 0; m < mcus; ++m) {
        for (unsigned long b = 0; b < lumaValues; b += 64, in += 64) {
            short rc = myEncoders[0].encodeTo(in, myBits);
            if (rc != kOK)
                return rc;
        }
        // One Cb and one Cr block follow the luma blocks, each 64 values long. The positions in
        // the array must advance by the full 64 although only 62 of them are coded.
        short rc = myEncoders[1].encode62To(in, myBits);
        in += 64;
        if (rc == kOK)
            rc = myEncoders[2].encode62To(in, myBits);
        in += 64;
        if (rc == kOK)
            rc = endOfMCU();
        if (rc != kOK)
            return rc;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// JPEG_JIFWriter

const short JPEG_JIFWriter::defaultQuantizeTableForLuma[64] = {
    16, 11,  12, 14, 12, 10, 16,  14,  13,  14, 18, 17,  16,  19,  24,  40,  26, 24,  22,  22, 24, 49,
    35, 37,  29, 40, 58, 51, 61,  60,  57,  51, 56, 55,  64,  72,  92,  78,  64, 68,  87,  69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

// In zigzag order, as for every quantisation table used here: writeQuantizeTable() emits the
// entries as they stand, and the encoder applies entry k to coefficient zigZag[k].
const short JPEG_JIFWriter::defaultQuantizeTableForChroma[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The layout is 16 counts, one per code length, then the symbols. The counts add up to the 12
// symbols that follow, and writeHuffmanTable() relies on that sum to know how many bytes to write.
const unsigned char JPEG_JIFWriter::defaultHuffmanTableForLumaDC[16 + 12] = {
    0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const unsigned char JPEG_JIFWriter::defaultHuffmanTableForChromaDC[16 + 12] = {
    0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const unsigned char JPEG_JIFWriter::defaultHuffmanTableForLumaAC[16 + 162] = {
    0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,    1,    0x7d, 0x01,
    0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62,
    0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35,
    0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56,
    0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77,
    0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5,
    0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2,
    0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

const unsigned char JPEG_JIFWriter::defaultHuffmanTableForChromaAC[16 + 162] = {
    0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,    2,    0x77, 0x00,
    0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72,
    0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95,
    0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2,
    0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Selectors are written as in a DHT segment: class in the high digit (0 for DC, 1 for AC), table
// id in the low one. The order matches huffmanIndex().
const JPEG_JIFWriter::HuffmanDefault JPEG_JIFWriter::defaultHuffmanTables[4] = {
    {0x00, defaultHuffmanTableForLumaDC},
    {0x10, defaultHuffmanTableForLumaAC},
    {0x01, defaultHuffmanTableForChromaDC},
    {0x11, defaultHuffmanTableForChromaAC}};

namespace {
// Sum of the 16 length counts, which is the number of symbol bytes behind them; the table must
// really hold that many.
unsigned tableSymbolCount(const unsigned char* bitsAndValues) {
    unsigned n = 0;
    for (int i = 0; i < 16; ++i)
        n += bitsAndValues[i];
    return n;
}
// Index of a selector's table in the order DC 0, AC 0, DC 1, AC 1.
inline int huffmanIndex(unsigned short selector) {
    // Bit 0 is the table id and bit 4 the class, so 0x00, 0x10, 0x01 and 0x11 map to 0, 1, 2 and
    // 3. Other bits are ignored, which keeps the index in range.
    return ((selector & 1) << 1) | ((selector >> 4) & 1);
}
} // namespace

JPEG_JIFWriter::JPEG_JIFWriter(IO_Stream& stream) : myStream(stream) {
    cleanup();
}

// Returns to the state of a new writer. The tables are only borrowed, so their pointers are
// dropped and nothing is freed.
void JPEG_JIFWriter::cleanup() {
    for (Component& c : myComponents)
        c = Component{0x11, 0, 0};
    for (const short*& t : myQuantizeTables)
        t = nullptr;
    for (const unsigned char*& t : myHuffmanTables)
        t = nullptr;
    myRestartInterval = 0;
}

// The cast is there because the stream's writeByte() takes a non-const pointer.
short JPEG_JIFWriter::writeBytes(unsigned count, const unsigned char* bytes) {
    return myStream.writeByte(count, const_cast<unsigned char*>(bytes));
}

// Form for markers that stand alone, such as start and end of image.
short JPEG_JIFWriter::writeMarker(unsigned short code) {
    const unsigned char bytes[2] = {0xFF, static_cast<unsigned char>(code & 0xFF)};
    return writeBytes(2, bytes);
}

// Form for markers that open a segment. The length goes out high byte first and must include its
// own two bytes but not the marker's.
short JPEG_JIFWriter::writeMarker(unsigned short code, unsigned short length) {
    const unsigned char bytes[4] = {0xFF, static_cast<unsigned char>(code & 0xFF),
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length)};
    return writeBytes(4, bytes);
}

short JPEG_JIFWriter::write1Byte(unsigned char value) {
    return writeBytes(1, &value);
}

short JPEG_JIFWriter::write2Bytes(unsigned short value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    return writeBytes(2, bytes);
}

short JPEG_JIFWriter::open() {
    return writeMarker(0xD8);
}

// Ends the image with EOI. The selections and tables are cleared first, so they are gone even if
// the stream then fails.
short JPEG_JIFWriter::close() {
    cleanup();
    unsigned p = myStream.position();
    if (p >= 2) {
        // A restart marker after the last MCU would end the data: EOI takes its place.
        unsigned char last[2] = {0, 0};
        // Looks back at the last two bytes and then returns to the end. If they cannot be read,
        // last[0] is cleared, so the test below finds no marker and EOI is simply appended.
        short rc = myStream.movePosition(p - 2);
        if (rc == kOK)
            rc = myStream.readByte(2, last);
        if (rc != kOK)
            last[0] = 0;
        rc = myStream.movePosition(p);
        if (rc != kOK)
            return rc;
        if (last[0] == 0xFF && last[1] >= 0xD0 && last[1] <= 0xD7) {
            // Stepping back two bytes makes EOI overwrite the restart marker. In coded data a 0xFF
            // is followed by a zero byte, so this pair cannot be the tail of the data itself.
            rc = myStream.movePosition(p - 2);
            if (rc != kOK)
                return rc;
        }
    }
    return writeMarker(0xD9);
}

// Ids are cut to 0 to 3, the number of table slots. They must be chosen before writeFrame() puts
// them in the frame header.
void JPEG_JIFWriter::selectQuantizeTable(unsigned short c1, unsigned short c2, unsigned short c3) {
    myComponents[0].quantizeId = static_cast<unsigned char>(c1 & 3);
    myComponents[1].quantizeId = static_cast<unsigned char>(c2 & 3);
    myComponents[2].quantizeId = static_cast<unsigned char>(c3 & 3);
}

// Stores the pointer only, so the table has to outlive its use up to close(). A later call for the
// same selector replaces it.
void JPEG_JIFWriter::addHuffmanTable(unsigned short selector, const unsigned char* bitsAndValues) {
    myHuffmanTables[huffmanIndex(selector)] = bitsAndValues;
}

const unsigned char* JPEG_JIFWriter::huffmanTable(unsigned short selector) const {
    return myHuffmanTables[huffmanIndex(selector)];
}

// These selectors follow the scan header and not addHuffmanTable(): bit 4 picks the DC table id
// and bit 0 the AC table id. So 0x11 here means DC 1 and AC 1, while there it names the single
// table AC 1.
void JPEG_JIFWriter::selectHuffmanTable(unsigned short c1, unsigned short c2, unsigned short c3) {
    myComponents[0].huffmanSelector = static_cast<unsigned char>(c1 & 0x11);
    myComponents[1].huffmanSelector = static_cast<unsigned char>(c2 & 0x11);
    myComponents[2].huffmanSelector = static_cast<unsigned char>(c3 & 0x11);
}

// Puts all tables that are set into one DQT segment. Each takes 65 bytes, an id and 64 entries, so
// two tables give a length of 2 * 65 + 2 = 132.
short JPEG_JIFWriter::writeQuantizeTable() {
    unsigned n = 0;
    for (const short* t : myQuantizeTables)
        if (t != nullptr)
            ++n;
    if (n == 0)
        return kWrongState;
    short rc = writeMarker(0xDB, static_cast<unsigned short>(65 * n + 2));
    for (unsigned short id = 0; id < 4 && rc == kOK; ++id) {
        const short* t = myQuantizeTables[id];
        if (t == nullptr)
            continue;
        unsigned char segment[65];
        segment[0] = static_cast<unsigned char>(id);
        for (int k = 0; k < 64; ++k)
            segment[1 + k] = static_cast<unsigned char>(t[k] & 0xFF);
        rc = writeBytes(65, segment);
    }
    return rc;
}

// Puts all tables that are set into one DHT segment, whose length has to be known before the first
// table is written. Each table needs 17 bytes, a class and id byte plus 16 counts, and its
// symbols; the four defaults give 2 + 4 * 17 + 12 + 162 + 12 + 162 = 418.
short JPEG_JIFWriter::writeHuffmanTable() {
    unsigned length = 2;
    bool any = false;
    for (const unsigned char* t : myHuffmanTables)
        if (t != nullptr) {
            length += 17 + tableSymbolCount(t);
            any = true;
        }
    if (!any)
        return kWrongState;
    if (length > 0xFFFF)
        return kInvalidRequest;
    short rc = writeMarker(0xC4, static_cast<unsigned short>(length));
    for (int i = 0; i < 4 && rc == kOK; ++i) {
        const unsigned char* t = myHuffmanTables[i];
        if (t == nullptr)
            continue;
        // Index i is DC 0, AC 0, DC 1, AC 1: class in bit 0, id in bit 1.
        rc = write1Byte(static_cast<unsigned char>(((i & 1) << 4) | (i >> 1)));
        if (rc == kOK)
            rc = writeBytes(16 + tableSymbolCount(t), t);
    }
    return rc;
}

// Announces the restart interval in MCUs, and writes nothing when restarts are off. The scan uses
// the same field, so it must not change between this segment and the image data.
short JPEG_JIFWriter::writeInterval() {
    if (myRestartInterval == 0)
        return kOK;
    short rc = writeMarker(0xDD, 4);
    if (rc == kOK)
        rc = write2Bytes(myRestartInterval);
    return rc;
}

short JPEG_JIFWriter::writeFrame(const Image_YCC* ycc) {
    if (ycc == nullptr)
        return kInvalidRequest;
    // The frame header holds 16-bit sizes: a larger image cannot be described.
    if (ycc->width < 1 || ycc->height < 1 || ycc->width > 0xFFFF || ycc->height > 0xFFFF)
        return kInvalidRequest;
    // The range check has to precede these casts: a width of 65536 would otherwise become 0.
    return writeFrame(static_cast<unsigned short>(ycc->width), static_cast<unsigned short>(ycc->height),
                      ycc->hFactor, ycc->vFactor);
}

// Writes a baseline frame header with three components of 8-bit samples. Its length of 17 is 8
// fixed bytes plus 3 per component, and height comes before width.
short JPEG_JIFWriter::writeFrame(unsigned short width, unsigned short height, short hFactor, short vFactor) {
    if (width == 0 || height == 0 || hFactor < 1 || hFactor > 2 || vFactor < 1 || vFactor > 2)
        return kInvalidRequest;
    // Packs the factors as two hex digits, horizontal first, so 2 by 1 is 0x21. Only luma is
    // changed here; the chroma entries keep their present sampling.
    myComponents[0].sampling = static_cast<unsigned char>((hFactor << 4) | vFactor);
    unsigned char segment[19] = {0xFF,
                                 0xC0,
                                 0,
                                 17,
                                 8,
                                 static_cast<unsigned char>(height >> 8),
                                 static_cast<unsigned char>(height),
                                 static_cast<unsigned char>(width >> 8),
                                 static_cast<unsigned char>(width),
                                 3};
    for (int c = 0; c < 3; ++c) {
        // Component ids are 1 to 3, and writeScan() must use the same ones to refer back to them.
        segment[10 + 3 * c] = static_cast<unsigned char>(c + 1);
        segment[11 + 3 * c] = myComponents[c].sampling;
        segment[12 + 3 * c] = myComponents[c].quantizeId;
    }
    return writeBytes(sizeof segment, segment);
}

// Writes the scan header, whose length of 12 is 6 fixed bytes plus 2 per component. The coded
// image data has to follow directly after it.
short JPEG_JIFWriter::writeScan() {
    unsigned char segment[14] = {0xFF, 0xDA, 0, 12, 3};
    for (int c = 0; c < 3; ++c) {
        segment[5 + 2 * c] = static_cast<unsigned char>(c + 1);
        segment[6 + 2 * c] = myComponents[c].huffmanSelector;
    }
    // A sequential scan covers the whole range 0 to 63 in one pass. That also holds for the chroma
    // blocks cut at 61, whose end-of-block symbol stands for the rest.
    segment[11] = 0;
    segment[12] = 63;
    segment[13] = 0;
    return writeBytes(sizeof segment, segment);
}

// Gives each of the three encoders the tables its component selects and starts its DC prediction
// at 0. A selected table that was not supplied gives kWrongState. The tables are the same ones the
// segment writers emit, which keeps data and headers in agreement.
short JPEG_JIFWriter::initializeCompressor(JPEG_YCCInterleavedCompressor& compressor) const {
    short rc = compressor.initialize(3);
    if (rc != kOK)
        return rc;
    for (unsigned short c = 0; c < 3; ++c) {
        const short* q = myQuantizeTables[myComponents[c].quantizeId & 3];
        unsigned short selector = myComponents[c].huffmanSelector;
        // Slots run DC 0, AC 0, DC 1, AC 1, so selector 0x11 picks slots 2 and 3, and 0x00 picks 0
        // and 1.
        const unsigned char* dc = myHuffmanTables[(selector & 0x10) ? 2 : 0];
        const unsigned char* ac = myHuffmanTables[(selector & 0x01) ? 3 : 1];
        if (q == nullptr || dc == nullptr || ac == nullptr)
            return kWrongState;
        // The coder divides by every entry and DQT carries them as bytes.
        for (int k = 0; k < 64; ++k)
            if (q[k] < 1 || q[k] > 255)
                return kInvalidRequest;
        JPEG_Encoder* encoder = compressor.encoder(c);
        encoder->setQuantizeTable(q);
        rc = encoder->setHuffmanTables(dc, ac);
        if (rc != kOK)
            return rc;
        encoder->setPreviousDC(0);
    }
    return kOK;
}

// Codes the image data only; the headers must already be in the stream. Both sides must be
// multiples of 8 and at least 8. Padding can still occur when h or v is 2, as with width 24 and
// 16-sample MCUs.
short JPEG_JIFWriter::writeYCCImage(const Image_YCC* ycc) {
    if (ycc == nullptr || ycc->width < 8 || ycc->height < 8 || ycc->width % 8 != 0 || ycc->height % 8 != 0)
        return kInvalidRequest;
    JPEG_YCCInterleavedCompressor compressor(myStream);
    compressor.setRestartInterval(myRestartInterval);
    short rc = initializeCompressor(compressor);
    if (rc == kOK)
        rc = compressor.compress(ycc);
    // The compressor is local and its buffer is freed unwritten, so without this flush the end of
    // the scan would be lost.
    if (rc == kOK)
        rc = compressor.flush();
    return rc;
}

// Same as writeYCCImage() but starts from coefficients, and on success also records how many bytes
// each component's codes took.
short JPEG_JIFWriter::writeYCCImageWithDCT(const Image_YCC* ycc, const short* coefficients) {
    if (coefficients == nullptr || ycc == nullptr || ycc->width < 8 || ycc->height < 8 ||
        ycc->width % 8 != 0 || ycc->height % 8 != 0)
        return kInvalidRequest;
    JPEG_YCCInterleavedCompressor compressor(myStream);
    compressor.setRestartInterval(myRestartInterval);
    short rc = initializeCompressor(compressor);
    if (rc == kOK) {
        for (unsigned short c = 0; c < 3; ++c)
            compressor.encoder(c)->clearBitCount();
        rc = compressor.compress(ycc, coefficients);
    }
    if (rc == kOK)
        rc = compressor.flush();
    if (rc == kOK)
        for (unsigned short c = 0; c < 3; ++c)
            myCodedBytes[c] = static_cast<unsigned>((compressor.encoder(c)->bitCount() + 7) / 8);
    return rc;
}
