// Baseline JPEG interchange-format reader: format check, header segments up to the start of scan, and
// decoding into YCbCr planes or, strip by strip, into RGB, a bitmap or a pixel map.
#pragma once

#include "IMAGE.h"
#include "IOSTREAM.h"
#include "JPEGDEC.h"

class JPEG_JIFReader {
public:
    struct FrameComponent {
        unsigned char id;
        unsigned char hFactor;
        unsigned char vFactor;
        unsigned char quantTable;
    };
    struct ScanComponent {
        unsigned char frameIndex;
        unsigned char acTable;
        unsigned char dcTable;
        unsigned char plane; // 0 Y, 1 Cb, 2 Cr
    };

    IO_Stream& stream;
    FrameComponent frameComponents[3] = {};
    ScanComponent scanComponents[3] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}};
    unsigned short frameCount = 0;
    unsigned short scanCount = 0;
    short* quantTables[4] = {};           // 64 values each, zigzag order
    unsigned char* huffmanTables[4] = {}; // [number * 2 + class]: 16 counts, then the values
    unsigned short height = 0;
    unsigned short width = 0;
    unsigned short maxHFactor = 1;
    unsigned short maxVFactor = 1;
    unsigned scanPosition = 0;
    unsigned short restartInterval = 0;
    // The colour transform of an APP14 "Adobe" segment; -1 without one.
    int adobeTransform = -1;
    JPEG_YCCInterleavedDecompressor* decompressor = nullptr;

    explicit JPEG_JIFReader(IO_Stream& stream);
    ~JPEG_JIFReader();
    JPEG_JIFReader(const JPEG_JIFReader&) = delete;
    JPEG_JIFReader& operator=(const JPEG_JIFReader&) = delete;

    short initialize();
    short checkFormat();
    short read2Bytes(unsigned short& value);
    // The length field of a segment and where it starts; 1301 for a length below 2.
    short readLength(unsigned& start, unsigned short& length);
    short readSegment(unsigned short marker);
    short checkComplete();
    short analyze();
    const unsigned char* huffmanTable(unsigned short classAndNumber) const;
    const short* quantizeTable(int n) const { return quantTables[n & 3]; }
    void setComponentAssign(const unsigned char* planes);

    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, unsigned lines);
    short readRGB(Image_RGB*& out);
    short readDIB(void* buffer, unsigned size);
    short readPixMap(void* pixMap);

    short startOfFrame();
    short startOfScan();
    short defineHuffmanTable();
    short defineQuantizTable();
    short defineRestartInterval();
    short unknownSegment();
    short adobeSegment();
    // Three components coded as RGB (APP14 transform 0, or the component IDs 'R', 'G', 'B'), which
    // the decoder, built for YCbCr, cannot decode.
    bool codedAsRGB() const;

    // 1302 when the data after the scan header is too short for the frame's blocks.
    short checkScanSize();
    short initialDecompressor();
    void releaseDecompressor();
    void release();

    // Rows of one MCU row, and the sampling of the YCbCr images the decoder fills.
    int mcuHeight() const { return frameCount == 1 ? 8 : 8 * maxVFactor; }
    short imageHFactor() const { return frameCount == 1 ? 2 : static_cast<short>(maxHFactor); }
    short imageVFactor() const { return frameCount == 1 ? 2 : static_cast<short>(maxVFactor); }
    // A new Image_YCC of the image's sampling holding `rows` rows of the frame (rounded up to whole
    // chroma samples), or the error of its creation.
    short createYCC(Image_YCC*& out, int rows) const;
    // Decodes the image strip by strip through an initialised converter, 16 lines at a time; the first
    // failure ends it.
    short convertStrips(Image_ColorConverter& converter);

protected:
    // Moves to start + length, the end of the segment whose length field starts at `start`.
    short skipTo(unsigned start, unsigned length);
};
