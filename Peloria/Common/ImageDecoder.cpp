#include "ImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "FILESTRM.h"
#include "HeifBoxInfo.h"
#include "IMAGE.h"
#include "RESULT.h"
#include "TIFF.h"
#include "TIFFRD.h"

namespace ImageDecoder {
namespace {

enum class Kind { Unknown, Jpeg, Tiff, Heif };

Kind KindOf(const uint8_t* data, size_t size) {
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Kind::Jpeg;
    if (size >= 4 && ((std::memcmp(data, "II*\0", 4) == 0) || (std::memcmp(data, "MM\0*", 4) == 0)))
        return Kind::Tiff;
    if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0)
        return Kind::Heif;
    return Kind::Unknown;
}

// The bytes Qt's image readers may allocate for one image; 0: no limit.
uint64_t AllocationLimit() {
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? uint64_t(megabytes) << 20 : 0;
}

// libjpeg runs every scan over every block of the picture, and warns of a progression that repeats
// at most: the scans are counted first. Encoders write 6 to 14, room is left for CMYK and scripts.
constexpr uint64_t kMaxJpegScans = 64;

// A JPEG of several scans is decoded into a buffer of all its coefficients at full size, whatever
// the bounds of the output. It may take the bytes of the largest picture the allocation limit lets
// a whole decode make, as a grey or a CMYK picture at two bytes a coefficient.
constexpr uint64_t kCoefficientBytesPerLimitByte = 2;

// What a JPEG's markers up to its first EOI tell of its decode. Pictures may follow the EOI.
struct JpegScans {
    uint64_t scans = 0;
    bool progressive = false;
    bool framed = false;
    unsigned frameComponents = 0;
    unsigned firstScanComponents = 0;
    uint64_t coefficientBytes = 0;

    // Whether the decode keeps every coefficient rather than streaming one scan's rows.
    bool buffered() const { return progressive || scans > 1 || firstScanComponents < frameComponents; }
};

uint64_t CoefficientBytes(const uint8_t* frame, size_t length) {
    // precision, height, width, component count, then 3 bytes a component.
    if (length < 6)
        return 0;
    const uint64_t height = uint64_t{frame[1]} << 8 | frame[2];
    const uint64_t width = uint64_t{frame[3]} << 8 | frame[4];
    const size_t components = std::min<size_t>(frame[5], (length - 6) / 3);
    uint64_t hMax = 1;
    uint64_t vMax = 1;
    for (size_t i = 0; i < components; ++i) {
        hMax = std::max<uint64_t>(hMax, frame[6 + i * 3 + 1] >> 4);
        vMax = std::max<uint64_t>(vMax, frame[6 + i * 3 + 1] & 15);
    }
    uint64_t bytes = 0;
    for (size_t i = 0; i < components; ++i) {
        const uint64_t h = std::max(1, frame[6 + i * 3 + 1] >> 4);
        const uint64_t v = std::max(1, frame[6 + i * 3 + 1] & 15);
        // Blocks of 8 x 8 at the component's sampling, whole sampling units of them.
        const uint64_t across = (width * h + hMax * 8 - 1) / (hMax * 8);
        const uint64_t down = (height * v + vMax * 8 - 1) / (vMax * 8);
        bytes += (across + h - 1) / h * h * ((down + v - 1) / v * v) * 64 * 2;
    }
    return bytes;
}

// Markers are found as libjpeg finds them: 0xFF and a byte other than 0x00 (stuffing) and 0xFF (fill),
// anywhere, so no scan hides in entropy-coded data or in bytes between segments.
JpegScans WalkJpeg(const uint8_t* data, size_t size) {
    JpegScans walked;
    size_t at = 2;
    while (at < size) {
        const auto* found = static_cast<const uint8_t*>(std::memchr(data + at, 0xFF, size - at));
        if (found == nullptr)
            break;
        at = static_cast<size_t>(found - data) + 1;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            break;
        const uint8_t marker = data[at++];
        // Stuffing, restart markers, TEM and SOI stand alone.
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            continue;
        if (marker == 0xD9)
            break;
        if (size - at < 2)
            break;
        const size_t length = size_t{data[at]} << 8 | data[at + 1];
        if (length < 2 || length > size - at)
            break;
        const uint8_t* payload = data + at + 2;
        const size_t payloadLength = length - 2;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !walked.framed) {
            walked.framed = true;
            walked.progressive = (marker & 3) == 2;
            walked.frameComponents = payloadLength >= 6 ? payload[5] : 0;
            walked.coefficientBytes = CoefficientBytes(payload, payloadLength);
        } else if (marker == 0xDA) {
            if (walked.scans++ == 0)
                walked.firstScanComponents = payloadLength >= 1 ? payload[0] : 0;
        }
        at += length;
    }
    return walked;
}

// Whether a JPEG's scans and the buffer they are decoded into stay within what is decoded here.
bool JpegWithinLimits(const uint8_t* data, size_t size) {
    const JpegScans walked = WalkJpeg(data, size);
    if (walked.scans > kMaxJpegScans)
        return false;
    const uint64_t limit = AllocationLimit();
    return limit == 0 || !walked.buffered() ||
           walked.coefficientBytes <= limit * kCoefficientBytesPerLimitByte;
}

QImage DecodeWithReader(const uint8_t* data, size_t size, const char* format, const Options& options,
                        QSize& stored) {
    // The bytes are only borrowed for the decode.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(options.applyOrientation);
    stored = reader.size();
    if (options.bounds.isValid()) {
        if (!stored.isValid())
            return {};
        // The bounds are a box that a turn by 90 degrees maps onto itself only when square;
        // fitting the stored size keeps the turned result within the turned box as well.
        const QSize fitted = FitWithin(stored, options.bounds);
        if (fitted != stored)
            reader.setScaledSize(fitted);
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    if (options.applyOrientation && (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0)
        stored.transpose();
    if (!stored.isValid())
        stored = image.size();
    return image;
}

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};
template <class T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// The coded pixels one decode may make, as a multiple of the pixels the limit lets the picture have:
// room for an alpha image of the picture's own size and for a grid's tiles overhanging its canvas.
constexpr uint64_t kDecodeWorkPerPicture = 4;

// What decoding the file's primary image makes, from the file's own boxes: libheif reports the
// sizes images state, while a grid or an overlay lays out its canvas from its own data, a coded
// image decodes at its coded size, and tiles and alpha images are decoded each time they are named.
// False when the file is of a form whose decode the boxes do not count in full.
bool DecodeSizeOf(const uint8_t* data, size_t size, Peloria::Heif::CHeifBoxInfo::DecodeSize& made) {
    Peloria::Heif::CHeifBoxInfo boxes;
    return boxes.AnalyzeOnlyProperty(data, size) == 0 && boxes.PrimaryDecodeSize(made);
}

QImage DecodeHeif(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    HeifPtr<heif_image_handle> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const int ispeWidth = heif_image_handle_get_ispe_width(handle.get());
    const int ispeHeight = heif_image_handle_get_ispe_height(handle.get());
    // Every image states its size; one that does not is not decoded.
    Peloria::Heif::CHeifBoxInfo::DecodeSize made;
    if (ispeWidth <= 0 || ispeHeight <= 0 || !DecodeSizeOf(data, size, made))
        return {};
    // The image is decoded whole, four bytes a pixel, at the larger of its stated size and the one
    // its data make: a few kilobytes can claim gigabytes, so the claim meets the limit JPEG meets first.
    // Every coded picture is decoded on the way, as often as the file names it.
    const uint64_t pixels = std::max({uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)),
                                      uint64_t(ispeWidth) * uint64_t(ispeHeight), made.largestPixels});
    const uint64_t limit = AllocationLimit();
    if (limit != 0 && (pixels > limit / 4 || made.codedPixels > limit / 4 * kDecodeWorkPerPicture))
        return {};
    // libheif holds every image it decodes to the sides allowed here, the tiles and layers too.
    const int64_t side = std::max(
        {int64_t{width}, int64_t{height}, int64_t{ispeWidth}, int64_t{ispeHeight},
         static_cast<int64_t>(std::min<uint64_t>(made.largestSide, std::numeric_limits<int64_t>::max()))});
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<int64_t>(side + 1, std::numeric_limits<int>::max())));
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    HeifPtr<heif_image> decoded(rawImage);
    const int decodedWidth = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(decoded.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr || decodedWidth <= 0 || decodedHeight <= 0)
        return {};
    stored = QSize(decodedWidth, decodedHeight);
    const QSize fitted = options.bounds.isValid() ? FitWithin(stored, options.bounds) : stored;
    if (fitted != stored) {
        // Scaled straight from the decoded plane. Without alpha its fourth byte is opaque, and as
        // RGBX the scaler takes the plane as it is instead of converting it whole first.
        const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        const QImage whole(plane, decodedWidth, decodedHeight, stride,
                           alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        return whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The image keeps the decoded plane rather than a copy of it.
    heif_image* kept = decoded.release();
    return QImage(
        plane, decodedWidth, decodedHeight, stride, QImage::Format_RGBA8888,
        [](void* image) { heif_image_release(static_cast<heif_image*>(image)); }, kept);
}

// Uncompressed 8-bit RGB or YCbCr strips of a TIFF's first directory, read by the container
// library a band of rows at a time: copied into the image as they come or, with bounds, averaged
// into the smaller image, so a large TIFF never sits in memory whole.
class TiffShrinker {
public:
    TiffShrinker(QSize source, QSize target)
        : m_source(source), m_image(target, QImage::Format_RGB888),
          m_sums(target != source ? static_cast<size_t>(target.width()) * 3 : 0, 0),
          m_counts(target != source ? static_cast<size_t>(target.width()) : 0, 0) {}

    bool valid() const { return !m_image.isNull(); }

    // The band's first rows; false when they do not continue the image.
    bool addRows(const Image_RGB& band, int rows) {
        if (band.width != m_source.width() || rows < 0 || rows > band.height ||
            rows > m_source.height() - m_row)
            return false;
        for (int r = 0; r < rows; ++r, ++m_row) {
            const unsigned char* pixel = band.pixels + static_cast<ptrdiff_t>(r) * band.rowBytes;
            if (m_sums.empty()) {
                std::memcpy(m_image.scanLine(m_row), pixel, static_cast<size_t>(band.width) * 3);
                continue;
            }
            const int targetRow = static_cast<int>(int64_t{m_row} * m_image.height() / m_source.height());
            if (targetRow != m_targetRow)
                flush();
            m_targetRow = targetRow;
            for (int x = 0; x < band.width; ++x, pixel += 3) {
                const auto column = static_cast<size_t>(int64_t{x} * m_image.width() / m_source.width());
                m_sums[column * 3] += pixel[0];
                m_sums[column * 3 + 1] += pixel[1];
                m_sums[column * 3 + 2] += pixel[2];
                ++m_counts[column];
            }
        }
        return true;
    }

    bool complete() const { return m_row == m_source.height(); }

    QImage finish() {
        flush();
        return m_image;
    }

private:
    void flush() {
        if (m_targetRow < 0)
            return;
        uchar* line = m_image.scanLine(m_targetRow);
        for (size_t column = 0; column < m_counts.size(); ++column) {
            const uint64_t count = std::max<uint64_t>(m_counts[column], 1);
            for (size_t c = 0; c < 3; ++c)
                line[column * 3 + c] = static_cast<uchar>(m_sums[column * 3 + c] / count);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
        m_targetRow = -1;
    }

    QSize m_source;
    QImage m_image;
    std::vector<uint64_t> m_sums;
    std::vector<uint64_t> m_counts;
    int m_row = 0;
    int m_targetRow = -1;
};

QImage DecodeTiffStrips(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    if (size > std::numeric_limits<unsigned>::max())
        return {};
    unsigned length = static_cast<unsigned>(size);
    FileStream stream;
    // Opened for reading only: the bytes are never written.
    if (stream.open(const_cast<uint8_t*>(data), &length, false) != LibExif::kOK)
        return {};
    TIFF_Storage storage(stream);
    TIFF_Subfile directory(storage);
    if (storage.open() != LibExif::kOK || directory.read(storage.firstIFDOffset()) != LibExif::kOK)
        return {};
    static const unsigned short kRequired[] = {256, 257, 262, 273, 279, 0};
    TIFF_RGBReader rgb(directory);
    TIFF_YCCReader ycc(directory);
    // The next rows as RGB, the first `rows` of band; false on a read error.
    std::function<bool(std::unique_ptr<Image_RGB>&, int&)> nextBand;
    std::unique_ptr<Image_ColorConverter> converter;
    QSize source;
    if (rgb.analyze(kRequired) == LibExif::kOK) {
        source = QSize(static_cast<int>(rgb.width()), static_cast<int>(rgb.height()));
        nextBand = [&rgb](std::unique_ptr<Image_RGB>& band, int& rows) {
            Image_RGB* read = nullptr;
            const bool ok = rgb.readRGBLines(read, 64) == LibExif::kOK;
            band.reset(read);
            rows = band ? band->height : 0;
            return ok;
        };
    } else if (ycc.analyze(kRequired, TIFF_YCCReader::theYCCEntries) == LibExif::kOK) {
        source = QSize(static_cast<int>(ycc.width()), static_cast<int>(ycc.height()));
        Image_Rational coefficients[3];
        for (int i = 0; i < 3; ++i)
            coefficients[i] = {ycc.coefficients()[i].numerator, ycc.coefficients()[i].denominator};
        // Read 16 rows at a time, as the container library converts a whole image, through one
        // converter: co-sited chroma holds a band's last row back until the next band's chroma.
        converter.reset(Image_ColorConverter::ycc2rgb(coefficients));
        if (!converter || converter->initializeBands(source.width(), source.height()) != LibExif::kOK)
            return {};
        nextBand = [&ycc, &converter](std::unique_ptr<Image_RGB>& band, int& rows) {
            Image_YCC* read = nullptr;
            if (ycc.readYCCLines(read, 16) != LibExif::kOK)
                return false;
            const std::unique_ptr<Image_YCC> owned(read);
            // The band's rows and the one held back from the band before.
            band = std::make_unique<Image_RGB>();
            if (band->create(owned->width, owned->height + 1, Image_RGB::RGB) != LibExif::kOK ||
                converter->moveTo(band.get(), 0) != LibExif::kOK ||
                converter->copy(owned.get(), 0, 0) != LibExif::kOK)
                return false;
            rows = converter->row;
            return true;
        };
    } else {
        return {};
    }
    stored = source;
    TiffShrinker shrinker(source, options.bounds.isValid() ? FitWithin(source, options.bounds) : source);
    if (!shrinker.valid())
        return {};
    while (!shrinker.complete()) {
        std::unique_ptr<Image_RGB> band;
        int rows = 0;
        if (!nextBand(band, rows) || !band || !shrinker.addRows(*band, rows))
            return {};
    }
    return shrinker.finish();
}

// Uncompressed 16-bit RGB or grey TIFF strips (how the camera delivers its 16-bit TIFF), decoded
// without losing the low bytes: RGBX64 or Grayscale16. Anything else goes to the 8-bit strip reader.
class Tiff16Reader {
public:
    Tiff16Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // False: not this form, the 8-bit reader may try. A null image with true: this form, but broken.
    bool Read(QImage& image) {
        if (m_size < 8)
            return false;
        m_bigEndian = m_data[0] == 'M';
        uint64_t ifd = U32(4);
        uint64_t count = 0;
        if (!Within(ifd, 2))
            return false;
        count = U16(ifd);
        if (!Within(ifd + 2, count * 12))
            return false;
        for (uint64_t i = 0; i < count; ++i)
            ReadEntry(ifd + 2 + i * 12);
        if (m_bits != 16)
            return false;
        image = QImage();
        if (m_compression != 1 || m_planar != 1 || m_bitsMismatch || m_width == 0 || m_height == 0 ||
            !((m_photometric == 2 && m_samples == 3) || (m_photometric == 1 && m_samples == 1)) ||
            m_offsets.empty() || m_offsets.size() != m_counts.size())
            return true;
        // Sizes a QImage can hold, so no product below overflows.
        if (m_width > 65535 || m_height > 65535)
            return true;
        const uint64_t rowBytes = m_width * m_samples * 2;
        const uint64_t rowsPerStrip =
            m_rowsPerStrip == 0 || m_rowsPerStrip > m_height ? m_height : m_rowsPerStrip;
        const uint64_t stripsNeeded = (m_height + rowsPerStrip - 1) / rowsPerStrip;
        // Strips may overlap or all name the same bytes, so each strip lying inside the file does
        // not bound the image: uncompressed rows can claim no more than the file holds.
        if (m_offsets.size() < stripsNeeded || m_height * rowBytes > m_size)
            return true;
        // Every strip is checked before the image is made: a claimed size asks for gigabytes.
        for (uint64_t strip = 0; strip < stripsNeeded; ++strip) {
            const uint64_t rows = std::min(rowsPerStrip, m_height - strip * rowsPerStrip);
            if (m_counts[strip] < rows * rowBytes || !Within(m_offsets[strip], rows * rowBytes))
                return true;
        }
        QImage out(static_cast<int>(m_width), static_cast<int>(m_height),
                   m_samples == 3 ? QImage::Format_RGBX64 : QImage::Format_Grayscale16);
        if (out.isNull())
            return true;
        for (uint64_t strip = 0; strip < stripsNeeded; ++strip) {
            const uint64_t firstRow = strip * rowsPerStrip;
            const uint64_t rows = std::min(rowsPerStrip, m_height - firstRow);
            for (uint64_t r = 0; r < rows; ++r) {
                const uint8_t* in = m_data + m_offsets[strip] + r * rowBytes;
                auto* line = reinterpret_cast<uint16_t*>(out.scanLine(static_cast<int>(firstRow + r)));
                for (uint64_t x = 0; x < m_width; ++x) {
                    if (m_samples == 3) {
                        line[x * 4 + 0] = Sample(in + x * 6);
                        line[x * 4 + 1] = Sample(in + x * 6 + 2);
                        line[x * 4 + 2] = Sample(in + x * 6 + 4);
                        line[x * 4 + 3] = 0xFFFF;
                    } else {
                        line[x] = Sample(in + x * 2);
                    }
                }
            }
        }
        image = out;
        return true;
    }

private:
    bool Within(uint64_t offset, uint64_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    uint16_t Sample(const uint8_t* p) const {
        return m_bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                           : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t U16(uint64_t at) const { return Sample(m_data + at); }
    uint32_t U32(uint64_t at) const {
        const uint8_t* p = m_data + at;
        return m_bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                           : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }

    // The values of a SHORT or LONG entry; empty when the entry is of another type or out of bounds.
    std::vector<uint64_t> Values(uint64_t entry) const {
        const uint32_t type = U16(entry + 2);
        const uint64_t count = U32(entry + 4);
        const uint64_t unit = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (unit == 0 || count == 0 || count > m_size)
            return {};
        uint64_t at = entry + 8;
        if (count * unit > 4) {
            at = U32(entry + 8);
            if (!Within(at, count * unit))
                return {};
        }
        std::vector<uint64_t> values(count);
        for (uint64_t i = 0; i < count; ++i)
            values[i] = unit == 2 ? U16(at + i * 2) : U32(at + i * 4);
        return values;
    }

    // Only the tags used here are read, each from its first entry as the container library does: a
    // directory repeating a long table would otherwise be read again for every entry.
    void ReadEntry(uint64_t entry) {
        static constexpr uint32_t kUsed[] = {0x0100, 0x0101, 0x0102, 0x0103, 0x0106,
                                             0x0111, 0x0115, 0x0116, 0x0117, 0x011C};
        const uint32_t tag = U16(entry);
        const auto used = std::find(std::begin(kUsed), std::end(kUsed), tag);
        if (used == std::end(kUsed) || m_read.test(static_cast<size_t>(used - std::begin(kUsed))))
            return;
        m_read.set(static_cast<size_t>(used - std::begin(kUsed)));
        const std::vector<uint64_t> values = Values(entry);
        const uint64_t first = values.empty() ? 0 : values.front();
        switch (tag) {
        case 0x0100:
            m_width = first;
            break;
        case 0x0101:
            m_height = first;
            break;
        case 0x0102:
            m_bits = first;
            for (uint64_t bits : values)
                m_bitsMismatch |= bits != first;
            break;
        case 0x0103:
            m_compression = first;
            break;
        case 0x0106:
            m_photometric = first;
            break;
        case 0x0111:
            m_offsets = values;
            break;
        case 0x0115:
            m_samples = first;
            break;
        case 0x0116:
            m_rowsPerStrip = first;
            break;
        case 0x0117:
            m_counts = values;
            break;
        case 0x011C:
            m_planar = first;
            break;
        default:
            break;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_bigEndian = false;
    uint64_t m_width = 0, m_height = 0, m_bits = 0, m_compression = 1, m_photometric = 0, m_samples = 1;
    uint64_t m_rowsPerStrip = 0, m_planar = 1;
    bool m_bitsMismatch = false;
    std::vector<uint64_t> m_offsets, m_counts;
    std::bitset<10> m_read;
};

QImage DecodeTiff(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    QImage deep;
    if (!Tiff16Reader(data, size).Read(deep))
        return DecodeTiffStrips(data, size, options, stored);
    stored = deep.size();
    if (!deep.isNull() && options.bounds.isValid()) {
        const QSize fitted = FitWithin(deep.size(), options.bounds);
        if (fitted != deep.size())
            deep = deep.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return deep;
}

std::atomic<DecodeWatch> g_decodeWatch{nullptr};

} // namespace

void SetDecodeWatch(DecodeWatch watch) {
    g_decodeWatch.store(watch);
}

QSize FitWithin(const QSize& size, const QSize& bounds) {
    if (size.isEmpty() || bounds.isEmpty())
        return size;
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage Decode(const uint8_t* data, size_t size, const Options& options, QSize* storedSize) {
    if (const DecodeWatch watch = g_decodeWatch.load())
        watch(data, size);
    QSize stored;
    QImage image;
    if (data != nullptr && size != 0) {
        switch (KindOf(data, size)) {
        case Kind::Jpeg:
            if (JpegWithinLimits(data, size))
                image = DecodeWithReader(data, size, "jpeg", options, stored);
            break;
        case Kind::Tiff:
            image = DecodeTiff(data, size, options, stored);
            break;
        case Kind::Heif:
            image = DecodeHeif(data, size, options, stored);
            break;
        case Kind::Unknown:
            break;
        }
    }
    if (storedSize != nullptr)
        *storedSize = image.isNull() ? QSize() : stored;
    return image;
}

} // namespace ImageDecoder
