/*
 * Turns the bytes of a received RAW file into a linear-light picture and the facts of its shot.
 * The header leads to an embedded JPEG, whose APP1 segments supply the facts: the Exif one is read
 * through a bounds-checked TIFF view, the XMP one by a text search. The picture is tried in a
 * fixed order: the sensor mosaic, then the decoded preview converted from sRGB, then plain grey.
 * Malformed input leads to defaults or the next choice rather than an error. Nothing is kept
 * between calls, and the input buffer stays the caller's.
 */
#include "SimSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "ByteWriter.h"
#include "RawGen.h"

namespace camsim {

namespace {

// The header of a RAW file is big-endian: "ORVANTISCCD-RAW" at 0, the embedded JPEG's offset and
// length at 84 and 88.
constexpr char kRawMagic[] = "ORVANTISCCD-RAW";
constexpr std::size_t kJpegOffsetAt = 84;
constexpr std::size_t kJpegLengthAt = 88;

// The largest embedded preview the camera decodes; a header that claims more is not believed.
constexpr uint64_t kMostPreviewPixels = 100'000'000;

// The picture of a file the camera cannot read: a plain frame of 18 % grey.
constexpr int kPlainWidth = 320;
constexpr int kPlainHeight = 240;
constexpr double kPlainLevel = 0.18;

// Compares with length - at instead of adding at + count, which could wrap for a huge count taken
// from a file. With length 100 and at 10, a count of 90 fits and 91 does not. The first test must
// come first, as it keeps the subtraction from going below zero.
bool Fits(std::size_t at, std::size_t count, std::size_t length) {
    return at <= length && count <= length - at;
}

using rawgen::ByteWriter;

// The embedded JPEG of a RAW file, or nothing when the header does not name one inside the data.
std::optional<std::pair<const unsigned char*, std::size_t>> EmbeddedJpeg(const unsigned char* data,
                                                                         std::size_t length) {
    // The last field read ends at byte 92, so the length test has to precede both the memcmp and
    // the two reads. The magic is compared without its terminating zero.
    if (length < kJpegLengthAt + 4 || std::memcmp(data, kRawMagic, sizeof kRawMagic - 1) != 0)
        return std::nullopt;
    const std::size_t offset = ByteWriter::Get32(data + kJpegOffsetAt, true);
    const std::size_t size = ByteWriter::Get32(data + kJpegLengthAt, true);
    if (size < 4 || !Fits(offset, size, length))
        return std::nullopt;
    // The result points into the caller's data, so it is valid only as long as that buffer is.
    return std::make_pair(data + offset, size);
}

// One TIFF structure inside a buffer, read with bounds checks.
class TiffView {
public:
    TiffView(const unsigned char* tiff, std::size_t length) : m_tiff(tiff), m_length(length) {}
    // A structure without a header, such as a maker note: its byte order and first IFD given.
    TiffView(const unsigned char* tiff, std::size_t length, bool bigEndian, uint32_t ifd0)
        : m_tiff(tiff), m_length(length), m_bigEndian(bigEndian), m_ifd0(ifd0) {}

    // Has to succeed before Ifd0 or Walk is used on a view made without a byte order, since it
    // sets both the order and the first IFD's offset. The eight bytes it needs are the order mark
    // with its magic number and that offset.
    bool Open() {
        if (m_length < 8)
            return false;
        if (std::memcmp(m_tiff, "II*\0", 4) == 0)
            m_bigEndian = false;
        else if (std::memcmp(m_tiff, "MM\0*", 4) == 0)
            m_bigEndian = true;
        else
            return false;
        m_ifd0 = ByteWriter::Get32(m_tiff + 4, m_bigEndian);
        return true;
    }

    uint32_t Ifd0() const { return m_ifd0; }

    // Calls entry(tag, type, count, value bytes, value length) for every entry of the IFD whose
    // value lies inside the structure.
    template <typename Entry> void Walk(uint32_t ifd, Entry&& entry) const {
        // An IFD is a 2-byte count followed by 12-byte entries. If the whole table does not fit,
        // no entry is reported at all. The link to a following IFD is not followed, so a
        // thumbnail's IFD cannot overwrite the facts of the main one.
        if (!Fits(ifd, 2, m_length))
            return;
        const unsigned count = ByteWriter::Get16(m_tiff + ifd, m_bigEndian);
        if (!Fits(std::size_t(ifd) + 2, std::size_t(count) * 12, m_length))
            return;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned char* e = m_tiff + ifd + 2 + 12 * std::size_t(i);
            const uint16_t tag = ByteWriter::Get16(e, m_bigEndian);
            const uint16_t type = ByteWriter::Get16(e + 2, m_bigEndian);
            const uint32_t n = ByteWriter::Get32(e + 4, m_bigEndian);
            const std::size_t unit = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
            // Only ASCII (2), SHORT (3), LONG (4), RATIONAL (5) and UNDEFINED (7) pass, so the
            // fallback unit of 1 above serves types 2 and 7.
            if (type != 2 && type != 3 && type != 4 && type != 5 && type != 7)
                continue;
            // Multiplied in 64 bits: a count of 0x20000001 rationals would wrap to 8 bytes in 32
            // bits and then pass the bounds check.
            const uint64_t bytes = uint64_t(n) * unit;
            const unsigned char* value = e + 8;
            // A value of up to four bytes sits in the entry itself; a longer one is replaced there
            // by its offset from the start of the structure. One SHORT is inline, one RATIONAL (8
            // bytes) is not. A bad offset drops this entry only.
            if (bytes > 4) {
                const uint32_t at = ByteWriter::Get32(e + 8, m_bigEndian);
                if (!Fits(at, bytes, m_length))
                    continue;
                value = m_tiff + at;
            }
            entry(tag, type, n, value, std::size_t(bytes));
        }
    }

    // Reads the first value, for types 3 and 4. An inline SHORT fills just the first two of the
    // four bytes, so a 32-bit read of big-endian 00 06 00 00 would give 0x60000 instead of 6.
    uint32_t Number(uint16_t type, const unsigned char* value) const {
        return type == 3 ? ByteWriter::Get16(value, m_bigEndian) : ByteWriter::Get32(value, m_bigEndian);
    }

    ExifRatio Ratio(const unsigned char* value) const {
        return {ByteWriter::Get32(value, m_bigEndian), ByteWriter::Get32(value + 4, m_bigEndian)};
    }

private:
    const unsigned char* m_tiff;
    std::size_t m_length;
    bool m_bigEndian = false;
    uint32_t m_ifd0 = 0;
};

// Stops at the first zero or at the end of the value, as a file need not terminate its strings,
// then drops padding blanks: "AB  " becomes "AB".
std::string Text(const unsigned char* value, std::size_t bytes) {
    std::size_t length = 0;
    while (length < bytes && value[length] != 0)
        ++length;
    std::string text(reinterpret_cast<const char*>(value), length);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The tone styles of the monochrome saturation words; any other word is a colour shot.
long ToneStyleOfSaturation(uint32_t word) {
    switch (word) {
    case 0x300:
        return 6;
    case 0x301:
        return 8;
    case 0x302:
        return 7;
    case 0x303:
        return 9;
    case 0x310:
        return 0xA;
    case 0x500:
        return 0xC;
    case 0x501:
        return 0xE;
    case 0x502:
        return 0xD;
    case 0x503:
        return 0xF;
    default:
        return 1;
    }
}

// The maker note: "ORVANTIS", the offset of its little-endian IFD, offsets from the note's start.
long ToneStyleOfMakerNote(const unsigned char* note, std::size_t length) {
    constexpr char kSignature[] = "ORVANTIS";
    // Twelve bytes cover the 8-byte signature and the IFD offset after it. A note that fails here
    // counts as a colour shot, the same as one without the saturation tag.
    if (length < 12 || std::memcmp(note, kSignature, sizeof kSignature - 1) != 0)
        return 1;
    long style = 1;
    // The view starts at the note, so the value offsets in its entries are checked against the
    // note's own length and not the surrounding TIFF's.
    const TiffView maker(note, length, false, ByteWriter::Get32(note + 8, false));
    maker.Walk(maker.Ifd0(),
               [&](uint16_t tag, uint16_t type, uint32_t n, const unsigned char* v, std::size_t) {
                   if (tag == 0x1003 && type == 3 && n >= 1)
                       style = ToneStyleOfSaturation(maker.Number(type, v));
               });
    return style;
}

ShotFacts FactsOfTiff(const unsigned char* tiff, std::size_t length) {
    ShotFacts facts;
    TiffView view(tiff, length);
    if (!view.Open())
        return facts;
    // Only noted during the first walk and followed after it; 0 means that no Exif IFD was named.
    uint32_t exifIfd = 0;
    view.Walk(view.Ifd0(),
              [&](uint16_t tag, uint16_t type, uint32_t n, const unsigned char* v, std::size_t bytes) {
                  if (type == 2 && (tag == 0x010F || tag == 0x0110 || tag == 0x0131 || tag == 0x0132)) {
                      std::string& field = tag == 0x010F   ? facts.make
                                           : tag == 0x0110 ? facts.model
                                           : tag == 0x0131 ? facts.software
                                                           : facts.dateTime;
                      field = Text(v, bytes);
                  } else if (tag == 0x0112 && type == 3 && n >= 1) {
                      const uint32_t orientation = view.Number(type, v);
                      // The mirrored orientations 2, 4, 5 and 7 and invalid values all become 1,
                      // which keeps the field to 1, 3, 6 or 8.
                      facts.orientation =
                          orientation == 3 || orientation == 6 || orientation == 8 ? int(orientation) : 1;
                  } else if (tag == 0x8769 && type == 4 && n == 1) {
                      exifIfd = view.Number(type, v);
                  }
              });
    // The Exif IFD cannot be the 0th IFD again.
    if (exifIfd != 0 && exifIfd != view.Ifd0())
        view.Walk(exifIfd,
                  [&](uint16_t tag, uint16_t type, uint32_t n, const unsigned char* v, std::size_t bytes) {
                      if (tag == 0x9003 && type == 2)
                          facts.dateTimeOriginal = Text(v, bytes);
                      else if (tag == 0x927C && type == 7)
                          facts.toneStyle = ToneStyleOfMakerNote(v, bytes);
                      else if (tag == 0x8827 && type == 3 && n >= 1)
                          facts.iso = uint16_t(view.Number(type, v));
                      else if (type == 5 && n >= 1 && (tag == 0x829A || tag == 0x829D || tag == 0x920A))
                          (tag == 0x829A   ? facts.exposureTime
                           : tag == 0x829D ? facts.fNumber
                                           : facts.focalLength) = view.Ratio(v);
                  });
    return facts;
}

// The name an XMP APP1 segment begins with, its terminating zero included.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

// The rating of an XMP packet as the library reads it: the first xmp:Rating element or attribute,
// its first character, held to 0 to 5; -1 when the packet has none.
int XmpRating(const unsigned char* packet, std::size_t length) {
    const std::string_view text(reinterpret_cast<const char*>(packet), length);
    std::size_t found = std::string_view::npos;
    std::size_t valueAt = 0;
    for (const std::string_view name :
         {std::string_view("<xmp:Rating>"), std::string_view("xmp:Rating=\"")}) {
        const std::size_t at = text.find(name);
        // The form that starts earlier in the packet wins, whichever is searched first. npos is
        // the largest value, so a form that is absent never passes this test.
        if (at < found) {
            found = at;
            valueAt = at + name.size();
        }
    }
    if (found == std::string_view::npos || valueAt >= length)
        return -1;
    const char c = text[valueAt];
    // Just one character is looked at: "-1" gives 0 because '-' sorts before '0', "4.5" gives 4
    // and "9" gives 5.
    return c < '0' ? 0 : c > '5' ? 5 : c - '0';
}

// The frame size a JPEG's SOF segment gives, or nothing when no SOF precedes the scan.
std::optional<cv::Size> JpegFrameSize(const unsigned char* jpeg, std::size_t length) {
    if (length < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    // Starts after the two SOI bytes and goes from marker to marker, ending at SOS (0xDA), where
    // the compressed data begins.
    while (Fits(at, 4, length) && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const unsigned char marker = jpeg[at + 1];
        const std::size_t segment = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (segment < 2 || !Fits(at + 2, segment, length))
            return std::nullopt;
        // C4, C8 and CC lie in the SOF range but are not frame headers: Huffman tables, a reserved
        // code and arithmetic conditioning.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // After the length come one byte of precision, then height, then width, while cv::Size
        // takes width first. The bytes 0F A0 17 70 give 6000 x 4000. A segment of 7 bytes just
        // reaches the last one read.
        if (frame && segment >= 7)
            return cv::Size(jpeg[at + 7] << 8 | jpeg[at + 8], jpeg[at + 5] << 8 | jpeg[at + 6]);
        // The segment length counts its own two bytes but not the two of the marker.
        at += 2 + segment;
    }
    return std::nullopt;
}

// A decoded 8-bit sRGB picture (BGR) as linear light, 16 bits per channel.
SourcePicture LinearFromSRGB(const cv::Mat& bgr8) {
    // With only 256 possible inputs, the curve is computed once per value and looked up per
    // sample. Level 10 is on the straight part: 10 / 255 / 12.92 * 65535 rounds to 199; 255 maps
    // to 65535.
    std::array<uint16_t, 256> linear;
    for (int v = 0; v < 256; ++v) {
        const double s = v / 255.0;
        const double l = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        linear[std::size_t(v)] = static_cast<uint16_t>(std::lround(l * 65535));
    }
    SourcePicture picture;
    picture.data.create(bgr8.rows, bgr8.cols, CV_16UC3);
    for (int y = 0; y < bgr8.rows; ++y) {
        const uint8_t* in = bgr8.ptr<uint8_t>(y);
        uint16_t* out = picture.data.ptr<uint16_t>(y);
        for (int i = 0; i < bgr8.cols * 3; ++i)
            out[i] = linear[in[i]];
    }
    return picture;
}

SourcePicture PlainPicture() {
    SourcePicture picture;
    // 0.18 * 65535 rounds to 11796, the same in all three channels.
    const auto level = static_cast<uint16_t>(std::lround(kPlainLevel * 65535));
    picture.data = cv::Mat(kPlainHeight, kPlainWidth, CV_16UC3, cv::Scalar(level, level, level));
    return picture;
}

} // namespace

ShotFacts ReadShotFacts(const unsigned char* jpeg, std::size_t length) {
    if (length < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return {};
    ShotFacts facts;
    bool exifSeen = false;
    // Held apart from facts because the Exif branch replaces the whole structure, which would lose
    // a rating from an XMP segment that came first.
    int rating = -1;
    std::size_t at = 2;
    while (Fits(at, 4, length) && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t segment = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // A broken segment ends the walk, but what was read before it is kept.
        if (segment < 2 || !Fits(at + 2, segment, length))
            break;
        const unsigned char* payload = jpeg + at + 4;
        const std::size_t payloadLength = segment - 2;
        // The first Exif segment is the one used, even if its TIFF part proves unreadable. The
        // minimum length is the 6-byte identifier plus a TIFF header.
        if (jpeg[at + 1] == 0xE1 && !exifSeen && payloadLength >= 6 + 8 &&
            std::memcmp(payload, "Exif\0\0", 6) == 0) {
            facts = FactsOfTiff(payload + 6, payloadLength - 6);
            // XMP differs from Exif here: a packet without a rating leaves the value at -1, so a
            // later packet is still tried.
            exifSeen = true;
        } else if (jpeg[at + 1] == 0xE1 && rating < 0 && payloadLength > sizeof kXmpSignature &&
                   std::memcmp(payload, kXmpSignature, sizeof kXmpSignature) == 0) {
            rating = XmpRating(payload + sizeof kXmpSignature, payloadLength - sizeof kXmpSignature);
        }
        at += 2 + segment;
    }
    facts.rating = rating;
    return facts;
}

ShotFacts ReadRawFacts(const unsigned char* data, std::size_t length) {
    if (data == nullptr)
        return {};
    const auto preview = EmbeddedJpeg(data, length);
    return preview ? ReadShotFacts(preview->first, preview->second) : ShotFacts();
}

SentFile ReadSentFile(const unsigned char* data, std::size_t length) {
    SentFile file;
    if (data == nullptr || length == 0) {
        file.picture = PlainPicture();
        return file;
    }
    // The facts are filled before the picture is chosen, so they are returned whichever picture is
    // used.
    const auto preview = EmbeddedJpeg(data, length);
    if (preview)
        file.facts = ReadShotFacts(preview->first, preview->second);

    if (std::optional<rawgen::SensorData> sensor = rawgen::ReadSensorData(data, length)) {
        SourcePicture& picture = file.picture;
        // The samples move in before the matrix is made, because the matrix only points at their
        // memory and does not copy it. Resizing or replacing samples later would leave data
        // dangling.
        picture.samples = std::move(sensor->samples);
        picture.data = cv::Mat(int(sensor->height), int(sensor->width), CV_16UC1, picture.samples.data());
        picture.cfa = int(sensor->cfa);
        picture.black = sensor->blackLevel;
        picture.white = sensor->whiteLevel;
        // The factors are stored in units of 1/1024, so 2048 means 2.0. If any of the three is not
        // positive, all are reset to 1, as a partly replaced balance would tint the picture.
        picture.asShot = {sensor->wbRed / 1024.0, sensor->wbGreen / 1024.0, sensor->wbBlue / 1024.0};
        if (picture.asShot[0] <= 0 || picture.asShot[1] <= 0 || picture.asShot[2] <= 0)
            picture.asShot = {1, 1, 1};
        return file;
    }
    // The frame size is read from the header first, so that an oversized claim is refused before
    // the decoder allocates memory for it.
    const std::optional<cv::Size> frame =
        preview ? JpegFrameSize(preview->first, preview->second) : std::nullopt;
    const uint64_t pixels = frame ? uint64_t(frame->width) * uint64_t(frame->height) : 0;
    // 6000 x 4000 is 24 million pixels and passes; 65535 x 65535 does not. The byte length must
    // also fit the int that cv::Mat takes as its column count.
    if (pixels > 0 && pixels <= kMostPreviewPixels && preview->second <= std::size_t(INT32_MAX)) {
        const cv::Mat encoded(1, int(preview->second), CV_8UC1, const_cast<unsigned char*>(preview->first));
        // The pixels stay as stored, since the orientation is reported in the facts and rotating
        // here as well would apply it twice. IMREAD_COLOR yields the three 8-bit channels that
        // LinearFromSRGB expects.
        const cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        if (!decoded.empty()) {
            file.picture = LinearFromSRGB(decoded);
            return file;
        }
    }
    // Reached when there is no usable preview or imdecode returned an empty matrix; facts read
    // earlier still go out with the grey frame.
    file.picture = PlainPicture();
    return file;
}

} // namespace camsim
