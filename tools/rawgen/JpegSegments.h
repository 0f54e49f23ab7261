// JPEG marker segments: building APP segments and splicing them into an encoded JPEG.
#pragma once

#include <string_view>
#include <vector>

#include "TiffBuilder.h"

namespace rawgen {

// FF marker, the big-endian length (payload + 2), the payload.
Bytes Segment(uint8_t marker, const Bytes& payload);
// APP1 "Exif\0\0" followed by a TIFF structure.
Bytes ExifSegment(const Bytes& tiff);
// APP1 carrying an XMP packet.
Bytes XmpSegment(std::string_view xmp);

// Inserts segments right after SOI; drops the encoder's APP0 (JFIF) segments when asked. The
// result is empty when jpeg does not begin with SOI.
Bytes SpliceAfterSoi(const Bytes& jpeg, const std::vector<Bytes>& segments, bool dropApp0);

// The length field of every marker segment before the scan data.
std::vector<Field> SegmentFields(const Bytes& jpeg);

} // namespace rawgen
