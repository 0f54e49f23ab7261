// Writing the XMP rating into JPEG, ORW, TIFF and HEIF files and buffers, checked with exiv2,
// libtiff and libheif.
#include "HeifLibheif.h"
#include "RawGen.h"
#include "XmpTestSupport.h"

#include <cstring>

namespace xmpwrite_test {

using namespace imagetest;
using namespace xmptest;

namespace {

// Shared helpers for the tests below. Both go through WriteXmp. With null data and size pointers
// it works on the file on disk, and with both set it works on the array they name and leaves the
// disk alone. Each helper hands back the bytes as they stand after the call, whatever the result,
// so the same helper serves tests of success and of refusal.
class XmpWrite : public ImageService {
protected:
    // Writes the rating into a file of that name holding the bytes; the file's bytes afterwards.
    RCNVResultCode Rate(const std::string& name, const Bytes& bytes, long rating, Bytes& after) {
        WriteBytes(File(name), bytes);
        const RCNVResultCode result = images->WriteXmp(File(name).c_str(), rating, nullptr, nullptr);
        // Read back even when the call failed: the refusal tests compare these bytes with the ones
        // put in.
        after = ReadBytes(File(name));
        return result;
    }
    Bytes Rated(const std::string& name, const Bytes& bytes, long rating) {
        Bytes after;
        // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. The bytes
        // come back even after a failure, so callers that index into them check the size first.
        EXPECT_EQ(Rate(name, bytes, rating, after), RCNV_OK) << name;
        return after;
    }
    // The buffer mode: a new array that the caller frees.
    RCNVResultCode RateBuffer(const std::string& name, const Bytes& bytes, long rating, Bytes& after) {
        // WriteXmp gets this copy, which leaves the bytes argument as an untouched reference for
        // the comparison after the call.
        Bytes copy = bytes;
        unsigned char* data = copy.data();
        unsigned long size = copy.size();
        const RCNVResultCode result = images->WriteXmp(File(name).c_str(), rating, &data, &size);
        EXPECT_EQ(copy, bytes) << "the caller's array is never changed";
        // The pointer tells who owns the result. If it has moved, it names an array from new[],
        // which is copied and freed here. If it has not, it still belongs to the vector and must
        // not be deleted.
        if (data != copy.data()) {
            after.assign(data, data + size);
            delete[] data;
        } else {
            after = copy;
        }
        return result;
    }
};

// The rating reader of the service on a file's bytes.
long ReadRating(ImageClass* images, const Bytes& bytes, const std::string& extension) {
    // Built from iterators and not from a char pointer, so zero bytes in the image do not cut the
    // stream short.
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // Starts at -1, a value none of the callers expects, so a reader that reports success without
    // setting the rating is noticed.
    long rating = -1;
    EXPECT_EQ(images->GetRating(&rating, stream, extension), RCNV_OK);
    return rating;
}

} // namespace

// ---- JPEG ----

TEST_F(XmpWrite, AJpegWithoutXmpGainsAFixedSegmentBehindItsExif) {
    const Bytes original = Jpeg();
    const Bytes after = Rated("a.jpg", original, 4);
    // The growth is the same 12288 bytes whatever the rating. ASSERT, because the checks below
    // index into the result.
    ASSERT_EQ(after.size(), original.size() + 12288);
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"4", ""}));
    EXPECT_TRUE(testsupport::DecodesCleanly(after));
    // The new segment follows the Exif segment directly.
    const size_t exifEnd = 2 + 2 + (size_t(original[4]) << 8 | original[5]);
    // The start marker takes 2 bytes and the Exif marker 2 more. The big-endian length in bytes 4
    // and 5 counts itself but not its marker, so a length of 0x0100 puts the next marker at 2 + 2
    // + 256 = 260. FF E1 there is a further APP1 segment, the kind that carries XMP.
    EXPECT_EQ(after[exifEnd], 0xFF);
    EXPECT_EQ(after[exifEnd + 1], 0xE1);
    EXPECT_EQ(ReadRating(images, after, ".jpg"), 4);
    EXPECT_EQ(Count(Text(after), "<?xpacket end='w'?>"), 1u);
}

TEST_F(XmpWrite, OnlyTheDigitChangesInAPacketWithRoom) {
    const Bytes original = Jpeg({rawgen::XmpSegment(Wrapped(Description("<xmp:Rating>2</xmp:Rating>")))});
    const Bytes after = Rated("a.jpg", original, 4);
    // Must hold before the loop, which indexes both arrays by the length of the new one.
    ASSERT_EQ(after.size(), original.size());
    size_t differences = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differences += after[i] != original[i];
    // One differing byte also shows that the segment length, the padding and the image data were
    // left alone.
    EXPECT_EQ(differences, 1u);
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"4", ""}));
}

// Each case keeps the file size, so a change in the length of a value has to be made up within the
// packet. From 50 to 1 frees a byte, from 1 to 75 takes one, and 50 to 99 needs nothing. In the
// unwrapped case the two changes cancel out: -1 to 2 frees the byte that 1 to 25 needs. The photo
// value follows the rating as 1, 25, 50, 75, 99 for 1 to 5, and a packet without that element does
// not gain one.
TEST_F(XmpWrite, ValuesOfOtherLengthsAreEvenedOutByThePadding) {
    struct Case {
        const char* what;
        std::string packet;
        long rating;
        Ratings expected;
    } cases[] = {
        {"-1 shrinks to one digit", Wrapped(Description("<xmp:Rating>-1</xmp:Rating>")), 3, {"3", ""}},
        {"photo 50 becomes 99",
         Wrapped(Description("<xmp:Rating>3</xmp:Rating><MicrosoftPhoto:Rating>50</MicrosoftPhoto:Rating>")),
         5,
         {"5", "99"}},
        {"photo 50 becomes 1",
         Wrapped(Description("<xmp:Rating>3</xmp:Rating><MicrosoftPhoto:Rating>50</MicrosoftPhoto:Rating>")),
         1,
         {"1", "1"}},
        {"photo 1 becomes 75",
         Wrapped(Description("<xmp:Rating>1</xmp:Rating><MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>")),
         4,
         {"4", "75"}},
        {"attribute form", Wrapped(Description("", " xmp:Rating=\"2\"")), 0, {"0", ""}},
        {"unwrapped packet",
         Unwrapped(Description("\n      <xmp:Rating>-1</xmp:Rating>\n      "
                               "<MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>\n    ")),
         2,
         {"2", "25"}},
    };
    for (const Case& c : cases) {
        const Bytes original = Jpeg({rawgen::XmpSegment(c.packet)});
        Bytes after;
        ASSERT_EQ(Rate("a.jpg", original, c.rating, after), RCNV_OK) << c.what;
        EXPECT_EQ(after.size(), original.size()) << c.what;
        EXPECT_EQ(Exiv2Ratings(after), c.expected) << c.what;
        // The reader looks for the packet header, which an unwrapped packet lacks.
        const bool unwrapped = c.packet.rfind("<?xpacket", 0) != 0;
        // The rfind from position 0 can match only at the very start, so it serves as a
        // starts-with test. For the unwrapped packet the reader still reports success but gives 0,
        // although exiv2 has just read the new value from the same bytes.
        EXPECT_EQ(ReadRating(images, after, ".jpg"), unwrapped ? 0 : c.rating) << c.what;
    }
}

TEST_F(XmpWrite, TheSecondValueIsFoundAfterTheFirstChangedLength) {
    // The xmp value shrinks by one byte before the photo value, which then grows by one: a position
    // taken before the first edit would miss the second value.
    const Bytes original = Jpeg({rawgen::XmpSegment(Wrapped(
        Description("<xmp:Rating>-1</xmp:Rating><MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>")))});
    // Going from -1 to 5 pulls everything behind it one byte forward, and going from 1 to 99
    // pushes the rest back again. The photo value therefore has to be looked up in the text as it
    // stands after the first edit.
    const Bytes after = Rated("a.jpg", original, 5);
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"5", "99"}));
    // And back, the other way round.
    EXPECT_EQ(Exiv2Ratings(Rated("a.jpg", after, 1)), (Ratings{"1", "1"}));
}

// The new element, 26 characters with its digit, has to come out of the packet's padding, since
// the file may not grow when a packet is already there. No photo rating is added beside it.
TEST_F(XmpWrite, ADescriptionWithoutRatingGainsTheElement) {
    const std::string packet = Wrapped(Description("<xmp:CreatorTool>Peloria</xmp:CreatorTool>"));
    const Bytes original = Jpeg({rawgen::XmpSegment(packet)});
    const Bytes after = Rated("a.jpg", original, 3);
    EXPECT_EQ(after.size(), original.size()) << "the packet keeps its length";
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"3", ""}));
    EXPECT_NE(Text(after).find("\"><xmp:Rating>3</xmp:Rating><xmp:CreatorTool>"), std::string::npos)
        << "right behind the description's start tag";
}

// This description closes itself and holds its values as attributes, so it has no content for a
// rating element to go into until it gets an end tag. The extra text is again paid for by the
// padding, and the attribute that was there must still be readable.
TEST_F(XmpWrite, AnEmptyElementDescriptionIsOpenedForTheRating) {
    const std::string description = std::string("<rdf:Description rdf:about=\"\" xmlns:xmp=\"") + kXmpNs +
                                    "\" xmp:CreatorTool=\"Peloria\"/>";
    const Bytes original = Jpeg({rawgen::XmpSegment(Wrapped(description))});
    const Bytes after = Rated("a.jpg", original, 2);
    EXPECT_EQ(after.size(), original.size());
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"2", ""}));
    EXPECT_EQ(Exiv2Xmp(after)["Xmp.xmp.CreatorTool"], "Peloria");
}

TEST_F(XmpWrite, RewritingGivesTheLastRating) {
    Bytes file = Jpeg();
    // Only the first round inserts a packet, the other four edit it. The order mixes rises and
    // falls, and 0 is stored as a value like the others: exiv2 reads back "0", not a missing
    // property.
    for (long rating : {5L, 0L, 3L, 1L, 4L}) {
        file = Rated("a.jpg", file, rating);
        EXPECT_EQ(Exiv2Ratings(file).xmp, std::to_string(rating));
        EXPECT_EQ(ReadRating(images, file, ".jpg"), rating);
    }
    EXPECT_EQ(file.size(), Jpeg().size() + 12288) << "one packet, inserted once";
}

// The second argument of Jpeg places segments ahead of the Exif segment. The search for a packet
// starts behind Exif, so the old packet stays as it is and a whole new one is added, and the file
// ends up with two. A change that widens the search would alter both numbers checked here.
TEST_F(XmpWrite, AnXmpSegmentBeforeTheExifSegmentIsNotSeen) {
    const Bytes original = Jpeg({}, {rawgen::XmpSegment(Wrapped(Description("<xmp:Rating>2</xmp:Rating>")))});
    const Bytes after = Rated("a.jpg", original, 4);
    EXPECT_EQ(after.size(), original.size() + 12288);
    EXPECT_EQ(Count(Text(after), "<?xpacket end"), 2u) << "a second packet behind the Exif segment";
}

TEST_F(XmpWrite, RefusalsLeaveTheFileAsItWas) {
    // The trailer follows the last tag at once, with no white space between. For rating 5 the xmp
    // value would fit, 3 to 5, but the photo value has to grow from 1 to 99 and there is no byte
    // to take, so the whole write is refused and not half of it made.
    const std::string noPadding =
        "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" +
        std::string(kRdfOpen) +
        Description("<xmp:Rating>3</xmp:Rating><MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>") +
        "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    // Ratings from 0 to 5 are accepted. -1 is refused as a new value, although the tests above
    // start from packets that hold it. The case without the xmp namespace is refused because an
    // inserted xmp:Rating would use a prefix that nothing declares, which is not valid namespaced
    // XML.
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        long rating;
    } cases[] = {
        {"rating 6", "a.jpg", Jpeg(), 6},
        {"rating -1", "a.jpg", Jpeg(), -1},
        {"another extension", "a.png", Jpeg(), 3},
        {"no extension", "jpeg", Jpeg(), 3},
        {"no Exif segment", "a.jpg", testsupport::EncodeJpeg(), 3},
        {"an unknown packet start", "a.jpg", Jpeg({rawgen::XmpSegment("<rdf:RDF></rdf:RDF>")}), 3},
        {"a packet without end", "a.jpg",
         Jpeg({rawgen::XmpSegment("<?xpacket begin='' id=''?>" + Description("<xmp:Rating>3</xmp:Rating>"))}),
         3},
        {"a packet without description", "a.jpg", Jpeg({rawgen::XmpSegment(Wrapped("<rdf:Bag/>"))}), 3},
        {"no xmp namespace to insert into", "a.jpg",
         Jpeg({rawgen::XmpSegment(
             Wrapped("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>"))}),
         3},
        {"no padding left", "a.jpg", Jpeg({rawgen::XmpSegment(noPadding)}), 5},
        {"empty file", "a.jpg", {}, 3},
    };
    for (const Case& c : cases) {
        Bytes after;
        EXPECT_EQ(Rate(c.name, c.bytes, c.rating, after), RCNV_ERR_FILE_READ) << c.what;
        EXPECT_EQ(after, c.bytes) << c.what;
        // Removed after each case, so that whatever is still in the folder at the end can only
        // have been left by WriteXmp.
        fs::remove(File(c.name));
    }
    EXPECT_EQ(images->WriteXmp(File("missing.jpg").c_str(), 3, nullptr, nullptr), RCNV_ERR_FILE_READ);
    // A missing file must not be created by the attempt to rate it.
    EXPECT_FALSE(fs::exists(File("missing.jpg")));
    EXPECT_TRUE(FolderEntries(folder.path).empty()) << "no temporary file stays";
}

// In buffer mode the path names no existing file. Its extension is still needed, as the name tells
// which format the array holds.
TEST_F(XmpWrite, BufferModeHandsBackANewArray) {
    const Bytes original = Jpeg();
    Bytes after;
    ASSERT_EQ(RateBuffer("developed.jpg", original, 2, after), RCNV_OK);
    EXPECT_EQ(after.size(), original.size() + 12288);
    EXPECT_EQ(Exiv2Ratings(after).xmp, "2");
    EXPECT_FALSE(fs::exists(File("developed.jpg"))) << "nothing is written in buffer mode";

    // A pointer to a local byte stands for the caller's array, while a size of 0 says that it is
    // empty.
    unsigned char byte = 0;
    unsigned char* data = &byte;
    unsigned long size = 0;
    EXPECT_EQ(images->WriteXmp(File("a.jpg").c_str(), 2, &data, &size), RCNV_ERR_FILE_READ) << "size 0";
    // After a refusal the pointer must be the caller's own. A caller that frees whatever has
    // changed, as RateBuffer does, would otherwise free something it was not given.
    EXPECT_EQ(data, &byte);
}

// ---- ORW ----

namespace {

// The casts come before the shifts because a byte is promoted to signed int, where a high byte
// shifted by 24 would reach the sign bit. The bytes 00 00 30 00 give 0x3000 = 12288. The position
// is not checked against the size.
uint32_t Be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// The highest byte goes first: i = 0 shifts by 24 and i = 3 by 0, so 12288 is stored as 00 00 30
// 00. It overwrites in place, so the four bytes must exist already.
void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutBe64(Bytes& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = uint8_t(v >> (56 - 8 * i));
}
// The value collected so far moves up by 8 bits before the next byte is put below it, so the first
// byte read ends up highest.
uint64_t Be64(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | b[at + i];
    return v;
}

} // namespace

// The header fields used here are big-endian: the offset of the embedded JPEG at 84, its length at
// 88, the playback block at 92 and the sensor data at 136. Adding the packet inside the JPEG
// lengthens it, and only offsets to data behind that point may change. An offset shifted without
// need is as wrong as one that was forgotten.
TEST_F(XmpWrite, AnOrwGainsThePacketInItsEmbeddedJpegAndItsOffsetsMove) {
    const rawgen::OrwFile orw = elibtest::SmallOrw();
    const Bytes after = Rated("P1.orw", orw.bytes, 3);
    ASSERT_EQ(after.size(), orw.bytes.size() + 12288);
    EXPECT_EQ(Be32(after, 84), Be32(orw.bytes, 84)) << "the JPEG stays where it was";
    EXPECT_EQ(Be32(after, 88), Be32(orw.bytes, 88) + 12288) << "and grows";
    EXPECT_EQ(Be32(after, 92), Be32(orw.bytes, 92)) << "the playback block lies before the JPEG";
    EXPECT_EQ(Be32(after, 136), Be32(orw.bytes, 136) + 12288) << "the sensor data lies behind it";

    // Cut out by the new header fields, so a wrong offset or length shows up as a JPEG that does
    // not decode.
    const Bytes jpeg = elibtest::Slice(after, Be32(after, 84), Be32(after, 88));
    EXPECT_EQ(Exiv2Ratings(jpeg).xmp, "3");
    EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));
    EXPECT_EQ(ReadRating(images, after, ".orw"), 3);

    // The sensor data is still where the header says, sample for sample.
    const auto before = rawgen::ReadSensorData(orw.bytes.data(), orw.bytes.size());
    // Found through the header's own offset, which has just changed. Equal samples show that
    // offset and data moved by the same amount.
    const auto sensor = rawgen::ReadSensorData(after.data(), after.size());
    ASSERT_TRUE(before && sensor);
    EXPECT_EQ(sensor->samples, before->samples);
    elibtest::Work work;
    // Only the low byte of the result is compared with ELIB_OK. Higher bits may be set without
    // failing the test.
    EXPECT_EQ(elibtest::ReadOrw(work, after) & 0xFF, ELIB_OK);
}

TEST_F(XmpWrite, AnOrwAttachmentTableMovesWhatLiesBehindTheInsertion) {
    Bytes orw = elibtest::SmallOrw().bytes;
    // A table of two kind-1 records at the end of the file: one names the header, one the sensor.
    const uint64_t table = orw.size();
    // 68 bytes ahead of the records and two records of 36 bytes add 140 zeroed bytes at the end of
    // the file. Fields not set below stay zero.
    orw.resize(orw.size() + 68 + 2 * 36, 0);
    PutBe32(orw, table, 2);
    PutBe32(orw, table + 20, 1);
    // Each record begins with an 8-byte offset. The first names byte 16, ahead of the JPEG, and
    // must stay. The second names the sensor data, behind the JPEG, and must grow by 12288.
    PutBe64(orw, table + 68, 16);
    PutBe64(orw, table + 68 + 36, Be32(orw, 136));
    // The file header announces the table with a count at 64 and an 8-byte offset at 68. As the
    // table itself lies behind the insertion, this offset has to move along with the offsets
    // stored inside the table.
    PutBe32(orw, 64, 1);
    PutBe64(orw, 68, table);
    const Bytes after = Rated("P1.orw", orw, 2);
    ASSERT_EQ(after.size(), orw.size() + 12288);
    const uint64_t moved = Be64(after, 68);
    EXPECT_EQ(moved, table + 12288);
    // Read at the table's new place. Reading at the old one would hit other data, since the table
    // has moved by 12288 bytes.
    EXPECT_EQ(Be64(after, moved + 68), 16u);
    EXPECT_EQ(Be64(after, moved + 68 + 36), Be32(orw, 136) + 12288u);

    // A table without its count of 64 is refused.
    PutBe32(orw, 64, 0);
    // The offset at 68 is still set while the count is now 0. The two contradict each other, and
    // the file must come back unchanged.
    Bytes untouched;
    EXPECT_EQ(Rate("P2.orw", orw, 2, untouched), RCNV_ERR_FILE_READ);
    EXPECT_EQ(untouched, orw);
}

// The first write inserts the packet and moves the offsets. The second finds it and edits it, so
// no size or offset may change any more.
TEST_F(XmpWrite, AnOrwWithAPacketChangesInPlace) {
    const Bytes orw = elibtest::SmallOrw().bytes;
    const Bytes first = Rated("P1.orw", orw, 5);
    const Bytes second = Rated("P1.orw", first, 1);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(ReadRating(images, second, ".orw"), 1);
}

// ---- TIFF ----

namespace {

// The tests fill this by position, as in {false, 1, true, false, ""}. A new field belongs at the
// end, or those lists take on another meaning.
struct TiffRecipe {
    bool bigEndian = false;
    int directories = 1;
    bool tiled = false;
    bool subIfd = false;
    std::string xmp;
};

// 24 rows make six strips of four. With 16 x 16 tiles the picture takes two by two, and the lower
// two reach past its bottom edge.
constexpr uint32_t kWidth = 32, kHeight = 24;

// The sum wraps at 256: directory 1, x 31, y 23, channel 2 gives 40 + 155 + 69 + 140 = 404, stored
// as 148. Since directory and row both count, a strip read from the wrong place or from the other
// directory gives different values.
uint8_t Pixel(uint32_t directory, uint32_t x, uint32_t y, int c) {
    return uint8_t(directory * 40 + x * 5 + y * 3 + c * 70);
}

// A TIFF written by libtiff: RGB strips of four rows (or 16 x 16 tiles) in each directory.
Bytes LibtiffWrite(const TiffRecipe& recipe) {
    testsupport::TempDir dir;
    const std::string path = (dir / "w.tif").string();
    // The second letter of the mode forces libtiff to write big-endian (b) or little-endian (l)
    // files whatever the machine.
    TIFF* tiff = TIFFOpen(path.c_str(), recipe.bigEndian ? "wb" : "wl");
    for (int d = 0; d < recipe.directories; ++d) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "a picture for the rating tests");
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Peloria tests");
        if (d == 0 && !recipe.xmp.empty())
            TIFFSetField(tiff, TIFFTAG_XMLPACKET, uint32_t(recipe.xmp.size()), recipe.xmp.data());
        // Declaring one sub-IFD makes libtiff hang the next directory it writes below this one and
        // fill in the offset, for which the zero only holds the place. The recipe therefore needs
        // two directories for the child to exist.
        if (d == 0 && recipe.subIfd) {
            uint64_t offsets[1] = {0};
            TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, offsets);
        }
        std::vector<uint8_t> row(kWidth * 3);
        if (recipe.tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile(16 * 16 * 3);
            // The second row of tiles starts at 16 and covers rows 16 to 31, while the picture
            // ends at 24. The pixels past the edge are filled in too, as libtiff takes whole tiles
            // only.
            for (uint32_t ty = 0; ty < kHeight; ty += 16)
                for (uint32_t tx = 0; tx < kWidth; tx += 16) {
                    for (uint32_t y = 0; y < 16; ++y)
                        for (uint32_t x = 0; x < 16; ++x)
                            for (int c = 0; c < 3; ++c)
                                tile[(y * 16 + x) * 3 + c] = Pixel(d, tx + x, ty + y, c);
                    TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
                }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[x * 3 + c] = Pixel(d, x, y, c);
                TIFFWriteScanline(tiff, row.data(), y, 0);
            }
        }
        // Ends this directory and starts an empty one, which is why the tags are set anew in each
        // round.
        TIFFWriteDirectory(tiff);
    }
    // Closed before the file is read, since libtiff may still hold data to be written until then.
    TIFFClose(tiff);
    return testsupport::ReadFile(path);
}

// Every directory still decodes to its pixels, libtiff warns of nothing, and the XML packet it
// reads is the one returned.
std::string CheckLibtiff(const Bytes& file, int directories) {
    // Works for files in strips only, as TIFFReadScanline does not read tiles. The checks are
    // EXPECTs with explicit returns because the function returns a string.
    elibtest::LibtiffFile tiff(file);
    EXPECT_NE(tiff.Get(), nullptr);
    if (tiff.Get() == nullptr)
        return {};
    std::string packet;
    uint32_t length = 0;
    void* data = nullptr;
    // Asked for while the first directory is current, before the loop selects others. The pointer
    // belongs to libtiff, so the text is copied at once.
    if (TIFFGetField(tiff.Get(), TIFFTAG_XMLPACKET, &length, &data) == 1)
        packet.assign(static_cast<const char*>(data), length);
    std::vector<uint8_t> row(kWidth * 3);
    for (int d = 0; d < directories; ++d) {
        EXPECT_EQ(TIFFSetDirectory(tiff.Get(), uint16_t(d)), 1);
        for (uint32_t y = 0; y < kHeight; ++y) {
            EXPECT_EQ(TIFFReadScanline(tiff.Get(), row.data(), y, 0), 1);
            for (uint32_t x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    if (row[x * 3 + c] != Pixel(d, x, y, c)) {
                        ADD_FAILURE() << "directory " << d << " pixel " << x << "," << y;
                        // Stops at the first wrong pixel. A misplaced strip would otherwise report
                        // up to 2304 failures for each directory.
                        return packet;
                    }
        }
    }
    // The message is evaluated only when the expectation fails, and then the list has a first
    // element to name.
    EXPECT_TRUE(elibtest::LibtiffWarnings().empty()) << elibtest::LibtiffWarnings().front();
    return packet;
}

// The tags of the 0th IFD in file order.
std::vector<uint16_t> Ifd0Tags(const Bytes& file) {
    const bool be = file[0] == 'M';
    // Puts a number together in the file's byte order. For a width of 2 the first byte is shifted
    // by 8 in an MM file and by 0 in an II file, so 02 BC and BC 02 both give 700.
    auto get = [&](size_t at, int width) {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= uint32_t(file[at + i]) << (8 * (be ? width - 1 - i : i));
        return v;
    };
    // The offset of the 0th IFD is at byte 4. The IFD starts with a 2-byte count, followed by
    // entries of 12 bytes that each begin with their tag.
    const uint32_t ifd = get(4, 4);
    std::vector<uint16_t> tags;
    for (uint32_t i = 0; i < get(ifd, 2); ++i)
        tags.push_back(uint16_t(get(ifd + 2 + 12 * i, 2)));
    return tags;
}

} // namespace

// The growth of 12300 is the 12288 bytes of the packet and 12 for one more IFD entry. Both
// insertions shift data, so strip offsets, values stored outside their entries and the link to a
// second directory all have to be adjusted. The pixel check in CheckLibtiff finds the ones that
// were not.
TEST_F(XmpWrite, ATiffGainsAnEntryAndABlockAndStillDecodes) {
    for (bool bigEndian : {false, true}) {
        for (int directories : {1, 2}) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "MM" : "II") << " directories " << directories);
            const Bytes original = LibtiffWrite({bigEndian, directories, false, false, ""});
            // The original has to pass as well, so that a later failure can be put down to the
            // write.
            CheckLibtiff(original, directories);
            const Bytes after = Rated("a.tif", original, 4);
            ASSERT_EQ(after.size(), original.size() + 12300);
            const auto tagsBefore = Ifd0Tags(original);
            const auto tags = Ifd0Tags(after);
            ASSERT_EQ(tags.size(), tagsBefore.size() + 1);
            EXPECT_EQ(tags.back(), 700) << "every tag of the 0th IFD sorts before it";
            const std::string packet = CheckLibtiff(after, directories);
            EXPECT_EQ(packet.size(), 12288u);
            EXPECT_EQ(Exiv2Ratings(after), (Ratings{"4", ""}));
            EXPECT_EQ(ReadRating(images, after, ".tif"), 4);

            // Tag 700 now exists, so a second write must edit its data and add neither an entry
            // nor a block.
            const Bytes again = Rated("a.tif", after, 1);
            EXPECT_EQ(again.size(), after.size()) << "the packet is now there";
            EXPECT_EQ(Exiv2Ratings(again).xmp, "1");
        }
    }
}

TEST_F(XmpWrite, ATiffPacketChangesInPlace) {
    const Bytes original =
        LibtiffWrite({false, 1, false, false,
                      Wrapped(Description(
                          "<xmp:Rating>-1</xmp:Rating><MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>"))});
    // The two changes cancel out, -1 to 5 freeing the byte that 1 to 99 takes. With the size
    // unchanged no offset has to move, so an existing packet spares the file the relocation.
    const Bytes after = Rated("a.tiff", original, 5);
    EXPECT_EQ(after.size(), original.size());
    CheckLibtiff(after, 1);
    EXPECT_EQ(Exiv2Ratings(after), (Ratings{"5", "99"}));
}

// Inserting a packet means rewriting the offsets of all that moves, and these layouts hold offsets
// that the writer does not take on. A chain of two IFDs is accepted in the test above, so the
// limit lies between two and three. The refusal must leave the file as it was.
TEST_F(XmpWrite, TiffLayoutsThatCannotMoveAreRefused) {
    struct Case {
        const char* what;
        TiffRecipe recipe;
    } cases[] = {
        {"tiles", {false, 1, true, false, ""}},
        {"sub-IFDs", {false, 2, false, true, ""}},
        {"a chain of three IFDs", {false, 3, false, false, ""}},
    };
    for (const Case& c : cases) {
        const Bytes original = LibtiffWrite(c.recipe);
        Bytes after;
        EXPECT_EQ(Rate("a.tif", original, 3, after), RCNV_ERR_FILE_READ) << c.what;
        EXPECT_EQ(after, original) << c.what;
    }
}

namespace {

// A TIFF whose 0th IFD lies at 8 with its data behind it: Exif IFD with a maker note, a tag above
// 700, and one strip of pixels at the end.
Bytes BuiltTiff(bool bigEndian, const std::function<void(rawgen::Ifd&)>& maker) {
    rawgen::Ifd exif;
    exif.Short(0xA002, {kWidth}).Short(0xA003, {kHeight}).Ascii(0x9003, "2024:05:01 10:20:30");
    // The caller adds its maker note here, before the Exif IFD is handed to the 0th IFD below.
    maker(exif);
    rawgen::Ifd ifd0;
    // The strip offset 0x0111 is 0 for now, because the pixels go behind a structure whose length
    // is known only once it is built. Some values, such as the three SHORTs of 0x0102 with 6
    // bytes, do not fit the 4-byte value field and are stored elsewhere by offset, so they have to
    // survive a move too.
    ifd0.Long(0x0100, {kWidth})
        .Long(0x0101, {kHeight})
        .Short(0x0102, {8, 8, 8})
        .Short(0x0103, {1})
        .Short(0x0106, {2})
        .Long(0x0111, {0})
        .Short(0x0115, {3})
        .Long(0x0116, {kHeight})
        .Long(0x0117, {kWidth * kHeight * 3})
        .Ascii(0x0131, "Peloria tests")
        .Ascii(0x8298, "(c) the tests")
        .Sub(0x8769, exif);
    rawgen::Built built = rawgen::BuildTiff(ifd0, bigEndian);
    Bytes bytes = built.bytes;
    // Taken before the pixels are appended, so it is the position at which the strip will start.
    const uint32_t strip = uint32_t(bytes.size());
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                bytes.push_back(Pixel(0, x, y, c));
    // The strip offset is the value field of the 6th entry.
    const uint32_t ifd = 8;
    // The field lies at 8 + 2 + 12 * 5 + 8 = 78: the IFD's start, its count, five entries, then
    // tag, type and count of the sixth. A tag added ahead of 0x0111 would shift this, and the
    // factor 5 would have to follow.
    for (int i = 0; i < 4; ++i)
        bytes[ifd + 2 + 12 * 5 + 8 + i] = uint8_t(strip >> (bigEndian ? 24 - 8 * i : 8 * i));
    return bytes;
}

} // namespace

// Tag 700 has to go between 0x0131 (305) and 0x8298 (33432), as TIFF wants entries in ascending
// order. Unlike in the libtiff files above, higher tags follow it, so entries as well as data have
// to make room.
TEST_F(XmpWrite, AnEntryAmongHigherTagsAndAMakerNoteThatMovesWhole) {
    const auto maker = [](rawgen::Ifd& exif) {
        exif.MakerNote(
            rawgen::Ifd().Ascii(0x0207, "OV-1 maker text").Short(0x1023, {1, 2}).Long(0x1030, {7, 8, 9}));
    };
    for (bool bigEndian : {false, true}) {
        const Bytes original = BuiltTiff(bigEndian, maker);
        CheckLibtiff(original, 1);
        const Bytes after = Rated("a.tif", original, 2);
        ASSERT_EQ(after.size(), original.size() + 12300);
        const auto tags = Ifd0Tags(after);
        const auto at = std::find(tags.begin(), tags.end(), 700);
        ASSERT_NE(at, tags.end());
        // Both neighbours exist, since the built IFD has tags below 700 and tags above it.
        EXPECT_LT(*(at - 1), 700);
        EXPECT_GT(*(at + 1), 700) << "in tag order, among the other entries";
        CheckLibtiff(after, 1);
        const auto exif = elibtest::Exiv2Read(after);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Copyright"), "(c) the tests");
        EXPECT_EQ(Exiv2Ratings(after).xmp, "2");
        // The maker note moved whole: its own offsets, counted from its start, still hold.
        const auto exifBefore = elibtest::Exiv2Read(original);
        // Compared as raw values of the whole note. Any offset inside it that had been adjusted
        // would make the two strings differ.
        const auto makerBefore = exifBefore.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
        const auto makerAfter = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
        ASSERT_NE(makerAfter, exif.end());
        EXPECT_EQ(makerAfter->toString(), makerBefore->toString());
        elibtest::Work work;
        EXPECT_EQ(elibtest::ReadTiff(work, after) & 0xFF, ELIB_OK);
        EXPECT_STREQ(work.Stil().maker.mk1447, "") << "read without complaint";
    }
}

TEST_F(XmpWrite, AMakerNoteOfUnknownFormThatWouldMoveIsRefused) {
    // Notes whose offsets may count from the TIFF header: moving them would break what they name.
    using namespace std::string_view_literals;
    // The sv literals keep the zero bytes in the notes, where a plain C string would end at the
    // first one. In the second note the single entry holds two LONGs, 8 bytes, too many for its
    // 4-byte value field, so 0x40 must be an offset. The bytes are little-endian, hence the false
    // passed to BuiltTiff.
    struct Case {
        const char* what;
        std::string_view note;
    } cases[] = {
        {"another signature", "OTHER\0\0\0\1\0\0\0\x10\0\0\0"sv},
        // One entry of two LONGs whose offset, 0x40, counts from somewhere unknown.
        {"the signature without its own IFD mark",
         "ORVANTIS\0\0\0\0\1\0\x01\x10\4\0\2\0\0\0\x40\0\0\0\0\0\0\0"sv},
    };
    for (const Case& c : cases) {
        const Bytes original = BuiltTiff(
            false, [&](rawgen::Ifd& exif) { exif.MakerNoteBytes(Bytes(c.note.begin(), c.note.end())); });
        Bytes after;
        EXPECT_EQ(Rate("a.tif", original, 2, after), RCNV_ERR_FILE_READ) << c.what;
        EXPECT_EQ(after, original) << c.what;
    }
}

// ---- HEIF ----

namespace {

Bytes HeifWithXmp(const std::string& xmp) {
    heiftest::LibheifFile recipe;
    recipe.xmp = xmp;
    return heiftest::WriteWithLibheif(recipe);
}

std::string LibheifXmp(const Bytes& file) {
    // HEIF stores XMP as a metadata item of type mime, which is how libheif finds it.
    const Bytes xmp = heiftest::LibheifReader(file).Metadata("mime");
    return std::string(xmp.begin(), xmp.end());
}

} // namespace

// The item must keep its length, because the file records where each item lies and how long it is.
// Going from -1 to 3 therefore has to give its freed byte back within the packet.
TEST_F(XmpWrite, AHeifRatingChangesInsideItsItem) {
    struct Case {
        const char* what;
        std::string packet;
        long rating;
        const char* element;
    } cases[] = {
        {"a digit", Wrapped(Description("<xmp:Rating>2</xmp:Rating>")), 4, "<xmp:Rating>4</xmp:Rating>"},
        {"-1 to a digit", Wrapped(Description("<xmp:Rating>-1</xmp:Rating>")), 3,
         "<xmp:Rating>3</xmp:Rating>"},
    };
    for (const Case& c : cases) {
        const Bytes original = HeifWithXmp(c.packet);
        Bytes after;
        ASSERT_EQ(Rate("a.heic", original, c.rating, after), RCNV_OK) << c.what;
        EXPECT_EQ(after.size(), original.size()) << c.what;
        const std::string xmp = LibheifXmp(after);
        EXPECT_EQ(xmp.size(), c.packet.size()) << c.what;
        EXPECT_NE(xmp.find(c.element), std::string::npos) << c.what;
        EXPECT_EQ(ReadRating(images, after, ".heic"), c.rating) << c.what;
    }
    // The buffer road, as a developed HEIF takes it.
    Bytes after;
    // The same packet, holding 2, now goes through an array, with the extension .heif picking the
    // format.
    ASSERT_EQ(RateBuffer("developed.heif", HeifWithXmp(cases[0].packet), 1, after), RCNV_OK);
    EXPECT_NE(LibheifXmp(after).find("<xmp:Rating>1</xmp:Rating>"), std::string::npos);
}

// Two refusals are told apart. With no rating element to edit the result is RCNV_ERR_UNSUPPORTED,
// also for the attribute form that the JPEG tests accept, because nothing is inserted into a HEIF.
// With an element that is there but cannot be changed it is RCNV_ERR_FILE_READ.
TEST_F(XmpWrite, AHeifWithoutARatingElementIsNotSupported) {
    // The element is empty, so even one digit makes it longer, and no white space stands before
    // the trailer to give up a byte.
    const std::string noPadding =
        "<?xpacket begin='' id=''?>" + Description("<xmp:Rating></xmp:Rating>") + "<?xpacket end='w'?>";
    struct Case {
        const char* what;
        Bytes file;
        RCNVResultCode result;
    } cases[] = {
        {"no XMP", HeifWithXmp(""), RCNV_ERR_UNSUPPORTED},
        {"only the attribute", HeifWithXmp(Wrapped(Description("", " xmp:Rating=\"2\""))),
         RCNV_ERR_UNSUPPORTED},
        {"no rating", HeifWithXmp(Wrapped(Description(""))), RCNV_ERR_UNSUPPORTED},
        {"a value that grows without padding", HeifWithXmp(noPadding), RCNV_ERR_FILE_READ},
        // Found in the item but not inside the packet: the change must not be reported as made.
        {"a rating behind the packet's end",
         HeifWithXmp(Wrapped(Description("")) + "<xmp:Rating>2</xmp:Rating>"), RCNV_ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        Bytes after;
        EXPECT_EQ(Rate("a.hif", c.file, 3, after), c.result) << c.what;
        EXPECT_EQ(after, c.file) << c.what;
    }
}

// ---- Writes that fail ----

TEST_F(XmpWrite, AFailedWriteLeavesTheOriginalByteIdentical) {
    const Bytes original = Jpeg();
    WriteBytes(File("a.jpg"), original);
    {
        // The new file needs 12288 bytes more than the original, but only 100 more are allowed.
        // The write therefore gets under way and breaks off in the middle, after most of the data
        // could already be out.
        FileSizeLimit limit(original.size() + 100);
        EXPECT_EQ(images->WriteXmp(File("a.jpg").c_str(), 3, nullptr, nullptr), RCNV_ERR_FILE_READ);
    }
    EXPECT_EQ(ReadBytes(File("a.jpg")), original);
    // The partly written output must be gone as well, not only the original intact.
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"a.jpg"});
    EXPECT_TRUE(Logged("WriteXmp-->,Image file write error, filePath=" + File("a.jpg").string()));
}

TEST_F(XmpWrite, AFolderThatCannotBeWrittenLeavesTheOriginal) {
    const Bytes original = Jpeg();
    fs::create_directory(File("ro"));
    const fs::path file = File("ro") / "a.jpg";
    WriteBytes(file, original);
    // The folder and the file are opened to everyone, so the unprivileged user can reach the file
    // and write to it. That leaves the folder "ro" as the only obstacle.
    fs::permissions(folder.path, fs::perms::all);
    fs::permissions(file, fs::perms::all);
    // Without write permission on the folder no new file can be made beside the original. The call
    // runs unprivileged because root is not held back by these bits.
    fs::permissions(File("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    EXPECT_TRUE(RunUnprivileged(
        [&] { return images->WriteXmp(file.c_str(), 3, nullptr, nullptr) == RCNV_ERR_FILE_READ; }));
    // Write permission is given back because a folder's entries cannot be removed without it.
    fs::permissions(File("ro"), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_EQ(FolderEntries(File("ro")), std::vector<std::string>{"a.jpg"});
}

TEST_F(XmpWrite, AReadOnlyFileIsRefusedAndLeftByteIdentical) {
    // Replacing a file by renaming another over it needs write permission on the folder only, not
    // on the file. The folder is writable here, so the refusal has to come from looking at the
    // file's own permissions, and it is asked of every format.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"a.jpg", Jpeg()},
        {"a.tif", LibtiffWrite({false, 1, false, false, ""})},
        {"a.heic", HeifWithXmp(Wrapped(Description("<xmp:Rating>2</xmp:Rating>")))},
        {"P1.orw", elibtest::SmallOrw().bytes},
    };
    // Root may write a read-only file: an ordinary user makes the files and asks for the writes.
    fs::permissions(folder.path, fs::perms::all);
    EXPECT_TRUE(RunUnprivileged([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            WriteBytes(File(c.name), c.bytes);
            fs::permissions(File(c.name),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            // Taken after the file is made, because the folder gains one with each round.
            const auto entries = FolderEntries(folder.path);
            EXPECT_EQ(images->WriteXmp(File(c.name).c_str(), 3, nullptr, nullptr), RCNV_ERR_FILE_READ);
            EXPECT_EQ(ReadBytes(File(c.name)), c.bytes);
            EXPECT_EQ(FolderEntries(folder.path), entries) << "no temporary file left behind";
            EXPECT_EQ(fs::status(File(c.name)).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        // Carries failures inside the lambda out through its result, where the EXPECT_TRUE around
        // the call sees them.
        return !HasFailure();
    })) << "the writes as an unprivileged user failed";
}

// The name has a supported extension but belongs to a folder. It must be neither replaced nor
// emptied.
TEST_F(XmpWrite, AFileReplacedByAFolderIsLeftAlone) {
    fs::create_directory(File("a.jpg"));
    WriteText(File("a.jpg") / "inside", "kept");
    EXPECT_EQ(images->WriteXmp(File("a.jpg").c_str(), 3, nullptr, nullptr), RCNV_ERR_FILE_READ);
    EXPECT_EQ(ReadText(File("a.jpg") / "inside"), "kept");
}

// ---- Packets written by exiv2 ----

namespace {

// exiv2 lays out its packet in its own way, unlike the hand-made ones above. The title has nothing
// to do with the rating and is there to show that the rest of the packet survives.
Bytes WithExiv2Xmp(const Bytes& image) {
    elibtest::InstallExiv2Handler();
    auto img = Exiv2::ImageFactory::open(image.data(), long(image.size()));
    img->readMetadata();
    img->xmpData()["Xmp.xmp.Rating"] = "2";
    img->xmpData()["Xmp.MicrosoftPhoto.Rating"] = "25";
    img->xmpData()["Xmp.dc.title"] = "lang=x-default a title";
    // Changes the image that exiv2 holds in memory, not the array passed in, so the result is
    // fetched from its io object.
    img->writeMetadata();
    return elibtest::FromIo(img->io());
}

// A generated ORW whose embedded JPEG exiv2 gave its packet: the JPEG replaced, its length and the
// offsets of what lies behind it (the RAW sensor data) set to match.
Bytes OrwWithExiv2Xmp() {
    const Bytes orw = elibtest::SmallOrw().bytes;
    const uint32_t offset = Be32(orw, 84), length = Be32(orw, 88);
    const Bytes jpeg = WithExiv2Xmp(elibtest::Slice(orw, offset, length));
    // Put together from three parts: all that precedes the JPEG, the new JPEG, and all that
    // followed the old one.
    Bytes file(orw.begin(), orw.begin() + offset);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    file.insert(file.end(), orw.begin() + offset + length, orw.end());
    PutBe32(file, 88, uint32_t(jpeg.size()));
    // An offset at or behind the old JPEG's end moves by the difference in length: with a JPEG
    // grown from 5000 to 8000 bytes, 20000 becomes 23000. Smaller offsets, a 0 included, stay. The
    // comparison uses the original file's values and its old length.
    for (size_t at : {92, 100, 120, 128, 136})
        if (Be32(orw, at) >= offset + length)
            PutBe32(file, at, uint32_t(Be32(orw, at) + jpeg.size() - length));
    return file;
}

// The image exiv2 reads: an ORW's embedded JPEG, else the file itself.
Bytes Exiv2View(const std::string& name, const Bytes& file) {
    return name.ends_with(".orw") ? elibtest::Slice(file, Be32(file, 84), Be32(file, 88)) : file;
}

} // namespace

TEST_F(XmpWrite, PacketsWrittenByExiv2TakeEveryRating) {
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"a.jpg", WithExiv2Xmp(Jpeg())},
        {"a.tif", WithExiv2Xmp(LibtiffWrite({false, 1, false, false, ""}))},
        {"a.orw", OrwWithExiv2Xmp()},
    };
    // Not const, because each round rates the file that the round before it produced.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = c.file.size();
        // Starting from 2 and 25, the photo value shrinks from 99 to 1, grows from 0 to 50 and
        // keeps its length from 75 to 25. The size is compared with that of the first file each
        // time, so a byte lost or gained on the way would show.
        for (long rating : {5L, 1L, 0L, 3L, 4L, 2L}) {
            c.file = Rated(c.name, c.file, rating);
            EXPECT_EQ(c.file.size(), size) << "changed in place";
            // Indexed by the rating, so it needs an entry for each value from 0 to 5.
            const char* percent[] = {"0", "1", "25", "50", "75", "99"};
            const Bytes image = Exiv2View(c.name, c.file);
            EXPECT_EQ(Exiv2Ratings(image), (Ratings{std::to_string(rating), percent[rating]}));
            EXPECT_EQ(Exiv2Xmp(image)["Xmp.dc.title"], "lang=\"x-default\" a title");
            // strchr returns the name from its dot on, which gives the extension with the dot, as
            // the reader is passed it elsewhere.
            EXPECT_EQ(ReadRating(images, c.file, std::strchr(c.name, '.')), rating);
        }
    }
    // The ORW's sensor data is still where its header says.
    const auto sensor = rawgen::ReadSensorData(cases[2].file.data(), cases[2].file.size());
    // cases[2] is the ORW after six writes, so the order of the table matters here. Its samples
    // are compared with those of a freshly generated file.
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->samples,
              rawgen::ReadSensorData(elibtest::SmallOrw().bytes.data(), elibtest::SmallOrw().bytes.size())
                  ->samples);
}

} // namespace xmpwrite_test
