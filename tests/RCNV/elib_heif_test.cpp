// The HEIF reader and rotator over a stand-in facade with a file layout of its own: the Exif item
// is read and rewritten inside its bounds, and the rotation property is set only when the Exif
// rewrite can be done too.
#include "elib_test_util.h"

#include <cstring>

#include "exif_local.h"

using namespace elibtest;
using rawgen::ByteWriter;
using rawgen::Ifd;

namespace {

// The stand-in file: "FAKEHEIF", u32 Exif item position, u32 item size, u32 position of the
// rotation byte, u32 XMP position, u32 XMP size (little-endian), then the items.
constexpr size_t kHead = 28;

uint32_t At(const uint8_t* d, size_t pos) {
    return ByteWriter::Get32(d + pos, false);
}

} // namespace

// The stand-in facade takes the place of the library's HEIF bridge in this test program: its
// definitions come first, so the bridge is not linked in.
namespace elib {

bool HeifIsHeif(const uint8_t* d, uint64_t n) {
    return n >= kHead && std::memcmp(d, "FAKEHEIF", 8) == 0;
}

int HeifExifItem(const uint8_t* d, uint64_t n, const uint8_t** exif, uint16_t* tiffOffset, uint64_t* size) {
    if (n < kHead || At(d, 8) == 0) {
        return 8;
    }
    const uint32_t item = At(d, 8);
    *exif = d + item + 4;
    *tiffOffset = uint16_t(ByteWriter::Get32(d + item, true));
    *size = At(d, 12) - 4;
    return 0;
}

int HeifXmpItem(const uint8_t* d, uint64_t n, uint64_t* offset, uint64_t* size) {
    if (n < kHead) {
        return 8;
    }
    *offset = At(d, 20);
    *size = At(d, 24);
    return 0;
}

int HeifImageInfo(const uint8_t* d, uint64_t, _ELIB_RD_HEIF_INFO* info) {
    *info = {4000, 3000, {10, 10, 10}, 3, d[At(d, 16)]};
    return 0;
}

int HeifSetAngle(uint8_t* d, uint64_t, int angle) {
    if (angle >= 4) {
        return -1;
    }
    d[At(d, 16)] = uint8_t(angle);
    return 0;
}

} // namespace elib

namespace {

// A stand-in file holding an Exif item with this 0th IFD.
Bytes FakeHeif(const Ifd& ifd0, bool bigEndian = false) {
    const Bytes tiff = rawgen::BuildTiff(ifd0, bigEndian).bytes;
    ByteWriter item(true);
    item.U32(6).Text(std::string_view("Exif\0\0", 6)).Append(tiff);
    ByteWriter w(false);
    w.Text("FAKEHEIF").U32(kHead + 8).U32(uint32_t(item.Size())).U32(kHead).U32(0).U32(0);
    w.U8(0).Zeros(7).Append(item.Data()).Text("<x:xmpmeta/>");
    Bytes b = w.Take();
    ByteWriter::Put32(b.data() + 20, uint32_t(b.size() - 12), false);
    ByteWriter::Put32(b.data() + 24, 12, false);
    return b;
}

Ifd Rotatable(const char* model = "HEIF Camera") {
    Ifd exif;
    exif.Undefined(0x9000, {'0', '2', '3', '0'})
        .Undefined(0x9101, {1, 2, 3, 0})
        .Undefined(0xA000, {'0', '1', '0', '0'});
    exif.Short(0xA001, {1}).Long(0xA002, {4000}).Long(0xA003, {3000});
    Ifd ifd0;
    ifd0.Ascii(0x0110, model).Short(0x0112, {1}).Ascii(0x0131, "Soft 1").Ascii(0x0132, "2024:05:01 10:20:30");
    ifd0.Rational(0x011A, {{72, 1}}).Rational(0x011B, {{72, 1}}).Short(0x0128, {2}).Short(0x0213, {1});
    ifd0.Sub(0x8769, exif);
    return ifd0;
}

int ReadHeif(Work& w, const Bytes& b, int keep = 0) {
    return elibRdGetInfoHeif(b.data(), w.Area(), b.size(), ELIB_WORK_AREA_SIZE, keep);
}

} // namespace

TEST(ElibHeif, ReadsTheExifItemAndTheImageInformation) {
    for (bool be : {false, true}) {
        const Bytes heif = FakeHeif(Rotatable(), be);
        EXPECT_EQ(elibRdGetFileType(heif.data(), heif.size()), ELIB_FILE_HEIF);
        Work w;
        ASSERT_EQ(ReadHeif(w, heif, 1), ELIB_OK);
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.fileKind, ELIB_KIND_HEIF);
        EXPECT_EQ(r.byteOrder, be ? 1 : 0);
        EXPECT_EQ(Text(r.exif.model), "HEIF Camera");
        EXPECT_EQ(r.exif.pixelXDimension, 4000);
        EXPECT_EQ(r.exifVersion, 6);
        EXPECT_EQ(r.tiffBase, kHead + 8 + 4 + 6);
        EXPECT_EQ(r.heif.width, 4000u);
        EXPECT_EQ(r.heif.height, 3000u);
        EXPECT_EQ(r.heif.bits[0], 10);
        EXPECT_EQ(r.heif.channels, 3);
        _ELIB_READ_HOLD_TAG t{};
        EXPECT_EQ(elibReadHoldTag(ELIB_IFD_0TH, 0x0110, &t), ELIB_OK) << "keep holds the parse in slot 0";
    }
    const Bytes heif = FakeHeif(Rotatable());
    uint64_t offset = 0, size = 0;
    ASSERT_EQ(elibRdGetHeifXmpOffsetSize(heif.data(), heif.size(), &offset, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(heif.data() + offset), size), "<x:xmpmeta/>");
}

TEST(ElibHeif, RefusesAnItemThatIsMissingMisplacedOrNotExif) {
    Work w;
    Bytes none = FakeHeif(Rotatable());
    ByteWriter::Put32(none.data() + 8, 0, false);
    EXPECT_EQ(ReadHeif(w, none), 8) << "the facade's answer for a missing item";

    Bytes outside = FakeHeif(Rotatable());
    ByteWriter::Put32(outside.data() + 12, uint32_t(outside.size()), false);
    EXPECT_EQ(ReadHeif(w, outside), ELIB_NG) << "the item runs past the buffer";

    Bytes notExif = FakeHeif(Rotatable());
    notExif[kHead + 8 + 4] = 'X';
    EXPECT_EQ(ReadHeif(w, notExif), ELIB_NG);
    EXPECT_EQ(w.Stil().fileKind, ELIB_KIND_NONE);

    Bytes tiffPast = FakeHeif(Rotatable());
    ByteWriter::Put32(tiffPast.data() + kHead + 8, 0xFFF0, true);
    EXPECT_EQ(ReadHeif(w, tiffPast), ELIB_NG) << "the TIFF header lies past the item";

    // An IFD beyond the item, though inside the file (the XMP lies after the item).
    Ifd ifd0;
    ifd0.RawEntry(0x8769, rawgen::kLong, 1, 0x40);
    Bytes far = FakeHeif(ifd0);
    far.resize(far.size() + 0x100, 0);
    EXPECT_EQ(ReadHeif(w, far), ELIB_NG);
}

TEST(ElibHeif, RotationSetsTheAngleAndTheExifOrientationTogether) {
    Bytes heif = FakeHeif(Rotatable());
    const Bytes before = heif;
    Work w;
    ASSERT_EQ(ReadHeif(w, heif, 1), ELIB_OK);
    ELIB_REWRITE_DATA d{};
    d.orientation = 6;
    std::strcpy(d.software, "Soft 1");
    std::strcpy(d.dateTime, "2024:05:01 10:20:30");
    ELIB_REWRITE_INFO out[8];
    ASSERT_EQ(elibRotateHeif(heif.data(), out, heif.size(), &d, 3), ELIB_OK);
    EXPECT_EQ(heif[kHead], 3) << "the rotation property";
    size_t ranges = 0;
    for (const ELIB_REWRITE_INFO* p = out; p->length != 0; ++p, ++ranges) {
        EXPECT_GE(p->position, kHead + 8);
        EXPECT_LE(p->position + p->length, kHead + 8 + ByteWriter::Get32(heif.data() + 12, false));
    }
    EXPECT_EQ(ranges, 3u);
    Work again;
    ASSERT_EQ(ReadHeif(again, heif), ELIB_OK);
    EXPECT_EQ(again.Stil().orientation, 6);
    EXPECT_EQ(again.Stil().heif.rotation, 3);

    // Without a Software entry the Exif cannot be rewritten: the angle stays as it was too.
    Ifd noSoftware = Rotatable();
    noSoftware.Remove(0x0131);
    Bytes refused = FakeHeif(noSoftware);
    const Bytes kept = refused;
    EXPECT_EQ(elibRotateHeif(refused.data(), out, refused.size(), &d, 1), ELIB_NG);
    EXPECT_EQ(refused, kept);
    EXPECT_EQ(elibRotateHeif(refused.data(), out, refused.size(), &d, 4), ELIB_NG);
    EXPECT_EQ(refused, kept);
    (void)before;
}
