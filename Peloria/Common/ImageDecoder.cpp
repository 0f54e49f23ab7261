#include "ImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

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
        return DecodeWithReader(data, size, "tiff", options);
    case Kind::Heif:
        return DecodeHeif(data, size, options);
    case Kind::Unknown:
        break;
    }
    return {};
}

} // namespace ImageDecoder
