/*
 * Reads a JPEG stream in two stages. The analysis checks that the stream is a baseline JPEG, walks
 * its segments up to the start of scan and keeps the frame layout, the tables, the restart
 * interval and the scan's position. Decoding then goes back to that position, builds a
 * decompressor from the kept data and delivers YCC images, whole or in strips, or feeds 16-line
 * strips through a colour converter into RGB, DIB or pixmap storage. The shared state is the
 * stream position, the tables the decoders point into, and the decompressor pointer, which is null
 * while no strip sequence is under way.
 */
#include "JPEGRD.h"

#include "DIBPIX.h"
#include "YCC2RGB.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace LibExif;

namespace {

// The second byte of a marker; the first is 0xFF.
constexpr unsigned char SOI = 0xD8, SOF0 = 0xC0, DHT = 0xC4, DQT = 0xDB, DRI = 0xDD, SOS = 0xDA, EOI = 0xD9,
                        APP14 = 0xEE;

} // namespace

JPEG_JIFReader::JPEG_JIFReader(IO_Stream& s) : stream(s) {}

// The decompressor goes first because its decoders keep pointers into the tables that release()
// deletes.
JPEG_JIFReader::~JPEG_JIFReader() {
    releaseDecompressor();
    release();
}

// -1 means that no Adobe segment was seen. It has to differ from 0, which codedAsRGB takes as a
// statement that the samples are RGB.
short JPEG_JIFReader::initialize() {
    height = width = 0;
    restartInterval = 0;
    adobeTransform = -1;
    return kOK;
}

// Big-endian: the bytes 0x01 0x2C give 300. A failed read yields 0, so no caller works with a
// value built from bytes that were not delivered.
short JPEG_JIFReader::read2Bytes(unsigned short& value) {
    unsigned char b[2];
    const short result = stream.readByte(2, b);
    value = static_cast<unsigned short>(b[0] << 8 | b[1]);
    if (result != kOK)
        value = 0;
    return result;
}

// Moves to the end of a segment. start is the position of the length field, which counts itself,
// so start + length is the next marker. The sum is taken in 64 bits because in 32 it could wrap
// and send the walk backwards.
short JPEG_JIFReader::skipTo(unsigned start, unsigned length) {
    const uint64_t end = uint64_t(start) + length;
    if (end > 0xFFFFFFFFu)
        return kBadJPEGSegment;
    return stream.movePosition(static_cast<unsigned>(end));
}

// A dry run over the segment headers that stores nothing in the reader. It demands SOI at the
// start and a SOF0 ahead of the scan, then leaves the stream at offset 2, where analyze begins its
// own walk.
short JPEG_JIFReader::checkFormat() {
    const unsigned size = stream.size();
    if (size <= 1)
        return kNotJPEG;
    unsigned char b[4];
    if (stream.movePosition(0) != kOK || stream.readByte(2, b) != kOK || b[0] != 0xFF || b[1] != SOI)
        return kNotJPEG;
    bool baseline = false;
    uint64_t pos = 2;
    for (;;) {
        // pos never exceeds size here, as the check at the end of the loop sees to it, so the
        // subtraction cannot wrap. Four bytes are a marker and its length.
        if (size - pos < 4)
            return kNotJPEG;
        if (stream.movePosition(static_cast<unsigned>(pos)) != kOK || stream.readByte(4, b) != kOK ||
            b[0] != 0xFF)
            return kNotJPEG;
        if (b[1] == 0xFF) {
            // A fill byte: the marker starts one byte later.
            ++pos;
            if (size - pos < 4)
                break;
            continue;
        }
        if (b[1] == SOF0)
            baseline = true;
        if (b[1] == SOS)
            break;
        // The length leaves out the two marker bytes, hence the 2: a DQT segment with length 67
        // moves pos by 69.
        pos += (unsigned(b[2]) << 8 | b[3]) + 2u;
        if (pos > size)
            return kNotJPEG;
    }
    if (!baseline)
        return kNotJPEG;
    return stream.movePosition(2) == kOK ? kOK : kNotJPEG;
}

// Expects the stream just behind the marker. Apart from SOS, the handlers read the segment and
// leave the stream at its end, ready for the next marker. For SOS only the position of its length
// field is kept; startOfScan reads the header from there each time decoding starts.
short JPEG_JIFReader::readSegment(unsigned short marker) {
    if (marker <= 0xFEFF)
        return kBadJPEGSegment;
    switch (marker & 0xFF) {
    case SOF0:
        return startOfFrame();
    case DHT:
        return defineHuffmanTable();
    case DQT:
        return defineQuantizTable();
    case DRI:
        return defineRestartInterval();
    case APP14:
        return adobeSegment();
    case SOS:
        scanPosition = stream.position();
        return kOK;
    case SOI:
    case EOI:
        return kBadJPEGSegment;
    default:
        return unknownSegment();
    }
}

// Runs only at the start of scan, because a quantisation table may legally follow the frame header
// that refers to it. Huffman tables are checked later, in startOfScan.
short JPEG_JIFReader::checkComplete() {
    for (int i = 0; i < frameCount; ++i)
        if (!quantTables[frameComponents[i].quantTable & 3])
            return kBadJPEGSegment;
    return kOK;
}

// Runs the walk from SOI to SOS. Any failure releases the tables and zeroes the size, so the
// decoding methods that test height find no picture.
short JPEG_JIFReader::analyze() {
    initialize();
    short result = checkFormat();
    for (; result == kOK;) {
        unsigned short marker;
        result = read2Bytes(marker);
        if (result != kOK)
            break;
        if (marker == 0xFFFF) {
            // A fill byte before the marker.
            result = stream.movePosition(stream.position() - 1);
            continue;
        }
        result = readSegment(marker);
        if (result == kOK && (marker & 0xFF) == SOS) {
            result = checkComplete();
            break;
        }
    }
    if (result != kOK)
        release();
    return result;
}

// Takes the class in bit 4 and the table number in bit 0, as the DHT id byte has them. The slot is
// number * 2 + class: DC 0, AC 0, DC 1, AC 1. So 0x11 gives slot 3.
const unsigned char* JPEG_JIFReader::huffmanTable(unsigned short classAndNumber) const {
    return huffmanTables[((classAndNumber & 1) << 1) | ((classAndNumber >> 4) & 1)];
}

// Takes effect when the next decompressor is built. It needs the component count from the frame
// header, so it belongs after analyze; startOfScan leaves the planes alone.
void JPEG_JIFReader::setComponentAssign(const unsigned char* planes) {
    for (int i = 0; i < scanCount && i < 3; ++i)
        scanComponents[i].plane = planes[i];
}

// ---------------------------------------------------------------------------------------------------------
// Segments

short JPEG_JIFReader::startOfFrame() {
    const unsigned start = stream.position();
    unsigned short length, h, w;
    unsigned char precision, count;
    short result = read2Bytes(length);
    if (result == kOK)
        result = stream.readByte(1, &precision);
    if (result == kOK)
        result = read2Bytes(h);
    if (result == kOK)
        result = read2Bytes(w);
    if (result == kOK)
        result = stream.readByte(1, &count);
    if (result != kOK)
        return result;
    if (precision != 8 || w == 0 || h == 0)
        return kBadJPEGSegment;
    if (count != 1 && count != 3)
        return kUnsupported;
    // Eight fixed bytes, the length field included, and three for each component: 11 for grey, 17
    // for three components.
    if (length < 8 + 3 * count)
        return kBadJPEGSegment;
    // scanCount gets its value already here, so that setComponentAssign works before a scan header
    // has been read.
    frameCount = scanCount = count;
    maxHFactor = maxVFactor = 1;
    for (int i = 0; i < count; ++i) {
        unsigned char c[3];
        result = stream.readByte(3, c);
        if (result != kOK)
            return result;
        const int hf = c[1] >> 4, vf = c[1] & 15;
        if (hf < 1 || hf > 4 || vf < 1 || vf > 4 || c[2] > 3)
            return kBadJPEGSegment;
        frameComponents[i] = {c[0], static_cast<unsigned char>(hf), static_cast<unsigned char>(vf), c[2]};
        maxHFactor = std::max<unsigned short>(maxHFactor, hf);
        maxVFactor = std::max<unsigned short>(maxVFactor, vf);
    }
    // Set only once the components have passed, since a non-zero height tells the decoding methods
    // that there is a picture.
    height = h;
    width = w;
    return skipTo(start, length);
}

short JPEG_JIFReader::readLength(unsigned& start, unsigned short& length) {
    start = stream.position();
    const short result = read2Bytes(length);
    if (result != kOK)
        return result;
    // The length counts its own two bytes; less would send the walk back into the segment.
    return length < 2 ? kBadJPEGSegment : kOK;
}

// One segment may hold several tables, so the loop runs until the segment's end. Each is stored as
// its 16 counts followed by the values, the layout that HuffmanDecodeTable::initialize expects.
short JPEG_JIFReader::defineHuffmanTable() {
    unsigned start;
    unsigned short length;
    short result = readLength(start, length);
    if (result != kOK)
        return result;
    const uint64_t end = uint64_t(start) + length;
    while (stream.position() < end) {
        unsigned char id, counts[16];
        result = stream.readByte(1, &id);
        if (result == kOK)
            result = stream.readByte(16, counts);
        if (result != kOK)
            return result;
        // Class 0 or 1 in the high nibble and number 0 or 1 in the low one; anything else would
        // index beyond the four slots.
        if (id > 31 || (id & 15) > 1)
            return kBadJPEGSegment;
        unsigned total = 0;
        for (unsigned char c : counts)
            total += c;
        auto* table = new (std::nothrow) unsigned char[16 + total];
        if (!table)
            return kCapacityExhausted;
        std::memcpy(table, counts, 16);
        result = stream.readByte(total, table + 16);
        if (result != kOK) {
            delete[] table;
            return result;
        }
        // The old table is given up only now that the new one has been read in full, so a failed
        // read leaves the slot as it was.
        const int index = (id & 15) * 2 + (id >> 4);
        delete[] huffmanTables[index];
        huffmanTables[index] = table;
    }
    // Beyond the end means that the last table ran over the segment's stated length.
    return stream.position() > end ? kBadJPEGSegment : kOK;
}

// Each table takes 65 bytes, so a segment with two has length 132. The values stay in zigzag
// order, as the decoder wants them. A redefinition overwrites the existing array.
short JPEG_JIFReader::defineQuantizTable() {
    unsigned start;
    unsigned short length;
    short result = readLength(start, length);
    if (result != kOK)
        return result;
    const uint64_t end = uint64_t(start) + length;
    while (stream.position() < end) {
        unsigned char id, values[64];
        result = stream.readByte(1, &id);
        if (result != kOK)
            return result;
        // 8-bit precision (high nibble 0) and table numbers 0 to 3.
        if (id > 3)
            return kBadJPEGSegment;
        result = stream.readByte(64, values);
        if (result != kOK)
            return result;
        if (!quantTables[id])
            quantTables[id] = new short[64];
        for (int i = 0; i < 64; ++i)
            quantTables[id][i] = values[i];
    }
    return stream.position() > end ? kBadJPEGSegment : kOK;
}

short JPEG_JIFReader::defineRestartInterval() {
    unsigned short length, interval;
    short result = read2Bytes(length);
    if (result == kOK)
        result = read2Bytes(interval);
    if (result != kOK)
        return result;
    restartInterval = interval;
    // Two bytes of length and two of interval; the segment has no other valid size.
    return length == 4 ? kOK : kBadJPEGSegment;
}

short JPEG_JIFReader::unknownSegment() {
    unsigned start;
    unsigned short length;
    const short result = readLength(start, length);
    return result != kOK ? result : skipTo(start, length);
}

short JPEG_JIFReader::adobeSegment() {
    unsigned start;
    unsigned short length;
    short result = readLength(start, length);
    if (result != kOK)
        return result;
    // "Adobe", version, two flag words, transform: 12 bytes behind the length.
    if (length >= 14) {
        unsigned char payload[12];
        result = stream.readByte(sizeof payload, payload);
        if (result != kOK)
            return result;
        if (std::memcmp(payload, "Adobe", 5) == 0)
            adobeTransform = payload[11];
    }
    return skipTo(start, length);
}

// Applies to three components only. Either an Adobe segment states transform 0, or the component
// ids spell R, G, B.
bool JPEG_JIFReader::codedAsRGB() const {
    if (frameCount != 3)
        return false;
    return adobeTransform == 0 ||
           (frameComponents[0].id == 'R' && frameComponents[1].id == 'G' && frameComponents[2].id == 'B');
}

// Expects the stream at the SOS length field and leaves it on the first byte of entropy-coded
// data, where the decompressor takes over. A scan that does not carry all frame components is
// refused as unsupported.
short JPEG_JIFReader::startOfScan() {
    const unsigned start = stream.position();
    unsigned short length;
    unsigned char count;
    short result = read2Bytes(length);
    if (result == kOK)
        result = stream.readByte(1, &count);
    if (result != kOK)
        return result;
    if (count != frameCount)
        return kUnsupported;
    if (length < 6 + 2 * count)
        return kBadJPEGSegment;
    for (int i = 0; i < count; ++i) {
        unsigned char c[2];
        result = stream.readByte(2, c);
        if (result != kOK)
            return result;
        int frameIndex = -1;
        // Searching from the end makes the last component win when two share an id.
        for (int k = frameCount - 1; k >= 0; --k)
            if (frameComponents[k].id == c[0]) {
                frameIndex = k;
                break;
            }
        if (frameIndex < 0)
            return kBadJPEGSegment;
        const int dc = c[1] >> 4, ac = c[1] & 15;
        // c[1] > 31 rules out DC table numbers above 1. Both tables must already be defined, as
        // the slots are handed to the decoder without a further test.
        if (c[1] > 31 || ac > 1 || !huffmanTables[dc * 2] || !huffmanTables[ac * 2 + 1])
            return kBadJPEGSegment;
        scanComponents[i].frameIndex = static_cast<unsigned char>(frameIndex);
        scanComponents[i].acTable = static_cast<unsigned char>(ac);
        scanComponents[i].dcTable = static_cast<unsigned char>(dc);
    }
    scanCount = count;
    return skipTo(start, length);
}

// ---------------------------------------------------------------------------------------------------------
// Decoding

short JPEG_JIFReader::checkScanSize() {
    // Every block takes at least two bits (a DC code and an end of block), so a scan shorter than that
    // cannot hold the frame: a damaged or lying header, refused before any buffer is allocated.
    const uint64_t h = frameCount == 1 ? 1 : maxHFactor, v = frameCount == 1 ? 1 : maxVFactor;
    // For 640 x 480 with 2 x 2 luma and 1 x 1 chroma this gives 40 * 30 = 1200 MCUs of 6 blocks,
    // so at least 14400 bits or 1800 bytes must follow. A single component has one block per MCU
    // whatever its factors say.
    const uint64_t mcus =
        ((uint64_t(width) + 8 * h - 1) / (8 * h)) * ((uint64_t(height) + 8 * v - 1) / (8 * v));
    uint64_t blocksPerMCU = 0;
    for (int i = 0; i < frameCount; ++i)
        blocksPerMCU +=
            frameCount == 1 ? 1 : uint64_t(frameComponents[i].hFactor) * frameComponents[i].vFactor;
    const unsigned size = stream.size();
    const uint64_t bits = size > scanPosition ? 8 * uint64_t(size - scanPosition) : 0;
    return 2 * mcus * blocksPerMCU > bits ? kCorruptData : kOK;
}

// Starts decoding from the top of the picture and drops any strip sequence under way. Decoder i
// serves scan component i, which may be in another order than the frame, so its quantisation table
// is found through frameIndex. On failure no decompressor is left behind.
short JPEG_JIFReader::initialDecompressor() {
    releaseDecompressor();
    // Decoding RGB samples as YCbCr would give wrong colours without an error.
    if (codedAsRGB())
        return kUnsupported;
    short result = checkScanSize();
    if (result != kOK)
        return result;
    result = stream.movePosition(scanPosition);
    if (result == kOK)
        result = startOfScan();
    if (result != kOK)
        return result;
    decompressor = new JPEG_YCCInterleavedDecompressor(stream, restartInterval);
    result = decompressor->initialize(scanCount);
    unsigned char planes[3] = {0, 1, 2};
    for (int i = 0; result == kOK && i < scanCount; ++i) {
        const ScanComponent& sc = scanComponents[i];
        const FrameComponent& fc = frameComponents[sc.frameIndex];
        JPEG_Decoder* decoder = decompressor->decoder(i);
        if (!decoder) {
            result = kInvalidRequest;
            break;
        }
        decoder->setQuantizeTable(quantTables[fc.quantTable & 3]);
        if (!quantTables[fc.quantTable & 3])
            result = kBadJPEGSegment;
        if (result == kOK)
            result =
                decoder->setHuffmanTable(huffmanTables[sc.dcTable * 2], huffmanTables[sc.acTable * 2 + 1]);
        // Only plane 0 may have factors other than 1; subsampling comes from luma having more
        // blocks per MCU than chroma.
        if (result == kOK && sc.plane != 0 && (fc.hFactor != 1 || fc.vFactor != 1))
            result = kUnsupported;
        planes[i] = sc.plane;
    }
    if (result == kOK)
        result = decompressor->setAssign(planes);
    if (result != kOK)
        releaseDecompressor();
    return result;
}

// The null matters: readYCCLines takes it as the sign to start at the top, and convertStrips as
// the sign that the bottom was reached.
void JPEG_JIFReader::releaseDecompressor() {
    delete decompressor;
    decompressor = nullptr;
}

void JPEG_JIFReader::release() {
    for (auto*& table : quantTables) {
        delete[] table;
        table = nullptr;
    }
    for (auto*& table : huffmanTables) {
        delete[] table;
        table = nullptr;
    }
    height = width = 0;
}

short JPEG_JIFReader::createYCC(Image_YCC*& out, int rows) const {
    out = nullptr;
    const short h = imageHFactor(), v = imageVFactor();
    auto* ycc = new Image_YCC(h, v);
    // A subsampled direction is rounded up to even so that each chroma sample covers two luma
    // samples: 101 becomes 102, 100 stays.
    const int w = h == 2 ? (width + 1) & ~1 : width;
    const short result = ycc->create(w, v == 2 ? (rows + 1) & ~1 : rows);
    if (result != kOK) {
        delete ycc;
        return result;
    }
    out = ycc;
    return kOK;
}

short JPEG_JIFReader::readYCC(Image_YCC*& out) {
    out = nullptr;
    if (height == 0)
        return kWrongState;
    short result = initialDecompressor();
    if (result != kOK)
        return result;
    // Rounded up, so a partial MCU row at the bottom counts: 100 rows with 16-row MCUs make 7.
    decompressor->setTotal((height + mcuHeight() - 1) / mcuHeight());
    Image_YCC* ycc = nullptr;
    result = createYCC(ycc, height);
    if (result == kOK)
        result = decompressor->decompress(ycc, nullptr);
    releaseDecompressor();
    if (result != kOK) {
        delete ycc;
        return result;
    }
    // Padding repeats the last column and row of the picture.
    if (ycc->width > width)
        for (int r = 0; r < ycc->height; ++r) {
            unsigned char* row = ycc->lumaPlane + int64_t(r) * ycc->width;
            row[width] = row[width - 1];
        }
    if (ycc->height > height)
        std::memcpy(ycc->lumaPlane + int64_t(height) * ycc->width,
                    ycc->lumaPlane + int64_t(height - 1) * ycc->width, ycc->width);
    out = ycc;
    return kOK;
}

// Returns the next strip, continuing where the last call stopped; the caller owns it. The strip
// that reaches the bottom releases the decompressor, so one more call starts again at the top
// instead of reporting the end. Callers must therefore count the rows themselves.
short JPEG_JIFReader::readYCCLines(Image_YCC*& out, unsigned lines) {
    out = nullptr;
    if (height == 0)
        return kWrongState;
    const unsigned mcu = mcuHeight();
    if (!decompressor) {
        const short result = initialDecompressor();
        if (result != kOK)
            return result;
        decompressor->setTotal((height + mcu - 1) / mcu);
    }
    const unsigned done = decompressor->rowsDecoded() * mcu;
    const unsigned remaining = done < height ? height - done : 0;
    // Whole MCU rows, except for the rest of the picture. A request of exactly the rest that spans more
    // than one MCU row also gets whole rows first, so a 100-row picture read 20 lines at a time comes
    // as five strips of 16 and one of 4.
    if (lines > remaining || (lines == remaining && lines < mcu))
        lines = remaining;
    else
        lines = lines / mcu * mcu;
    // Reached when fewer lines than one MCU row were asked for with more still to come: 10 lines
    // with 16-row MCUs round down to 0. The sequence is abandoned, and the next call begins at the
    // top.
    if (lines == 0) {
        releaseDecompressor();
        return kInvalidRequest;
    }
    Image_YCC* strip = nullptr;
    short result = createYCC(strip, static_cast<int>(lines));
    if (result == kOK)
        result = decompressor->decompress(strip, nullptr);
    if (result != kOK) {
        delete strip;
        releaseDecompressor();
        return result;
    }
    if (lines >= remaining)
        releaseDecompressor();
    out = strip;
    return kOK;
}

// Decodes and converts one strip at a time, so the full YCC image is never held. Whether decoding
// or conversion stops the loop, the decompressor is gone on return.
short JPEG_JIFReader::convertStrips(Image_ColorConverter& converter) {
    short result = kOK;
    while (result == kOK) {
        Image_YCC* strip = nullptr;
        result = readYCCLines(strip, 16);
        if (result != kOK)
            break;
        strip->positioning = 1;
        result = converter.copy(strip, 0, 0);
        delete strip;
        // The strip that reaches the bottom releases the decompressor.
        if (!decompressor)
            break;
    }
    releaseDecompressor();
    return result;
}

short JPEG_JIFReader::readRGB(Image_RGB*& out) {
    out = nullptr;
    // Done here as well as in initialDecompressor, because the image below is allocated from the
    // header's dimensions before any strip is decoded.
    short result = height == 0 ? kOK : checkScanSize();
    if (result != kOK)
        return result;
    auto* image = new Image_RGB;
    result = image->create(width, height, Image_RGB::RGB);
    if (result != kOK) {
        delete image;
        return result;
    }
    Image_ColorConverter* converter = Image_ColorConverter::ycc2rgb(Image_DefaultCoefficients);
    result = converter->initialize(image, 0, 0, width, height);
    if (result != kOK) {
        delete converter;
        delete image;
        return result;
    }
    result = convertStrips(*converter);
    delete converter;
    // A strip that fails leaves the rows before it converted; the image goes out with the code.
    out = image;
    return result;
}

// The image only borrows the caller's buffer, so it is detached on success and failure alike
// before it goes out of scope. The header is written even when the conversion failed, which leaves
// a DIB with the rows converted so far.
short JPEG_JIFReader::readDIB(void* buffer, unsigned size) {
    Image_RGB image;
    short result = DIB_attach(image, buffer, size, width, height);
    if (result != kOK)
        return result;
    Image_ColorConverter* converter = Image_ColorConverter::ycc2dib(Image_DefaultCoefficients);
    result = converter->initialize(&image, 0, 0, width, height);
    if (result == kOK)
        result = convertStrips(*converter);
    delete converter;
    image.detach();
    DIB_writeHeader(buffer, width, height);
    return result;
}

// Works like readDIB on the pixmap's own storage, with the same need to detach before the local
// image is destroyed.
short JPEG_JIFReader::readPixMap(void* pixMap) {
    Image_RGB image;
    short result = PixMap_attach(image, pixMap, width, height);
    if (result != kOK)
        return result;
    Image_ColorConverter* converter = Image_ColorConverter::ycc2pix(Image_DefaultCoefficients);
    result = converter->initialize(&image, 0, 0, width, height);
    if (result == kOK)
        result = convertStrips(*converter);
    delete converter;
    image.detach();
    return result;
}
