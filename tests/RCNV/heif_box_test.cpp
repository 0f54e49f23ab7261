// The HEIF box parser over hand-built boxes: header validity, sibling walks, each box type's fields,
// the property index rule, and boxes whose fields run past their end.
#include "exif_heif_box.h"

#include "../support/HeifBoxBuilder.h"

#include <gtest/gtest.h>

namespace heif_box_test {

using namespace heiftest;

namespace {

// Parses a single box that fills the whole buffer.
template <class T, class... Extra> T Parse(Bytes& bytes, Extra... extra) {
    // The box works on the caller's bytes without copying them, as SetAngle and GetContents show
    // below, so the buffer must outlive the box and must not be resized meanwhile. Taking a
    // non-const reference keeps temporaries out. Extra arguments, such as a property index, follow
    // the two limits.
    return T(bytes.data(), bytes.data() + bytes.size(), extra...);
}

} // namespace

TEST(BoxHeader, ValidOnlyWhenTheWholeBoxLiesInTheBuffer) {
    struct Case {
        const char* name;
        // The size written into the header, which may differ from the real size of 8 + payload
        // bytes.
        int64_t sizeField;
        size_t payload;
        size_t bufferExtra;
        bool valid;
    };
    // A box is valid when its size field is at least 8 and at most the bytes available. With a
    // payload of 4 the buffer holds 12 bytes: 12 and 10 pass, 13 and 7 fail. The fields 0 and 1
    // are refused like other sizes below the header.
    const Case cases[] = {
        {"exact", 12, 4, 0, true},
        {"empty payload", 8, 0, 0, true},
        {"shorter than the buffer", 10, 4, 0, true},
        {"larger than the buffer", 13, 4, 0, false},
        {"huge", 0xFFFFFFFF, 4, 0, false},
        {"to the end of the file", 0, 4, 0, false},
        {"64-bit size", 1, 4, 0, false},
        {"below the header", 7, 4, 0, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = MakeBox("abcd", Bytes(c.payload, 0x11), c.sizeField);
        bytes.resize(bytes.size() + c.bufferExtra);
        Box box(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(box.IsValid(), c.valid) << c.name;
        if (c.valid) {
            // The size comes from the header, not from the buffer: a field of 10 in a 12-byte
            // buffer gives a box of 10 with 2 data bytes.
            EXPECT_EQ(box.GetBoxSize(), c.sizeField) << c.name;
            EXPECT_EQ(box.GetDataSize(), c.sizeField - 8) << c.name;
            EXPECT_TRUE(box.CheckBoxType("abcd")) << c.name;
        }
    }
    // Seven bytes are one short of a header, so the box is invalid although its size field reads
    // 8.
    Bytes shortBuffer = {0, 0, 0, 8, 'a', 'b', 'c'};
    EXPECT_FALSE(Box(shortBuffer.data(), shortBuffer.data() + shortBuffer.size()).IsValid());
    EXPECT_FALSE(Box(nullptr, nullptr).IsValid());
}

TEST(FindBox, WalksSiblingsBySizeAndStopsAtTheFirstInvalidBox) {
    Bytes bytes = Concat({MakeBox("aaaa", Bytes(3)), MakeBox("bbbb", Bytes(5)), MakeBox("cccc", {})});
    uint8_t* begin = bytes.data();
    uint8_t* end = begin + bytes.size();
    EXPECT_EQ(Box::FindBox(begin, end, "aaaa"), begin);
    // Each step adds the whole box size: aaaa takes 8 + 3 = 11 bytes and bbbb 8 + 5 = 13, which
    // puts cccc at 24.
    EXPECT_EQ(Box::FindBox(begin, end, "bbbb"), begin + 11);
    EXPECT_EQ(Box::FindBox(begin, end, "cccc"), begin + 24);
    EXPECT_EQ(Box::FindBox(begin, end, "dddd"), nullptr);
    // A box that claims more than the rest of the buffer ends the search there.
    Bytes broken = Concat({MakeBox("aaaa", Bytes(3), 100), MakeBox("bbbb", {})});
    // The intact bbbb is not reached, because the 19-byte buffer cannot hold the 100 bytes that
    // aaaa claims and there is no reliable place to go on from.
    EXPECT_EQ(Box::FindBox(broken.data(), broken.data() + broken.size(), "bbbb"), nullptr);
    // So does one with a 64-bit size or a size of 0.
    for (int64_t size : {0, 1}) {
        // Stepping by a size of 0 would stay on the same box forever, and a size of 1 would land
        // inside the header.
        Bytes large = Concat({MakeBox("aaaa", Bytes(16), size), MakeBox("bbbb", {})});
        EXPECT_EQ(Box::FindBox(large.data(), large.data() + large.size(), "bbbb"), nullptr) << size;
    }
    // The limit counts: a box past it is not seen.
    EXPECT_EQ(Box::FindBox(begin, begin + 24, "cccc"), nullptr);
}

// With 100000 boxes of 8 bytes, a search that recursed once per sibling would need as many stack
// frames.
TEST(FindBox, ManyTinySiblingsEndWithoutATarget) {
    Bytes bytes;
    for (int i = 0; i < 100000; ++i) {
        Append(bytes, MakeBox("free", {}));
    }
    EXPECT_EQ(Box::FindBox(bytes.data(), bytes.data() + bytes.size(), "meta"), nullptr);
}

TEST(GetNextBox, NullAtTheEndOfTheLimit) {
    Bytes bytes = Concat({MakeBox("aaaa", Bytes(2)), MakeBox("bbbb", {})});
    Box first(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(first.GetNextBox(), bytes.data() + 10);
    // A box may start anywhere in the buffer; the second argument remains the end of the buffer.
    // This one covers bytes 10 to 18 and ends exactly at the limit, so nothing follows it.
    Box second(bytes.data() + 10, bytes.data() + bytes.size());
    EXPECT_EQ(second.GetNextBox(), nullptr);
}

TEST(GetStringBoxData, StopsAtTheTerminatorOrTheBoxEnd) {
    Bytes bytes = MakeBox("abcd", {'h', 'i', 0, 'y', 'o'});
    Box box(bytes.data(), bytes.data() + bytes.size());
    std::string first;
    // The returned pointer lies just past the terminator, here at 'y', so it can be handed
    // straight to the next call to read consecutive strings.
    const uint8_t* next = box.GetStringBoxData(box.GetData(), first);
    EXPECT_EQ(first, "hi");
    std::string second;
    // "yo" has no terminator. The box end closes the string and is also the return value, which
    // tells the caller that no fields remain.
    EXPECT_EQ(box.GetStringBoxData(next, second), box.GetBoxEnd());
    EXPECT_EQ(second, "yo");
}

TEST(BoxFtyp, HeifByMajorOrCompatibleBrand) {
    struct Case {
        std::string major;
        std::vector<std::string> compatible;
        bool heif;
    };
    // One heic or heix brand is enough, whether it is the major brand or a compatible one. The
    // brands mif1, msf1, avif and miaf do not qualify by themselves.
    const Case cases[] = {
        {"mif1", {"mif1", "heic"}, true},  {"heic", {}, true},
        {"heix", {"mif1"}, true},          {"mif1", {"mif1", "msf1"}, false},
        {"avif", {"mif1", "miaf"}, false}, {"mif1", {"heix"}, true},
    };
    for (const Case& c : cases) {
        Bytes bytes = Ftyp(c.major, c.compatible);
        BoxFtyp ftyp = Parse<BoxFtyp>(bytes);
        EXPECT_EQ(ftyp.IsHeifFormat(), c.heif) << c.major;
        EXPECT_EQ(ftyp.GetMajorBrand(), c.major);
        EXPECT_EQ(ftyp.GetCompatibleBrands(), c.compatible);
    }
    // The payload is itself a complete ftyp box. Read as brands, its bytes would put heic in the
    // first compatible slot, so it is the outer type moov that must rule the box out.
    Bytes other = MakeBox("moov", Ftyp("heic", {}));
    EXPECT_FALSE(Parse<BoxFtyp>(other).IsHeifFormat());
}

TEST(BoxFtyp, ShortBoxesHaveNoBrandCountUnderflow) {
    // Sizes 8 to 15 leave fewer than the 8 bytes of major brand and minor version.
    for (size_t payload = 0; payload < 8; ++payload) {
        Bytes bytes = MakeBox("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0});
        // Cuts the buffer and then sets the low byte of the size to match, so that the header
        // stays valid and only the missing brand bytes are tested.
        bytes.resize(8 + payload);
        bytes[3] = static_cast<uint8_t>(8 + payload);
        BoxFtyp ftyp = Parse<BoxFtyp>(bytes);
        // The brand count comes from the data size less 8. With 3 data bytes an unsigned
        // subtraction would wrap to a huge count.
        EXPECT_TRUE(ftyp.GetCompatibleBrands().empty()) << payload;
        // The major brand needs only its own four bytes, so heic is recognised from a payload of 4
        // on, even while the minor version is incomplete.
        EXPECT_EQ(ftyp.IsHeifFormat(), payload >= 4) << payload;
    }
    // A partial trailing brand is not read.
    Bytes bytes = MakeBox("ftyp", {'m', 'i', 'f', '1', 0, 0, 0, 0, 'h', 'e', 'i', 'c', 'h', 'e'});
    // The payload has 14 bytes: 8 fixed ones, one whole brand, and 2 left over that are dropped.
    EXPECT_EQ(Parse<BoxFtyp>(bytes).GetCompatibleBrands(), std::vector<std::string>{"heic"});
}

TEST(FullBox, VersionFlagsAndContents) {
    Bytes bytes = MakeFullBox("abcd", 3, 0x123456, {9});
    FullBox box = Parse<FullBox>(bytes);
    ASSERT_TRUE(box.IsValid());
    EXPECT_EQ(box.GetVersion(), 3);
    // GetFlags returns the low 16 bits of the 24-bit field, so 0x123456 reads as 0x3456.
    EXPECT_EQ(box.GetFlags(), 0x3456);
    // The contents start at 12: 8 bytes of box header, 1 of version and 3 of flags. A payload of 3
    // bytes, as below, cannot hold version and flags.
    EXPECT_EQ(box.GetContents(), bytes.data() + 12);
    Bytes tooShort = MakeBox("abcd", {1, 2, 3});
    EXPECT_FALSE(Parse<FullBox>(tooShort).IsValid());
}

TEST(BoxPitm, ItemIdWidthByVersion) {
    Bytes v0 = Pitm(0x1234, 0);
    EXPECT_EQ(Parse<BoxPitm>(v0).GetItemID(), 0x1234u);
    Bytes v1 = Pitm(0x12345678, 1);
    EXPECT_EQ(Parse<BoxPitm>(v1).GetItemID(), 0x12345678u);
    // Version 1 needs a 4-byte ID and only 2 bytes follow, so the box is invalid instead of
    // holding a partial ID.
    Bytes truncated = MakeFullBox("pitm", 1, 0, {0, 1});
    EXPECT_FALSE(Parse<BoxPitm>(truncated).IsValid());
}

TEST(BoxInfe, FieldsByVersion) {
    Bytes v2 = Infe(0x0102, "mime", "name", "application/rdf+xml");
    Append(v2, {'g', 'z', 0});
    // The appended encoding belongs to the box only once the size covers it. Changing the last
    // size byte alone works while the sum stays below 256, since no carry is made.
    v2[3] += 3;
    BoxInfe mime = Parse<BoxInfe>(v2);
    EXPECT_EQ(mime.GetItemID(), 0x0102u);
    EXPECT_EQ(mime.GetItemType(), "mime");
    EXPECT_EQ(mime.GetItemName(), "name");
    EXPECT_EQ(mime.GetContentType(), "application/rdf+xml");
    EXPECT_EQ(mime.GetContentEncoding(), "gz");

    // Version 3 widens the item ID from 16 to 32 bits, which moves the type and the strings after
    // it by two bytes.
    Bytes v3 = Infe(0x01020304, "Exif", "", "", 3);
    BoxInfe exif = Parse<BoxInfe>(v3);
    EXPECT_EQ(exif.GetItemID(), 0x01020304u);
    EXPECT_EQ(exif.GetItemType(), "Exif");

    // The type has four characters, including the trailing blank. For this type the string after
    // the name is the URI type, not a content type.
    Bytes uri = Infe(7, "uri ", "n");
    Append(uri, {'u', 'r', 'n', 0});
    uri[3] += 4;
    EXPECT_EQ(Parse<BoxInfe>(uri).GetUriType(), "urn");

    for (uint8_t version : {0, 1}) {
        // Versions 0 and 1 have no item type, so the entry is valid with an empty one. In version
        // 2 the same four bytes "Exif" would be the type; here they belong to the name.
        Bytes old = MakeFullBox("infe", version, 0, {0, 1, 0, 0, 'E', 'x', 'i', 'f', 0});
        BoxInfe entry = Parse<BoxInfe>(old);
        EXPECT_TRUE(entry.IsValid());
        EXPECT_TRUE(entry.GetItemType().empty()) << int(version);
    }
}

TEST(BoxInfe, NamesEndAtTheBoxAndShortEntriesAreMalformed) {
    // An item name without a terminator ends with the box, not in the bytes after it.
    Bytes bytes =
        Concat({MakeFullBox("infe", 2, 0, {0, 1, 0, 0, 'm', 'i', 'm', 'e', 'a', 'b'}), Bytes(8, 'x')});
    // The limit is the box end, 12 + 10 = 22, while the vector goes on with eight more bytes.
    // Reading on for a terminator would run into the 'x' bytes.
    BoxInfe entry(bytes.data(), bytes.data() + 22);
    EXPECT_TRUE(entry.IsValid());
    EXPECT_EQ(entry.GetItemName(), "ab");
    EXPECT_TRUE(entry.GetContentType().empty());
    // Version 2 needs 8 bytes before the name: ID, protection index and type. Six are present, so
    // the type is cut off.
    Bytes shortEntry = MakeFullBox("infe", 2, 0, {0, 1, 0, 0, 'E', 'x'});
    EXPECT_FALSE(Parse<BoxInfe>(shortEntry).IsValid());
}

TEST(BoxIinf, EntryCountWidthAndEntries) {
    Bytes v1 = Iinf({Infe(1, "hvc1"), Infe(2, "Exif"), Infe(3, "Exif")}, 1);
    BoxIinf iinf = Parse<BoxIinf>(v1);
    ASSERT_TRUE(iinf.IsValid());
    EXPECT_EQ(iinf.GetEntryCount(), 3u);
    // FindInfe fills the list that GetInfeList and GetBoxInfe read, so it has to run first.
    // GetEntryCount comes from the header and does not need it.
    ASSERT_EQ(iinf.FindInfe(), Box::RESULT_OK);
    ASSERT_EQ(iinf.GetInfeList().size(), 3u);
    EXPECT_EQ(iinf.GetBoxInfe("Exif", 1)->GetItemID(), 2u);
    // The number is a position among the entries of that type, counted from 1, and not an item ID:
    // the second Exif entry is item 3. A position past the last match gives null.
    EXPECT_EQ(iinf.GetBoxInfe("Exif", 2)->GetItemID(), 3u);
    EXPECT_EQ(iinf.GetBoxInfe("Exif", 3), nullptr);
    EXPECT_EQ(iinf.GetBoxInfe("mime", 1), nullptr);

    Bytes v0 = Iinf({Infe(1, "hvc1")}, 0);
    BoxIinf small = Parse<BoxIinf>(v0);
    EXPECT_EQ(small.GetEntryCount(), 1u);
    EXPECT_EQ(small.FindInfe(), Box::RESULT_OK);

    Bytes empty = Iinf({}, 0);
    // A valid box with no entries answers not found, which callers can tell apart from the error
    // for a malformed entry.
    EXPECT_EQ(Parse<BoxIinf>(empty).FindInfe(), Box::RESULT_NOT_FOUND);
    // Other boxes between the entries are stepped over.
    Bytes mixed = Iinf({MakeBox("free", {}), Infe(4, "jpeg")}, 0);
    BoxIinf withFree = Parse<BoxIinf>(mixed);
    EXPECT_EQ(withFree.FindInfe(), Box::RESULT_OK);
    EXPECT_EQ(withFree.GetBoxInfe("jpeg", 1)->GetItemID(), 4u);
    // A malformed entry fails the collection.
    Bytes bad = Iinf({MakeFullBox("infe", 2, 0, {0, 1})}, 0);
    EXPECT_EQ(Parse<BoxIinf>(bad).FindInfe(), Box::RESULT_ERROR);
}

TEST(BoxIloc, LocationIsBaseOffsetPlusTheFirstExtent) {
    struct Case {
        const char* name;
        IlocLayout layout;
    };
    const Case cases[] = {
        {"version 0, 4-byte fields", {0, 4, 4, 4, 0}},
        {"version 1 with an index", {1, 4, 4, 4, 4}},
        {"version 2", {2, 4, 4, 4, 0}},
        {"8-byte fields", {1, 8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        // Each item gives its ID, base offset, extents and construction method. Item 7 has base
        // 1000 and a first extent of 24, 50, hence offset 1024 and length 50; its second extent
        // adds nothing to either.
        Bytes bytes = Iloc({{7, 1000, {{24, 50}, {100, 5}}, 0}, {9, 1000, {}, 0}}, c.layout);
        BoxIloc iloc = Parse<BoxIloc>(bytes);
        ASSERT_TRUE(iloc.IsValid()) << c.name;
        // Starting values that differ from the expected ones show that the call writes both
        // outputs.
        uint64_t offset = 1;
        uint64_t length = 2;
        EXPECT_EQ(iloc.GetOffsetLength(7, offset, length), Box::RESULT_OK) << c.name;
        EXPECT_EQ(offset, 1024u) << c.name;
        EXPECT_EQ(length, 50u) << c.name;
        // An item without extents has no location, and the outputs stay as they were.
        offset = 1;
        length = 2;
        EXPECT_EQ(iloc.GetOffsetLength(9, offset, length), Box::RESULT_NOT_FOUND) << c.name;
        EXPECT_EQ(offset, 1u);
        EXPECT_EQ(length, 2u);
        // An ID that is absent from the table gets the same answer as an item without extents.
        EXPECT_EQ(iloc.GetOffsetLength(8, offset, length), Box::RESULT_NOT_FOUND) << c.name;
    }
    Bytes noBase = Iloc({{1, 0, {{4096, 10}}, 0}});
    uint64_t offset = 0;
    uint64_t length = 0;
    EXPECT_EQ(Parse<BoxIloc>(noBase).GetOffsetLength(1, offset, length), Box::RESULT_OK);
    EXPECT_EQ(offset, 4096u);
    // The base is 2^32, so the sum needs 64 bits; 32-bit arithmetic would give 5.
    Bytes large = Iloc({{1, 0x100000000ull, {{5, 6}}, 0}}, {1, 8, 8, 8, 0});
    EXPECT_EQ(Parse<BoxIloc>(large).GetOffsetLength(1, offset, length), Box::RESULT_OK);
    EXPECT_EQ(offset, 0x100000005ull);
}

TEST(BoxIloc, OnlyFileOffsetsAreLocations) {
    // The last number of each item is its construction method. Methods 1 and 2 do not count from
    // the start of the file, so 10 must not be returned as a file offset although the extents are
    // well formed.
    Bytes bytes = Iloc({{1, 0, {{10, 20}}, 1}, {2, 0, {{10, 20}}, 2}}, {1, 4, 4, 0, 0});
    BoxIloc iloc = Parse<BoxIloc>(bytes);
    uint64_t offset = 0;
    uint64_t length = 0;
    EXPECT_EQ(iloc.GetOffsetLength(1, offset, length), Box::RESULT_NOT_FOUND);
    EXPECT_EQ(iloc.GetOffsetLength(2, offset, length), Box::RESULT_NOT_FOUND);
    // A sum beyond 64 bits is a failure, not a wrapped offset.
    Bytes wraps = Iloc({{1, 0xFFFFFFFFFFFFFFF0ull, {{0x20, 1}}, 0}}, {0, 8, 4, 8, 0});
    // Wrapped to 64 bits, the sum would be 0x10, which looks like a plausible offset.
    EXPECT_EQ(Parse<BoxIloc>(wraps).GetOffsetLength(1, offset, length), Box::RESULT_ERROR);
}

TEST(BoxIloc, ItemListsThatDoNotFitMakeTheBoxInvalid) {
    // An item count far beyond the box.
    Bytes huge = MakeFullBox("iloc", 2, 0, {0x44, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
    // The count claims 0xFFFFFFFF items, yet only four bytes follow it. The constructor must
    // reject this without reserving memory for the count.
    EXPECT_FALSE(Parse<BoxIloc>(huge).IsValid());
    // An extent running past the box.
    Bytes full = Iloc({{1, 0, {{10, 20}}, 0}});
    full.resize(full.size() - 2);
    // The size is lowered along with the buffer, so the box header is valid and the failure comes
    // from the extent alone.
    full[3] = static_cast<uint8_t>(full.size());
    EXPECT_FALSE(Parse<BoxIloc>(full).IsValid());
    // The next box's bytes are not read as the rest of the extent.
    Bytes followed = Concat({full, MakeBox("free", Bytes(16))});
    BoxIloc bounded(followed.data(), followed.data() + followed.size());
    // The two missing bytes could be taken from the free box, which lies inside the buffer. Reads
    // must therefore stop at the box end, not at the limit passed in.
    EXPECT_FALSE(bounded.IsValid());
    // Field widths other than 0, 4 and 8.
    Bytes withItem = MakeFullBox("iloc", 0, 0, {0x24, 0x00, 0, 1, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 0, 20});
    // The first byte 0x24 gives an offset width of 2 and a length width of 4. The item fits the
    // box exactly with these widths, so only the width of 2 makes it invalid.
    EXPECT_FALSE(Parse<BoxIloc>(withItem).IsValid());
    // Unknown versions.
    Bytes v3 = MakeFullBox("iloc", 3, 0, {0x44, 0x00, 0, 0});
    EXPECT_FALSE(Parse<BoxIloc>(v3).IsValid());
}

TEST(BoxIpma, AssociationsByFlagAndVersion) {
    // With flag bit 0 clear, each association is one byte: the top bit means essential and the
    // other seven are the index, so 0x81 is index 1, essential.
    Bytes narrow = Ipma({{1, {0x81, 0x02}}, {2, {0x03}}, {1, {0x7F}}});
    BoxIpma small = Parse<BoxIpma>(narrow);
    ASSERT_TRUE(small.IsValid());
    std::vector<uint16_t> list;
    EXPECT_EQ(small.GetPropertyIndexList(1, &list), Box::RESULT_OK);
    // Item 1 occurs in two entries, whose indexes are joined in file order. The index 3 of item 2
    // stays out.
    EXPECT_EQ(list, (std::vector<uint16_t>{1, 2, 0x7F}));
    EXPECT_TRUE(small.GetEntries()[0].associations[0].essential);
    EXPECT_FALSE(small.GetEntries()[0].associations[1].essential);
    EXPECT_EQ(small.GetPropertyIndexList(3, &list), Box::RESULT_NOT_FOUND);
    EXPECT_EQ(small.GetPropertyIndexList(1, nullptr), Box::RESULT_ERROR);

    // Version 1 allows 32-bit item IDs, needed for 0x10000, and flag bit 0 makes each association
    // two bytes with a 15-bit index: 0x8123 is index 0x0123, essential.
    Bytes wide = Ipma({{0x10000, {0x8123, 0x0200}}}, 1, 1);
    BoxIpma large = Parse<BoxIpma>(wide);
    EXPECT_EQ(large.GetPropertyIndexList(0x10000, &list), Box::RESULT_OK);
    // Nothing from the earlier calls with the same vector remains in the list.
    EXPECT_EQ(list, (std::vector<uint16_t>{0x0123, 0x0200}));
    EXPECT_TRUE(large.GetEntries()[0].associations[0].essential);

    // An entry without associations gives no list.
    Bytes none = Ipma({{5, {}}});
    EXPECT_EQ(Parse<BoxIpma>(none).GetPropertyIndexList(5, &list), Box::RESULT_NOT_FOUND);
}

TEST(BoxIpma, EntryListsThatDoNotFitMakeTheBoxInvalid) {
    Bytes huge = MakeFullBox("ipma", 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 1, 0x81});
    EXPECT_FALSE(Parse<BoxIpma>(huge).IsValid());
    // The entry announces 3 associations of two bytes each but holds only one. The free box behind
    // it has enough bytes to fill the gap, so this fails only if reading stops at the box end.
    Bytes shortAssociations = MakeFullBox("ipma", 0, 1, {0, 0, 0, 1, 0, 1, 3, 0x80, 0x01});
    Bytes followed = Concat({shortAssociations, MakeBox("free", Bytes(8))});
    EXPECT_FALSE(BoxIpma(followed.data(), followed.data() + followed.size()).IsValid());
}

TEST(BoxIpco, PropertyIndexCountsEveryChild) {
    // Positions count from 1 and include children that the parser does not keep: hvcC is 1, auxC 3
    // and clap 4. Skipping those would shift the rest and make the associations from ipma point at
    // the wrong properties.
    Bytes ipco = MakeBox("ipco", Concat({MakeBox("hvcC", Bytes(4)), Ispe(640, 480), MakeBox("auxC", Bytes(2)),
                                         MakeBox("clap", Bytes(32)), Pixi({8, 8, 8}), Irot(1),
                                         ColrNclx(1, 13, 6, true), Ispe(160, 120), Irot(3)}));
    BoxIpco box = Parse<BoxIpco>(ipco);
    // Collects the properties that the getters below search, so it must succeed before they are
    // used.
    ASSERT_EQ(box.FindPropertyItems(), Box::RESULT_OK);
    EXPECT_EQ(box.GetBoxIspe({2})->GetImageWidth(), 640u);
    EXPECT_EQ(box.GetBoxIspe({2})->GetPropertyIndex(), 2u);
    EXPECT_EQ(box.GetBoxPixi({5})->GetBitsPerChannel(), (std::vector<uint8_t>{8, 8, 8}));
    EXPECT_EQ(box.GetBoxIrot({6})->GetAngle(), 1);
    const BoxColr* colr = box.GetBoxColr({7});
    ASSERT_NE(colr, nullptr);
    EXPECT_EQ(colr->GetColourType(), "nclx");
    EXPECT_EQ(colr->GetColourPrimaries(), 1);
    EXPECT_EQ(colr->GetTransferCharacteristics(), 13);
    EXPECT_EQ(colr->GetMatrixCoefficients(), 6);
    EXPECT_TRUE(colr->GetFullRangeFlag());
    // Indexes of other kinds, index 0 and unknown indexes match nothing.
    EXPECT_EQ(box.GetBoxIspe({1, 3, 4, 0, 99}), nullptr);
    // Several matches: the last index of the list wins.
    EXPECT_EQ(box.GetBoxIspe({8, 2})->GetImageWidth(), 640u);
    EXPECT_EQ(box.GetBoxIspe({2, 8})->GetImageWidth(), 160u);
    EXPECT_EQ(box.GetBoxIrotList().size(), 2u);
}

TEST(BoxIpco, MalformedKeptPropertiesFailTheCollection) {
    // Each box has a valid size but too little content: ispe has a width without a height, pixi
    // announces 3 channels and holds 2, irot lacks its angle byte, and colr stops after the first
    // nclx value.
    const Bytes malformed[] = {
        MakeFullBox("ispe", 0, 0, {0, 0, 1, 0}),
        MakeFullBox("pixi", 0, 0, {3, 8, 8}),
        MakeBox("irot", {}),
        MakeBox("colr", {'n', 'c', 'l', 'x', 0, 1}),
    };
    for (const Bytes& property : malformed) {
        Bytes ipco = MakeBox("ipco", Concat({Ispe(1, 1), property}));
        BoxIpco box = Parse<BoxIpco>(ipco);
        // The valid ispe in front does not rescue the result: one malformed property fails the
        // whole collection.
        EXPECT_EQ(box.FindPropertyItems(), Box::RESULT_ERROR);
    }
    // Boxes that are not kept may be anything.
    Bytes ipco = MakeBox("ipco", Concat({MakeBox("hvcC", {}), Ispe(2, 3)}));
    BoxIpco box = Parse<BoxIpco>(ipco);
    EXPECT_EQ(box.FindPropertyItems(), Box::RESULT_OK);
    // The empty hvcC is not parsed further but still takes index 1, so the ispe is found at 2.
    EXPECT_EQ(box.GetBoxIspe({2})->GetImageHeight(), 3u);
}

TEST(BoxIrot, SetAngleChangesOnlyTheAngleBits) {
    Bytes bytes = MakeBox("irot", {0xFD});
    // The angle is the low two bits, and 0xFD ends in 01. The 1u is the property index.
    BoxIrot irot = Parse<BoxIrot>(bytes, 1u);
    EXPECT_EQ(irot.GetAngle(), 1);
    irot.SetAngle(2);
    // SetAngle writes into the caller's buffer: 11111101 becomes 11111110, with the upper six bits
    // kept.
    EXPECT_EQ(bytes.back(), 0xFE);
    irot.SetAngle(7);
    // The argument is cut to two bits, so 7 is stored as 3 and cannot spill into the upper bits.
    EXPECT_EQ(bytes.back(), 0xFF);
    EXPECT_EQ(irot.GetAngle(), 3);
}

TEST(BoxMeta, FindsItsChildrenInsideItself) {
    Bytes meta = Meta({Pitm(3), Iinf({Infe(3, "hvc1")}), Iloc({{3, 0, {{0, 1}}, 0}}),
                       Iprp({Ispe(4, 5)}, Ipma({{3, {1}}}))});
    // A second pitm with ID 9 follows the meta box. Finding ID 3 shows that the inner one is used.
    Bytes file = Concat({meta, Pitm(9)});
    BoxMeta box(file.data(), file.data() + file.size());
    ASSERT_TRUE(box.IsValid());
    // Each Find call parses one child and keeps it for the matching getter; iprp repeats the
    // pattern for ipco and ipma, so the outer call comes first.
    ASSERT_EQ(box.FindPitm(), Box::RESULT_OK);
    EXPECT_EQ(box.GetPitm()->GetItemID(), 3u);
    EXPECT_EQ(box.FindIinf(), Box::RESULT_OK);
    EXPECT_EQ(box.FindIloc(), Box::RESULT_OK);
    ASSERT_EQ(box.FindIprp(), Box::RESULT_OK);
    EXPECT_EQ(box.GetIprp()->FindIpco(), Box::RESULT_OK);
    EXPECT_EQ(box.GetIprp()->FindIpma(), Box::RESULT_OK);

    Bytes empty = Meta({});
    BoxMeta nothing = Parse<BoxMeta>(empty);
    EXPECT_EQ(nothing.FindPitm(), Box::RESULT_NOT_FOUND);
    EXPECT_EQ(nothing.FindIinf(), Box::RESULT_NOT_FOUND);
    EXPECT_EQ(nothing.FindIloc(), Box::RESULT_NOT_FOUND);
    EXPECT_EQ(nothing.FindIprp(), Box::RESULT_NOT_FOUND);
    // After an unsuccessful Find the getter gives null, so callers check the result before using
    // the pointer.
    EXPECT_EQ(nothing.GetIloc(), nullptr);

    // A child that is malformed is a failure, not a missing box.
    Bytes badChild = Meta({MakeFullBox("pitm", 0, 0, {1})});
    // A version 0 pitm needs a 2-byte ID and has 1.
    EXPECT_EQ(Parse<BoxMeta>(badChild).FindPitm(), Box::RESULT_ERROR);
}

} // namespace heif_box_test
