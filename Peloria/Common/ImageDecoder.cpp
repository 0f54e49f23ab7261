#include "ImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "FILESTRM.h"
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

QImage DecodeWithReader(const uint8_t* data, size_t size, const char* format, const Options& options) {
    // The bytes are only borrowed for the decode.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(options.applyOrientation);
    if (options.bounds.isValid()) {
        const QSize stored = reader.size();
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
    return image;
}

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};
template <class T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

QImage DecodeHeif(const uint8_t* data, size_t size, const Options& options) {
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    HeifPtr<heif_image_handle> handle(rawHandle);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    HeifPtr<heif_image> decoded(rawImage);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return {};
    QImage image = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    if (options.bounds.isValid()) {
        const QSize fitted = FitWithin(image.size(), options.bounds);
        if (fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

// Uncompressed 8-bit RGB or YCbCr strips of a TIFF's first directory, read by the container
// library. With bounds, RGB rows are read a band at a time and averaged into the smaller image as
// they come, so a large TIFF never sits in memory whole.
class TiffShrinker {
public:
    TiffShrinker(QSize source, QSize target)
        : m_source(source), m_image(target, QImage::Format_RGB888),
          m_sums(static_cast<size_t>(target.width()) * 3, 0),
          m_counts(static_cast<size_t>(target.width()), 0) {}

    bool valid() const { return !m_image.isNull(); }

    void addRows(const Image_RGB& band) {
        for (int r = 0; r < band.height; ++r, ++m_row) {
            const int targetRow = static_cast<int>(int64_t{m_row} * m_image.height() / m_source.height());
            if (targetRow != m_targetRow)
                flush();
            m_targetRow = targetRow;
            const unsigned char* pixel = band.pixels + static_cast<ptrdiff_t>(r) * band.rowBytes;
            for (int x = 0; x < band.width; ++x, pixel += 3) {
                const auto column = static_cast<size_t>(int64_t{x} * m_image.width() / m_source.width());
                m_sums[column * 3] += pixel[0];
                m_sums[column * 3 + 1] += pixel[1];
                m_sums[column * 3 + 2] += pixel[2];
                ++m_counts[column];
            }
        }
    }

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

QImage DecodeTiffStrips(const uint8_t* data, size_t size, const Options& options) {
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
    Image_RGB* raw = nullptr;
    std::unique_ptr<Image_RGB> whole;
    TIFF_RGBReader rgb(directory);
    if (rgb.analyze(kRequired) == LibExif::kOK) {
        const QSize source(static_cast<int>(rgb.width()), static_cast<int>(rgb.height()));
        const QSize target = options.bounds.isValid() ? FitWithin(source, options.bounds) : source;
        if (target != source) {
            TiffShrinker shrinker(source, target);
            if (!shrinker.valid())
                return {};
            constexpr unsigned kBandRows = 64;
            while (!rgb.isCompleted()) {
                Image_RGB* band = nullptr;
                if (rgb.readRGBLines(band, kBandRows) != LibExif::kOK)
                    return {};
                std::unique_ptr<Image_RGB> owned(band);
                shrinker.addRows(*owned);
            }
            return shrinker.finish();
        }
        if (rgb.readRGB(raw) != LibExif::kOK)
            return {};
        whole.reset(raw);
    } else {
        TIFF_YCCReader ycc(directory);
        if (ycc.analyze(kRequired, TIFF_YCCReader::theYCCEntries) != LibExif::kOK ||
            ycc.readRGB(raw) != LibExif::kOK)
            return {};
        whole.reset(raw);
    }
    QImage image =
        QImage(whole->pixels, whole->width, whole->height, whole->rowBytes, QImage::Format_RGB888).copy();
    if (options.bounds.isValid()) {
        const QSize fitted = FitWithin(image.size(), options.bounds);
        if (fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QSize FitWithin(const QSize& size, const QSize& bounds) {
    if (size.isEmpty() || bounds.isEmpty())
        return size;
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage Decode(const uint8_t* data, size_t size, const Options& options) {
    if (data == nullptr || size == 0)
        return {};
    switch (KindOf(data, size)) {
    case Kind::Jpeg:
        return DecodeWithReader(data, size, "jpeg", options);
    case Kind::Tiff:
        return DecodeTiffStrips(data, size, options);
    case Kind::Heif:
        return DecodeHeif(data, size, options);
    case Kind::Unknown:
        break;
    }
    return {};
}

} // namespace ImageDecoder
