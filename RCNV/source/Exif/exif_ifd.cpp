// The table-driven IFD reader: one IFD at a time into the generic value pools and the decoded
// fields, the walk over all IFDs of a TIFF structure, the conformance check and the field map
// into the still-information record.
#include <algorithm>
#include <iterator>
#include <cmath>

#include "exif_local.h"

using namespace elib;

namespace {

// A value of one IFD entry inside the buffer, read element by element in the file's order.
struct Val {
    // Points straight into the file buffer, either at the four value bytes of the entry itself or
    // at the place its offset names. ForEachEntry has already checked that the file's whole count
    // lies inside the data, so the readers below check against n alone.
    const uint8_t* p;
    uint32_t n; // elements available (the file's count, clamped to the row's maximum)
    // The type written in the file. It sets the width of an element and how its bytes are decoded.
    uint16_t type;
    bool be;

    uint32_t Size() const { return elibGetTypeSize(type); }

    // Integer element i; signed types are sign-extended; missing elements read 0.
    int64_t I(uint32_t i) const {
        // A short value is not an error here: a tag with one element that is asked for three gives
        // its value and then two zeros. Callers that must tell a missing element from a real zero
        // test n themselves, as DecodeShape does.
        if (i >= n) {
            return 0;
        }
        // The index is widened before the multiplication so that a large element count cannot wrap
        // a 32-bit offset.
        const uint8_t* q = p + uint64_t(i) * Size();
        switch (type) {
        case 1:
        case 2:
        case 7:
            return q[0];
        case 6:
            return int8_t(q[0]);
        case 3:
            return Get16(q, be);
        case 8:
            return int16_t(Get16(q, be));
        case 4:
            return Get32(q, be);
        case 9:
            return int32_t(Get32(q, be));
        default:
            // Rationals and any other type end here and read 0, so rational tags have to go
            // through Ru or Rs.
            return 0;
        }
    }
    // Rational element i. A missing element or a type other than 5 and 10 gives 0xFFFFFFFF in both
    // halves, which callers use as the mark for no value. The signed type 10 is accepted too, and
    // its bit pattern is returned unsigned.
    ELIB_RATIONAL Ru(uint32_t i) const {
        if (i >= n || (type != 5 && type != 10)) {
            return {0xFFFFFFFF, 0xFFFFFFFF};
        }
        const uint8_t* q = p + uint64_t(i) * 8;
        return {Get32(q, be), Get32(q + 4, be)};
    }
    // Signed rational element i, with the same mark for no value as Ru. Unsigned rationals are
    // widened to 64 bits and keep their size, while signed ones are sign-extended: the bytes FF FF
    // FF FE give 4294967294 for type 5 and -2 for type 10.
    ELIB_SRATIONAL Rs(uint32_t i) const {
        if (i >= n || (type != 5 && type != 10)) {
            return {0xFFFFFFFF, 0xFFFFFFFF};
        }
        const uint8_t* q = p + uint64_t(i) * 8;
        if (type == 5) {
            return {int64_t(Get32(q, be)), int64_t(Get32(q + 4, be))};
        }
        return {int32_t(Get32(q, be)), int32_t(Get32(q + 4, be))};
    }
    // Raw bytes into a field of size bytes, cut and NUL-terminated (texts keep embedded NULs).
    void Text(char* dst, size_t size) const {
        // One byte is held back for the terminator, so size must be at least 1. For a five-byte
        // field and an eight-byte value, four bytes are copied. Clearing the whole field first
        // leaves nothing of an earlier value behind a shorter one.
        const size_t len = std::min<uint64_t>(uint64_t(n) * Size(), size - 1);
        std::memset(dst, 0, size);
        std::memcpy(dst, p, len);
    }
    // Like Text but for binary fields: the value may fill the whole field, so the result has no
    // terminator and must not be treated as a C string. A shorter value is followed by zeros.
    void Bytes(uint8_t* dst, size_t size) const {
        const size_t len = std::min<uint64_t>(uint64_t(n) * Size(), size);
        std::memset(dst, 0, size);
        std::memcpy(dst, p, len);
    }
};

// Ten times v, rounded to the nearest integer, in 16 bits: 2.8 gives 28. The clamp comes before
// the rounding, so 7000.0 gives 65535 instead of wrapping. Negative results keep their two's
// complement pattern, so -0.5 gives -5, stored as 65531.
uint16_t RoundX10(double v) {
    return uint16_t(int32_t(std::lround(std::clamp(v * 10.0, -32768.0, 65535.0))));
}

// True when all the listed bit numbers are set in have; an empty list is true. The shifted one is
// 64 bits wide because a presence mask can use bits above 31.
bool IfdIsIn(uint64_t have, std::initializer_list<int> bits) {
    for (int b : bits) {
        if ((have & (uint64_t(1) << b)) == 0) {
            return false;
        }
    }
    return true;
}

// Turns the four version characters into a small code that grows with the version. From 0200 on
// the texts are matched exactly, while anything beginning 01 gives 2. Other text gives 1, which
// lies outside the ranges elibExifVersionCheck accepts (2, and 3 to 6). Missing characters stay
// NUL and so match none of the texts.
uint8_t ExifVersionCode(const Val& v) {
    char s[5] = {};
    for (uint32_t i = 0; i < 4 && i < v.n * v.Size(); ++i) {
        s[i] = char(v.p[i]);
    }
    if (std::memcmp(s, "0230", 4) == 0) {
        return 6;
    }
    if (std::memcmp(s, "0221", 4) == 0 || std::memcmp(s, "0220", 4) == 0) {
        return 5;
    }
    if (std::memcmp(s, "0210", 4) == 0) {
        return 4;
    }
    if (std::memcmp(s, "0200", 4) == 0) {
        return 3;
    }
    if (s[0] == '0' && s[1] == '1') {
        return 2;
    }
    return 1;
}

// The result is the 1-based place in the table, with 0 for an unknown text: "NORMAL " gives 3. The
// texts are padded to seven characters and compared with their spaces, so the order and the
// padding of the table are both part of the result.
uint8_t QualityCode(const Val& v) {
    static const char* const kTexts[] = {"Hi     ", "FINE   ", "NORMAL ", "BASIC  ", "TINY   ", "SP FINE"};
    // The comparison below reads seven bytes directly from the file buffer, so a shorter value has
    // to be turned away first.
    if (uint64_t(v.n) * v.Size() < 7) {
        return 0;
    }
    for (int i = 0; i < 6; ++i) {
        if (std::memcmp(v.p, kTexts[i], 7) == 0) {
            return uint8_t(i + 1);
        }
    }
    return 0;
}

// The image shape tags of the 0th IFD, called by Decode0th ahead of its own switch. The 1st IFD
// decodes its photometric tag separately in Decode1st, so a thumbnail does not overwrite the main
// image's shape.
void DecodeShape(_ELIB_RD_STIL_INFO& r, uint16_t tag, const Val& v) {
    switch (tag) {
    case 0x0100:
        r.imageWidth = uint32_t(v.I(0));
        break;
    case 0x0101:
        r.imageLength = uint32_t(v.I(0));
        break;
    case 0x0102:
        // Three equal samples are required: 8,8,8 gives kind 1 and 16,16,16 gives kind 2. A single
        // 8, or a mix of depths, leaves the kind as it was.
        if (v.n >= 3 && v.I(0) == 8 && v.I(1) == 8 && v.I(2) == 8) {
            r.bitsPerSampleKind = 1;
        } else if (v.n >= 3 && v.I(0) == 16 && v.I(1) == 16 && v.I(2) == 16) {
            r.bitsPerSampleKind = 2;
        }
        break;
    case 0x0106:
        // TIFF value 6 is YCbCr and 2 is RGB; they become 1 and 2, and any other value 0.
        // elibExifVersionCheck picks its list of required tags by this kind.
        r.photometricKind = v.I(0) == 6 ? 1 : v.I(0) == 2 ? 2 : 0;
        break;
    case 0x0115:
        r.samplesPerPixel = uint16_t(v.I(0));
        break;
    default:
        break;
    }
}

// TIFF defines the orientations 1 to 8. Anything else, including an empty value, becomes 0.
uint16_t OrientationOf(const Val& v) {
    const int64_t o = v.I(0);
    return o >= 1 && o <= 8 ? uint16_t(o) : 0;
}

// Where the array of a value lies in the buffer.
ELIB_VALUE_REF RefOf(const ELIB_WORK_DATA& w, const uint8_t* p, uint32_t count, uint16_t type) {
    // The position is counted from the start of the buffer, not from the TIFF header as offsets in
    // the file are. The array is not copied, so whoever reads it must apply the file's byte order
    // and the element type given here.
    return {uint64_t(p - w.data), count, type};
}

// Fills the fields of the 0th IFD. The offsets of the Exif and GPS IFDs are just noted here;
// elibRdGetIFD follows them once this IFD has been read to its end. Tags without a case are still
// in the generic pool and in the presence mask.
void Decode0th(ELIB_WORK_DATA& w, uint16_t tag, const Val& v, uint32_t fileCount) {
    _ELIB_RD_STIL_INFO& r = w.res;
    ELIB_EXIF_FIELDS& e = r.exif;
    DecodeShape(r, tag, v);
    switch (tag) {
    case 0x0103:
        e.compression = uint16_t(v.I(0));
        break;
    case 0x010F:
        v.Text(e.make, sizeof e.make);
        break;
    case 0x0110:
        v.Text(e.model, sizeof e.model);
        break;
    case 0x0111:
        // Strip arrays can be longer than the table's maximum, so the reference carries the file's
        // count and not the clamped v.n. The range check in ForEachEntry covered that full count.
        w.stripOffsets = RefOf(w, v.p, fileCount, v.type);
        break;
    case 0x0117:
        w.stripCounts = RefOf(w, v.p, fileCount, v.type);
        break;
    case 0x0112:
        r.orientation = OrientationOf(v);
        break;
    case 0x0131:
        v.Text(e.software, sizeof e.software);
        break;
    case 0x0132:
        v.Text(e.dateTime, sizeof e.dateTime);
        break;
    case 0x013B:
        v.Text(e.artist, sizeof e.artist);
        break;
    case 0x013E:
        // All elements of the field are written: when the file holds fewer, the rest get the
        // 0xFFFFFFFF mark from Ru.
        for (uint32_t i = 0; i < 2; ++i) {
            e.whitePoint[i] = v.Ru(i);
        }
        break;
    case 0x013F:
        for (uint32_t i = 0; i < 6; ++i) {
            e.primaryChromaticities[i] = v.Ru(i);
        }
        break;
    case 0x0211:
        for (uint32_t i = 0; i < 3; ++i) {
            e.yCbCrCoefficients[i] = v.Ru(i);
        }
        break;
    case 0x8298:
        v.Text(e.copyright, sizeof e.copyright);
        break;
    case 0x8769:
        w.exifOffset = uint32_t(v.I(0));
        break;
    case 0x8773:
        v.Bytes(e.iccHeader, sizeof e.iccHeader);
        break;
    case 0x8825:
        w.gpsOffset = uint32_t(v.I(0));
        break;
    case 0xC4FA:
        // The flag records that the tag was met. The four numbers alone could not show it, since
        // missing elements are stored as 0.
        w.tiffJpegSeen = 1;
        for (uint32_t i = 0; i < 4; ++i) {
            r.tiffJpeg[i] = uint32_t(v.I(i));
        }
        break;
    default:
        break;
    }
}

// Fills the fields of the Exif IFD and notes where the maker note and the interoperability IFD
// lie, for elibRdGetIFD to read afterwards. valueAt is the address of the value in the buffer,
// from which the maker note's offset to the TIFF header is worked out.
void DecodeExif(ELIB_WORK_DATA& w, uint16_t tag, const Val& v, const uint8_t* valueAt, uint32_t fileCount,
                const uint8_t* tiffBase) {
    _ELIB_RD_STIL_INFO& r = w.res;
    ELIB_EXIF_FIELDS& e = r.exif;
    switch (tag) {
    case 0x829A:
        e.exposureTime = v.Ru(0);
        break;
    case 0x829D:
        e.fNumber = v.Ru(0);
        // A zero denominator cannot be divided by, and 0xFFFFFFFF marks a missing value; in both
        // cases fNumberX10 keeps what it held. A value of 28/10 gives 28.
        if (e.fNumber.den != 0 && e.fNumber.den != 0xFFFFFFFF) {
            e.fNumberX10 = RoundX10(double(e.fNumber.num) / double(e.fNumber.den));
        }
        break;
    case 0x8822:
        e.exposureProgram = uint16_t(v.I(0));
        break;
    case 0x8827:
        e.isoSpeedRatings = uint16_t(v.I(0));
        break;
    case 0x8830:
        e.sensitivityType = uint16_t(v.I(0));
        break;
    case 0x8831:
        e.standardOutputSensitivity = v.I(0);
        break;
    case 0x8832:
        e.recommendedExposureIndex = v.I(0);
        break;
    case 0x8833:
        e.isoSpeed = v.I(0);
        break;
    case 0x9000:
        r.exifVersion = ExifVersionCode(v);
        break;
    case 0x9003:
        v.Text(e.dateTimeOriginal, sizeof e.dateTimeOriginal);
        break;
    case 0x9004:
        v.Text(e.dateTimeDigitized, sizeof e.dateTimeDigitized);
        break;
    case 0x9201:
        e.shutterSpeedValue = v.Rs(0);
        // The same guard as for the F number, but this value is signed: -1/2 becomes -5 and is
        // stored as 65531, so a reader has to take the field as a signed 16-bit number.
        if (e.shutterSpeedValue.den != 0 && e.shutterSpeedValue.den != 0xFFFFFFFF) {
            e.shutterSpeedX10 = RoundX10(double(e.shutterSpeedValue.num) / double(e.shutterSpeedValue.den));
        }
        break;
    case 0x9202:
        e.apertureValue = v.Ru(0);
        break;
    case 0x9203:
        e.brightnessValue = v.Rs(0);
        break;
    case 0x9204:
        e.exposureBiasValue = v.Rs(0);
        break;
    case 0x9205:
        e.maxApertureValue = v.Ru(0);
        break;
    case 0x9207:
        e.meteringMode = uint16_t(v.I(0));
        break;
    case 0x9209:
        e.flash = uint8_t(v.I(0));
        break;
    case 0x920A:
        e.focalLength = v.Ru(0);
        break;
    case 0x927C:
        // The maker note: its value lies outside the entry (it is longer than 4 bytes).
        w.makerOffset = uint32_t(valueAt - tiffBase);
        // The count as the file states it, not cut to the table's maximum as v.n may be.
        w.makerLength = fileCount;
        break;
    case 0x9286:
        v.Bytes(e.userComment, sizeof e.userComment);
        break;
    case 0x9290:
        v.Text(e.subSecTime, sizeof e.subSecTime);
        break;
    case 0x9291:
        v.Text(e.subSecTimeOriginal, sizeof e.subSecTimeOriginal);
        break;
    case 0x9292:
        v.Text(e.subSecTimeDigitized, sizeof e.subSecTimeDigitized);
        break;
    case 0x9405:
        e.exif9405 = v.Rs(0);
        break;
    case 0xA001:
        e.colorSpace = uint16_t(v.I(0));
        break;
    case 0xA002:
        e.pixelXDimension = v.I(0);
        break;
    case 0xA003:
        e.pixelYDimension = v.I(0);
        break;
    case 0xA005:
        w.interopOffset = uint32_t(v.I(0));
        break;
    case 0xA405:
        e.focalLengthIn35mmFilm = uint16_t(v.I(0));
        break;
    case 0xA431:
        v.Text(e.bodySerialNumber, sizeof e.bodySerialNumber);
        break;
    case 0xA432:
        for (uint32_t i = 0; i < 4; ++i) {
            e.lensSpecification[i] = v.Ru(i);
        }
        break;
    case 0xA433:
        v.Text(e.lensMake, sizeof e.lensMake);
        break;
    case 0xA434:
        v.Text(e.lensModel, sizeof e.lensModel);
        break;
    case 0xA435:
        v.Text(e.lensSerialNumber, sizeof e.lensSerialNumber);
        break;
    case 0xA460:
        e.compositeImage = uint16_t(v.I(0));
        break;
    case 0xA500:
        e.gamma = v.Ru(0);
        break;
    default:
        break;
    }
}

// Both tags write interopVersion, so the entry that comes later in the IFD has the last word. The
// result is provisional: elibExifVersionCheck clears it again when the other IFDs lack the tags it
// asks for.
void DecodeInterop(ELIB_WORK_DATA& w, uint16_t tag, const Val& v) {
    _ELIB_RD_STIL_INFO& r = w.res;
    if (tag == 0x0001) {
        // Five bytes for a text of four, so that the length taken below always finds a terminator.
        // The field in the record receives the four characters without one.
        char text[5] = {};
        v.Text(text, sizeof text);
        std::memcpy(r.interopIndex, text, 4);
        char expected[5] = {};
        std::memcpy(expected, ltEepromData.interopIndex, 4);
        r.interopVersion =
            StrEquN(reinterpret_cast<const uint8_t*>(text), std::strlen(text), expected) ? 1 : 0;
    } else if (tag == 0x0002) {
        r.interopVersion = uint64_t(v.n) * v.Size() >= 4 && std::memcmp(v.p, "0100", 4) == 0 ? 1 : 0;
    }
}

// Fills the GPS fields. Coordinates and the time stamp are three rationals each, kept as
// fractions, and a part missing in the file carries the 0xFFFFFFFF mark. The reference letters are
// separate tags, so a coordinate has no sign of its own here.
void DecodeGps(ELIB_WORK_DATA& w, uint16_t tag, const Val& v) {
    ELIB_GPS_FIELDS& g = w.res.gps;
    switch (tag) {
    case 0x0000:
        v.Bytes(g.versionId, sizeof g.versionId);
        break;
    case 0x0001:
        v.Text(g.latitudeRef, sizeof g.latitudeRef);
        break;
    case 0x0002:
        for (uint32_t i = 0; i < 3; ++i) {
            g.latitude[i] = v.Ru(i);
        }
        break;
    case 0x0003:
        v.Text(g.longitudeRef, sizeof g.longitudeRef);
        break;
    case 0x0004:
        for (uint32_t i = 0; i < 3; ++i) {
            g.longitude[i] = v.Ru(i);
        }
        break;
    case 0x0005:
        g.altitudeRef = uint8_t(v.I(0));
        break;
    case 0x0006:
        g.altitude = v.Ru(0);
        break;
    case 0x0007:
        for (uint32_t i = 0; i < 3; ++i) {
            g.timeStamp[i] = v.Ru(i);
        }
        break;
    case 0x0012:
        v.Text(g.mapDatum, sizeof g.mapDatum);
        break;
    case 0x001D:
        v.Text(g.dateStamp, sizeof g.dateStamp);
        break;
    default:
        break;
    }
}

// Fields of the 1st IFD, which describes the thumbnail. Tags that also occur in the 0th IFD go to
// separate fields. Compression, thumbOffset and thumbLength together let elibRdGetIFD decide
// whether there is a JPEG thumbnail to look into.
void Decode1st(ELIB_WORK_DATA& w, uint16_t tag, const Val& v, uint32_t fileCount) {
    switch (tag) {
    case 0x0103:
        w.compression1st = uint16_t(v.I(0));
        break;
    case 0x0106:
        w.photometricKind1st = v.I(0) == 6 ? 1 : v.I(0) == 2 ? 2 : 0;
        break;
    case 0x0111:
        w.thumbStripOffsets = RefOf(w, v.p, fileCount, v.type);
        break;
    case 0x0117:
        w.thumbStripCounts = RefOf(w, v.p, fileCount, v.type);
        break;
    case 0x0112:
        w.res.orientation1st = OrientationOf(v);
        break;
    case 0x0201:
        w.res.thumbOffset = uint32_t(v.I(0));
        break;
    case 0x0202:
        w.res.thumbLength = uint32_t(v.I(0));
        break;
    default:
        break;
    }
}

// Index of a large maker array among mk4100[], mk4180, mk4181, mk4200[], mk4280[].
ELIB_MAKER_ARRAY* MakerArray(ELIB_MAKER_FIELDS& m, uint16_t tag) {
    // The slot index is the distance from the first tag of the run, so 0x4103 lands in mk4100[3].
    // Null tells DecodeMaker that the tag is not an array and belongs in its switch.
    if (tag >= 0x4100 && tag <= 0x4106) {
        return &m.mk4100[tag - 0x4100];
    }
    if (tag == 0x4180) {
        return &m.mk4180;
    }
    if (tag == 0x4181) {
        return &m.mk4181;
    }
    if (tag >= 0x4200 && tag <= 0x4206) {
        return &m.mk4200[tag - 0x4200];
    }
    // This tag does not continue the run: 0x4207 has no slot, and 0x4208 takes the place after
    // 0x4206.
    if (tag == 0x4208) {
        return &m.mk4200[7];
    }
    if (tag >= 0x4280 && tag <= 0x4284) {
        return &m.mk4280[tag - 0x4280];
    }
    return nullptr;
}

// Fills the maker fields. Large arrays are not copied into them: they refer to held, the
// host-order copy StoreHeld made in the maker pool, and heldCount includes its zero filling. Such
// an array can be used just as long as the work data exists. The other tags are decoded from the
// file bytes in v.
void DecodeMaker(ELIB_WORK_DATA& w, uint16_t tag, const Val& v, const uint8_t* held, uint32_t heldCount) {
    _ELIB_RD_STIL_INFO& r = w.res;
    ELIB_MAKER_FIELDS& m = r.maker;
    const auto u16 = [&](uint32_t i = 0) { return uint16_t(v.I(i)); };
    if (ELIB_MAKER_ARRAY* a = MakerArray(m, tag)) {
        // Without a pool copy there is nothing lasting to refer to, so the array keeps its former
        // state.
        if (held != nullptr) {
            *a = {heldCount, v.type, held};
        }
        return;
    }
    switch (tag) {
    case 0x0010:
        v.Text(m.mk0010, sizeof m.mk0010);
        break;
    case 0x1000:
        r.makerQuality = QualityCode(v);
        break;
    case 0x1001:
        m.mk1001 = u16();
        break;
    case 0x1002:
        m.mk1002 = u16();
        break;
    case 0x1003:
        m.mk1003 = u16();
        break;
    case 0x1004:
        m.mk1004 = u16();
        break;
    case 0x1005:
        m.mk1005 = u16();
        break;
    case 0x100A:
        // The flag is needed because an element missing from the file reads 0 and could not be
        // told from a stored 0.
        m.mk100APresent = 1;
        m.mk100A[0] = v.I(0);
        m.mk100A[1] = v.I(1);
        break;
    case 0x100E:
        m.mk100E = u16();
        break;
    case 0x100F:
        m.mk100F = v.I(0);
        break;
    case 0x1450:
        m.mk1450 = v.I(0);
        break;
    case 0x1010:
        m.mk1010 = u16();
        break;
    case 0x1022:
        m.mk1022 = u16();
        break;
    case 0x1023:
        m.mk1023[0] = u16(0), m.mk1023[1] = u16(1);
        break;
    case 0x1026:
        m.mk1026 = u16();
        break;
    case 0x102B:
        m.mk102B = u16();
        break;
    case 0x102D:
        m.mk102D = v.I(0);
        break;
    case 0x1030:
        m.mk1030 = u16();
        break;
    case 0x1031:
        m.mk1031 = u16();
        break;
    case 0x1032:
        m.mk1032 = u16();
        break;
    case 0x1033:
        m.mk1033 = u16();
        break;
    case 0x1034:
        m.mk1034 = u16();
        break;
    case 0x1037:
        m.mk1037 = u16();
        break;
    case 0x1040:
        m.mk1040 = v.I(0);
        break;
    case 0x1041:
        m.mk1041 = v.I(0);
        break;
    case 0x1044:
        m.mk1044 = v.I(0);
        break;
    case 0x1045:
        m.mk1045 = v.I(0);
        break;
    case 0x1046:
        m.mk1046 = v.I(0);
        break;
    case 0x1047:
        m.mk1047 = v.I(0);
        break;
    case 0x1048:
        m.mk1048 = v.I(0);
        break;
    case 0x1049:
        m.mk1049 = v.I(0);
        break;
    case 0x104A:
        m.mk104A = u16();
        break;
    case 0x104B:
        m.mk104B = v.I(0);
        break;
    case 0x104C:
        m.mk104C = u16();
        break;
    case 0x104D:
        m.mk104D = u16();
        break;
    case 0x104E:
        m.mk104E = u16();
        break;
    case 0x1050:
        m.mk1050 = u16();
        break;
    case 0x1100:
        m.mk1100 = u16();
        break;
    case 0x1101:
        m.mk1101 = u16();
        break;
    case 0x1105:
        m.mk1105 = u16();
        break;
    case 0x1150:
        m.mk1150 = v.I(0);
        break;
    case 0x1152:
        m.mk1152 = u16();
        break;
    case 0x1153:
        m.mk1153 = u16();
        break;
    case 0x1154:
        m.mk1154 = u16();
        break;
    case 0x1201:
        m.mk1201 = v.I(0);
        break;
    case 0x1210:
        m.mk1210 = u16();
        break;
    case 0x1401:
        m.mk1401 = u16();
        break;
    case 0x1402:
        m.mk1402 = u16();
        break;
    case 0x1403:
        m.mk1403 = u16();
        break;
    case 0x1404:
        m.mk1404 = v.Ru(0);
        break;
    case 0x1405:
        m.mk1405 = v.Ru(0);
        break;
    case 0x1406:
        m.mk1406 = v.Ru(0);
        break;
    case 0x1407:
        m.mk1407 = v.Ru(0);
        break;
    case 0x1408:
        v.Bytes(m.mk1408, sizeof m.mk1408);
        break;
    case 0x1409:
        v.Bytes(m.mk1409, sizeof m.mk1409);
        break;
    case 0x140A:
        m.mk140A = u16();
        break;
    case 0x140B:
        m.mk140B = u16();
        break;
    case 0x140C:
        v.Bytes(m.mk140C, sizeof m.mk140C);
        break;
    case 0x1420:
        m.mk1420 = u16();
        break;
    case 0x1422:
        m.mk1422[0] = u16(0), m.mk1422[1] = u16(1), m.mk1422[2] = u16(2);
        break;
    case 0x1423:
        m.mk1423 = u16();
        break;
    case 0x1425:
        m.mk1425Present = 1;
        m.mk1425 = u16();
        break;
    case 0x1427:
        m.mk1427 = u16();
        break;
    case 0x1428:
        // The number of elements really present is kept beside the values, since the loop fills
        // the remainder of the 32 with zeros. elibSetExifResult uses it to limit how many are
        // handed out.
        w.mk1428Count = std::min<uint32_t>(v.n, 32);
        for (uint32_t i = 0; i < 32; ++i) {
            m.mk1428[i] = u16(i);
        }
        break;
    case 0x1430:
        v.Bytes(m.mk1430, sizeof m.mk1430);
        break;
    case 0x1431:
        m.mk1431 = v.I(0);
        break;
    case 0x1432:
        m.mk1432 = u16();
        break;
    case 0x1433:
        m.mk1433 = u16();
        break;
    case 0x1434:
        m.mk1434 = v.Ru(0);
        break;
    case 0x1435:
        m.mk1435 = u16();
        break;
    case 0x1436:
        m.mk1436 = u16();
        break;
    case 0x1437:
        m.mk1437Present = 1;
        m.mk1437 = v.I(0);
        break;
    case 0x1438:
        m.mk1438 = u16();
        break;
    case 0x1439:
        v.Text(m.mk1439, sizeof m.mk1439);
        break;
    case 0x1443:
        m.mk1443 = u16();
        break;
    case 0x1444:
        m.mk1444 = u16();
        break;
    case 0x1445:
        m.mk1445 = u16();
        break;
    case 0x1447:
        v.Text(m.mk1447, sizeof m.mk1447);
        break;
    case 0x1448:
        v.Text(m.mk1448, sizeof m.mk1448);
        break;
    case 0x144D:
        m.mk144D = v.Rs(0);
        break;
    case 0x144E:
        m.mk144E = u16();
        break;
    case 0x144F:
        m.mk144F = u16();
        break;
    case 0x4001:
        m.mk4001 = uint8_t(v.I(0));
        break;
    case 0x4002:
        m.mk4002 = u16();
        break;
    case 0x4003:
        m.mk4003 = uint8_t(v.I(0));
        break;
    case 0x4004:
        m.mk4004 = u16();
        break;
    case 0x4005:
        m.mk4005 = uint8_t(v.I(0));
        break;
    case 0x4006:
        m.mk4006 = u16();
        break;
    case 0x4007:
        m.mk4007 = uint8_t(v.I(0));
        break;
    case 0x4008:
        m.mk4008 = u16();
        break;
    case 0x4510:
        // Two fields from one tag. elibSetExifResult looks at both: the pair 3 and 0 is reported
        // as 1.
        m.mk4510 = u16(0), m.mk4510Next = u16(1);
        break;
    case 0x4532:
        m.mk4532 = u16();
        break;
    case 0x4533:
        m.mk4533 = uint8_t(v.I(0));
        break;
    case 0x4534:
        v.Text(m.mk4534, sizeof m.mk4534);
        break;
    case 0x4535:
        m.mk4535 = uint8_t(v.I(0));
        break;
    case 0x4536:
        v.Text(m.mk4536, sizeof m.mk4536);
        break;
    case 0x4537:
        m.mk4537 = u16();
        break;
    case 0xB211:
        m.mkB211 = uint32_t(v.I(0));
        break;
    case 0xB212:
        m.mkB212 = uint32_t(v.I(0));
        break;
    case 0xB213:
        m.mkB213 = uint32_t(v.I(0));
        break;
    case 0xB214:
        m.mkB214 = uint32_t(v.I(0));
        break;
    default:
        // A run of eight tags, 0x452A to 0x4531, each with its own row of bytes: 0x452C goes to
        // row 2. Tags from 0x4532 on have cases of their own above.
        if (tag >= 0x452A && tag <= 0x4531) {
            v.Bytes(m.mk452A[tag - 0x452A], sizeof m.mk452A[0]);
        }
        break;
    }
}

// The tag numbers belong to the ROI directory alone; 0x1000 and 0x1001 mean something else in the
// maker IFD. ReadRoiInfo clears the structure beforehand, so a tag that is absent leaves its field
// zero.
void DecodeRoi(ELIB_ROI_INFO& o, uint16_t tag, const Val& v) {
    switch (tag) {
    case 0x0100:
        o.t0100 = uint32_t(v.I(0));
        break;
    case 0x1000:
        o.t1000 = uint16_t(v.I(0));
        break;
    case 0x1001:
        v.Bytes(o.t1001, sizeof o.t1001);
        break;
    case 0x1020:
        o.t1020 = uint32_t(v.I(0));
        break;
    case 0x1021:
        v.Bytes(o.t1021, sizeof o.t1021);
        break;
    case 0x1100:
        o.t1100 = uint16_t(v.I(0));
        break;
    case 0x1110:
        v.Bytes(o.t1110, sizeof o.t1110);
        break;
    case 0x1111:
        v.Bytes(o.t1111, sizeof o.t1111);
        break;
    case 0x1112:
        v.Bytes(o.t1112, sizeof o.t1112);
        break;
    default:
        break;
    }
}

// Stores the generic copy of a value in a held IFD's pool: count elements in host order, the
// elements beyond the file's ones zero. Returns the copy, or null when the pool has no room.
const uint8_t* StoreHeld(HeldIfd h, uint32_t row, bool maker, const Val& v, uint32_t storeCount) {
    const uint32_t size = v.Size();
    // The new fill level is worked on in a local and written back after the room check, so a value
    // that does not fit leaves the pool's level and the row's descriptor as they were.
    uint32_t pos = *h.used;
    // SHORT arrays of the maker note begin at an even pool position: with 5 bytes used, a zero
    // goes to 5 and the array starts at 6.
    if (maker && v.type == 3 && pos % 2 != 0) {
        if (pos >= h.capacity) {
            return nullptr;
        }
        h.pool[pos++] = 0;
    }
    const uint64_t bytes = uint64_t(storeCount) * size;
    if (!Fits(pos, bytes, h.capacity)) {
        return nullptr;
    }
    uint8_t* dst = h.pool + pos;
    // Bytes really taken from the file. With storeCount 4, SHORT elements and two elements in the
    // file, four bytes are copied and the other four are cleared.
    const uint64_t have = std::min<uint64_t>(uint64_t(v.n) * size, bytes);
    std::memcpy(dst, v.p, have);
    std::memset(dst + have, 0, bytes - have);
    // Big-endian values are swapped in place to host order. Just the copied elements are covered,
    // as the zeros behind them read the same either way.
    if (v.be) {
        SwapElements(dst, uint32_t(have / size), v.type);
    }
    *h.used = uint32_t(pos + bytes);
    // The descriptor sits at the same index as the tag's row in the table, which is how
    // ReadHoldTag finds it. When a tag occurs twice, the later copy takes fresh room and replaces
    // the descriptor.
    h.desc[row] = {storeCount, v.type, 1, pos};
    return dst;
}

// Walks the entries of one IFD. For each entry of a tag in the IFD's table: the row, its index,
// the value view and the file's count. Returns 1, 2 (entries reach beyond the data: nothing read)
// or 0 (a value ends beyond the data).
template <typename F>
int ForEachEntry(uint32_t type, const uint8_t* ifd, const uint8_t* base, const uint8_t* data, uint64_t length,
                 bool be, uint64_t* linkPos, F&& onEntry) {
    // A TIFF directory is a two-byte count, then twelve bytes an entry: tag, type, element count
    // and four bytes of value or offset. All positions are checked as 64-bit distances from the
    // start of the buffer, before the bytes are read.
    const uint64_t at = uint64_t(ifd - data);
    if (!Fits(at, 2, length)) {
        return 2;
    }
    Need(ifd, 2);
    const uint32_t count = Get16(ifd, be);
    // The whole entry table is checked before the first entry is handed on, so result 2 means
    // onEntry was not called at all.
    if (!Fits(at + 2, uint64_t(count) * 12, length)) {
        return 2;
    }
    Need(ifd + 2, uint64_t(count) * 12);
    const uint64_t baseAt = uint64_t(base - data);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = ifd + 2 + 12 * i;
        const uint16_t tag = Get16(e, be);
        const uint16_t ftype = Get16(e + 2, be);
        const uint32_t fcount = Get32(e + 4, be);
        uint32_t row = 0;
        const _ELIB_TAG_TBL* t = FindRow(type, tag, ftype, &row);
        const uint32_t size = elibGetTypeSize(ftype);
        // An unknown tag, or one whose type has no size, is passed over and does not spoil the
        // rest of the IFD.
        if (t == nullptr || size == 0) {
            continue;
        }
        const uint64_t total = uint64_t(fcount) * size;
        const uint8_t* value = e + 8;
        // Up to four bytes sit in the entry itself. Two SHORTs are 4 bytes and stay inline; three
        // are 6 bytes, and the field then holds an offset from base.
        if (total > 4) {
            const uint32_t off = Get32(e + 8, be);
            if (!Fits(baseAt + off, total, length)) {
                // Entries before this one have already been handed to onEntry, so a caller that
                // gets 0 may hold a partly filled result.
                return 0;
            }
            value = base + off;
            Need(value, total);
        }
        // A negative maximum in the table means no limit. The clamp protects the fixed fields; the
        // file's own count still goes to onEntry for callers that need it.
        const uint32_t take = t->maxCount >= 0 ? std::min<uint32_t>(fcount, uint32_t(t->maxCount)) : fcount;
        onEntry(*t, row, Val{value, take, ftype, be}, fcount);
    }
    if (linkPos != nullptr) {
        *linkPos = at + 2 + uint64_t(count) * 12;
    }
    return 1;
}

// Notes the position of an IFD before it is read. A position met before is refused, so offsets
// that point back at an earlier IFD end the walk, and so is a position that comes when the list is
// full. Both callers turn the refusal into a failure.
bool Visit(ELIB_WORK_DATA& w, uint32_t position) {
    for (uint32_t i = 0; i < w.visitedCount; ++i) {
        if (w.visited[i] == position) {
            return false;
        }
    }
    if (w.visitedCount == ELIB_MAX_IFDS) {
        return false;
    }
    w.visited[w.visitedCount++] = position;
    return true;
}

// Reads the IFD of a type at an offset from the TIFF header: 0 failure, else the IFD's result.
int ReadIfdAt(uint32_t type, uint32_t offset, const uint8_t* tiffBase, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    const uint64_t at = uint64_t(tiffBase - w.data) + offset;
    // The range test comes first, so a position outside the data is not entered in the visited
    // list.
    if (!Fits(at, 2, w.length) || !Visit(w, uint32_t(at))) {
        return 0;
    }
    return elibRdIFD(type, w.data + at, tiffBase, hold);
}

// Reads the maker note at the maker offset: signature, then the little-endian maker IFD.
int ReadMakerNote(const uint8_t* tiffBase, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    // The maker note counts its offsets from its own signature, not from the TIFF header, so sig
    // is passed on as the base. With the signature at 1000 the IFD is at 1012, and an entry offset
    // of 300 means 1300.
    const uint64_t at = uint64_t(tiffBase - w.data) + w.makerOffset;
    const uint8_t* sig = w.data + at;
    const uint64_t avail = at <= w.length ? w.length - at : 0;
    static const uint8_t kTwelve[4] = {12, 0, 0, 0};
    const bool signature = StrEquN(sig, avail, "ORVANTIS") && avail >= 12;
    if (signature) {
        Need(sig + 8, 4);
    }
    // After the eight signature characters comes the little-endian offset of the IFD, which must
    // be 12. Another kind of maker note is not an error: its descriptor in the Exif rows is
    // cleared, so ReadHoldTag no longer finds it, and the walk goes on.
    if (!signature || std::memcmp(sig + 8, kTwelve, 4) != 0) {
        uint32_t row = 0;
        if (FindRow(ELIB_IFD_EXIF, 0x927C, 7, &row) != nullptr) {
            w.exif.desc[row] = {};
        }
        return 1;
    }
    if (avail < 12 + 2) {
        return 1;
    }
    if (!Visit(w, uint32_t(at + 12))) {
        return 0;
    }
    // elibRdIFD takes the byte order from the shared result, and a maker note is little-endian
    // whatever the file is. The order is put back afterwards because the GPS and 1st IFDs, read
    // later, follow the file's own.
    const uint8_t order = w.res.byteOrder;
    w.res.byteOrder = 0;
    const int r = elibRdIFD(ELIB_IFD_MAKER, sig + 12, sig, hold);
    w.res.byteOrder = order;
    return r;
}

// Finds the SOF0 of the JPEG thumbnail and decodes it; false when it lies beyond the data or has
// none.
bool ReadThumbnailSof(const uint8_t* tiffBase, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    const uint64_t at = uint64_t(tiffBase - w.data) + w.res.thumbOffset;
    if (!Fits(at, w.res.thumbLength, w.length) || w.res.thumbLength < 4) {
        return false;
    }
    const uint8_t* p = w.data + at;
    const uint64_t end = w.res.thumbLength;
    Need(p, 2);
    // A JPEG stream has to open with the SOI marker FF D8; the segments are walked from the byte
    // after it.
    if (p[0] != 0xFF || p[1] != 0xD8) {
        return false;
    }
    for (uint64_t pos = 2; pos + 4 <= end;) {
        Need(p + pos, 4);
        if (p[pos] != 0xFF) {
            return false;
        }
        const uint8_t marker = p[pos + 1];
        const uint64_t segLen = Get16(p + pos + 2, true);
        // Just a baseline SOF0 counts. The length field does not include the marker, hence the 2
        // added for the whole segment; index 1 sends the result to the thumbnail fields.
        if (marker == 0xC0) {
            if (!Fits(pos, segLen + 2, end)) {
                return false;
            }
            elibRdSOF(p + pos, segLen + 2, w.data, 1, hold);
            return true;
        }
        // At the start of scan or the end of the image no frame header can follow that belongs to
        // this picture, and the bytes after a scan header are not segments.
        if (marker == 0xDA || marker == 0xD9) {
            return false;
        }
        // The length counts its own two bytes but not the marker: a segment of length 16 at 2 is
        // followed by one at 20. Even a length of 0 moves on by two, so the loop ends.
        pos += 2 + segLen;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace elib {

// Reads one IFD. Each known entry is copied to the generic pool if this type has one, marked in
// the presence mask and decoded into its field. Returns the result of ForEachEntry: 1, 2 for a
// directory that runs past the data, 0 for a value that does.
int elibRdIFD(uint32_t type, const uint8_t* ifdStart, const uint8_t* tiffBase, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    const bool be = w.res.byteOrder == 1;
    const bool maker = type == ELIB_IFD_MAKER;
    const HeldIfd held = HeldOf(&w, type);
    uint64_t link = 0;
    const int r =
        ForEachEntry(type, ifdStart, tiffBase, w.data, w.length, be, &link,
                     [&](const _ELIB_TAG_TBL& t, uint32_t row, const Val& v, uint32_t fileCount) {
                         const uint8_t* copy = nullptr;
                         uint32_t storeCount = v.n;
                         // A maker tag of fixed size is stored at the table's count even when the
                         // file has fewer elements: two elements with a maximum of four are kept
                         // as four, the last two zero. Readers can then index up to the table's
                         // size.
                         if (maker && t.maxCount >= 0 && !IsVariableMakerTag(t.tag)) {
                             storeCount = uint32_t(t.maxCount); // every maker value is kept at its table size
                         }
                         if (held.desc != nullptr) {
                             // A full pool does not stop the read. copy stays null, and decoding
                             // goes on from the file bytes; the maker arrays are what depend on
                             // the copy.
                             copy = StoreHeld(held, row, maker, v, storeCount);
                         }
                         if (type < 9) {
                             w.presence[type] |= t.presenceBit;
                         }
                         switch (type) {
                         case ELIB_IFD_0TH:
                             Decode0th(w, t.tag, v, fileCount);
                             break;
                         case ELIB_IFD_EXIF:
                             DecodeExif(w, t.tag, v, v.p, fileCount, tiffBase);
                             break;
                         case ELIB_IFD_MAKER:
                             DecodeMaker(w, t.tag, v, copy, storeCount);
                             break;
                         case ELIB_IFD_INTEROP:
                             DecodeInterop(w, t.tag, v);
                             break;
                         case ELIB_IFD_GPS:
                             DecodeGps(w, t.tag, v);
                             break;
                         case ELIB_IFD_1ST:
                             Decode1st(w, t.tag, v, fileCount);
                             break;
                         default:
                             break;
                         }
                     });
    // The four bytes after the 0th IFD's entries hold the offset of the 1st. Their position is
    // kept even if they lie beyond the data. A link that leads outside the data is left unused and
    // is no failure, and a link of 0 means there is no 1st IFD.
    if (r == 1 && type == ELIB_IFD_0TH) {
        w.ifd0LinkPos = link;
        if (Fits(link, 4, w.length)) {
            Need(w.data + link, 4);
            const uint32_t next = Get32(w.data + link, be);
            if (Fits(uint64_t(tiffBase - w.data) + next, 2, w.length)) {
                w.ifd1Offset = next;
            }
        }
    }
    return r;
}

// Walks the IFDs in the order in which their offsets become known: the 0th IFD supplies those of
// the Exif, GPS and 1st IFDs, and the Exif IFD those of the interoperability IFD and the maker
// note. An offset of 0 skips its part. Returns ELIB_NG or a set of flags, 0 when nothing was cut.
int elibRdGetIFD(const uint8_t* tiffHeader, _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    _ELIB_RD_STIL_INFO& r = w.res;
    int flags = 0;
    const auto step = [&](int result) {
        // A cut directory is recorded as a flag and the walk goes on; just a result of 0 makes the
        // caller give up.
        if (result == 2) {
            flags |= ELIB_RD_IFD_CUT;
        }
        return result != 0;
    };
    if (r.ifd0Offset != 0 || w.rewrite) {
        if (!step(ReadIfdAt(ELIB_IFD_0TH, r.ifd0Offset, tiffHeader, hold))) {
            return ELIB_NG;
        }
    }
    if (w.exifOffset == 0xFFFFFFFF) {
        return ELIB_NG;
    }
    if (w.exifOffset != 0 && !step(ReadIfdAt(ELIB_IFD_EXIF, w.exifOffset, tiffHeader, hold))) {
        return ELIB_NG;
    }
    if (w.interopOffset != 0 && !step(ReadIfdAt(ELIB_IFD_INTEROP, w.interopOffset, tiffHeader, hold))) {
        return ELIB_NG;
    }
    if (w.makerOffset != 0 && !step(ReadMakerNote(tiffHeader, hold))) {
        return ELIB_NG;
    }
    // The GPS and 1st IFDs are read when the work data is to be kept; otherwise their offsets are
    // noted but not followed.
    if (w.keep) {
        if (w.gpsOffset != 0 && !step(ReadIfdAt(ELIB_IFD_GPS, w.gpsOffset, tiffHeader, hold))) {
            return ELIB_NG;
        }
        if (w.ifd1Offset != 0 && !step(ReadIfdAt(ELIB_IFD_1ST, w.ifd1Offset, tiffHeader, hold))) {
            return ELIB_NG;
        }
    }
    // Compression 6 is JPEG. Both the offset and the length have to be known before the thumbnail
    // is opened, and a thumbnail without a readable SOF0 sets a flag without failing the read.
    w.thumbIsJpeg = w.compression1st == 6 && r.thumbOffset != 0 && r.thumbLength != 0;
    if (w.thumbIsJpeg && !ReadThumbnailSof(tiffHeader, hold)) {
        flags |= ELIB_RD_THUMB_BEYOND;
    }
    return flags;
}

// Decodes a frame header that begins at its FF marker byte. Index 0 is the main image and any
// other index the thumbnail. Fewer than ten bytes do not reach the component count, so nothing is
// stored; the return value is 0 in either case.
int elibRdSOF(const uint8_t* segment, uint64_t length, const uint8_t* fileStart, int index,
              _ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    if (length < 10) {
        return 0;
    }
    Need(segment, std::min<uint64_t>(length, 12));
    const uint8_t precision = segment[4];
    const uint16_t height = Get16(segment + 5, true);
    const uint16_t width = Get16(segment + 7, true);
    const uint8_t components = segment[9];
    // The sampling byte of the first component: 0x21 is two across and one down (kind 2), 0x22 two
    // by two (kind 3), and the rest, including a header too short to hold it, counts as kind 1.
    const uint8_t sampling = length >= 12 ? segment[11] : 0;
    const uint8_t kind = sampling == 0x21 ? 2 : sampling == 0x22 ? 3 : 1;
    if (index == 0) {
        w.res.sofPrecision = precision;
        w.res.sofHeight = height;
        w.res.sofWidth = width;
        // Position of the two height bytes from the start of the file, which begin five bytes into
        // the segment.
        w.res.sofHeightPos = uint64_t(segment + 5 - fileStart);
        w.res.sofComponents = components;
        w.res.sofSampling = kind;
    } else {
        w.thumbSofFound = 1;
        w.thumbPrecision = precision;
        w.thumbHeight = height;
        w.thumbWidth = width;
        w.thumbComponents = components;
        w.thumbSampling = kind;
    }
    return 0;
}

// Checks the version and kind the file claims against the tags met while reading, so it has to run
// after elibRdGetIFD has filled the presence masks. It works by lowering claims: interopVersion,
// fileKind or exifVersion is changed when required tags are missing.
void elibExifVersionCheck(_ELIB_HOLD_DATA* hold) {
    ELIB_WORK_DATA& w = *hold->workData;
    _ELIB_RD_STIL_INFO& r = w.res;
    const uint64_t* p = w.presence;
    // Tag sets by presence bit.
    const std::initializer_list<int> thumbJpeg = {3, 11, 12, 13, 14, 15};
    // Bits that an uncompressed picture must have. The YCbCr list below is this one with 16 and 17
    // added.
    const std::initializer_list<int> rgb = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13};
    const std::initializer_list<int> ycc = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 17, 16};
    // A thumbnail is known once the 1st IFD names its data (JPEG offset or strips).
    const bool thumb = (p[6] & (uint64_t(1) << 14 | uint64_t(1) << 7)) != 0;
    const bool thumbYcc = thumb && w.photometricKind1st == 1;
    const bool thumbRgb = thumb && w.photometricKind1st == 2;
    const uint8_t v = r.exifVersion;

    // The interoperability claim stands when all four IFDs have their tags, and then nothing else
    // is tested. Otherwise it is withdrawn and the looser rules below decide.
    if (r.interopVersion && IfdIsIn(p[0], {5, 6, 11, 12, 13, 17, 18}) &&
        IfdIsIn(p[1], {0, 1, 2, 3, 4, 5, 6, 7, 8}) && IfdIsIn(p[4], {0, 1}) && IfdIsIn(p[6], thumbJpeg)) {
        return;
    }
    r.interopVersion = 0;
    if (r.fileKind != ELIB_KIND_TIFF) {
        const bool ifd0 = IfdIsIn(p[0], {11, 12, 13, 17, 18});
        // Codes 3 to 6 ask for more Exif tags than code 2, and they allow a YCbCr thumbnail with
        // the JPEG tags or an RGB one with the strip tags. A file without a thumbnail meets the
        // thumbnail condition.
        const bool v3 =
            v >= 3 && v <= 6 && IfdIsIn(p[1], {0, 3, 4, 5, 6, 7}) &&
            (!thumb || (thumbYcc && IfdIsIn(p[6], thumbJpeg)) || (thumbRgb && IfdIsIn(p[6], rgb)));
        const bool v2 = v == 2 && IfdIsIn(p[1], {0, 3}) && (!thumb || (thumbRgb && IfdIsIn(p[6], rgb)));
        if (!(ifd0 && (v3 || v2))) {
            r.fileKind = ELIB_KIND_JFIF;
        }
        return;
    }
    // TIFF files are judged by the picture itself: RGB against one list, any other kind against
    // the YCbCr one. A failure here lowers exifVersion to 1 and leaves the file kind alone.
    const bool ifd0 = r.photometricKind == 2 ? IfdIsIn(p[0], rgb) : IfdIsIn(p[0], ycc);
    const bool thumbOk = !thumb || (thumbRgb && IfdIsIn(p[6], rgb));
    const bool v3 = v >= 3 && v <= 6 && IfdIsIn(p[1], {0, 4, 5}) && thumbOk;
    const bool v2 = v == 2 && IfdIsIn(p[1], {0}) && thumbOk;
    if (!(ifd0 && (v3 || v2))) {
        r.exifVersion = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// The field map: destination in the still information, a second destination (unused: mode 3
// copies nothing), source in the work data, length.

namespace {

struct MapRow {
    // Byte offsets: dst and dst2 from the start of the record, src from the start of the whole
    // work data. A dst2 of 0 stands for no second destination.
    uint32_t dst;
    uint32_t dst2;
    uint32_t src;
    uint32_t len;
};

// Destination and source are the same member of the same structure, so one sizeof serves both. The
// source offset adds the place of res inside the work data.
#define ELIB_MAP(f)                                                                                          \
    MapRow {                                                                                                 \
        uint32_t(offsetof(_ELIB_RD_STIL_INFO, f)), 0,                                                        \
            uint32_t(offsetof(ELIB_WORK_DATA, res) + offsetof(_ELIB_RD_STIL_INFO, f)),                       \
            uint32_t(sizeof(_ELIB_RD_STIL_INFO::f))                                                          \
    }

// Just the members listed here reach the caller's record; a member added to the structure needs a
// row of its own to be handed out.
const MapRow ltExifInfoTbl[] = {
    ELIB_MAP(tiffBase),
    ELIB_MAP(ifd0Offset),
    ELIB_MAP(byteOrder),
    ELIB_MAP(fileKind),
    ELIB_MAP(interopVersion),
    ELIB_MAP(exifVersion),
    ELIB_MAP(imageWidth),
    ELIB_MAP(imageLength),
    ELIB_MAP(bitsPerSampleKind),
    ELIB_MAP(photometricKind),
    ELIB_MAP(samplesPerPixel),
    ELIB_MAP(orientation),
    ELIB_MAP(orientation1st),
    ELIB_MAP(makerQuality),
    ELIB_MAP(sof0Seen),
    ELIB_MAP(sosSeen),
    ELIB_MAP(tiffJpeg),
    ELIB_MAP(thumbOffset),
    ELIB_MAP(thumbLength),
    ELIB_MAP(sof0),
    ELIB_MAP(sos),
    ELIB_MAP(sofPrecision),
    ELIB_MAP(sofComponents),
    ELIB_MAP(sofSampling),
    ELIB_MAP(sofHeight),
    ELIB_MAP(sofWidth),
    ELIB_MAP(sofHeightPos),
    ELIB_MAP(interopIndex),
    ELIB_MAP(exif),
    ELIB_MAP(maker),
    ELIB_MAP(gps),
    ELIB_MAP(orw),
    ELIB_MAP(heif),
};
#undef ELIB_MAP

} // namespace

// Copies the listed members from the work data to the caller's record, then adjusts two maker
// values in the record alone; the work data keeps what the file said. The copy is bytewise, so the
// large maker arrays in the record still refer to the pool of the work data.
void elibSetExifResult(_ELIB_RD_STIL_INFO* record, int mode, const ELIB_WORK_DATA* work) {
    auto* dst = reinterpret_cast<uint8_t*>(record);
    const auto* src = reinterpret_cast<const uint8_t*>(work);
    for (const MapRow& row : ltExifInfoTbl) {
        const uint32_t to = mode == 3 ? row.dst2 : row.dst;
        if (mode == 3 && to == 0) {
            continue;
        }
        std::memmove(dst + to, src + row.src, row.len);
    }
    if (mode == 3) {
        return;
    }
    ELIB_MAKER_FIELDS& m = record->maker;
    // The list is cleared and then filled with as many values as mk1427 announces, at most as many
    // as the file held. With mk1427 = 5 and 32 values in the file, five are handed out and 27 stay
    // zero; 0xFFFF leaves them all zero.
    std::fill(std::begin(m.mk1428), std::end(m.mk1428), uint16_t(0));
    if (m.mk1427 != 0xFFFF) {
        const uint32_t n = std::min<uint32_t>(m.mk1427, work->mk1428Count);
        std::copy_n(work->res.maker.mk1428, n, m.mk1428);
    }
    if (m.mk4510 == 3 && m.mk4510Next == 0) {
        m.mk4510 = 1;
    }
}

void elibGetExifInfoStil(_ELIB_HOLD_DATA* hold) {
    elibSetExifResult(hold->stilInfo, 0, hold->workData);
}

// ---------------------------------------------------------------------------------------------

HeldIfd HeldOf(ELIB_WORK_DATA* w, uint32_t type) {
    // Gathers the storage of one IFD type so that StoreHeld and the readers need no switch of
    // their own. used is a pointer because StoreHeld advances the count in the work data. Types
    // without storage, such as the interoperability IFD, give null pointers, so callers test desc
    // first.
    switch (type) {
    case ELIB_IFD_0TH:
        return {w->ifd0.desc, w->ifd0.pool, &w->ifd0.used, ELIB_POOL_0TH, ELIB_ROWS_0TH};
    case ELIB_IFD_EXIF:
        return {w->exif.desc, w->exif.pool, &w->exif.used, ELIB_POOL_EXIF, ELIB_ROWS_EXIF};
    case ELIB_IFD_MAKER:
        return {w->maker.desc, w->maker.pool, &w->maker.used, ELIB_POOL_MAKER, ELIB_ROWS_MAKER};
    case ELIB_IFD_GPS:
        return {w->gps.desc, w->gps.pool, &w->gps.used, ELIB_POOL_GPS, ELIB_ROWS_GPS};
    case ELIB_IFD_1ST:
        return {w->ifd1.desc, w->ifd1.pool, &w->ifd1.used, ELIB_POOL_1ST, ELIB_ROWS_1ST};
    default:
        return {nullptr, nullptr, nullptr, 0, 0};
    }
}

// Looks up the stored copy of a tag. Table rows and descriptors share their index, and the search
// goes on past a row that is not present, so a tag listed under several types is found by the one
// the file used. The value is in host order and points into the pool, so it lives as long as the
// work data.
int ReadHoldTag(ELIB_WORK_DATA* work, uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out) {
    if (work == nullptr || out == nullptr) {
        return ELIB_NG;
    }
    const HeldIfd h = HeldOf(work, ifdType);
    if (h.desc == nullptr) {
        return ELIB_NG;
    }
    const _ELIB_TAG_TBL* rows = elibGetTagTbl(ifdType);
    for (uint32_t i = 0; i < h.rows; ++i) {
        if (rows[i].tag == tag && h.desc[i].present) {
            *out = {h.desc[i].count, h.desc[i].type, h.pool + h.desc[i].position};
            return ELIB_OK;
        }
    }
    return ELIB_NG;
}

// Reads the ROI directory inside the maker note on demand. It goes back to the file buffer through
// work->data, so that buffer must still be there, and needs tag 0x4282 from an earlier read that
// held it.
int ReadRoiInfo(ELIB_WORK_DATA* work, ELIB_ROI_INFO* out) {
    if (work == nullptr || out == nullptr || work->makerOffset == 0) {
        return ELIB_NG;
    }
    _ELIB_READ_HOLD_TAG tag{};
    if (ReadHoldTag(work, ELIB_IFD_MAKER, 0x4282, &tag) != ELIB_OK || tag.count < 8) {
        return ELIB_NG;
    }
    // The tag holds the directory's offset from the maker signature and its length (u32 each).
    const uint32_t offset = Get32(tag.value, false);
    const uint32_t length = Get32(tag.value + 4, false);
    const uint64_t sig = work->res.tiffBase + work->makerOffset;
    // The directory must lie inside the file and have room for at least its two-byte entry count.
    if (!Fits(sig + offset, length, work->length) || length < 2) {
        return ELIB_NG;
    }
    *out = {};
    const uint8_t* base = work->data + sig;
    // The end of the directory is passed as the length of the data, so neither entries nor values
    // may reach past it. With the signature at 1000, offset 200 and length 300 the limit is 1500,
    // and a value offset of 250 means 1250.
    const int r = ForEachEntry(
        ELIB_IFD_ROI, base + offset, base, work->data, sig + offset + length, false, nullptr,
        [&](const _ELIB_TAG_TBL& t, uint32_t, const Val& v, uint32_t) { DecodeRoi(*out, t.tag, v); });
    // A directory that is cut short counts as a failure here, unlike in elibRdGetIFD. The output
    // may already hold some fields when ELIB_NG is returned.
    return r == 1 ? ELIB_OK : ELIB_NG;
}

} // namespace elib

extern "C" {

// Answers from the work data that ptWkDataHold points to; while that is null the result is
// ELIB_NG. The SR_ functions do the same on ptWkDataHoldSR, so the two sets of results are
// independent.
int elibReadHoldTag(uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out) {
    return ReadHoldTag(ptWkDataHold, ifdType, tag, out);
}

int SR_elibReadHoldTag(uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out) {
    return ReadHoldTag(ptWkDataHoldSR, ifdType, tag, out);
}

int elibReadRoiInfoMoreDetailsTag(ELIB_ROI_INFO* out) {
    return ReadRoiInfo(ptWkDataHold, out);
}

int SR_elibReadRoiInfoMoreDetailsTag(ELIB_ROI_INFO* out) {
    return ReadRoiInfo(ptWkDataHoldSR, out);
}

// The descriptors of an IFD type, indexed like its tag table; each position in them counts from
// the pool elibGetHoldValueData returns for the same type. Null when nothing is held or the type
// has no storage.
const ELIB_IFD_DATA* elibGetHoldIfdData(uint32_t type, const _ELIB_HOLD_DATA* hold) {
    if (hold == nullptr || hold->workData == nullptr) {
        return nullptr;
    }
    return HeldOf(hold->workData, type).desc;
}

const uint8_t* elibGetHoldValueData(uint32_t type, const _ELIB_HOLD_DATA* hold) {
    if (hold == nullptr || hold->workData == nullptr) {
        return nullptr;
    }
    return HeldOf(hold->workData, type).pool;
}

} // extern "C"
