// libheif as an independent oracle for tests: writes real HEIF files (HEVC image, Exif, XMP, a
// "jpeg" item, rotation, thumbnail) into memory and reads back what libheif sees in a file.
#pragma once

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The HEVC encoder keeps process-wide allocations that it never frees; they are not ours to report.
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace heiftest {

using Bytes = std::vector<uint8_t>;

struct LibheifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
template <class T> using LibheifPtr = std::unique_ptr<T, LibheifDeleter>;

inline void CheckHeif(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string(what) + ": " + error.message);
    }
}

struct LibheifFile {
    // Multiples of the encoder's block size, so that the coded picture needs no crop.
    int width = 128;
    int height = 64;
    int bitDepth = 8;
    bool fullChroma = false; // coded 4:4:4 instead of the encoder's 4:2:0
    bool alpha = false;      // with an alpha image of the picture's size, fading from left to right
    heif_orientation orientation = heif_orientation_normal;
    bool thumbnail = false;
    bool gridWrapper = true; // libheif's default compatibility layout
    Bytes exif;              // Exif block as libheif takes it (beginning "Exif\0\0" or the TIFF header)
    std::string xmp;
    Bytes jpegItem; // stored as an item of type "jpeg"
};

// The picture written: black with a bright square in the top-left corner, so that rotations show.
inline Bytes WriteWithLibheif(const LibheifFile& recipe) {
    LibheifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    CheckHeif(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
              "encoder");
    LibheifPtr<heif_encoder> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    if (recipe.fullChroma) {
        CheckHeif(heif_encoder_set_parameter_string(encoder.get(), "chroma", "444"), "chroma");
    }

    const bool wide = recipe.bitDepth > 8;
    const int channels = recipe.alpha ? 4 : 3;
    const heif_chroma chroma =
        wide ? (recipe.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (recipe.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* rawImage = nullptr;
    CheckHeif(heif_image_create(recipe.width, recipe.height, heif_colorspace_RGB, chroma, &rawImage),
              "image");
    LibheifPtr<heif_image> image(rawImage);
    CheckHeif(heif_image_add_plane(image.get(), heif_channel_interleaved, recipe.width, recipe.height,
                                   recipe.bitDepth),
              "plane");
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int bytesPerSample = wide ? 2 : 1;
    const int maxValue = (1 << recipe.bitDepth) - 1;
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            const int value = (x < recipe.width / 4 && y < recipe.height / 4) ? maxValue : 0;
            for (int c = 0; c < channels; ++c) {
                const int written = c < 3 ? value : maxValue - x * maxValue / recipe.width;
                uint8_t* sample = plane + y * stride + (x * channels + c) * bytesPerSample;
                if (wide) {
                    sample[0] = static_cast<uint8_t>(written & 0xFF);
                    sample[1] = static_cast<uint8_t>(written >> 8);
                } else {
                    sample[0] = static_cast<uint8_t>(written);
                }
            }
        }
    }

    LibheifPtr<heif_encoding_options> options(heif_encoding_options_alloc());
    options->image_orientation = recipe.orientation;
    options->macOS_compatibility_workaround = recipe.gridWrapper ? 1 : 0;
    heif_image_handle* rawHandle = nullptr;
    CheckHeif(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle),
              "encode");
    LibheifPtr<heif_image_handle> handle(rawHandle);
    if (recipe.thumbnail) {
        heif_image_handle* thumbnail = nullptr;
        CheckHeif(heif_context_encode_thumbnail(context.get(), image.get(), handle.get(), encoder.get(),
                                                options.get(), std::max(recipe.width, recipe.height) / 2,
                                                &thumbnail),
                  "thumbnail");
        LibheifPtr<heif_image_handle> release(thumbnail);
    }
    if (!recipe.exif.empty()) {
        CheckHeif(heif_context_add_exif_metadata(context.get(), handle.get(), recipe.exif.data(),
                                                 static_cast<int>(recipe.exif.size())),
                  "exif");
    }
    if (!recipe.xmp.empty()) {
        CheckHeif(heif_context_add_XMP_metadata(context.get(), handle.get(), recipe.xmp.data(),
                                                static_cast<int>(recipe.xmp.size())),
                  "xmp");
    }
    if (!recipe.jpegItem.empty()) {
        CheckHeif(heif_context_add_generic_metadata(context.get(), handle.get(), recipe.jpegItem.data(),
                                                    static_cast<int>(recipe.jpegItem.size()), "jpeg",
                                                    nullptr),
                  "jpeg item");
    }

    Bytes out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto* buffer = static_cast<Bytes*>(userdata);
        const auto* bytes = static_cast<const uint8_t*>(data);
        buffer->insert(buffer->end(), bytes, bytes + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    CheckHeif(heif_context_write(context.get(), &writer, &out), "write");
    return out;
}

// What libheif reads from a file held in memory.
class LibheifReader {
public:
    explicit LibheifReader(const Bytes& file) : m_file(file), m_context(heif_context_alloc()) {
        CheckHeif(heif_context_read_from_memory_without_copy(m_context.get(), m_file.data(), m_file.size(),
                                                             nullptr),
                  "read");
        heif_image_handle* handle = nullptr;
        CheckHeif(heif_context_get_primary_image_handle(m_context.get(), &handle), "primary");
        m_primary.reset(handle);
    }

    heif_image_handle* Primary() const { return m_primary.get(); }

    // The first metadata block of that type ("Exif", "mime", "jpeg"), as libheif hands it out.
    Bytes Metadata(const char* type) const {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(m_primary.get(), type, &id, 1) < 1) {
            return {};
        }
        Bytes data(heif_image_handle_get_metadata_size(m_primary.get(), id));
        CheckHeif(heif_image_handle_get_metadata(m_primary.get(), id, data.data()), "metadata");
        return data;
    }

    LibheifPtr<heif_image_handle> Thumbnail() const {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_thumbnail_IDs(m_primary.get(), &id, 1) < 1) {
            return nullptr;
        }
        heif_image_handle* thumbnail = nullptr;
        CheckHeif(heif_image_handle_get_thumbnail(m_primary.get(), id, &thumbnail), "thumbnail");
        return LibheifPtr<heif_image_handle>(thumbnail);
    }

private:
    Bytes m_file;
    LibheifPtr<heif_context> m_context;
    LibheifPtr<heif_image_handle> m_primary;
};

// A decoded picture reduced to what rotation changes: its size and which corner holds the bright
// square (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left).
struct DecodedLayout {
    int width = 0;
    int height = 0;
    int brightCorner = -1;
    bool operator==(const DecodedLayout&) const = default;
};

inline DecodedLayout Decode(heif_image_handle* handle, bool applyTransformations) {
    LibheifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    options->ignore_transformations = applyTransformations ? 0 : 1;
    heif_image* raw = nullptr;
    CheckHeif(
        heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get()),
        "decode");
    LibheifPtr<heif_image> image(raw);
    DecodedLayout layout;
    layout.width = heif_image_get_width(image.get(), heif_channel_interleaved);
    layout.height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    auto at = [&](int x, int y) { return plane[y * stride + x * 3 + 1]; };
    const int inset = 2;
    const int corners[4][2] = {{inset, inset},
                               {layout.width - 1 - inset, inset},
                               {layout.width - 1 - inset, layout.height - 1 - inset},
                               {inset, layout.height - 1 - inset}};
    for (int i = 0; i < 4; ++i) {
        if (at(corners[i][0], corners[i][1]) > 128) {
            layout.brightCorner = i;
        }
    }
    return layout;
}

// The layout of a picture turned by quarter turns anticlockwise.
inline DecodedLayout Rotated(DecodedLayout layout, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i) {
        std::swap(layout.width, layout.height);
        // Anticlockwise: top-left goes to bottom-left, top-right to top-left, and so on.
        layout.brightCorner = (layout.brightCorner + 3) % 4;
    }
    return layout;
}

} // namespace heiftest
