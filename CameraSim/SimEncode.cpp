/*
 * Encodes BGR pictures as JPEG and TIFF files with their Exif data, XMP rating and thumbnail.
 * ExifJpeg compresses the picture first and then splices the metadata segments in behind the start
 * marker, while TiffFile computes the whole layout itself and writes uncompressed strips. Both
 * take the description of the shot from the same helpers, so the two formats agree. Encoding
 * failures are thrown as exceptions; no partial file is returned.
 */
#include "SimEncode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ByteWriter.h"
#include "JpegSegments.h"
#include "TiffBuilder.h"

namespace camsim {

namespace {

// Exif text fields and their longest text (the count less the terminating NUL).
constexpr std::size_t kMakeLength = 31;
constexpr std::size_t kSoftwareLength = 63;
// Nineteen characters of "YYYY:MM:DD HH:MM:SS" and the terminating NUL.
constexpr uint32_t kDateCount = 20;
// "Unknown" in a date field: blanks with the separators.
constexpr const char* kUnknownDate = "    :  :     :  :  ";

constexpr int kThumbnailQuality = 80;
// The size a TIFF strip aims at, 1 MiB.
constexpr std::size_t kStripBytes = 1 << 20;

std::string Cut(const std::string& text, std::size_t length) {
    return text.substr(0, std::min(text.size(), length));
}

std::string DateOrUnknown(const std::string& date) {
    // Only the length is checked. Text of another length would not fit the fixed count, so the
    // blank date replaces it.
    return date.size() == kDateCount - 1 ? date : kUnknownDate;
}

// The Exif IFD. A JPEG's carries the components and the DCF interoperability index of its colour
// space (R98 sRGB, R03 Adobe RGB); an uncompressed TIFF's has neither.
rawgen::Ifd ExifIfd(const ImageMetadata& metadata, cv::Size picture, bool jpeg) {
    // Without an original date the general one is used, and the same text then serves both date
    // tags below.
    const std::string original = DateOrUnknown(
        metadata.shot.dateTimeOriginal.empty() ? metadata.shot.dateTime : metadata.shot.dateTimeOriginal);
    const bool adobe = metadata.colourSpace == ColourSpace::AdobeRGB;
    rawgen::Ifd exif;
    const ShotFacts& shot = metadata.shot;
    for (const auto& [tag, ratio] :
         {std::pair{uint16_t(0x829A), shot.exposureTime}, std::pair{uint16_t(0x829D), shot.fNumber},
          std::pair{uint16_t(0x920A), shot.focalLength}})
        if (ratio.Known())
            exif.Rational(tag, {{ratio.num, ratio.den}});
    if (shot.iso != 0)
        exif.Short(0x8827, {shot.iso});
    exif.Undefined(0x9000, {'0', '2', '3', '0'})
        .AsciiN(0x9003, original, kDateCount)
        .AsciiN(0x9004, original, kDateCount)
        .Undefined(0xA000, {'0', '1', '0', '0'})
        .Short(0xA001, {uint16_t(adobe ? 0xFFFF : 1)}) // Adobe RGB is "uncalibrated"
        .Long(0xA002, {uint32_t(picture.width)})
        .Long(0xA003, {uint32_t(picture.height)});
    if (jpeg) {
        rawgen::Ifd interop;
        interop.Ascii(0x0001, adobe ? "R03" : "R98").Undefined(0x0002, {'0', '1', '0', '0'});
        exif.Undefined(0x9101, {1, 2, 3, 0}).Sub(0xA005, interop);
    }
    return exif;
}

// The 0th IFD's description of the shot.
void DescribeShot(rawgen::Ifd& ifd0, const ImageMetadata& metadata) {
    ifd0.Ascii(0x010F, Cut(metadata.shot.make, kMakeLength))
        .Ascii(0x0110, Cut(metadata.shot.model, kMakeLength))
        .Short(0x0112, {uint16_t(metadata.shot.orientation)})
        .Rational(0x011A, {{72, 1}})
        .Rational(0x011B, {{72, 1}})
        .Short(0x0128, {2})
        .Ascii(0x0131, Cut(metadata.shot.software, kSoftwareLength))
        .AsciiN(0x0132, DateOrUnknown(metadata.shot.dateTime), kDateCount);
}

// Image width or height: SHORT as Exif readers expect, LONG only where SHORT cannot hold it.
void Dimension(rawgen::Ifd& ifd, uint16_t tag, int value) {
    // A width of 65535 is still a SHORT; 65536 becomes a LONG.
    if (value <= 0xFFFF)
        ifd.Short(tag, {uint16_t(value)});
    else
        ifd.Long(tag, {uint32_t(value)});
}

// Interleaved RGB samples of a BGR picture, little-endian for 16 bits.
void WriteRgb(const cv::Mat& picture, unsigned char* out) {
    // The caller provides rows x columns x 3 samples of space, and the picture must have three
    // channels. Only the depth is examined here.
    const bool wide = picture.depth() == CV_16U;
    for (int y = 0; y < picture.rows; ++y) {
        if (wide) {
            // Each row is fetched by its own pointer, so padding between the rows of a Mat is not
            // written out.
            const uint16_t* p = picture.ptr<uint16_t>(y);
            for (int x = 0; x < picture.cols; ++x, p += 3, out += 6) {
                rawgen::ByteWriter::Put16(out, p[2], false);
                rawgen::ByteWriter::Put16(out + 2, p[1], false);
                rawgen::ByteWriter::Put16(out + 4, p[0], false);
            }
        } else {
            const uint8_t* p = picture.ptr<uint8_t>(y);
            for (int x = 0; x < picture.cols; ++x, p += 3, out += 3) {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        }
    }
}

} // namespace

cv::Mat To8Bit(const cv::Mat& picture16) {
    cv::Mat out;
    // The factor is 1/257, which maps the full range onto the full range: 65535 becomes 255 and
    // 32896 becomes 128.
    picture16.convertTo(out, CV_8U, 255.0 / 65535.0);
    return out;
}

cv::Mat FitWithin(const cv::Mat& picture, cv::Size box) {
    // The 1.0 keeps small pictures from being enlarged. A 6000 x 4000 picture in a 1920 x 1920 box
    // gives min(1, 0.32, 0.48) = 0.32 and so 1920 x 1280.
    const double scale = std::min({1.0, double(box.width) / picture.cols, double(box.height) / picture.rows});
    // A picture that already fits is returned as it is, sharing its pixels with the argument.
    // Writing into the result would change the original.
    if (scale >= 1.0)
        return picture;
    // A very thin picture could round to nothing: a height of 1 at scale 0.32 gives 0, which is
    // raised to 1.
    const cv::Size size(std::max(1, int(std::lround(picture.cols * scale))),
                        std::max(1, int(std::lround(picture.rows * scale))));
    cv::Mat out;
    cv::resize(picture, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

// The picture size is recorded in the Exif data, so it must be that of the image the block is
// attached to, not of the thumbnail.
Bytes ExifTiff(const ImageMetadata& metadata, cv::Size picture, const Bytes& thumbnailJpeg) {
    rawgen::Ifd ifd0;
    DescribeShot(ifd0, metadata);
    ifd0.Short(0x0213, {2}).Sub(0x8769, ExifIfd(metadata, picture, true));
    // With no thumbnail the second IFD is left out entirely.
    if (!thumbnailJpeg.empty()) {
        rawgen::Ifd ifd1;
        ifd1.Short(0x0103, {6})
            .Short(0x0112, {uint16_t(metadata.shot.orientation)})
            .Rational(0x011A, {{72, 1}})
            .Rational(0x011B, {{72, 1}})
            .Short(0x0128, {2})
            .JpegThumbnail(thumbnailJpeg);
        ifd0.Next(ifd1);
    }
    return rawgen::BuildTiff(ifd0, false).bytes;
}

std::string XmpPacket(int rating) {
    // Room for what a later writer may add without moving the data behind the packet.
    constexpr std::size_t kPadding = 2048;
    std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                         "<xmp:Rating>";
    // The clamp keeps this a single digit, so 9 is written as 5. The packet therefore has the same
    // length for every rating.
    packet += char('0' + std::clamp(rating, 0, 5));
    packet += "</xmp:Rating></rdf:Description></rdf:RDF></x:xmpmeta>\n";
    packet.append(kPadding, ' ');
    packet += "\n<?xpacket end=\"w\"?>";
    return packet;
}

Bytes PlainJpeg(const cv::Mat& bgr8, int quality) {
    Bytes encoded;
    if (!cv::imencode(".jpg", bgr8, encoded, {cv::IMWRITE_JPEG_QUALITY, quality}))
        throw std::runtime_error("JPEG encoding failed");
    return encoded;
}

LargeBytes ExifJpeg(const cv::Mat& bgr8, int quality, const ImageMetadata& metadata) {
    // The thumbnail has its own fixed quality, whatever the quality of the main image.
    const Bytes thumbnail = PlainJpeg(FitWithin(bgr8, kThumbnailBox), kThumbnailQuality);
    const Bytes exif = ExifTiff(metadata, bgr8.size(), thumbnail);
    std::vector<Bytes> segments = {rawgen::ExifSegment(exif)};
    // A negative rating means none is known, and no XMP segment is written; 0 is a real rating and
    // is.
    if (metadata.shot.rating >= 0)
        segments.push_back(rawgen::XmpSegment(XmpPacket(metadata.shot.rating)));
    // An empty result is how a failed splice shows, hence the check that follows.
    const Bytes jpeg = rawgen::SpliceAfterSoi(PlainJpeg(bgr8, quality), segments, true);
    if (jpeg.empty())
        throw std::runtime_error("JPEG encoding gave no image");
    return LargeBytes(jpeg.begin(), jpeg.end());
}

// The file holds, in this order, the TIFF structure, the thumbnail's samples, the embedded JPEG
// and the strips of the full picture.
LargeBytes TiffFile(const cv::Mat& picture, const ImageMetadata& metadata, const LargeBytes& embeddedJpeg) {
    const int bits = picture.depth() == CV_16U ? 16 : 8;
    const std::size_t rowBytes = std::size_t(picture.cols) * 3 * std::size_t(bits / 8);
    // A 6000 x 4000 picture in 8 bits has rows of 18000 bytes, so 58 rows fit a strip and 69
    // strips are needed. A row longer than the target still gets a strip of its own. The picture
    // needs at least one row, or the clamp's bounds would cross.
    const std::size_t rowsPerStrip = std::clamp<std::size_t>(kStripBytes / std::max<std::size_t>(1, rowBytes),
                                                             1, std::size_t(picture.rows));
    const std::size_t strips = (std::size_t(picture.rows) + rowsPerStrip - 1) / rowsPerStrip;

    cv::Mat thumbnail = FitWithin(picture, kThumbnailBox);
    if (bits == 16)
        thumbnail = To8Bit(thumbnail);
    const std::size_t thumbnailBytes = thumbnail.total() * 3;

    // The structure is laid out twice: first to learn its size, then with the offsets of what
    // follows it (thumbnail, embedded JPEG, strips).
    const auto structure = [&](uint32_t dataAt) {
        const uint32_t jpegAt = dataAt + uint32_t(thumbnailBytes);
        const uint32_t stripsAt = jpegAt + uint32_t(embeddedJpeg.size());
        std::vector<uint32_t> offsets(strips), counts(strips);
        for (std::size_t i = 0; i < strips; ++i) {
            // The last strip takes what remains: 4000 - 68 x 58 = 56 rows in the example above.
            const std::size_t rows = std::min(rowsPerStrip, std::size_t(picture.rows) - i * rowsPerStrip);
            // Strips lie back to back, so each offset follows from the full strips before it.
            offsets[i] = stripsAt + uint32_t(i * rowsPerStrip * rowBytes);
            counts[i] = uint32_t(rows * rowBytes);
        }
        rawgen::Ifd ifd1;
        ifd1.Long(0x00FE, {1}); // a reduced image
        Dimension(ifd1, 0x0100, thumbnail.cols);
        Dimension(ifd1, 0x0101, thumbnail.rows);
        ifd1.Short(0x0102, {8, 8, 8})
            .Short(0x0103, {1})
            .Short(0x0106, {2})
            .Long(0x0111, {dataAt})
            .Short(0x0112, {uint16_t(metadata.shot.orientation)})
            .Short(0x0115, {3})
            .Long(0x0116, {uint32_t(thumbnail.rows)})
            .Long(0x0117, {uint32_t(thumbnailBytes)})
            .Rational(0x011A, {{72, 1}})
            .Rational(0x011B, {{72, 1}})
            .Short(0x0128, {2});
        rawgen::Ifd ifd0;
        DescribeShot(ifd0, metadata);
        Dimension(ifd0, 0x0100, picture.cols);
        Dimension(ifd0, 0x0101, picture.rows);
        ifd0.Short(0x0102, {uint16_t(bits), uint16_t(bits), uint16_t(bits)})
            .Short(0x0103, {1})
            .Short(0x0106, {2})
            .Long(0x0111, offsets)
            .Short(0x0115, {3})
            .Long(0x0116, {uint32_t(rowsPerStrip)})
            .Long(0x0117, counts)
            .Short(0x011C, {1})
            .Sub(0x8769, ExifIfd(metadata, picture.size(), false))
            .Long(0xC4FA, {jpegAt, uint32_t(embeddedJpeg.size()), 0, 0})
            .Next(ifd1);
        if (metadata.shot.rating >= 0) {
            const std::string packet = XmpPacket(metadata.shot.rating);
            ifd0.Undefined(700, Bytes(packet.begin(), packet.end()));
        }
        return rawgen::BuildTiff(ifd0, false).bytes;
    };
    // Rounded up to an even offset, as TIFF asks of data positions: 1001 becomes 1002. Only the
    // length of this first layout is used, so its offsets counted from 0 do not matter.
    const std::size_t headerBytes = (structure(0).size() + 1) & ~std::size_t(1);
    const uint64_t total =
        headerBytes + thumbnailBytes + embeddedJpeg.size() + rowBytes * std::size_t(picture.rows);
    // TIFF offsets are 32 bits wide. The sum is made in 64 bits and checked before the real
    // layout, whose casts would otherwise wrap.
    if (total > UINT32_MAX)
        throw std::runtime_error("picture too large for a TIFF");
    const Bytes head = structure(uint32_t(headerBytes));
    // The offsets were computed for headerBytes, so a structure that grew in the second pass would
    // overlap the thumbnail.
    if (head.size() > headerBytes)
        throw std::logic_error("TIFF structure changed size");

    // Every byte is written below: the structure, its padding, then the data.
    LargeBytes file(static_cast<std::size_t>(total));
    std::memcpy(file.data(), head.data(), head.size());
    std::memset(file.data() + head.size(), 0, headerBytes - head.size());
    // The pointer must advance in the same order and by the same sizes as the offsets in the
    // structure; change one only together with the other.
    unsigned char* at = file.data() + headerBytes;
    WriteRgb(thumbnail, at);
    at += thumbnailBytes;
    std::memcpy(at, embeddedJpeg.data(), embeddedJpeg.size());
    at += embeddedJpeg.size();
    WriteRgb(picture, at);
    return file;
}

} // namespace camsim
