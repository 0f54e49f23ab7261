// The all-information reader and the Exif writer: blocks written afresh or read and modified,
// for JPEG, TIFF and ORW, checked by exiv2, libjpeg-turbo, libtiff and our own readers.
#include "elib_test_util.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "JpegFixture.h"
#include "TempDir.h"
#include "exif_local.h"

namespace elib_writer_test {

using namespace elibtest;
using rawgen::ByteWriter;
using rawgen::Ifd;

namespace {

// The record carries all state from a read to the write that follows. A test calls Read, may
// change fields through Slot, SetShort or SetText, and Write then builds the block from what the
// record holds at that moment.
struct AllInfo {
    std::unique_ptr<ELIB_ALL_EXIF_INFO> rec = std::make_unique<ELIB_ALL_EXIF_INFO>();
    Work work;

    // The record is cleared before the inputs are set, because clearing it afterwards would wipe
    // them too. The same AllInfo can therefore be read into again.
    int Read(const Bytes& source, uint8_t kind, uint8_t mode = 1, uint8_t sourceKind = 0, bool gps = false) {
        *rec = {};
        rec->fileKind = kind;
        rec->writeMode = mode;
        rec->sourceKind = sourceKind;
        rec->gpsEnabled = gps;
        return elibGetAllExifInfo(source.data(), source.size(), rec.get(), nullptr, work.Area());
    }

    // The written block, or empty when the writer refused.
    Bytes Write(uint64_t room = 1 << 20) const {
        Bytes out(room, 0xEE);
        // length goes in as the room in the buffer and comes back as the number of bytes written,
        // which the resize below uses to cut off the filler.
        uint64_t length = room;
        if (elibMakeAllExifInfo(out.data(), &length, rec.get()) != ELIB_OK) {
            return {};
        }
        out.resize(length);
        return out;
    }

    // The row's value in the record's field block.
    uint8_t* Slot(uint32_t ifdType, uint16_t tag) {
        // The row's position is relative to its IFD's block, so both offsets are added. The row is
        // used directly, so a caller must name a tag that the table has for this IFD.
        const _ELIB_TAG_TBL* row = elib::FindRow(ifdType, tag, 0, nullptr);
        return rec->fields + elib::FieldBlockBase(ifdType) + row->fieldPos;
    }
    // A field is a 4-byte count followed by its data, both in the machine's own byte order.
    // Setting 3 stores the count 1 at the slot and the value 3 four bytes on.
    void SetShort(uint32_t ifdType, uint16_t tag, uint16_t value) {
        uint8_t* slot = Slot(ifdType, tag);
        const uint32_t count = 1;
        std::memcpy(slot, &count, 4);
        std::memcpy(slot + 4, &value, 2);
    }
    // The count includes the terminating zero, so "Changed" is stored with the count 8. The text
    // has to fit the space its field has in the block.
    void SetText(uint32_t ifdType, uint16_t tag, const char* text) {
        uint8_t* slot = Slot(ifdType, tag);
        const uint32_t count = uint32_t(std::strlen(text) + 1);
        std::memcpy(slot, &count, 4);
        std::memcpy(slot + 4, text, count);
    }
};

// The written head followed by what the source holds after its own head.
Bytes Compose(const Bytes& head, const Bytes& source, uint64_t sourceHead) {
    // sourceHead is a position in source and not the length of head: the two heads may differ in
    // size, and everything from that position on is taken over unchanged.
    Bytes out = head;
    out.insert(out.end(), source.begin() + long(sourceHead), source.end());
    return out;
}

// The unused parameter ties the check to a finished Exiv2Read. front() is evaluated only when the
// expectation fails, and then the list is not empty.
void ExpectExiv2Clean(const Exiv2::ExifData&) {
    EXPECT_TRUE(Exiv2Messages().empty()) << Exiv2Messages().front();
}

} // namespace

TEST(ElibWriter, AFreshJpegBlockIsReadByExiv2LibjpegAndOurReader) {
    for (bool be : {false, true}) {
        const Bytes source = PreviewJpeg(6, be);
        AllInfo a;
        ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF), ELIB_OK);
        EXPECT_EQ(a.rec->filled, 1u);
        EXPECT_EQ(a.rec->byteOrder, be ? 1 : 0);
        EXPECT_NE(a.rec->thumbnail, nullptr);
        // The length field at offset 4 counts itself but not the SOI and APP1 markers in front of
        // it, so the head ends at 4 plus that length. JPEG lengths are big-endian whatever byte
        // order the Exif data uses, hence the fixed true.
        EXPECT_EQ(a.rec->headerLength, 4u + ByteWriter::Get16(source.data() + 4, true));
        EXPECT_TRUE(a.rec->pimPresent);
        EXPECT_EQ(a.rec->pimMatrix[0].num, 4361u) << "sRGB";

        const Bytes head = a.Write();
        ASSERT_FALSE(head.empty());
        EXPECT_EQ(ByteWriter::Get16(head.data() + 4, true), head.size() - 4) << "the APP1 length written";
        const Bytes jpeg = Compose(head, source, a.rec->headerLength);
        const Exiv2::ExifData d = Exiv2Read(jpeg);
        ExpectExiv2Clean(d);
        EXPECT_EQ(Exiv2Long(d, "Exif.Image.Orientation"), 6);
        EXPECT_EQ(Exiv2String(d, "Exif.Image.Make"), "ORVANTIS");
        EXPECT_EQ(Exiv2Long(d, "Exif.Photo.ISOSpeedRatings"), 200);
        EXPECT_EQ(Exiv2String(d, "Exif.Photo.ExposureTime"), "1/250");
        EXPECT_EQ(Exiv2String(d, "Exif.Iop.InteroperabilityIndex"), "R03");
        EXPECT_NE(Exiv2String(d, "Exif.Photo.MakerNote"), "<absent>");
        EXPECT_NE(Exiv2String(d, "Exif.Thumbnail.JPEGInterchangeFormat"), "<absent>");
        EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));

        Work w;
        ASSERT_EQ(ReadStill(w, jpeg, 1), ELIB_OK);
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.fileKind, ELIB_KIND_EXIF);
        EXPECT_EQ(r.byteOrder, be ? 1 : 0);
        EXPECT_EQ(r.orientation, 6);
        EXPECT_EQ(r.orientation1st, 6);
        EXPECT_EQ(Text(r.maker.mk1447), "OV1_0100");
        EXPECT_EQ(r.maker.mk1431, 0);
        EXPECT_EQ(r.makerQuality, 2);
        EXPECT_EQ(r.maker.mk4180.count, 2u);
        EXPECT_EQ(Text(r.exif.dateTimeOriginal), "2024:05:01 10:20:30");

        // The positions stem from the last write and are still there after the read in between.
        // They follow from the layout: 2 bytes of SOI and 2 of marker put the length at 4, 2 more
        // and the 6-byte Exif identifier put the TIFF header at 12, and its 8 bytes put the 0th
        // IFD at 20.
        ELIB_RWRITE_STILL_DATA info{};
        elibGetRWriteInfo(&info);
        EXPECT_EQ(info.app1LengthPos, 4u);
        EXPECT_EQ(info.tiffHeaderPos, 12u);
        EXPECT_EQ(info.ifdPos[ELIB_IFD_0TH], 20u);
        EXPECT_NE(info.ifdPos[ELIB_IFD_MAKER], 0u);
        EXPECT_EQ(info.written, head.size());
    }
}

TEST(ElibWriter, ModesLeaveOutTheMakerNoteTheThumbnailAndGps) {
    const Bytes source = Exiv2Write(
        PreviewJpeg(),
        [](Exiv2::ExifData& d) {
            d["Exif.GPSInfo.GPSLatitudeRef"] = "S";
            d["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
        },
        false);
    // Modes 0 and 1 keep the maker note and the thumbnail, 2 drops the maker note and 3 drops
    // both. GPS depends on its own flag, so mode 1 stands here once with and once without it.
    struct Case {
        uint8_t mode;
        bool gps;
        bool maker, thumbnail, gpsOut;
    } cases[] = {{1, false, true, true, false},
                 {1, true, true, true, true},
                 {2, true, false, true, true},
                 {3, true, false, false, true},
                 {0, false, true, true, false}};
    for (const Case& c : cases) {
        AllInfo a;
        ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF, c.mode, 0, c.gps), ELIB_OK);
        const Bytes jpeg = Compose(a.Write(), source, a.rec->headerLength);
        const Exiv2::ExifData d = Exiv2Read(jpeg);
        ExpectExiv2Clean(d);
        EXPECT_EQ(Exiv2String(d, "Exif.Photo.MakerNote") != "<absent>", c.maker) << "mode " << int(c.mode);
        EXPECT_EQ(Exiv2String(d, "Exif.Thumbnail.JPEGInterchangeFormat") != "<absent>", c.thumbnail)
            << "mode " << int(c.mode);
        EXPECT_EQ(Exiv2String(d, "Exif.GPSInfo.GPSLatitudeRef"), c.gpsOut ? "S" : "<absent>")
            << "mode " << int(c.mode);
        EXPECT_EQ(Exiv2Long(d, "Exif.Image.Orientation"), 1);
    }
}

TEST(ElibWriter, AFreshWriteTakesMakeModelAndSoftwareFromTheInitialisationData) {
    ELIB_EEPROM_DATA init{};
    std::strcpy(init.make, "LIBMAKE");
    std::strcpy(init.model, "LIBMODEL");
    std::strcpy(init.software, "LIBSOFT 1.0");
    std::strcpy(init.interopIndex, "R98");
    elibInitialize(&init);
    const Bytes source = PreviewJpeg();
    AllInfo a;
    ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF), ELIB_OK);
    a.rec->eepromInterop = 1;
    const Exiv2::ExifData d = Exiv2Read(Compose(a.Write(), source, a.rec->headerLength));
    ExpectExiv2Clean(d);
    EXPECT_EQ(Exiv2String(d, "Exif.Image.Make"), "LIBMAKE");
    EXPECT_EQ(Exiv2String(d, "Exif.Image.Model"), "LIBMODEL");
    EXPECT_EQ(Exiv2String(d, "Exif.Image.Software"), "LIBSOFT 1.0");
    EXPECT_EQ(Exiv2String(d, "Exif.Iop.InteroperabilityIndex"), "R98");
    // An empty structure puts the library back to having no texts of its own. Without it, later
    // tests in this process could find LIBMAKE where they expect the source's ORVANTIS.
    const ELIB_EEPROM_DATA none{};
    elibInitialize(&none);
}

TEST(ElibWriter, ReadModifyKeepsTheSourceOrTakesTheRecordByTheFlagColumn) {
    const Bytes source = PreviewJpeg(1);
    {
        AllInfo a; // kind 1: a re-save refreshes Orientation and keeps Make
        ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF, 1, 1), ELIB_OK);
        a.SetShort(ELIB_IFD_0TH, 0x0112, 3);
        // Both fields are changed in the record, but only Orientation may come through. This shows
        // that the choice is made per tag and not for the whole record.
        a.SetText(ELIB_IFD_0TH, 0x010F, "Changed");
        const Exiv2::ExifData d = Exiv2Read(Compose(a.Write(), source, a.rec->headerLength));
        ExpectExiv2Clean(d);
        EXPECT_EQ(Exiv2Long(d, "Exif.Image.Orientation"), 3);
        EXPECT_EQ(Exiv2String(d, "Exif.Image.Make"), "ORVANTIS");
        EXPECT_EQ(Exiv2Long(d, "Exif.Photo.ISOSpeedRatings"), 200);
    }
    {
        AllInfo a; // kind 2: a developed copy takes the image structure from the record
        ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF, 1, 2), ELIB_OK);
        // ColorSpace counts as image structure for this kind, so the record's 0xFFFF wins, while
        // Model keeps the source's OV-1.
        a.SetShort(ELIB_IFD_EXIF, 0xA001, 0xFFFF);
        a.SetText(ELIB_IFD_0TH, 0x0110, "Changed");
        const Exiv2::ExifData d = Exiv2Read(Compose(a.Write(), source, a.rec->headerLength));
        ExpectExiv2Clean(d);
        EXPECT_EQ(Exiv2Long(d, "Exif.Photo.ColorSpace"), 0xFFFF);
        EXPECT_EQ(Exiv2String(d, "Exif.Image.Model"), "OV-1");
    }
}

TEST(ElibWriter, RefusesWithoutARecordOrRoom) {
    const Bytes source = PreviewJpeg();
    AllInfo a;
    ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF), ELIB_OK);
    const Bytes head = a.Write();
    ASSERT_FALSE(head.empty());
    Bytes out(head.size() - 1, 0xEE);
    uint64_t length = out.size();
    EXPECT_EQ(elibMakeAllExifInfo(out.data(), &length, a.rec.get()), ELIB_NG);
    EXPECT_EQ(out, Bytes(head.size() - 1, 0xEE)) << "nothing written";
    // length keeps the room passed in, so after a refusal a caller cannot take it as the size
    // needed.
    EXPECT_EQ(length, head.size() - 1);
    EXPECT_EQ(a.Write(head.size()).size(), head.size());

    EXPECT_EQ(elibGetAllExifInfo(source.data(), source.size(), a.rec.get(), nullptr, a.work.Area()), ELIB_OK)
        << "an already filled record";
    // Only the flag is cleared and the rest of the record stays as it was, so the refusal depends
    // on filled alone.
    a.rec->filled = 0;
    EXPECT_TRUE(a.Write().empty());
    AllInfo other;
    EXPECT_EQ(other.Read(source, ELIB_KIND_NONE), ELIB_NG);
    EXPECT_EQ(other.Read(testsupport::EncodeJpeg(), ELIB_KIND_EXIF), ELIB_NG) << "no Exif to read";
    EXPECT_EQ(other.Read(source, ELIB_KIND_TIFF), ELIB_NG);
    EXPECT_EQ(elibMakeAllExifInfo(nullptr, &length, a.rec.get()), ELIB_NG);
}

TEST(ElibWriter, MediaFilePathTagPositionIsRemembered) {
    Ifd maker;
    maker.AsciiN(0x1439, "/DCIM/100OV/P0001.ORW", 48).Short(0x1001, {3});
    Ifd exif;
    exif.Undefined(0x9000, {'0', '2', '3', '0'}).MakerNote(maker);
    Ifd ifd0;
    ifd0.Ascii(0x010F, "M").Sub(0x8769, exif);
    const Bytes source = testsupport::WithSegments(
        testsupport::EncodeJpeg(), {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
    AllInfo a;
    ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF), ELIB_OK);
    const Bytes head = a.Write();
    // The result is an offset into the block written last. 0 cannot be a real position, since the
    // block begins with the JPEG start marker.
    const uint64_t at = elibGetMediaFilePathTagWriteAddr();
    ASSERT_NE(at, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.data() + at)), "/DCIM/100OV/P0001.ORW");
}

TEST(ElibWriter, TiffStructureAndItsEmbeddedJpegHeadCompleteAValidTiff) {
    for (bool be : {false, true}) {
        const Bytes source = TiffWithJpeg(be);
        AllInfo a;
        ASSERT_EQ(a.Read(source, ELIB_KIND_TIFF), ELIB_OK);
        EXPECT_EQ(a.rec->stripCount, 1u);
        EXPECT_EQ(a.rec->stripSize, 48u);
        ASSERT_NE(a.rec->jpegLength, 0u);
        Bytes tiff = a.Write();
        ASSERT_FALSE(tiff.empty());
        ELIB_RWRITE_STILL_DATA info{};
        elibGetRWriteInfo(&info);
        ASSERT_NE(info.tiffJpegPos, 0u);
        ASSERT_NE(info.mainStripPos, 0u);
        // The embedded JPEG's head is at the end: append its image data, then the strips.
        const uint32_t jpegAt = ByteWriter::Get32(tiff.data() + info.tiffJpegPos, be);
        // The body starts after the embedded JPEG's own head, since the written block already ends
        // with a new one.
        const Bytes body(source.begin() + long(a.rec->jpegOffset + a.rec->jpegHeaderLength),
                         source.begin() + long(a.rec->jpegOffset + a.rec->jpegLength));
        tiff.insert(tiff.end(), body.begin(), body.end());
        // The size must be taken before the strip is appended, because the JPEG ends where tiff
        // ends at this point. The strip's position is taken now for the same reason.
        const uint32_t jpegSize = uint32_t(tiff.size() - jpegAt);
        const uint32_t stripAt = uint32_t(tiff.size());
        tiff.insert(tiff.end(), 48, 0x5A);
        // Both positions are known only after everything has been appended, so the offsets inside
        // the block are filled in last.
        ASSERT_EQ(elibReWriteMainOffsetAddr(tiff.data(), tiff.size(), a.rec.get(), stripAt), ELIB_OK);
        ASSERT_EQ(elibReWriteTiffIncludeJpegAddrAndSize(tiff.data(), tiff.size(), jpegAt, jpegSize), ELIB_OK);

        {
            const LibtiffFile t(tiff);
            ASSERT_NE(t.Get(), nullptr);
            // TIFFGetField takes variable arguments, so nothing converts the pointer: the variable
            // has to be the 32-bit type that libtiff stores for this tag.
            uint32_t width = 0;
            TIFFGetField(t.Get(), TIFFTAG_IMAGEWIDTH, &width);
            EXPECT_EQ(width, 4u);
            std::vector<uint8_t> strip(48);
            EXPECT_EQ(TIFFReadEncodedStrip(t.Get(), 0, strip.data(), 48), 48);
            EXPECT_EQ(strip[10], 0x5A);
            EXPECT_TRUE(LibtiffWarnings().empty()) << LibtiffWarnings().front();
        }

        Work w;
        ASSERT_EQ(ReadTiff(w, tiff, 1), ELIB_OK);
        EXPECT_EQ(w.Stil().tiffJpeg[0], jpegAt);
        EXPECT_EQ(Text(w.Stil().maker.mk1448), "OV1_0100") << "read from the embedded JPEG";
        EXPECT_TRUE(testsupport::DecodesCleanly(Slice(tiff, jpegAt, jpegSize)));
        ExpectExiv2Clean(Exiv2Read(tiff));
    }
}

TEST(ElibWriter, OrwPrefixAndJpegHeadKeepTheSensorDataReachable) {
    for (bool be : {false, true}) {
        const rawgen::OrwFile f = SmallOrw([be](rawgen::OrwRecipe& s) {
            s.bigEndianExif = be;
            s.rating = 3;
        });
        AllInfo a;
        ASSERT_EQ(a.Read(f.bytes, ELIB_KIND_ORW, 1, 0), ELIB_OK);
        EXPECT_EQ(a.rec->jpegOffset, f.layout.jpegOffset);
        const Bytes head = a.Write();
        ASSERT_FALSE(head.empty());
        // For an ORW the written head covers the file's prefix as well as the head of its embedded
        // JPEG, so the source is continued from the end of that JPEG's head.
        const Bytes orw = Compose(head, f.bytes, a.rec->jpegOffset + a.rec->jpegHeaderLength);
        Work w;
        ASSERT_EQ(ReadOrw(w, orw, 1), ELIB_OK);
        EXPECT_EQ(w.Stil().maker.mk1431, 3);
        EXPECT_EQ(Text(w.Stil().maker.mk1448), "OV1_0100");
        const int64_t jpegLength = w.Stil().orw.jpegLength;
        // Only the JPEG's head changes size, so the JPEG must grow by as much as the file: a head
        // 100 bytes longer makes both 100 bytes longer.
        EXPECT_EQ(uint64_t(jpegLength), f.layout.jpegLength + orw.size() - f.bytes.size());
        EXPECT_TRUE(testsupport::DecodesCleanly(Slice(orw, f.layout.jpegOffset, uint64_t(jpegLength))));
        const auto before = rawgen::ReadSensorData(f.bytes.data(), f.bytes.size());
        const auto after = rawgen::ReadSensorData(orw.data(), orw.size());
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->samples, before->samples);
        ELIB_RD_PLAY_PARA p{};
        const uint64_t play = uint64_t(w.Stil().orw.playOffset);
        EXPECT_EQ(elibRdGetPlaybackParameter(orw.data() + play, orw.size() - play, &p), ELIB_OK);
        EXPECT_EQ(p.tag111[1], 64);
    }
}

TEST(ElibWriter, MultiPictureIfdsFollowTheApp1InMode0) {
    const Bytes source = PreviewJpeg();
    AllInfo a;
    ASSERT_EQ(a.Read(source, ELIB_KIND_EXIF, 0), ELIB_OK);
    a.rec->multiPicture = 1;
    // Each field gets a count in its first 4 bytes and then its data. The version is 4 characters
    // without a terminating zero.
    uint8_t* version = a.Slot(ELIB_IFD_MPIDX, 0xB000);
    const uint32_t four = 4;
    std::memcpy(version, &four, 4);
    std::memcpy(version + 4, "0100", 4);
    uint8_t* images = a.Slot(ELIB_IFD_MPIDX, 0xB001);
    const uint32_t one = 1, two = 2;
    std::memcpy(images, &one, 4);
    std::memcpy(images + 4, &two, 4);
    uint8_t* number = a.Slot(ELIB_IFD_MPINF, 0xB101);
    std::memcpy(number, &one, 4);
    std::memcpy(number + 4, &one, 4);
    const Bytes head = a.Write();
    const uint64_t app1End = 4 + ByteWriter::Get16(head.data() + 4, true);
    ASSERT_LT(app1End + 8, head.size());
    EXPECT_EQ(head[app1End + 1], 0xE2);
    EXPECT_EQ(std::memcmp(head.data() + app1End + 4, "MPF\0", 4), 0);
    // The APP2 length counts from its own 2 bytes to the segment's end, so equality means that
    // nothing follows the segment in the head.
    EXPECT_EQ(ByteWriter::Get16(head.data() + app1End + 2, true), head.size() - app1End - 2);
    // Offsets in the MP data count from its own TIFF header, which comes after 2 + 2 + 4 = 8 bytes
    // of marker, length and identifier. Cutting there lets them be used as indices.
    const Bytes mpTiff(head.begin() + long(app1End) + 8, head.end());
    const rawgen::Bytes jpeg = Compose(head, source, a.rec->headerLength);
    EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));
    // The index IFD links to the attribute IFD.
    const uint32_t index = ByteWriter::Get32(mpTiff.data() + 4, false);
    const uint16_t entries = ByteWriter::Get16(mpTiff.data() + index, false);
    EXPECT_EQ(entries, 2);
    // The link follows the 2-byte entry count and the 12-byte entries; with two entries it is at
    // index + 26.
    const uint32_t link = ByteWriter::Get32(mpTiff.data() + index + 2 + 12 * entries, false);
    EXPECT_NE(link, 0u);
    EXPECT_EQ(ByteWriter::Get16(mpTiff.data() + link + 2, false), 0xB101);
}

} // namespace elib_writer_test
