// Baseline JPEG entropy decoding: bit reader, Huffman lookup tables, block decoding with
// dequantisation, the integer inverse DCT, restart handling and the interleaved MCU loop.
#pragma once

#include "IMAGE.h"
#include "IOSTREAM.h"

#include <cstdint>

// Entry n = 2^n - 1.
extern const unsigned short theBitsMask[17];
// Zigzag index to natural (row-major) position in a block.
extern const unsigned char zig[64];

// The integer inverse DCT in place on 64 dequantised coefficients in natural order: rows, then columns,
// 13-bit constants, results level-shifted by 128 (not clamped). Intermediates are 64-bit, so no input
// can overflow.
void JPEGinverseDCT(short* block);

// Reads entropy-coded bits from a stream, removing the zero stuffed after every 0xFF byte. Marker bytes
// are not recognised here; restart markers are consumed by the restart logic.
class JPEG_ReadBitStream {
public:
    static constexpr unsigned kBufferSize = 16384;

    explicit JPEG_ReadBitStream(IO_Stream& stream);
    ~JPEG_ReadBitStream();
    JPEG_ReadBitStream(const JPEG_ReadBitStream&) = delete;
    JPEG_ReadBitStream& operator=(const JPEG_ReadBitStream&) = delete;

    short appendByte();
    short fillByteBuffer();
    // n = 0..16; the top n of the held bits. 1305 when the data ends first.
    short readBits(int n, unsigned short& out);
    short peekBits(int n, unsigned short& out);

    // Holds at least n (<= 57) bits unless the data ends first; false then.
    bool ensure(int n) {
        if (count >= n)
            return true;
        return refill(n);
    }
    // Drops the bits beyond the last whole byte.
    void alignToByte() { count &= ~7; }
    // The next whole byte; 1305 when the data has ended.
    short nextByte(unsigned& value);

    // The held bits: the low `count` bits of `bits`, the next bit to read highest. The bits above them
    // keep the bytes appended last, so that a stuffed zero can be recognised.
    uint64_t bits = 0;
    int count = 0;

private:
    bool refill(int n);

    IO_Stream& stream;
    unsigned char* buffer;
    unsigned readIndex = 0;
    unsigned fillCount = 0;
};

class JPEG_Decoder {
public:
    // A direct lookup on the next L bits (L the longest code length) giving {value, code length}.
    class HuffmanDecodeTable {
    public:
        struct Cell {
            unsigned char value;
            unsigned char length; // 0: no code
        };
        // Codes of up to kFastBits bits resolve in a small table first; see initialize.
        static constexpr int kFastBits = 11;

        unsigned short codeLength = 0;
        Cell* lookup = nullptr;
        Cell fast[1 << kFastBits] = {};

        HuffmanDecodeTable() = default;
        ~HuffmanDecodeTable() { release(); }
        HuffmanDecodeTable(const HuffmanDecodeTable&) = delete;
        HuffmanDecodeTable& operator=(const HuffmanDecodeTable&) = delete;

        // dht: the 16 code-length counts, then the values.
        short initialize(const unsigned char* dht);
        void release();
    };

    // An AC code and its coefficient bits resolved by one lookup on the next kFastBits bits.
    struct FastAC {
        short value;
        unsigned char run;    // kEndOfBlock for the end-of-block code
        unsigned char length; // code and coefficient bits together; 0: not resolved here
    };
    static constexpr unsigned char kEndOfBlock = 0xFF;

    HuffmanDecodeTable dcTable;
    HuffmanDecodeTable acTable;
    FastAC fastAC[1 << HuffmanDecodeTable::kFastBits] = {};
    const unsigned char* dcData = nullptr;
    const unsigned char* acData = nullptr;
    const short* quantizeTable = nullptr; // zigzag order
    short predictor = 0;

    short setHuffmanTable(const unsigned char* dcTable, const unsigned char* acTable);
    void setQuantizeTable(const short* table) { quantizeTable = table; }
    // One block into 64 dequantised coefficients in natural order.
    short dehuffman(JPEG_ReadBitStream& bits, short* block);
    // One block, stored as its top-left columns x rows samples (each at most 8).
    short decodeFrom(unsigned char* dst, int stride, JPEG_ReadBitStream& bits, int columns, int rows);
    // h x v blocks of one MCU, row by row, clipped to width x height samples.
    short decodeUnitsFrom(unsigned char* dst, int stride, int h, int v, JPEG_ReadBitStream& bits, int width,
                          int height);
    // dehuffman into a block that is all zero, also telling where the non-zero values are: bit r for
    // row r, bit 8 + r for an AC value in it, bit 16 + c for column c (0x10001: DC only).
    short decodeBlock(JPEG_ReadBitStream& bits, short* block, unsigned& mask);

private:
    // Kept all zero between blocks.
    alignas(16) short scratch[64] = {};
};

class JPEG_InterleavedDecompressor {
public:
    JPEG_InterleavedDecompressor(IO_Stream& stream, unsigned short restartInterval);
    ~JPEG_InterleavedDecompressor();
    JPEG_InterleavedDecompressor(const JPEG_InterleavedDecompressor&) = delete;
    JPEG_InterleavedDecompressor& operator=(const JPEG_InterleavedDecompressor&) = delete;

    short initialize(int count);
    // Decoder i modulo their number; null before initialize (no decoders) or for a negative i.
    JPEG_Decoder* decoder(int i) {
        return decoderCount == 0 || i < 0 ? nullptr : &decoders[i % decoderCount];
    }
    int decoderTotal() const { return decoderCount; }
    void resetRestart(int number);
    short checkInterval(JPEG_ReadBitStream& bits);
    JPEG_ReadBitStream& bits() { return bitStream; }

protected:
    unsigned short decoderCount = 0;
    JPEG_Decoder* decoders = nullptr;
    IO_Stream& stream;
    unsigned short restartInterval;
    unsigned short mcuCounter = 0;
    unsigned short nextRestart = 0;
    unsigned short componentCount = 0;
    JPEG_ReadBitStream bitStream;
};

class JPEG_YCCInterleavedDecompressor : public JPEG_InterleavedDecompressor {
public:
    JPEG_YCCInterleavedDecompressor(IO_Stream& stream, unsigned short restartInterval);

    // planeOfComponent[k]: output plane (0 Y, 1 Cb, 2 Cr) of scan component k; a permutation.
    short setAssign(const unsigned char* planeOfComponent);
    void setTotal(unsigned total);
    // Decodes the next MCU rows into ycc (its height decides how many), continuing in the bit stream.
    short decompress(Image_YCC* ycc, const unsigned char* planeOfComponent);

    unsigned rowsDecoded() const { return rowsDone; }
    unsigned totalRows() const { return rowsTotal; }

private:
    unsigned char planeMap[3] = {0, 1, 2};
    unsigned rowsDone = 0;
    unsigned rowsTotal = 0;
};
