/*
 * Builds JPEG marker segments and walks them by their length fields. ExifSegment and XmpSegment
 * put an identifier before their data and leave the framing to Segment, and SpliceAfterSoi places
 * finished segments in an encoded JPEG. SegmentFields reports positions relative to the start of
 * the JPEG.
 */
#include "JpegSegments.h"

namespace rawgen {

Bytes Segment(uint8_t marker, const Bytes& payload) {
    ByteWriter w(true);
    // The length counts its own two bytes but not the marker; being 16 bits wide, it limits the
    // payload to 65533 bytes.
    w.U8(0xFF).U8(marker).U16(uint16_t(payload.size() + 2)).Append(payload);
    return w.Take();
}

Bytes ExifSegment(const Bytes& tiff) {
    ByteWriter payload;
    payload.Text(std::string_view("Exif\0\0", 6)).Append(tiff);
    return Segment(0xE1, payload.Data());
}

Bytes XmpSegment(std::string_view xmp) {
    ByteWriter payload;
    payload.Text(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)).Text(xmp);
    return Segment(0xE1, payload.Data());
}

Bytes SpliceAfterSoi(const Bytes& jpeg, const std::vector<Bytes>& segments, bool dropApp0) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return {};
    }
    Bytes out = {0xFF, 0xD8};
    for (const Bytes& s : segments) {
        out.insert(out.end(), s.begin(), s.end());
    }
    size_t pos = 2;
    while (dropApp0 && pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xE0) {
        // The 2 stands for the marker, which the length leaves out: a length of 16 moves pos by
        // 18.
        pos += 2 + ByteWriter::Get16(jpeg.data() + pos + 2, true);
    }
    out.insert(out.end(), jpeg.begin() + long(std::min(pos, jpeg.size())), jpeg.end());
    return out;
}

std::vector<Field> SegmentFields(const Bytes& jpeg) {
    std::vector<Field> fields;
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const uint8_t marker = jpeg[pos + 1];
        char what[32];
        std::snprintf(what, sizeof what, "segment FF%02X length", marker);
        fields.push_back({pos + 2, 2, true, what});
        // Entropy-coded data follows the SOS header, so the chain of lengths ends here.
        if (marker == 0xDA) {
            break;
        }
        pos += 2 + ByteWriter::Get16(jpeg.data() + pos + 2, true);
    }
    return fields;
}

} // namespace rawgen
