/*
 * Builds HEIF files around an HEVC picture that libheif encodes. CodedPicture brings a BGR picture
 * to a size the encoder can use and has libheif write a complete file of it. TakeParts then cuts
 * the coded data, the Exif item, the hvcC box and the colr box back out of that file. The public
 * functions lay these parts out again with BoxWriter: a ftyp box, a meta box describing the items,
 * and one mdat with their data. Because the meta box holds file offsets that depend on its own
 * size, it is built twice, first to be measured and then with the real offsets.
 */
#include "SimHeif.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sched.h>

#include <libheif/heif.h>

#include <opencv2/imgproc.hpp>

namespace camsim {

namespace {

// The HEVC encoder's speed: a camera delivers quickly.
constexpr const char* kEncoderPreset = "ultrafast";
// Below this on either side libheif wraps the picture in a grid of one padded tile.
constexpr int kSmallestSide = 64;

// Item ids in the files HeifFile writes. They are independent of the ids libheif gave in its own
// file, which TakeParts looks up there. They are written as 16-bit numbers.
constexpr uint32_t kPictureItem = 1;
constexpr uint32_t kExifItem = 2;
constexpr uint32_t kJpegItem = 3;
constexpr uint32_t kXmpItem = 4;

// Turns a libheif error into an exception that begins with the failed step. The message pointer is
// tested because building a string from a null pointer is undefined.
void Check(heif_error error, const char* what) {
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string(what) + ": " + (error.message != nullptr ? error.message : ""));
}

// One deleter with an overload for each libheif handle, so that HeifPtr picks the matching release
// function from the pointer's type.
struct HeifDeleter {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
};
template <typename T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// Write callback for heif_context_write. The userdata is the Bytes passed to that call, and each
// block handed over is added at its end, so the file comes out right however many blocks there
// are.
heif_error AppendTo(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// The picture as the encoder takes it: YCbCr 4:2:0, full range, with the BT.601 matrix, the
// chroma of each 2 x 2 block from its mean colour. The picture's sides are even.
void FillPlanes(const cv::Mat& bgr8, heif_image* image) {
    // libheif chooses the stride of each plane, which may exceed the width, so rows are addressed
    // by stride and not by picture width.
    int yStride = 0, cbStride = 0, crStride = 0;
    uint8_t* luma = heif_image_get_plane(image, heif_channel_Y, &yStride);
    uint8_t* cb = heif_image_get_plane(image, heif_channel_Cb, &cbStride);
    uint8_t* cr = heif_image_get_plane(image, heif_channel_Cr, &crStride);
    if (luma == nullptr || cb == nullptr || cr == nullptr)
        throw std::runtime_error("no image planes");
    // Adding 0.5 before the cast rounds to nearest, and the clamp keeps the result in a byte:
    // white gives a luma of 255, which becomes 255.5 and is held at 255.
    const auto byte = [](float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    // Goes through the picture in 2 x 2 blocks. Row y + 1 and column x + 1 are read without a
    // test, which is why the sides must be even.
    for (int y = 0; y < bgr8.rows; y += 2) {
        const uint8_t* rows[2] = {bgr8.ptr<uint8_t>(y), bgr8.ptr<uint8_t>(y + 1)};
        uint8_t* outRows[2] = {luma + std::ptrdiff_t(y) * yStride, luma + std::ptrdiff_t(y + 1) * yStride};
        for (int x = 0; x < bgr8.cols; x += 2) {
            float sum[3] = {0, 0, 0}; // B, G, R
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = rows[dy] + 3 * (x + dx);
                    outRows[dy][x + dx] = byte(0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0]);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                }
            // The block's mean colour. A grey block with b = g = r makes the weights below cancel
            // out, so both chroma values are 128.
            const float b = sum[0] / 4, g = sum[1] / 4, r = sum[2] / 4;
            cb[std::ptrdiff_t(y / 2) * cbStride + x / 2] =
                byte(128 - 0.168736f * r - 0.331264f * g + 0.5f * b);
            cr[std::ptrdiff_t(y / 2) * crStride + x / 2] =
                byte(128 + 0.5f * r - 0.418688f * g - 0.081312f * b);
        }
    }
}

// The HEVC encoder's worker threads, as many as the process may use CPUs ("none": it encodes in its
// own frame thread). Left alone, it spreads its workers over every CPU of the machine, whatever the
// process was allowed.
std::string EncoderThreads() {
    // Returns an empty string when the CPU mask can't be read, for instance when the machine has
    // more CPUs than cpu_set_t holds; the caller then leaves the encoder's own setting. With four
    // CPUs allowed the result is "4", with one it is "none".
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {};
    const int count = CPU_COUNT(&allowed);
    return count <= 1 ? "none" : std::to_string(count);
}

// libheif's file of the picture with its Exif. The picture is let go as soon as the encoder has
// its own copy.
Bytes EncodeWithLibheif(cv::Mat bgr8, int quality, const Bytes& exif) {
    // Each raw pointer libheif returns goes into a HeifPtr right after its Check, so an exception
    // from a later step still releases it. The context is declared first and therefore released
    // last.
    HeifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    Check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
          "HEVC encoder");
    HeifPtr<heif_encoder> encoder(rawEncoder);
    Check(heif_encoder_set_lossy_quality(encoder.get(), quality), "quality");
    Check(heif_encoder_set_parameter_string(encoder.get(), "preset", kEncoderPreset), "preset");
    if (const std::string threads = EncoderThreads(); !threads.empty())
        Check(heif_encoder_set_parameter_string(encoder.get(), "x265:pools", threads.c_str()), "threads");

    heif_image* rawImage = nullptr;
    Check(heif_image_create(bgr8.cols, bgr8.rows, heif_colorspace_YCbCr, heif_chroma_420, &rawImage),
          "image");
    HeifPtr<heif_image> image(rawImage);
    Check(heif_image_add_plane(image.get(), heif_channel_Y, bgr8.cols, bgr8.rows, 8), "plane");
    // With 4:2:0 sampling each chroma plane has half the width and height of the luma plane. The
    // division loses nothing because CodedPicture delivers even sides.
    Check(heif_image_add_plane(image.get(), heif_channel_Cb, bgr8.cols / 2, bgr8.rows / 2, 8), "plane");
    Check(heif_image_add_plane(image.get(), heif_channel_Cr, bgr8.cols / 2, bgr8.rows / 2, 8), "plane");
    FillPlanes(bgr8, image.get());
    // Drops this function's hold on the pixels once they are in the planes. The memory goes only
    // if no other Mat shares it, which is why the callers move their picture in. Nothing below may
    // use bgr8.
    bgr8.release();

    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    if (nclx == nullptr)
        throw std::bad_alloc();
    // The profile must describe what FillPlanes computed: BT.601 matrix and full range. A mismatch
    // would make a decoder turn the planes back into wrong colours. Primaries and transfer curve
    // are those of sRGB.
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    Check(heif_image_set_nclx_color_profile(image.get(), nclx.get()), "colour profile");
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // The options keep only a raw pointer to the profile, so nclx has to live until the encoding
    // call has returned.
    options->output_nclx_profile = nclx.get();

    heif_image_handle* rawHandle = nullptr;
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle),
          "encoding");
    HeifPtr<heif_image_handle> handle(rawHandle);
    // The planes are no longer needed after encoding; freeing them here avoids holding them while
    // the file is written to memory.
    image.reset();
    Check(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), int(exif.size())), "Exif");
    Bytes file;
    heif_writer writer{1, AppendTo};
    Check(heif_context_write(context.get(), &writer, &file), "writing");
    return file;
}

// Reading libheif's file back: just what the layout below takes from it.
class BoxReader {
public:
    explicit BoxReader(const Bytes& file) : m_file(file) {}

    // A box's place in the file. All three positions count from the start of the file, not of the
    // parent box, and end is one past the last byte.
    struct Box {
        std::string type;
        std::size_t start = 0;
        std::size_t payload = 0; // where the payload begins
        std::size_t end = 0;
    };

    // The boxes that follow each other from `from` to `to`.
    std::vector<Box> Children(std::size_t from, std::size_t to) const {
        // Walks from box to box by their sizes. Fewer than 8 bytes left over at the end can't hold
        // a header and are ignored.
        std::vector<Box> boxes;
        std::size_t at = from;
        while (at + 8 <= to) {
            Box box;
            box.start = at;
            uint64_t size = U32(at);
            box.type.assign(reinterpret_cast<const char*>(m_file.data() + at + 4), 4);
            box.payload = at + 8;
            // A size field of 1 means that the real size follows the type as a 64-bit number, so
            // the payload starts at 16 instead of 8. A size of 0 means that the box runs to the
            // end of its surroundings.
            if (size == 1) {
                Need(at + 16 <= to);
                size = uint64_t(U32(at + 8)) << 32 | U32(at + 12);
                box.payload = at + 16;
            } else if (size == 0) {
                size = to - at;
            }
            // A box must cover at least its own header and stay within its parent. The lower bound
            // also makes each step advance by 8 bytes or more, so the loop ends on any input.
            Need(size >= box.payload - at && size <= to - at);
            box.end = at + std::size_t(size);
            boxes.push_back(box);
            at = box.end;
        }
        return boxes;
    }

    // Returns the first box of the type, as a reference into the vector passed in; that vector
    // must outlive the result. A missing box throws, so callers need no test.
    const Box& Find(const std::vector<Box>& boxes, const char* type) const {
        for (const Box& box : boxes)
            if (box.type == type)
                return box;
        throw std::runtime_error(std::string("HEIF without ") + type);
    }

    // The wider reads are all built from this one, so its bounds test covers them too. Numbers are
    // big-endian.
    uint32_t U8(std::size_t at) const {
        Need(at < m_file.size());
        return m_file[at];
    }
    uint32_t U16(std::size_t at) const { return U8(at) << 8 | U8(at + 1); }
    uint32_t U32(std::size_t at) const { return U16(at) << 16 | U16(at + 2); }
    // A number of 0, 4 or 8 bytes.
    uint64_t Sized(std::size_t at, unsigned bytes) const {
        // A width of 0 stands for a field that is absent and reads as 0, as with an iloc box
        // without base offsets. Other widths are refused.
        Need(bytes == 0 || bytes == 4 || bytes == 8);
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i)
            v = v << 8 | U8(at + i);
        return v;
    }
    const Bytes& File() const { return m_file; }

    static void Need(bool condition) {
        if (!condition)
            throw std::runtime_error("unexpected HEIF layout");
    }

private:
    // Only a reference: the file's bytes must outlive the reader.
    const Bytes& m_file;
};

struct Extent {
    uint64_t offset;
    uint64_t length;
};

// What is kept of libheif's file. These are copies, so the file itself can go once TakeParts
// returns.
struct LibheifParts {
    Bytes picture; // the coded picture
    Bytes exif;    // the Exif item, as stored
    Bytes hvcC;    // whole property boxes
    Bytes colr;
};

// Finds the primary item's id, maps item types to ids and ids to extents, then copies out the data
// and the primary item's properties. A layout it doesn't expect ends in an exception.
LibheifParts TakeParts(const Bytes& file) {
    const BoxReader r(file);
    const auto top = r.Children(0, file.size());
    const auto& meta = r.Find(top, "meta");
    // meta is a full box: 4 bytes of version and flags come before its children. The plain
    // containers iprp and ipco below have none, so their children start at the payload itself.
    const auto items = r.Children(meta.payload + 4, meta.end);

    const auto& pitm = r.Find(items, "pitm");
    // Version 0 stores the id in 16 bits, later versions in 32. The same kind of choice by version
    // recurs for the iinf, infe, iloc and ipma boxes below.
    const uint32_t primary = r.U8(pitm.payload) == 0 ? r.U16(pitm.payload + 4) : r.U32(pitm.payload + 4);

    // Item types.
    const auto& iinf = r.Find(items, "iinf");
    const std::size_t entriesAt = iinf.payload + 4 + (r.U8(iinf.payload) == 0 ? 2 : 4);
    std::map<std::string, uint32_t> itemOfType;
    for (const auto& infe : r.Children(entriesAt, iinf.end)) {
        const uint32_t version = r.U8(infe.payload);
        // Entries before version 2 have no four-character item type, so there is nothing to look
        // up in them.
        if (infe.type != "infe" || version < 2)
            continue;
        const uint32_t id = version == 2 ? r.U16(infe.payload + 4) : r.U32(infe.payload + 4);
        // The type comes after version and flags (4 bytes), the id (2 or 4) and the protection
        // index (2): at payload + 8 for version 2, at payload + 10 otherwise.
        const std::size_t typeAt = infe.payload + 4 + (version == 2 ? 2 : 4) + 2;
        BoxReader::Need(typeAt + 4 <= infe.end);
        // emplace keeps the first item of a type; later ones with the same type don't replace it.
        itemOfType.emplace(std::string(reinterpret_cast<const char*>(file.data() + typeAt), 4), id);
    }

    // Item locations (file offsets only).
    const auto& iloc = r.Find(items, "iloc");
    const uint32_t version = r.U8(iloc.payload);
    std::size_t at = iloc.payload + 4;
    // Two field widths share a byte, one in each half: 0x44 means 4-byte offsets and 4-byte
    // lengths. The index width exists only from version 1 on.
    const unsigned offsetSize = r.U8(at) >> 4, lengthSize = r.U8(at) & 15;
    const unsigned baseSize = r.U8(at + 1) >> 4, indexSize = version >= 1 ? r.U8(at + 1) & 15 : 0;
    at += 2;
    const uint32_t count = version < 2 ? r.U16(at) : r.U32(at);
    at += version < 2 ? 2 : 4;
    std::map<uint32_t, std::vector<Extent>> extents;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = version < 2 ? r.U16(at) : r.U32(at);
        at += version < 2 ? 2 : 4;
        if (version >= 1) {
            // The low four bits are the construction method. 0 means offsets into the file; the
            // other methods count from elsewhere, and reading them as file offsets would copy the
            // wrong bytes.
            BoxReader::Need((r.U16(at) & 15) == 0);
            at += 2;
        }
        at += 2; // data reference
        const uint64_t base = r.Sized(at, baseSize);
        at += baseSize;
        const uint32_t n = r.U16(at);
        at += 2;
        for (uint32_t e = 0; e < n; ++e) {
            // The extent index, if there is one, precedes the offset and isn't needed for file
            // offsets.
            at += indexSize;
            const uint64_t offset = r.Sized(at, offsetSize);
            const uint64_t length = r.Sized(at + offsetSize, lengthSize);
            at += offsetSize + lengthSize;
            extents[id].push_back({base + offset, length});
        }
    }
    // Joins an item's extents in their order. The offset is compared with the file size first, so
    // that the subtraction in the length test can't wrap around. An extent of length 0 is refused.
    const auto data = [&](uint32_t id) {
        Bytes bytes;
        const auto found = extents.find(id);
        BoxReader::Need(found != extents.end());
        for (const Extent& e : found->second) {
            BoxReader::Need(e.length > 0 && e.offset <= file.size() && e.length <= file.size() - e.offset);
            bytes.insert(bytes.end(), file.begin() + std::ptrdiff_t(e.offset),
                         file.begin() + std::ptrdiff_t(e.offset + e.length));
        }
        return bytes;
    };

    LibheifParts parts;
    parts.picture = data(primary);
    const auto exif = itemOfType.find("Exif");
    BoxReader::Need(exif != itemOfType.end());
    parts.exif = data(exif->second);

    // The primary item's codec configuration and colour information.
    const auto& iprp = r.Find(items, "iprp");
    const auto properties = r.Children(iprp.payload, iprp.end);
    const auto ipcoChildren = r.Children(r.Find(properties, "ipco").payload, r.Find(properties, "ipco").end);
    const auto& ipma = r.Find(properties, "ipma");
    const uint32_t ipmaVersion = r.U8(ipma.payload);
    // The lowest flag bit widens each property index from 7 to 15 bits. The top bit of either form
    // marks the property as essential and is masked off below.
    const bool wideIndex = (r.U8(ipma.payload + 3) & 1) != 0;
    at = ipma.payload + 4;
    const uint32_t entries = r.U32(at);
    at += 4;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t id = ipmaVersion < 1 ? r.U16(at) : r.U32(at);
        at += ipmaVersion < 1 ? 2 : 4;
        const uint32_t n = r.U8(at++);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t index = wideIndex ? r.U16(at) & 0x7FFF : r.U8(at) & 0x7F;
            at += wideIndex ? 2 : 1;
            // Entries of other items must still be read to the end to reach the next one, so they
            // are skipped only after the position has moved on. Indices count from 1, and 0 names
            // no property: 0x81 gives index 1, which is ipcoChildren[0].
            if (id != primary || index == 0 || index > ipcoChildren.size())
                continue;
            const auto& box = ipcoChildren[index - 1];
            Bytes* target = box.type == "hvcC" ? &parts.hvcC : box.type == "colr" ? &parts.colr : nullptr;
            if (target != nullptr)
                target->assign(file.begin() + std::ptrdiff_t(box.start),
                               file.begin() + std::ptrdiff_t(box.end));
        }
    }
    // The coded picture can't be decoded without its hvcC box, so that one is required. colr may
    // stay empty, and the writers allow for that.
    BoxReader::Need(!parts.hvcC.empty());
    return parts;
}

// Writes boxes, with their sizes filled in when they close.
class BoxWriter {
public:
    // Writes a size of 0 as a placeholder and remembers where it stands. Open boxes form a stack,
    // so each Begin or BeginFull needs its own End, and End closes the innermost box.
    void Begin(const char* type) {
        m_open.push_back(m_bytes.size());
        U32(0);
        Type(type);
    }
    // A full box: after the header come one byte of version and 24 bits of flags, split here into
    // 8 and 16.
    void BeginFull(const char* type, uint8_t version, uint32_t flags = 0) {
        Begin(type);
        U8(version);
        U8(uint8_t(flags >> 16));
        U16(uint16_t(flags));
    }
    void End() {
        const std::size_t start = m_open.back();
        m_open.pop_back();
        // The size counts from the placeholder itself, so it includes the 8 bytes of header: a box
        // with a 4-byte payload gets 12.
        Patch32(start, uint32_t(m_bytes.size() - start));
    }
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    // Copies exactly four characters, so the string must have at least that many.
    void Type(const char* type) { m_bytes.insert(m_bytes.end(), type, type + 4); }
    void Append(const Bytes& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void Patch32(std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + std::size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
    std::size_t Size() const { return m_bytes.size(); }
    // Moves the bytes out, so Size has to be asked before, as the callers do when they work out
    // offsets.
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
    std::vector<std::size_t> m_open;
};

// A "mime" item also names its content type.
void ItemInfo(BoxWriter& w, uint32_t id, const char* type, const char* name,
              const char* contentType = nullptr) {
    w.BeginFull("infe", 2);
    w.U16(uint16_t(id));
    // The protection index: 0 for an item that isn't protected.
    w.U16(0);
    w.Type(type);
    for (const char* text : {name, contentType}) {
        if (text == nullptr)
            continue;
        // Strings end with a zero byte, and an empty name still takes that one byte. A null
        // content type writes nothing at all.
        for (const char* c = text; *c != '\0'; ++c)
            w.U8(uint8_t(*c));
        w.U8(0);
    }
    w.End();
}

// One reference from item `from` to a single item `to`, with 16-bit ids as the version 0 iref box
// around it requires.
void Reference(BoxWriter& w, const char* type, uint32_t from, uint32_t to) {
    w.Begin(type);
    w.U16(uint16_t(from));
    w.U16(1);
    w.U16(uint16_t(to));
    w.End();
}

// One iloc entry, in the field widths BeginMeta announces. It takes 14 bytes whatever the values,
// and so the meta box keeps its size when the real offsets replace the trial ones.
void ItemLocation(BoxWriter& w, uint32_t id, uint32_t offset, std::size_t length) {
    w.U16(uint16_t(id));
    w.U16(0); // this file
    w.U16(1); // one extent
    w.U32(offset);
    w.U32(uint32_t(length));
}

void ImageSpatialExtents(BoxWriter& w, cv::Size size) {
    w.BeginFull("ispe", 0);
    w.U32(uint32_t(size.width));
    w.U32(uint32_t(size.height));
    w.End();
}

} // namespace

// Rounds each side down to even, for the 4:2:0 chroma, and up to at least 64: 101 x 75 becomes 100
// x 74, and 50 x 33 becomes 64 x 64.
cv::Size HeifSizeOf(cv::Size picture) {
    return {std::max(kSmallestSide, picture.width & ~1), std::max(kSmallestSide, picture.height & ~1)};
}

// The irot box counts quarter turns anticlockwise. Exif orientation 6 asks for one turn clockwise,
// which is three the other way; 8 is one turn and 3 is two. Any other value gives no turn.
int QuarterTurnsOf(int orientation) {
    switch (orientation) {
    case 3:
        return 2;
    case 6:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

namespace {

// The picture framed to its HEIF size (see HeifSizeOf), coded by libheif with its Exif.
LibheifParts CodedPicture(cv::Mat bgr8, int quality, const ImageMetadata& metadata, cv::Size& size) {
    // Small sides are padded on the right and bottom by repeating the edge pixels, odd ones lose
    // their last column or row. A 50 x 101 picture gets 14 more columns and loses one row, for 64
    // x 100. The caller receives this size, not the one it passed in.
    size = HeifSizeOf(bgr8.size());
    if (bgr8.cols < size.width || bgr8.rows < size.height)
        cv::copyMakeBorder(bgr8, bgr8, 0, std::max(0, size.height - bgr8.rows), 0,
                           std::max(0, size.width - bgr8.cols), cv::BORDER_REPLICATE);
    // framed is a view that shares the pixels. With bgr8 released and framed moved on,
    // EncodeWithLibheif can let go of them as soon as its planes are filled.
    cv::Mat framed = bgr8(cv::Rect({0, 0}, size));
    bgr8.release();
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = ExifTiff(metadata, size, {});
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    return TakeParts(EncodeWithLibheif(std::move(framed), quality, exif));
}

// Opens the meta box: its handler, the primary item, and the item locations of `located` items,
// which the caller writes and closes.
void BeginMeta(BoxWriter& w, uint32_t primary, uint16_t located) {
    // Leaves two boxes open, meta and inside it iloc. The caller writes exactly `located`
    // ItemLocation entries, calls End once for iloc, adds the other boxes and calls End again for
    // meta.
    w.BeginFull("meta", 0);
    w.BeginFull("hdlr", 0);
    w.U32(0);
    w.Type("pict");
    for (int i = 0; i < 3; ++i)
        w.U32(0);
    w.U8(0);
    w.End();
    w.BeginFull("pitm", 0);
    w.U16(uint16_t(primary));
    w.End();
    w.BeginFull("iloc", 0);
    w.U8(0x44); // 4-byte offsets and lengths
    w.U8(0x00); // no base offset
    w.U16(located);
}

BoxWriter FileType() {
    BoxWriter ftyp;
    ftyp.Begin("ftyp");
    ftyp.Type("heic");
    ftyp.U32(0);
    ftyp.Type("mif1");
    ftyp.Type("heic");
    ftyp.End();
    return ftyp;
}

} // namespace

// Writes the full camera file with four items: the picture, its Exif, the inner JPEG as a
// thumbnail, and the XMP packet. The picture isn't turned in its pixels; an irot property states
// the rotation.
Bytes HeifFile(cv::Mat bgr8, int quality, const ImageMetadata& metadata, const Bytes& innerJpeg,
               cv::Size innerSize) {
    cv::Size size;
    LibheifParts parts = CodedPicture(std::move(bgr8), quality, metadata, size);
    if (metadata.colourSpace != ColourSpace::sRGB)
        parts.colr.clear(); // libheif's colour information names sRGB primaries

    BoxWriter ftyp = FileType();
    // Always there, so that the file can be rated later in place.
    const std::string xmpText = XmpPacket(std::max(0, metadata.shot.rating));
    const Bytes xmp(xmpText.begin(), xmpText.end());

    // The item data follow the meta box in one mdat: picture, Exif, inner JPEG, XMP.
    const auto meta = [&](uint32_t dataAt) {
        // Writes the meta box for item data that begin at dataAt. Each offset is the sum of the
        // lengths before it, so this order must match the order in which mdat is filled below.
        BoxWriter w;
        BeginMeta(w, kPictureItem, 4);
        ItemLocation(w, kPictureItem, dataAt, parts.picture.size());
        ItemLocation(w, kExifItem, dataAt + uint32_t(parts.picture.size()), parts.exif.size());
        ItemLocation(w, kJpegItem, dataAt + uint32_t(parts.picture.size() + parts.exif.size()),
                     innerJpeg.size());
        ItemLocation(w, kXmpItem,
                     dataAt + uint32_t(parts.picture.size() + parts.exif.size() + innerJpeg.size()),
                     xmp.size());
        w.End();
        w.BeginFull("iinf", 0);
        w.U16(4);
        ItemInfo(w, kPictureItem, "hvc1", "");
        ItemInfo(w, kExifItem, "Exif", "");
        ItemInfo(w, kJpegItem, "jpeg", "");
        ItemInfo(w, kXmpItem, "mime", "", "application/rdf+xml");
        w.End();
        w.BeginFull("iref", 0);
        // References run from the describing item to the described one: Exif and XMP describe the
        // picture, and the JPEG is its thumbnail.
        Reference(w, "cdsc", kExifItem, kPictureItem);
        Reference(w, "thmb", kJpegItem, kPictureItem);
        Reference(w, "cdsc", kXmpItem, kPictureItem);
        w.End();
        w.Begin("iprp");
        w.Begin("ipco");
        // The numbers beside these lines are the 1-based positions that the ipma box refers to. A
        // property added in between shifts the later ones; colr is last because it may be missing.
        w.Append(parts.hvcC);   // 1
        w.BeginFull("pixi", 0); // 2
        w.U8(3);
        for (int c = 0; c < 3; ++c)
            w.U8(8);
        w.End();
        ImageSpatialExtents(w, size); // 3
        w.Begin("irot");              // 4
        w.U8(uint8_t(QuarterTurnsOf(metadata.shot.orientation)));
        w.End();
        ImageSpatialExtents(w, innerSize); // 5
        if (!parts.colr.empty())
            w.Append(parts.colr); // 6
        w.End();
        w.BeginFull("ipma", 0);
        w.U32(2);
        w.U16(kPictureItem);
        // The number of associations that follow, which must agree with the bytes written: hvcC,
        // pixi, ispe and irot, plus colr when there is one.
        w.U8(parts.colr.empty() ? 4 : 5);
        w.U8(0x80 | 1); // hvcC, essential
        w.U8(2);
        w.U8(3);
        w.U8(0x80 | 4); // irot, essential
        if (!parts.colr.empty())
            w.U8(6);
        w.U16(kJpegItem);
        w.U8(1);
        w.U8(5);
        w.End();
        w.End();
        w.End();
        return w.Take();
    };
    // A trial run with offset 0, only for its size. The data start after ftyp, meta and the 8-byte
    // mdat header: with 24 bytes of ftyp and a meta box of 500, at 532.
    const std::size_t metaSize = meta(0).size();
    const uint64_t dataAt = ftyp.Size() + metaSize + 8;
    const uint64_t dataSize = parts.picture.size() + parts.exif.size() + innerJpeg.size() + xmp.size();
    // Offsets and the mdat size are 32-bit numbers. The sum is taken in 64 bits and tested before
    // the real meta box is built, as the casts there would cut off larger values.
    if (dataAt + dataSize > UINT32_MAX)
        throw std::runtime_error("picture too large for a HEIF");

    BoxWriter file;
    file.Append(ftyp.Take());
    file.Append(meta(uint32_t(dataAt)));
    file.Begin("mdat");
    file.Append(parts.picture);
    file.Append(parts.exif);
    file.Append(innerJpeg);
    file.Append(xmp);
    file.End();
    return file.Take();
}

namespace {

// The file: its type, the meta box `meta` makes for item data at the offset given, then one mdat
// of the data in order.
template <class Meta> Bytes Assembled(const Meta& meta, std::initializer_list<const Bytes*> data) {
    BoxWriter ftyp = FileType();
    const uint32_t dataAt = uint32_t(ftyp.Size() + meta(0).size() + 8);
    BoxWriter file;
    file.Append(ftyp.Take());
    file.Append(meta(dataAt));
    file.Begin("mdat");
    for (const Bytes* bytes : data)
        file.Append(*bytes);
    file.End();
    return file.Take();
}

// A file whose primary item 1 is a derived image (`type`, with its data `payload`) made of
// `references` uses of the coded item 2, which states `part` as its size. Item 1 states `claimed`,
// or no size at all.
Bytes DerivedFile(const LibheifParts& parts, const char* type, const Bytes& payload, int references,
                  std::optional<cv::Size> claimed, cv::Size part) {
    constexpr uint32_t kDerivedItem = 1;
    constexpr uint32_t kPartItem = 2;
    const auto meta = [&](uint32_t dataAt) {
        BoxWriter w;
        BeginMeta(w, kDerivedItem, 2);
        ItemLocation(w, kDerivedItem, dataAt, payload.size());
        ItemLocation(w, kPartItem, dataAt + uint32_t(payload.size()), parts.picture.size());
        w.End();
        w.BeginFull("iinf", 0);
        w.U16(2);
        ItemInfo(w, kDerivedItem, type, "");
        ItemInfo(w, kPartItem, "hvc1", "");
        w.End();
        w.BeginFull("iref", 0);
        w.Begin("dimg");
        w.U16(kDerivedItem);
        w.U16(uint16_t(references));
        for (int i = 0; i < references; ++i)
            w.U16(kPartItem);
        w.End();
        w.End();
        w.Begin("iprp");
        w.Begin("ipco");
        w.Append(parts.hvcC);                           // 1
        // Written even without a claim so that the part's size stays at position 3, which the
        // associations below name as a constant.
        ImageSpatialExtents(w, claimed.value_or(part)); // 2: unused without a claim
        ImageSpatialExtents(w, part);                   // 3
        w.End();
        w.BeginFull("ipma", 0);
        w.U32(2);
        w.U16(kDerivedItem);
        w.U8(claimed ? 1 : 0);
        if (claimed)
            w.U8(2);
        w.U16(kPartItem);
        w.U8(2);
        w.U8(0x80 | 1);
        w.U8(3);
        w.End();
        w.End();
        w.End();
        return w.Take();
    };
    return Assembled(meta, {&payload, &parts.picture});
}

// Appends a 32-bit number with its highest byte first, for the payloads of derived images.
void Put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

} // namespace

// Makes a grid image of `size` from one coded picture used in every cell. `claimed` is the size
// the grid item states: none leaves it out, an empty size stands for the true one, and any other
// is written as given, even if it contradicts the grid.
Bytes HeifGridFile(cv::Mat bgr8, int quality, cv::Size size, cv::Size cells,
                   std::optional<cv::Size> claimed) {
    if (size.width <= 0 || size.height <= 0 || cells.width < 1 || cells.width > 256 || cells.height < 1 ||
        cells.height > 256)
        throw std::runtime_error("no such grid");
    cv::Size coded;
    const LibheifParts parts = CodedPicture(std::move(bgr8), quality, ImageMetadata{}, coded);
    // Rounds up so that the cells cover the whole output: 1000 pixels in 3 columns give cells of
    // 334, together 1002.
    const cv::Size cell((size.width + cells.width - 1) / cells.width,
                        (size.height + cells.height - 1) / cells.height);
    // Version 0, 32-bit output size.
    Bytes grid = {0, 1, uint8_t(cells.height - 1), uint8_t(cells.width - 1)};
    Put32(grid, uint32_t(size.width));
    Put32(grid, uint32_t(size.height));
    if (claimed && claimed->empty())
        claimed = size;
    // Each cell states its own size, whatever the coded picture's.
    return DerivedFile(parts, "grid", grid, cells.width * cells.height, claimed, cell);
}

// Makes an overlay image with the coded picture as its single layer. `claimed` works as in
// HeifGridFile, with the canvas as the true size. Unlike there, the part states the size it was
// really coded with.
Bytes HeifOverlayFile(cv::Mat bgr8, int quality, cv::Size canvas, std::optional<cv::Size> claimed) {
    if (canvas.width <= 0 || canvas.height <= 0)
        throw std::runtime_error("no such overlay");
    cv::Size coded;
    const LibheifParts parts = CodedPicture(std::move(bgr8), quality, ImageMetadata{}, coded);
    // Version 0, 32-bit fields: the fill colour (opaque black), the canvas, the one layer at 0, 0.
    Bytes overlay = {0, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    Put32(overlay, uint32_t(canvas.width));
    Put32(overlay, uint32_t(canvas.height));
    Put32(overlay, 0);
    Put32(overlay, 0);
    if (claimed && claimed->empty())
        claimed = canvas;
    return DerivedFile(parts, "iovl", overlay, 1, claimed, coded);
}

// Gives the coded picture without a file around it. The first member is the whole hvcC box with
// its header, and the size is the coded one, which may differ from the input's.
HeifCodedPicture HeifCodePicture(cv::Mat bgr8, int quality) {
    cv::Size size;
    LibheifParts parts = CodedPicture(std::move(bgr8), quality, ImageMetadata{}, size);
    return {std::move(parts.hvcC), std::move(parts.picture), size};
}

// Makes a file with the coded picture as its only item, without Exif or references. `claimed`
// follows the same rule as in HeifGridFile, an empty size standing for the coded one.
Bytes HeifCodedFile(cv::Mat bgr8, int quality, std::optional<cv::Size> claimed) {
    cv::Size coded;
    const LibheifParts parts = CodedPicture(std::move(bgr8), quality, ImageMetadata{}, coded);
    if (claimed && claimed->empty())
        claimed = coded;
    constexpr uint32_t kItem = 1;
    const auto meta = [&](uint32_t dataAt) {
        BoxWriter w;
        BeginMeta(w, kItem, 1);
        ItemLocation(w, kItem, dataAt, parts.picture.size());
        w.End();
        w.BeginFull("iinf", 0);
        w.U16(1);
        ItemInfo(w, kItem, "hvc1", "");
        w.End();
        w.Begin("iprp");
        w.Begin("ipco");
        w.Append(parts.hvcC); // 1
        if (claimed)
            ImageSpatialExtents(w, *claimed); // 2
        w.End();
        w.BeginFull("ipma", 0);
        w.U32(1);
        w.U16(kItem);
        // The size property exists only with a claim, so the count and the index 2 below depend on
        // the same condition as the box itself.
        w.U8(claimed ? 2 : 1);
        w.U8(0x80 | 1);
        if (claimed)
            w.U8(2);
        w.End();
        w.End();
        w.End();
        return w.Take();
    };
    return Assembled(meta, {&parts.picture});
}

} // namespace camsim
