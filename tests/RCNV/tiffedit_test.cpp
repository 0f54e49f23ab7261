// The byte helpers and the TIFF offset mover that the rating writer and the crop share.
#include "ImageTestSupport.h"
#include "TiffBuilder.h"

namespace tiffedit_test {

using namespace imagetest;

TEST(ByteHelpers, ValuesAndFailuresAreKeptApart) {
    // Order 1 reads big-endian and 0 little-endian: bytes 0 to 3 give 0x00091002 with 1, while
    // bytes 1 and 2, 0x09 0x10, give 0x1009 with 0.
    const Bytes bytes = {0x00, 0x09, 0x10, 0x02, 0xAA};
    uint64_t value = 77;
    ASSERT_TRUE(ImageClass::BufGetValue(bytes, 0, 4, 1, value));
    EXPECT_EQ(value, 0x91002u) << "a stored value that equals an error code is just a value";
    ASSERT_TRUE(ImageClass::BufGetValue(bytes, 1, 2, 0, value));
    EXPECT_EQ(value, 0x1009u);
    ASSERT_TRUE(ImageClass::BufGetValue(bytes, 4, 0, 1, value)) << "width 0 counts as 1";
    EXPECT_EQ(value, 0xAAu);
    // Success comes through the return value and the number through the reference, so 77 is
    // planted to show that neither refused read writes to it. Width 4 at position 2 would need
    // index 5 of a five-byte buffer.
    value = 77;
    EXPECT_FALSE(ImageClass::BufGetValue(bytes, 2, 4, 1, value));
    // UINT64_MAX - 1 + 4 wraps round to 2, which is inside the buffer, so a bounds check that
    // simply adds position and width would accept this read.
    EXPECT_FALSE(ImageClass::BufGetValue(bytes, UINT64_MAX - 1, 4, 1, value)) << "no wrap-around";
    EXPECT_EQ(value, 77u) << "a failed read leaves the value";

    Bytes target(8, 0);
    EXPECT_TRUE(ImageClass::BufSetValue(target, 0x0102030405060708, 0, 12, 1)) << "widths above 8 count as 8";
    EXPECT_EQ(target, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(ImageClass::BufSetValue(target, 0xBEEF, 6, 2, 0));
    EXPECT_EQ(target[6], 0xEF);
    // Two bytes at position 7 would need index 8. The write is refused as a whole: byte 7 keeps
    // the 0xBE that the little-endian 0xBEEF put there.
    EXPECT_FALSE(ImageClass::BufSetValue(target, 1, 7, 2, 0));
    EXPECT_EQ(target[7], 0xBE) << "nothing written past the end";

    EXPECT_TRUE(ImageClass::VecWordCheack(bytes, 3, "\x02\xAA"));
    // The length is given because the zero byte belongs to the word; measured as a C string it
    // would be 0xAA alone, which does match at position 4.
    EXPECT_FALSE(ImageClass::VecWordCheack(bytes, 4, std::string_view("\xAA\x00", 2))) << "runs past the end";
    EXPECT_FALSE(ImageClass::VecWordCheack(bytes, 9, "x"));
}

namespace {

// IFD0 at 8 with a strip, a text and an Exif IFD, all behind it.
Bytes Structure(bool bigEndian) {
    // The strips cover 200 to 209 and 300 to 309; the tests below choose their insertion points
    // around these numbers.
    rawgen::Ifd ifd0;
    ifd0.Long(0x0111, {200, 300})
        .Long(0x0117, {10, 10})
        .Ascii(0x0131, "a software name")
        .Sub(0x8769, rawgen::Ifd().Ascii(0x9003, "2024:05:01 10:20:30"));
    Bytes bytes = rawgen::BuildTiff(ifd0, bigEndian).bytes;
    // With 320 bytes the second strip, which ends at 300 + 10 = 310, lies inside the data and
    // leaves room for an insertion behind it.
    bytes.resize(320, 0);
    return bytes;
}

// A failed read is not reported here: BufGetValue leaves value alone, so the result is 0.
uint64_t Get(const Bytes& bytes, uint64_t at, int width, bool bigEndian) {
    uint64_t value = 0;
    ImageClass::BufGetValue(bytes, at, width, bigEndian ? 1 : 0, value);
    return value;
}

} // namespace

TEST(OffSetChangeAll, MovesWhatLiesAtOrBehindEachInsertion) {
    for (bool bigEndian : {false, true}) {
        Bytes bytes = Structure(bigEndian);
        ImageClass::TiffLayout layout;
        ASSERT_TRUE(ImageClass::ReadTiffLayout(bytes, 0, layout));
        const ImageClass::TiffEntry* strips = layout.ifd0.Find(0x0111);
        const ImageClass::TiffEntry* software = layout.ifd0.Find(0x0131);
        const ImageClass::TiffEntry* exif = layout.ifd0.Find(0x8769);
        ASSERT_TRUE(strips && software && exif);
        // A single 32-bit value fits in its entry, so exif->value is the place of the pointer
        // itself. The software text does not fit: its offset is stored 8 bytes into the entry, and
        // software->value is where the text begins.
        const uint64_t exifBefore = Get(bytes, exif->value, 4, bigEndian);
        const uint64_t softwareBefore = Get(bytes, software->entry + 8, 4, bigEndian);
        // 5 bytes at the software text, 100 at the second strip.
        ASSERT_TRUE(ImageClass::OffSetChangeAll(bytes, layout, {{software->value, 5}, {300, 100}}));
        EXPECT_EQ(Get(bytes, software->entry + 8, 4, bigEndian), softwareBefore + 5) << "at the point moves";
        EXPECT_EQ(Get(bytes, exif->value, 4, bigEndian), exifBefore + 5);
        // Insertion points are positions before the move, and their lengths add up. The first
        // strip lies behind the text only, 200 + 5 = 205; the second is also at the second
        // insertion, 300 + 5 + 100 = 405.
        EXPECT_EQ(Get(bytes, strips->value, 4, bigEndian), 205u);
        EXPECT_EQ(Get(bytes, strips->value + 4, 4, bigEndian), 405u);
    }
}

TEST(OffSetChangeAll, RefusesWhatCannotFollowAndChangesNothing) {
    Bytes bytes = Structure(false);
    ImageClass::TiffLayout layout;
    ASSERT_TRUE(ImageClass::ReadTiffLayout(bytes, 0, layout));
    const Bytes original = bytes;
    const ImageClass::TiffEntry* software = layout.ifd0.Find(0x0131);
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, layout, {{software->value + 3, 4}}))
        << "an insertion inside the text would split it";
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, layout, {{205, 4}})) << "inside a strip";
    // The strip at 200 would have to move by 4294967295, which gives an offset that a 32-bit field
    // cannot hold.
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, layout, {{10, 0xFFFFFFFF}})) << "past 32 bits";
    EXPECT_EQ(bytes, original);

    // An insertion at 310 is behind both strips and moves neither, so the reason set in
    // unrelocatable is what causes the refusal, whatever its text says.
    ImageClass::TiffLayout unmovable = layout;
    unmovable.unrelocatable = "tiles";
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, unmovable, {{310, 4}}));
    ImageClass::TiffLayout twice = layout;
    // Adding the shift once per list element would move this field twice, so a duplicate has to be
    // refused.
    twice.offsets.push_back(twice.offsets.front());
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, twice, {{310, 4}})) << "one offset listed twice";
    ImageClass::TiffLayout opaque = layout;
    opaque.opaqueMakerNote = {250, 260};
    // 240 lies between the strips and splits neither, so it is the maker note at 250 that forbids
    // it: it would have to move. An insertion at 270 moves the second strip but not the maker
    // note.
    EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, opaque, {{240, 4}}));
    EXPECT_TRUE(ImageClass::OffSetChangeAll(bytes, opaque, {{270, 4}})) << "it stays where it is";
}

TEST(ReadTiffLayout, RefusesStructuresOutsideTheBytesAndLoops) {
    Bytes bytes = Structure(false);
    ImageClass::TiffLayout layout;
    ASSERT_TRUE(ImageClass::ReadTiffLayout(bytes, 0, layout));
    // Kept as a number because the reads below fill the same layout again.
    const uint64_t exifAt = layout.exif.position;
    // 40 bytes cut through IFD0 itself: its count at 8 and four entries of 12 bytes reach to 58.
    EXPECT_FALSE(ImageClass::ReadTiffLayout(Bytes(bytes.begin(), bytes.begin() + 40), 0, layout));
    EXPECT_FALSE(ImageClass::ReadTiffLayout(bytes, 1, layout));

    Bytes loop = bytes;
    ASSERT_TRUE(ImageClass::ReadTiffLayout(loop, 0, layout));
    ImageClass::BufSetValue(loop, 8, layout.ifd0.Find(0x8769)->value, 4, 0);
    EXPECT_FALSE(ImageClass::ReadTiffLayout(loop, 0, layout)) << "the Exif IFD is the 0th IFD";

    Bytes linked = bytes;
    ASSERT_TRUE(ImageClass::ReadTiffLayout(linked, 0, layout));
    ImageClass::BufSetValue(linked, exifAt, layout.ifd0.link, 4, 0);
    EXPECT_FALSE(ImageClass::ReadTiffLayout(linked, 0, layout)) << "the 1st IFD is the Exif IFD";
}

TEST(ReadTiffLayout, NamesTheStructuresWhoseOffsetsItCannotFollow) {
    // The cases share the same two plain entries and differ in what add puts beside them, so a
    // refusal can be traced to that one structure.
    const auto withIfd0 = [](const std::function<void(rawgen::Ifd&)>& add) {
        rawgen::Ifd ifd0;
        ifd0.Long(0x0100, {16}).Ascii(0x0131, "a software name");
        add(ifd0);
        return rawgen::BuildTiff(ifd0, false).bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"tile offsets", withIfd0([](rawgen::Ifd& ifd) {
             ifd.Long(0x0144, {300, 400});
         })},
        {"sub-IFDs", withIfd0([](rawgen::Ifd& ifd) { ifd.Long(0x014A, {300}); })},
        {"free offsets", withIfd0([](rawgen::Ifd& ifd) { ifd.Long(0x0120, {300}); })},
        {"old-style JPEG quantisation tables", withIfd0([](rawgen::Ifd& ifd) {
             ifd.Long(0x0207, {300, 364});
         })},
        {"old-style JPEG DC tables", withIfd0([](rawgen::Ifd& ifd) { ifd.Long(0x0208, {300}); })},
        {"old-style JPEG AC tables", withIfd0([](rawgen::Ifd& ifd) { ifd.Long(0x0209, {300}); })},
        {"a JPEG offset of two values", withIfd0([](rawgen::Ifd& ifd) {
             ifd.Long(0x0201, {300, 400});
         })},
        {"strip offsets as text", withIfd0([](rawgen::Ifd& ifd) { ifd.Ascii(0x0111, "300"); })},
        {"a third IFD", withIfd0([](rawgen::Ifd& ifd) {
             ifd.Next(rawgen::Ifd().Long(0x0100, {8}).Next(rawgen::Ifd().Long(0x0100, {4})));
         })},
    };
    for (const Case& c : cases) {
        ImageClass::TiffLayout layout;
        // Reading succeeds for these structures: unrelocatable only records why offsets cannot be
        // moved, and the refusal comes from OffSetChangeAll.
        ASSERT_TRUE(ImageClass::ReadTiffLayout(c.bytes, 0, layout)) << c.what;
        EXPECT_NE(layout.unrelocatable, nullptr) << c.what;
        Bytes bytes = c.bytes;
        EXPECT_FALSE(ImageClass::OffSetChangeAll(bytes, layout, {{10, 12}})) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
    }
    // Two IFDs, strips and a JPEG offset of one value can follow.
    const Bytes movable = withIfd0([](rawgen::Ifd& ifd) {
        ifd.Long(0x0111, {300}).Long(0x0201, {400}).Next(rawgen::Ifd().Long(0x0100, {8}));
    });
    ImageClass::TiffLayout layout;
    ASSERT_TRUE(ImageClass::ReadTiffLayout(movable, 0, layout));
    EXPECT_EQ(layout.unrelocatable, nullptr);
}

} // namespace tiffedit_test
