// File-level readers of the Exif library: JPEG marker streams, TIFF files with their embedded
// JPEG, HEIF files through the HEIF facade; the held-parse slots.
#include <algorithm>
#include <iterator>

#include "exif_local.h"

using namespace elib;

namespace {

// Numerator and denominator both all ones mark a rational as absent, so a stored 0/0 or 0/1 still
// counts as a value that was read.
constexpr ELIB_RATIONAL kNoRational{0xFFFFFFFF, 0xFFFFFFFF};
constexpr ELIB_SRATIONAL kNoSRational{0xFFFFFFFF, 0xFFFFFFFF};

// The bytes each slot's parse was read from, kept by the library itself: a rewrite touches a
// held parse only when it rewrites those bytes.
struct HeldSource {
    const uint8_t* data;
    uint64_t length;
};
// Indexed by slot number. A slot with no parse has a null data pointer, which HeldParseOf tests
// before it reports a match.
HeldSource ltHeldSource[2]{};

// Replaces a slot's two pointers and its source range together. Only the pointers are kept, so the
// work area must outlive the held parse. A null work empties the source range, and any slot other
// than 0 or 1 is ignored.
void Store(int slot, _ELIB_RD_STIL_INFO* stil, ELIB_WORK_DATA* work) {
    if (slot != 0 && slot != 1) {
        return;
    }
    (slot == 0 ? ptRdStlInfoHold : ptRdStlInfoHoldSR) = stil;
    (slot == 0 ? ptWkDataHold : ptWkDataHoldSR) = work;
    ltHeldSource[slot] = work != nullptr ? HeldSource{work->data, work->length} : HeldSource{};
}

// Prepares a read: clears the work area and sets the absent markers.
ELIB_WORK_AREA* BeginRead(void* workArea, uint64_t workSize, const uint8_t* data, uint64_t length, int keep,
                          _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_AREA* area = WorkArea(workArea, workSize);
    if (area == nullptr) {
        return nullptr;
    }
    // The zeroing has to come first: it covers the whole area and would wipe the absent markers
    // and the fields set below.
    elibRdWorkClear(area, hold);
    // The work area carries two result structures. The readers fill work.res, while stil is the
    // one that hold->stilInfo points to, so both start with the same markers.
    elibExifInfoClear(&area->work.res);
    elibExifInfoClear(&area->stil);
    area->work.data = data;
    area->work.length = length;
    area->work.keep = keep == 1;
    return area;
}

// Walks the TIFF structure whose header is at tiff (avail bytes to the end of its container) and
// checks its conformance. A TIFF file's 0th IFD must begin inside the data.
int ReadTiffStructure(const uint8_t* tiff, uint64_t avail, bool tiffFile, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    _ELIB_RD_STIL_INFO& r = w.res;
    uint8_t order = 0;
    uint32_t ifd0 = 0;
    // The header needs 8 bytes. For a TIFF file the two-byte entry count of the 0th IFD must also
    // fit, so with 100 bytes an offset of 98 passes and 99 fails.
    if (!TiffHeader(tiff, avail, &order, &ifd0) || (tiffFile && !Fits(ifd0, 2, avail))) {
        return ELIB_NG;
    }
    r.byteOrder = order;
    // Measured from the start of the whole buffer, not of the segment: an APP1 at position 2 puts
    // its TIFF header at 12, and offsets found in the IFDs are added to that.
    r.tiffBase = uint64_t(tiff - w.data);
    r.ifd0Offset = ifd0;
    if (tiffFile) {
        r.fileKind = ELIB_KIND_TIFF;
    }
    const int flags = elibRdGetIFD(tiff, hold);
    if (flags == ELIB_NG) {
        return ELIB_NG;
    }
    elibExifVersionCheck(hold);
    return flags;
}

// Walks the marker segments from just after SOI until SOS, a cut segment or the end of the data.
// Bit 0 of w.markers records an APP0 and bit 1 an Exif APP1; they decide whether the frame header
// is interpreted and what the final result is.
int ReadJpegStill(const uint8_t* data, uint64_t length, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    _ELIB_RD_STIL_INFO& r = w.res;
    if (length < 2) {
        return ELIB_NG;
    }
    Need(data, 2);
    // Only the second byte of SOI is tested, because elibRdStill comes here only when the first is
    // 0xFF.
    if (data[1] != 0xD8) {
        return ELIB_NG;
    }
    int markerResult = 0;
    int ifdFlags = 0;
    bool sos = false;
    uint64_t pos = 2;
    // Each pass reads four bytes, marker and length. The subtraction cannot wrap, since pos moves
    // on only past a segment that fits inside length.
    while (length - pos > 3) {
        Need(data + pos, 4);
        if (data[pos] != 0xFF) {
            return ELIB_NG;
        }
        const uint8_t marker = data[pos + 1];
        const uint64_t segLen = Get16(data + pos + 2, true);
        // The length field counts its own two bytes, so a smaller value cannot describe a segment.
        if (segLen < 2) {
            return ELIB_NG;
        }
        // Computed here but judged separately by each branch, because a cut APP0 or SOS is still
        // recorded while a cut Exif APP1 is not.
        const bool fits = Fits(pos + 2, segLen, length);
        if (marker == 0xE0) {
            w.markers |= 1;
            r.fileKind = ELIB_KIND_JFIF;
            r.exifVersion = 1;
            w.app0Length = uint32_t(segLen);
        } else if (marker == 0xE1 && StrEquN(data + pos + 4, length - pos - 4, "Exif")) {
            if (!fits) {
                markerResult = ELIB_RD_NO_EXIF;
                break;
            }
            w.markers |= 2;
            r.fileKind = ELIB_KIND_EXIF;
            w.app1Length = uint32_t(segLen);
            w.app1Pos = pos;
            // The TIFF header follows marker (2), length (2) and the six-byte Exif identifier,
            // hence pos + 10. The bytes left are segLen less length field and identifier: with
            // segLen 100 that is 92, ending exactly where the segment ends.
            const int f = segLen >= 8 ? ReadTiffStructure(data + pos + 10, segLen - 8, false, hold) : ELIB_NG;
            if (f == ELIB_NG) {
                return ELIB_NG;
            }
            ifdFlags |= f;
        } else if (marker == 0xC0) {
            // Only the first SOF0 is copied raw, clamped to the bytes left in the buffer. The
            // interpretation below runs for each SOF0 that follows an APP0 or Exif APP1.
            if (!r.sof0Seen) {
                r.sof0Seen = 1;
                Need(data + pos, std::min<uint64_t>(sizeof r.sof0, length - pos));
                std::memcpy(r.sof0, data + pos, std::min<uint64_t>(sizeof r.sof0, length - pos));
            }
            if (w.markers & 3) {
                if (!fits) {
                    markerResult = ELIB_RD_NO_EXIF;
                    break;
                }
                // The size passed includes the two marker bytes, which segLen leaves out.
                elibRdSOF(data + pos, segLen + 2, w.data, 0, hold);
            }
        } else if (marker == 0xDA) {
            r.sosSeen = 1;
            Need(data + pos, std::min<uint64_t>(sizeof r.sos, length - pos));
            std::memcpy(r.sos, data + pos, std::min<uint64_t>(sizeof r.sos, length - pos));
            sos = true;
            // Reaching the image data with neither APP0 nor Exif APP1 fails the read. Compressed
            // data follows SOS, so the walk ends here in either case.
            if ((w.markers & 3) == 0) {
                markerResult = ELIB_NG;
            }
            break;
        }
        // A cut segment ends the walk without an error of its own; the missing SOS then yields
        // ELIB_RD_NO_EXIF below.
        if (!fits) {
            break;
        }
        // The marker's two bytes plus the segment: from pos 2 with segLen 16 the next marker is at
        // 20.
        pos += 2 + segLen;
    }
    // Without SOS the result carries ELIB_RD_NO_EXIF even if Exif was parsed. In that case the
    // sample fields are set to fixed values, replacing anything read earlier.
    if (!sos && markerResult == 0) {
        markerResult = ELIB_RD_NO_EXIF;
        if (w.markers & 2) {
            r.samplesPerPixel = 3;
            r.bitsPerSampleKind = 1;
        }
    }
    // Has to be tested before the flags are merged, as ELIB_NG is a whole result and not a bit to
    // combine.
    if (markerResult == ELIB_NG) {
        return ELIB_NG;
    }
    int result = ifdFlags | markerResult;
    // A file with only an APP0 reads successfully but is still reported as having no Exif.
    if ((w.markers & 2) == 0) {
        result |= ELIB_RD_NO_EXIF;
    }
    return result;
}

// The end of the image data that the metadata names (strips of a TIFF, the JPEG thumbnail of an
// Exif JPEG), from the start of the buffer; 0 when none is named.
uint64_t DataEnd(const ELIB_WORK_DATA& w) {
    const _ELIB_RD_STIL_INFO& r = w.res;
    // TIFF type 3 is SHORT (two bytes) and type 4 is LONG (four bytes).
    const auto integral = [](const ELIB_VALUE_REF& ref) { return ref.type == 3 || ref.type == 4; };
    if (r.fileKind == ELIB_KIND_TIFF) {
        // Strip arrays are SHORT or LONG; of any other type they name nothing.
        const uint32_t n = integral(w.stripOffsets) && integral(w.stripCounts)
                               ? std::min(w.stripOffsets.count, w.stripCounts.count)
                               : 0;
        const bool be = r.byteOrder == 1;
        uint64_t end = 0;
        // Reads one array entry in the file's byte order. The position in the reference counts
        // from the start of the buffer, so tiffBase is not added to it.
        const auto element = [&](const ELIB_VALUE_REF& ref, uint32_t i) -> uint64_t {
            const uint8_t* p = w.data + ref.position;
            Need(ref.type == 3 ? p + 2 * uint64_t(i) : p + 4 * uint64_t(i), ref.type == 3 ? 2 : 4);
            return ref.type == 3 ? Get16(p + 2 * uint64_t(i), be) : Get32(p + 4 * uint64_t(i), be);
        };
        for (uint32_t i = 0; i < n; ++i) {
            // Strip offsets count from the TIFF header. The sum is 64-bit, so large LONG values do
            // not wrap: base 0, offset 1000 and count 500 give an end of 1500. The largest end
            // wins because strips need not be in order.
            end = std::max(end, r.tiffBase + element(w.stripOffsets, i) + element(w.stripCounts, i));
        }
        return end;
    }
    if (w.thumbIsJpeg) {
        return r.tiffBase + r.thumbOffset + r.thumbLength;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace elib {

// Turns the item pointer from the HEIF facade into an offset from data. A nonzero facade code is
// passed on unchanged, and an item that does not lie wholly inside the buffer gives -1; at is
// written only on success.
int HeifExif(const uint8_t* data, uint64_t length, uint64_t* at, uint16_t* tiffOffset, uint64_t* size) {
    const uint8_t* exif = nullptr;
    const int found = HeifExifItem(data, length, &exif, tiffOffset, size);
    if (found != 0) {
        return found;
    }
    // The pointer order is tested before the subtraction, which would otherwise give a huge
    // unsigned offset.
    if (exif == nullptr || exif < data || !Fits(uint64_t(exif - data), *size, length)) {
        return -1;
    }
    *at = uint64_t(exif - data);
    return 0;
}

// Returns the slot 0 parse if the given bytes overlap those it was read from, otherwise null. Slot
// 1 is not consulted.
ELIB_WORK_DATA* HeldParseOf(const uint8_t* data, uint64_t length) {
    const HeldSource& s = ltHeldSource[0];
    const auto a = reinterpret_cast<uintptr_t>(data);
    const auto b = reinterpret_cast<uintptr_t>(s.data);
    // Whichever range starts first must reach the start of the other. With 100 bytes held at 1000,
    // data at 1099 overlaps (99 < 100) and data at 1100 does not; 50 bytes at 900 end too early
    // (100 < 50 is false).
    const bool overlap = a < b ? b - a < length : a - b < s.length;
    return ptWkDataHold != nullptr && s.data != nullptr && data != nullptr && overlap ? ptWkDataHold
                                                                                      : nullptr;
}

// Accepts II or MM with the number 42 in the matching byte order, and reports 0 for little-endian,
// 1 for big-endian. The IFD offset is returned without a range check, and the outputs stay
// untouched on failure.
bool TiffHeader(const uint8_t* data, uint64_t avail, uint8_t* byteOrder, uint32_t* ifd0Offset) {
    if (avail < 8) {
        return false;
    }
    Need(data, 8);
    if (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0) {
        *byteOrder = 0;
    } else if (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 0x2A) {
        *byteOrder = 1;
    } else {
        return false;
    }
    *ifd0Offset = Get32(data + 4, *byteOrder == 1);
    return true;
}

// After this, hold points into the area itself and is valid only as long as the area is.
void elibRdWorkClear(ELIB_WORK_AREA* area, _ELIB_HOLD_DATA* hold) {
    std::memset(static_cast<void*>(area), 0, sizeof *area);
    *hold = {nullptr, &area->stil, &area->work};
}

// Sets the values that mean a tag was not found. Fields not named here keep what they had, which
// is zero after elibRdWorkClear. The marker differs between groups and does not always follow the
// field's width, so a test for absence must use the marker of that field.
void elibExifInfoClear(_ELIB_RD_STIL_INFO* r) {
    r->imageWidth = r->imageLength = 0xFFFFFFFF;
    r->bitsPerSampleKind = 255;
    r->samplesPerPixel = 0xFFFF;
    r->orientation = r->orientation1st = 0xFFFF;

    ELIB_EXIF_FIELDS& e = r->exif;
    e.compression = e.fNumberX10 = e.isoSpeedRatings = e.sensitivityType = 0xFFFF;
    e.meteringMode = e.focalLengthIn35mmFilm = e.colorSpace = e.exposureProgram = e.compositeImage = 0xFFFF;
    // 0x8000 is the lowest signed 16-bit number; 0xFFFF read as signed would be -1, a possible
    // value.
    e.shutterSpeedX10 = 0x8000;
    e.flash = 255;
    e.standardOutputSensitivity = e.recommendedExposureIndex = e.isoSpeed = 0xFFFFFFFF;
    e.pixelXDimension = e.pixelYDimension = 0xFFFFFFFF;
    for (ELIB_RATIONAL* q :
         {&e.exposureTime, &e.fNumber, &e.apertureValue, &e.maxApertureValue, &e.focalLength, &e.gamma}) {
        *q = kNoRational;
    }
    std::fill(std::begin(e.whitePoint), std::end(e.whitePoint), kNoRational);
    std::fill(std::begin(e.primaryChromaticities), std::end(e.primaryChromaticities), kNoRational);
    std::fill(std::begin(e.yCbCrCoefficients), std::end(e.yCbCrCoefficients), kNoRational);
    std::fill(std::begin(e.lensSpecification), std::end(e.lensSpecification), kNoRational);
    for (ELIB_SRATIONAL* q : {&e.shutterSpeedValue, &e.brightnessValue, &e.exposureBiasValue, &e.exif9405}) {
        *q = kNoSRational;
    }

    ELIB_MAKER_FIELDS& m = r->maker;
    for (uint16_t* q :
         {&m.mk1001,    &m.mk1003,    &m.mk1004,    &m.mk1005, &m.mk100E, &m.mk1022,     &m.mk1023[0],
          &m.mk1023[1], &m.mk1026,    &m.mk1010,    &m.mk102B, &m.mk1030, &m.mk1031,     &m.mk1032,
          &m.mk1033,    &m.mk1034,    &m.mk1037,    &m.mk104A, &m.mk104C, &m.mk104D,     &m.mk104E,
          &m.mk1050,    &m.mk1100,    &m.mk1101,    &m.mk1105, &m.mk1152, &m.mk1153,     &m.mk1154,
          &m.mk1210,    &m.mk1401,    &m.mk1402,    &m.mk1403, &m.mk140A, &m.mk140B,     &m.mk1420,
          &m.mk1422[0], &m.mk1422[1], &m.mk1422[2], &m.mk1423, &m.mk1425, &m.mk1427,     &m.mk1432,
          &m.mk1433,    &m.mk1435,    &m.mk1436,    &m.mk1438, &m.mk1443, &m.mk1444,     &m.mk1445,
          &m.mk4002,    &m.mk4004,    &m.mk4006,    &m.mk4008, &m.mk4510, &m.mk4510Next, &m.mk4532,
          &m.mk4537}) {
        *q = 0xFFFF;
    }
    m.mk1002 = m.mk144E = m.mk144F = 0x8000;
    // These are 64-bit fields, yet their marker is 0xFFFF; the next group uses 0xFFFFFFFF. In an
    // int64_t both are positive numbers, so comparing with -1 would not find them.
    for (int64_t* q : {&m.mk100F, &m.mk1450, &m.mk1040, &m.mk1041, &m.mk1045, &m.mk1047, &m.mk1048}) {
        *q = 0xFFFF;
    }
    for (int64_t* q : {&m.mk100A[0], &m.mk100A[1], &m.mk102D, &m.mk1044, &m.mk1046, &m.mk1049, &m.mk104B,
                       &m.mk1150, &m.mk1201, &m.mk1437}) {
        *q = 0xFFFFFFFF;
    }
    m.mk1431 = -1;
    for (uint8_t* q : {&m.mk4001, &m.mk4003, &m.mk4005, &m.mk4007, &m.mk4533, &m.mk4535}) {
        *q = 255;
    }
    for (uint32_t* q : {&m.mkB211, &m.mkB212, &m.mkB213, &m.mkB214}) {
        *q = 0xFFFFFFFF;
    }
    for (ELIB_RATIONAL* q : {&m.mk1404, &m.mk1405, &m.mk1406, &m.mk1407, &m.mk1434}) {
        *q = kNoRational;
    }
    m.mk144D = kNoSRational;

    ELIB_GPS_FIELDS& g = r->gps;
    g.altitudeRef = 255;
    g.altitude = kNoRational;
    std::fill(std::begin(g.latitude), std::end(g.latitude), kNoRational);
    std::fill(std::begin(g.longitude), std::end(g.longitude), kNoRational);
    std::fill(std::begin(g.timeStamp), std::end(g.timeStamp), kNoRational);
}

int elibRdStill(const uint8_t* data, uint64_t length, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    int result = ELIB_NG;
    if (length != 0) {
        Need(data, 1);
    }
    if (length == 0) {
        w.res.fileKind = ELIB_KIND_NONE;
    } else if (data[0] == 'I' || data[0] == 'M') {
        result = ReadTiffStructure(data, length, true, hold);
    } else if (data[0] == 0xFF) {
        result = ReadJpegStill(data, length, hold);
    } else {
        w.res.fileKind = ELIB_KIND_NONE;
    }
    // Image data named by the metadata may run past the buffer, for example an end of 1500 in 1200
    // bytes. That adds a flag, but if a cut IFD was the sole finding the read fails instead.
    // Results 1 and 9 skip the test.
    if (result != 1 && result != 9 && result != ELIB_NG && DataEnd(w) > w.length) {
        result = result == ELIB_RD_IFD_CUT ? ELIB_NG : result | ELIB_RD_THUMB_BEYOND;
    }
    // Runs for failed reads as well, so the caller's structure is processed whatever the result.
    elibGetExifInfoStil(hold);
    return result;
}

int elibRdGetInfoStillLocal(const uint8_t* buffer, void* workArea, uint64_t length, uint64_t workSize,
                            int keep, int slot) {
    _ELIB_HOLD_DATA hold{};
    if (buffer == nullptr || BeginRead(workArea, workSize, buffer, length, keep, &hold) == nullptr) {
        return ELIB_NG;
    }
    const int result = elibRdStill(buffer, length, &hold);
    // The slot is updated even when the parse returned ELIB_NG; only a null buffer or refused work
    // area leaves the previous parse in place.
    if (keep == 1) {
        Store(slot, hold.stilInfo, hold.workData);
    }
    return result;
}

} // namespace elib

extern "C" {

int elibRdGetInfoStill(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                       int keep) {
    return elibRdGetInfoStillLocal(buffer, workArea, length, workSize, keep, 0);
}

int SR_elibRdGetInfoStill(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                          int keep) {
    return elibRdGetInfoStillLocal(buffer, workArea, length, workSize, keep, 1);
}

// Reads the TIFF first and then, if keep is 1 and it names an embedded JPEG, reads that JPEG into
// the same work area. The final result holds the JPEG's metadata with the TIFF's own location
// fields put back.
int elibRdGetInfoTiff(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                      int keep) {
    const int result = elibRdGetInfoStillLocal(buffer, workArea, length, workSize, keep, 0);
    if (keep != 1 || result == ELIB_NG) {
        return result;
    }
    auto* area = static_cast<ELIB_WORK_AREA*>(workArea);
    // Copied by value because the second read clears the work area this comes from.
    const _ELIB_RD_STIL_INFO tiff = area->stil;
    if (tiff.fileKind != ELIB_KIND_TIFF || !area->work.tiffJpegSeen) {
        return result; // no embedded JPEG
    }
    const uint64_t offset = tiff.tiffBase + tiff.tiffJpeg[0];
    const uint64_t size = tiff.tiffJpeg[1];
    if (size == 0 || !Fits(offset, size, length)) {
        return ELIB_NG;
    }
    // This read also replaces slot 0, so the held source becomes the JPEG's bytes and no longer
    // the whole TIFF.
    const int embedded = elibRdGetInfoStillLocal(buffer + offset, workArea, size, workSize, 1, 0);
    // Both result copies are patched so that they agree, also when the embedded read failed.
    for (_ELIB_RD_STIL_INFO* r : {&area->stil, &area->work.res}) {
        r->tiffBase = tiff.tiffBase;
        r->ifd0Offset = tiff.ifd0Offset;
        r->byteOrder = tiff.byteOrder;
        r->fileKind = tiff.fileKind;
        std::memcpy(r->tiffJpeg, tiff.tiffJpeg, sizeof r->tiffJpeg);
    }
    return embedded;
}

int elibRdGetInfoHeif(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                      int keep) {
    _ELIB_HOLD_DATA hold{};
    if (buffer == nullptr || BeginRead(workArea, workSize, buffer, length, keep, &hold) == nullptr) {
        return ELIB_NG;
    }
    ELIB_WORK_DATA& w = *hold.workData;
    uint64_t exif = 0, size = 0;
    uint16_t tiffOffset = 0;
    const int found = HeifExif(buffer, length, &exif, &tiffOffset, &size);
    if (found != 0) {
        // Keeps the low byte only, so the -1 from HeifExif reaches the caller as 255. The slot is
        // left as it was.
        return found & 0xFF;
    }
    // The TIFF header needs 8 bytes inside the item: with a size of 100 the offset may be at most
    // 92. This also keeps the subtraction below from wrapping.
    if (!StrEquN(buffer + exif, size, "Exif") || !Fits(tiffOffset, 8, size)) {
        w.res.fileKind = ELIB_KIND_NONE;
        elibGetExifInfoStil(&hold);
        return ELIB_NG;
    }
    // The IFDs must lie inside the Exif item.
    w.length = exif + size;
    // Set here because ReadTiffStructure assigns a kind only for TIFF files.
    w.res.fileKind = ELIB_KIND_HEIF;
    int result = ReadTiffStructure(buffer + exif + tiffOffset, size - tiffOffset, false, &hold);
    if (result != ELIB_NG) {
        HeifImageInfo(buffer, length, &w.res.heif);
    }
    elibGetExifInfoStil(&hold);
    if (keep == 1) {
        // The length was narrowed above, so the held source ends with the Exif item: an item at
        // 400 of size 100 holds bytes 0 to 499, and later bytes do not count as overlapping.
        Store(0, hold.stilInfo, hold.workData);
    }
    return result;
}

int SR_elibRdGetInfoAvi(const unsigned char*, void*, uint64_t, uint64_t, int) {
    return ELIB_OK;
}

int elibRdGetHeifXmpOffsetSize(const unsigned char* buffer, uint64_t length, uint64_t* offset,
                               uint64_t* size) {
    return HeifXmpItem(buffer, length, offset, size);
}

// Direction 1 stores the caller's pointers in the slot; any other value loads the slot into hold.
// Loaded pointers are null when nothing is held, and the call still returns ELIB_OK.
int elibAccessHoldData(_ELIB_HOLD_DATA* hold, int slot, int direction) {
    if (hold == nullptr || (slot != 0 && slot != 1)) {
        return ELIB_NG;
    }
    if (direction == 1) {
        Store(slot, hold->stilInfo, hold->workData);
    } else {
        hold->allInfo = nullptr;
        hold->stilInfo = slot == 0 ? ptRdStlInfoHold : ptRdStlInfoHoldSR;
        hold->workData = slot == 0 ? ptWkDataHold : ptWkDataHoldSR;
    }
    return ELIB_OK;
}

} // extern "C"
