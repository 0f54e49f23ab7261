// Baseline JPEG encoder: entropy-coded bit sink, per-component block coder, interleaved YCbCr scan
// and the interchange-format marker writer.
#pragma once

#include "JPEGSIMD.h"

#include <cstdint>

class IO_Stream;
class Image_YCC;

// Entropy-coded output with 0xFF byte stuffing, buffered in front of a stream. Bits gather in a 64-bit
// word that goes to the buffer whole, stuffed as it goes; the stream receives the buffer in 16 KiB
// pieces once more than that has been written.
class JPEG_WriteBitStream {
public:
    static constexpr int kBufferSize = 16384;
    // Room behind a full buffer for what one block writes between two room checks: 68 codes of at most
    // 32 bits with every byte stuffed, and a word held over, stay far below it.
    static constexpr int kSlack = 1024;

    explicit JPEG_WriteBitStream(IO_Stream& stream);
    ~JPEG_WriteBitStream();
    JPEG_WriteBitStream(const JPEG_WriteBitStream&) = delete;
    JPEG_WriteBitStream& operator=(const JPEG_WriteBitStream&) = delete;

    // Appends the low `count` bits (0 to 16) of value.
    short writeBits(unsigned short count, unsigned short value);
    // The bit state held in a local object (in registers) while a block is coded, put back when it goes.
    // Appends `count` (0 to 32) bits, value holding no others, without a room check: between two
    // checks a caller writes at most one block.
    class Bits {
    public:
        explicit Bits(JPEG_WriteBitStream& stream)
            : myStream(stream), myAccumulator(stream.myAccumulator), myFree(stream.myFree) {}
        ~Bits() {
            myStream.myAccumulator = myAccumulator;
            myStream.myFree = myFree;
        }
        Bits(const Bits&) = delete;
        Bits& operator=(const Bits&) = delete;
        void put(unsigned count, uint32_t value) {
            if (count < myFree) {
                myAccumulator = (myAccumulator << count) | value;
                myFree -= count;
                return;
            }
            // 1 <= myFree <= count <= 32: the word fills; the rest of value starts the next (the bits
            // above it are shifted out before they are written).
            const unsigned rest = count - myFree;
            myStream.putWord((myAccumulator << myFree) | (uint64_t(value) >> rest));
            myAccumulator = value;
            myFree = 64 - rest;
        }

    private:
        JPEG_WriteBitStream& myStream;
        uint64_t myAccumulator;
        unsigned myFree;
    };
    // Hands a full buffer to the stream once more than a buffer has been written; the stream's code.
    short checkRoom() { return myPosition > kBufferSize ? writeFullBuffer() : 0; }
    // Pads the last partial byte with 1-bits and hands every buffered byte to the stream.
    short flushBits();
    // Pads pending bits with 1-bits to the next byte boundary.
    short skipToBoundary();
    // Pads to a byte boundary and emits the two-byte marker 0xFF code, unstuffed.
    short writeMarker(unsigned char code);

    static const unsigned short maskTable[17];

private:
    // Appends 64 bits to the buffer, stuffed.
    void putWord(uint64_t word);
    void putByte(unsigned char byte) {
        myBuffer[myPosition++] = byte;
        if (byte == 0xFF)
            myBuffer[myPosition++] = 0;
    }
    // Moves the whole bytes of the accumulator to the buffer.
    void drainBytes();
    short writeFullBuffer();

    IO_Stream& myStream;
    // The low 64 - myFree bits are pending, the first written highest.
    uint64_t myAccumulator = 0;
    unsigned myFree = 64;
    int myPosition = 0;
    unsigned char* myBuffer;
};

// One component's coder: forward DCT, quantisation, DC prediction and Huffman coding of 8x8 blocks.
class JPEG_Encoder {
public:
    class HuffmanEncodeTable {
    public:
        HuffmanEncodeTable() = default;
        ~HuffmanEncodeTable();
        HuffmanEncodeTable(const HuffmanEncodeTable&) = delete;
        HuffmanEncodeTable& operator=(const HuffmanEncodeTable&) = delete;

        void release();
        // Builds the canonical codes of a table given (16 counts, then the symbols).
        short initialize(const unsigned char* bitsAndValues);
        struct Entry {
            unsigned short code;
            unsigned short length;
        };
        // The codes by value, to be held in registers while a block is coded (the coder's byte stores
        // could otherwise reach the table's fields, which are then read again for every symbol).
        struct Codes {
            const Entry* entries;
            unsigned count;
            // Code and length of a symbol; false when the table gives it no code.
            bool lookup(unsigned symbol, unsigned short& code, unsigned short& length) const {
                if (symbol >= count || entries[symbol].length == 0)
                    return false;
                code = entries[symbol].code;
                length = entries[symbol].length;
                return true;
            }
        };
        Codes codes() const { return {myEntries, myCount}; }
        bool lookup(unsigned symbol, unsigned short& code, unsigned short& length) const {
            return codes().lookup(symbol, code, length);
        }
        unsigned count() const { return myCount; }

    private:
        unsigned myCount = 0;
        Entry* myEntries = nullptr;
    };

    JPEG_Encoder() = default;
    JPEG_Encoder(const JPEG_Encoder&) = delete;
    JPEG_Encoder& operator=(const JPEG_Encoder&) = delete;

    short setHuffmanTables(const unsigned char* dc, const unsigned char* ac);
    // The table (zigzag order) is used in place; entries must lie in 1 to 255.
    void setQuantizeTable(const short* table);
    const short* quantizeTable() const { return myQuantizeTable; }
    void setPreviousDC(short value) { myPreviousDC = value; }
    short previousDC() const { return myPreviousDC; }
    long bitCount() const { return myBitCount; }
    void clearBitCount() { myBitCount = 0; }

    // 64 samples in row order to the 64 DCT coefficients F(v,u) in natural order.
    static void JPEGforwardDCT(const unsigned char* samples, short* coefficients);
    // Quantised value of one coefficient with table entry q (1 to 255).
    static int quantize(int value, int q);

    // Eight rows of eight samples, `stride` apart.
    short encodeTo(const unsigned char* samples, JPEG_WriteBitStream& bits, int stride = 8);
    short encode62To(const unsigned char* samples, JPEG_WriteBitStream& bits, int stride = 8);
    short encodeTo(const short* coefficients, JPEG_WriteBitStream& bits);
    short encode62To(const short* coefficients, JPEG_WriteBitStream& bits);

    // The coefficient array of a whole image in coding order (luma blocks of each MCU, then Cb and Cr);
    // null for a null or empty image. The caller frees it with delete[].
    static short* forwardDCT(const Image_YCC* ycc);
    // Number of values forwardDCT allocates for an image; 0 for a null or empty image.
    static unsigned long coefficientCount(const Image_YCC* ycc);

    static const unsigned char zigZag[64];
    static const unsigned char bitLength[256];

private:
    short encodeCoefficients(const short* coefficients, int last, bool count, JPEG_WriteBitStream& bits);

    HuffmanEncodeTable myDcTable;
    HuffmanEncodeTable myAcTable;
    const short* myQuantizeTable = nullptr;
    // Per zigzag position: half the entry, and 2^32 / entry rounded up, which divides exactly for the
    // magnitudes a DCT of 8-bit samples gives.
    unsigned myHalf[64];
    unsigned long long myReciprocal[64];
    // The same table for the vector quantiser.
    JPEGSIMD::QuantizeTable myVectorTable;
    bool myQuantizeTableValid = false;
    short myPreviousDC = 0;
    long myBitCount = 0;
};

// A set of block coders, one per component.
class JPEG_InterleavedCompressor {
public:
    explicit JPEG_InterleavedCompressor(IO_Stream& stream) : myStream(stream) {}
    ~JPEG_InterleavedCompressor();
    JPEG_InterleavedCompressor(const JPEG_InterleavedCompressor&) = delete;
    JPEG_InterleavedCompressor& operator=(const JPEG_InterleavedCompressor&) = delete;

    short initialize(unsigned short count);
    // Encoder i modulo the encoder count; null while there are none.
    JPEG_Encoder* encoder(unsigned short i) const;
    unsigned short encoderCount() const { return myEncoderCount; }

protected:
    unsigned short myEncoderCount = 0;
    JPEG_Encoder* myEncoders = nullptr;
    IO_Stream& myStream;
};

// The interleaved scan of Y, Cb and Cr in MCU order, with restart markers.
class JPEG_YCCInterleavedCompressor : public JPEG_InterleavedCompressor {
public:
    explicit JPEG_YCCInterleavedCompressor(IO_Stream& stream);

    void setRestartInterval(unsigned short mcus) { myRestartInterval = mcus; }
    unsigned short restartInterval() const { return myRestartInterval; }
    void setTotal(unsigned rows) { myTotal = rows; }
    unsigned total() const { return myTotal; }

    // Codes the image or band. A partial MCU at the right or bottom edge is padded (luma 165,
    // chroma 128), so that every sample the frame header promises is coded.
    short compress(const Image_YCC* ycc);
    // Codes a coefficient array laid out as JPEG_Encoder::forwardDCT makes it.
    short compress(const Image_YCC* ycc, const short* coefficients);
    short flush() { return myBits.flushBits(); }

private:
    short endOfMCU();

    JPEG_WriteBitStream myBits;
    unsigned short myRestartInterval = 0;
    unsigned short myRestartCounter = 0;
    // MCUs coded since the last restart marker, counted across rows and calls.
    unsigned myMcusInInterval = 0;
    unsigned myTotal = 0;
};

// The tables, component settings and marker segments of one JPEG interchange-format stream.
class JPEG_JIFWriter {
public:
    explicit JPEG_JIFWriter(IO_Stream& stream);
    JPEG_JIFWriter(const JPEG_JIFWriter&) = delete;
    JPEG_JIFWriter& operator=(const JPEG_JIFWriter&) = delete;

    void cleanup();
    short open();
    short close();

    short writeMarker(unsigned short code);
    short writeMarker(unsigned short code, unsigned short length);
    short write1Byte(unsigned char value);
    short write2Bytes(unsigned short value);

    void addQuantizeTable(unsigned short id, const short* table) { myQuantizeTables[id & 3] = table; }
    const short* quantizeTable(unsigned short id) const { return myQuantizeTables[id & 3]; }
    void selectQuantizeTable(unsigned short c1, unsigned short c2, unsigned short c3);
    void addHuffmanTable(unsigned short selector, const unsigned char* bitsAndValues);
    const unsigned char* huffmanTable(unsigned short selector) const;
    void selectHuffmanTable(unsigned short c1, unsigned short c2, unsigned short c3);

    short writeQuantizeTable();
    short writeHuffmanTable();
    void setRestartInterval(unsigned short mcus) { myRestartInterval = mcus; }
    unsigned short restartInterval() const { return myRestartInterval; }
    short writeInterval();
    short writeFrame(const Image_YCC* ycc);
    short writeFrame(unsigned short width, unsigned short height, short hFactor, short vFactor);
    short writeScan();

    short initializeCompressor(JPEG_YCCInterleavedCompressor& compressor) const;
    short writeYCCImage(const Image_YCC* ycc);
    short writeYCCImageWithDCT(const Image_YCC* ycc, const short* coefficients);
    // Coded byte count of component c (0 to 2) of the last writeYCCImageWithDCT.
    unsigned codedBytes(unsigned short c) const { return c < 3 ? myCodedBytes[c] : 0; }

    IO_Stream& stream() const { return myStream; }

    static const short defaultQuantizeTableForLuma[64];
    static const short defaultQuantizeTableForChroma[64];
    static const unsigned char defaultHuffmanTableForLumaDC[16 + 12];
    static const unsigned char defaultHuffmanTableForLumaAC[16 + 162];
    static const unsigned char defaultHuffmanTableForChromaDC[16 + 12];
    static const unsigned char defaultHuffmanTableForChromaAC[16 + 162];
    // The four defaults with their selectors: DC 0, AC 0 (luma), DC 1, AC 1 (chroma).
    struct HuffmanDefault {
        unsigned short selector;
        const unsigned char* bitsAndValues;
    };
    static const HuffmanDefault defaultHuffmanTables[4];

private:
    struct Component {
        unsigned char sampling;
        unsigned char quantizeId;
        unsigned char huffmanSelector;
    };

    short writeBytes(unsigned count, const unsigned char* bytes);

    IO_Stream& myStream;
    Component myComponents[3];
    const short* myQuantizeTables[4];
    // DC 0, AC 0, DC 1, AC 1.
    const unsigned char* myHuffmanTables[4];
    unsigned short myRestartInterval = 0;
    unsigned myCodedBytes[3] = {0, 0, 0};
};
