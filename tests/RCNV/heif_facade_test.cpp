// The exported HEIF functions over hand-built files: item lookup, image properties, rotation writes,
// and the structures that are missing, malformed or lie beyond the buffer.
#include "exif_heif.h"

#include "../support/HeifBoxBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace heif_facade_test {

using namespace heiftest;

namespace {

const Bytes kXmp = {'<', '?', 'x', 'p', 'a', 'c', 'k', 'e', 't', ' ', 'b', 'e', 'g', 'i', 'n'};
const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xD9};

// A file with a primary image (1), a thumbnail (2), Exif (3), XMP (4) and a JPEG item (5).
HeifRecipe FullRecipe() {
    // The image items are filled with 0xAA and 0xBB so that searches for the Exif, XMP and JPEG
    // bytes do not match inside them.
    HeifRecipe recipe;
    recipe.items = {
        {1, "hvc1", "", Bytes(10, 0xAA)}, {2, "hvc1", "", Bytes(6, 0xBB)},
        {3, "Exif", "", ExifItemData()},  {4, "mime", "application/rdf+xml", kXmp},
        {5, "jpeg", "", kJpeg},
    };
    // Associations number these properties from 1, while the tests index the vector from 0:
    // properties[3] is the primary image's irot, known to the associations as 4.
    recipe.properties = {MakeBox("hvcC", Bytes(4)),
                         Ispe(4000, 3000),
                         Pixi({10, 10, 10}),
                         Irot(3),
                         MakeBox("hvcC", Bytes(4)),
                         Ispe(160, 120),
                         Irot(3)};
    // The high bit marks a property as essential and the low seven bits hold its number, so 0x81
    // is essential property 1 and 0x85 is essential property 5. The thumbnail has no pixi, which
    // the image info test depends on.
    recipe.associations = {{1, {0x81, 2, 0x83, 4}}, {2, {0x85, 6, 7}}};
    return recipe;
}

// Gives the offset of the first match. A missing needle gives bytes.size() and no error, so the
// needle has to be present and unique for the result to mean anything.
size_t Find(const Bytes& bytes, const Bytes& needle) {
    auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    return static_cast<size_t>(it - bytes.begin());
}

// Fills every byte with 0xAB so that a field the facade did not write can be recognised: a
// one-byte field reads 0xAB, the rotation 0xABAB and the 64-bit width eight such bytes.
_ELIB_RD_HEIF_INFO Untouched() {
    _ELIB_RD_HEIF_INFO info;
    std::memset(&info, 0xAB, sizeof info);
    return info;
}

} // namespace

TEST(HeifFacade, NonHeifBuffersAreNotHeifAndHaveNothing) {
    // In turn: a JPEG header, an ftyp with only generic brands, a heic ftyp that is not the first
    // box, an empty buffer and one too short for a box header.
    const Bytes buffers[] = {
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9},
        Ftyp("mif1", {"mif1", "msf1"}),
        Concat({MakeBox("free", {}), Ftyp("heic", {})}),
        {},
        {'f', 't'},
    };
    for (const Bytes& bytes : buffers) {
        Bytes data = bytes;
        // An empty vector may return a null data(), which would test the null case with its result
        // of -1. Reserving a byte gives a real pointer with size 0, for which 8 is expected.
        data.reserve(1);
        EXPECT_EQ(IsHeifFormat(data.data(), data.size()), 0);
        unsigned char* pointer = nullptr;
        unsigned long size = 0;
        EXPECT_EQ(GetHeifExifOffsetSize(data.data(), data.size(), &pointer, nullptr, &size), 8);
        EXPECT_EQ(GetHeifXmpOffsetSize(data.data(), data.size(), &size, &size), 8);
        _ELIB_RD_HEIF_INFO info = Untouched();
        EXPECT_EQ(GetHeifImageInfo(data.data(), data.size(), &info), 8);
        EXPECT_EQ(SetHeifAngle(data.data(), data.size(), 1), 8);
        EXPECT_EQ(GetHeifIntensionsJepegOffsetSize(data.data(), data.size(), &pointer, &size), 8);
        // Covers SetHeifAngle above all, the one call here that writes: it must not alter a buffer
        // it rejects.
        EXPECT_EQ(data, bytes);
    }
}

TEST(HeifFacade, NullBuffersFail) {
    unsigned char* pointer = nullptr;
    unsigned long size = 0;
    _ELIB_RD_HEIF_INFO info{};
    // The format check answers yes or no, so null is simply 0 here, while the other functions
    // report -1.
    EXPECT_EQ(IsHeifFormat(nullptr, 100), 0);
    EXPECT_EQ(GetHeifExifOffsetSize(nullptr, 100, &pointer, nullptr, &size), -1);
    EXPECT_EQ(GetHeifXmpOffsetSize(nullptr, 100, &size, &size), -1);
    EXPECT_EQ(GetHeifImageInfo(nullptr, 100, &info), -1);
    // Angle 0 is valid, so the -1 can only be due to the null buffer.
    EXPECT_EQ(SetHeifAngle(nullptr, 100, 0), -1);
    EXPECT_EQ(GetHeifIntensionsJepegOffsetSize(nullptr, 100, &pointer, &size), -1);
}

TEST(HeifFacade, LocatesTheExifXmpAndJpegItems) {
    Bytes file = BuildHeif(FullRecipe());
    EXPECT_EQ(IsHeifFormat(file.data(), file.size()), 1);

    unsigned char* exif = nullptr;
    unsigned short tiffOffset = 0;
    unsigned long exifSize = 0;
    ASSERT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &exif, &tiffOffset, &exifSize), 0);
    const size_t exifItem = Find(file, ExifItemData());
    // The item starts with a 4-byte header that the facade skips, so the pointer is 4 past the
    // item's start and the size is 4 less than the item's.
    EXPECT_EQ(exif, file.data() + exifItem + 4);
    // Counted from the returned pointer, not from the item's start: the six bytes "Exif\0\0" come
    // before the TIFF header, whose first byte is the 'M' checked below.
    EXPECT_EQ(tiffOffset, 6);
    EXPECT_EQ(exifSize, ExifItemData().size() - 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exif), 4), "Exif");
    EXPECT_EQ(exif[tiffOffset], 'M');
    // Optional outputs may be null; a null pointer output gets nothing but the result.
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &exif, nullptr, nullptr), 0);
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), nullptr, &tiffOffset, &exifSize), 0);

    unsigned long xmpOffset = 0;
    unsigned long xmpSize = 0;
    ASSERT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), &xmpOffset, &xmpSize), 0);
    // XMP is reported as an offset from the start of the buffer, unlike Exif and JPEG, which are
    // reported as pointers into it.
    EXPECT_EQ(xmpOffset, Find(file, kXmp));
    EXPECT_EQ(xmpSize, kXmp.size());
    EXPECT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), nullptr, nullptr), 0);

    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    ASSERT_EQ(GetHeifIntensionsJepegOffsetSize(file.data(), file.size(), &jpeg, &jpegSize), 0);
    EXPECT_EQ(jpeg, file.data() + Find(file, kJpeg));
    EXPECT_EQ(jpegSize, kJpeg.size());
    EXPECT_EQ(GetHeifIntensionsJepegOffsetSize(file.data(), file.size(), &jpeg, nullptr), 0);
}

TEST(HeifFacade, XmpIsTheFirstMimeItemWhateverItsContentType) {
    HeifRecipe recipe = FullRecipe();
    // Inserted at index 3, just before the real XMP item. Its ID 6 is higher than the XMP item's
    // 4, so the result shows that the order of the entries decides and not the lowest ID.
    recipe.items.insert(recipe.items.begin() + 3, {6, "mime", "text/plain", {'n', 'o', 't', 'e'}});
    Bytes file = BuildHeif(recipe);
    unsigned long offset = 0;
    unsigned long size = 0;
    ASSERT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), &offset, &size), 0);
    EXPECT_EQ(offset, Find(file, {'n', 'o', 't', 'e'}));
    EXPECT_EQ(size, 4u);
}

TEST(HeifFacade, MissingItemsAndLocations) {
    // No items of the wanted types.
    HeifRecipe imageOnly = FullRecipe();
    // Keeps only the two hvc1 items. The file is still valid HEIF, so the result is 8 for nothing
    // found and not -1 for failure.
    imageOnly.items.resize(2);
    Bytes file = BuildHeif(imageOnly);
    unsigned char* pointer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &pointer, nullptr, &size), 8);
    EXPECT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), &size, &size), 8);
    EXPECT_EQ(GetHeifIntensionsJepegOffsetSize(file.data(), file.size(), &pointer, &size), 8);

    // An Exif item with an entry but no location.
    HeifRecipe unlocated = FullRecipe();
    // Index 2 is the Exif item. Its iinf entry stays, so the lookup by type succeeds and the
    // missing iloc entry alone leads to 8.
    unlocated.items[2].located = false;
    file = BuildHeif(unlocated);
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &pointer, nullptr, &size), 8);

    // No meta box at all.
    file = Concat({Ftyp("heic", {"mif1"}), MakeBox("mdat", Bytes(20))});
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &pointer, nullptr, &size), 8);
    _ELIB_RD_HEIF_INFO info = Untouched();
    EXPECT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 8);
    EXPECT_EQ(SetHeifAngle(file.data(), file.size(), 0), 8);

    // A meta box without iinf or iloc.
    for (const Bytes& meta : {Meta({Iloc({})}), Meta({Iinf({Infe(3, "Exif")})})}) {
        file = Concat({Ftyp("heic", {}), meta});
        EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &pointer, nullptr, &size), 8);
    }
}

TEST(HeifFacade, ItemsThatDoNotFitAreFailures) {
    // An Exif item shorter than its 4-byte header: its size would wrap.
    for (size_t length : {0u, 1u, 3u}) {
        HeifRecipe recipe = FullRecipe();
        recipe.items[2].data = Bytes(length, 0);
        Bytes file = BuildHeif(recipe);
        unsigned char* pointer = nullptr;
        unsigned long size = 0;
        EXPECT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &pointer, nullptr, &size), -1) << length;
        EXPECT_EQ(pointer, nullptr);
    }
    // Items whose data lies past the end of the buffer: pointers are never handed out, but the XMP
    // location is (the buffer may be the head of the file).
    Bytes file = BuildHeif(FullRecipe());
    // A buffer of head + 5 bytes holds the boxes needed for the lookup, the Exif item's 4-byte
    // header and a single byte of its content.
    const size_t head = Find(file, ExifItemData());
    unsigned char* pointer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(GetHeifExifOffsetSize(file.data(), head + 5, &pointer, nullptr, &size), -1);
    EXPECT_EQ(GetHeifIntensionsJepegOffsetSize(file.data(), head + 5, &pointer, &size), -1);
    EXPECT_EQ(pointer, nullptr);
    unsigned long offset = 0;
    EXPECT_EQ(GetHeifXmpOffsetSize(file.data(), head + 5, &offset, &size), 0);
    // The expected offset is searched for in the whole file, since the shortened range does not
    // contain the XMP bytes.
    EXPECT_EQ(offset, Find(file, kXmp));
}

TEST(HeifFacade, ImageInfoComesFromThePrimaryItemsProperties) {
    Bytes file = BuildHeif(FullRecipe());
    _ELIB_RD_HEIF_INFO info = Untouched();
    ASSERT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 0);
    EXPECT_EQ(info.width, 4000u);
    EXPECT_EQ(info.height, 3000u);
    EXPECT_EQ(info.channels, 3);
    EXPECT_EQ(info.bits[0], 10);
    EXPECT_EQ(info.bits[2], 10);
    EXPECT_EQ(info.rotation, 3);

    // The thumbnail as the primary item.
    HeifRecipe recipe = FullRecipe();
    // Item 2 uses properties 5, 6 and 7, so width 160 comes from the second ispe and rotation 3
    // from the second irot. Taking the first ispe in the file would give 4000.
    recipe.primaryItemID = 2;
    file = BuildHeif(recipe);
    info = Untouched();
    ASSERT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 0);
    EXPECT_EQ(info.width, 160u);
    // Properties the item lacks leave the caller's values.
    EXPECT_EQ(info.channels, 0xAB);
    EXPECT_EQ(info.bits[0], 0xAB);
    EXPECT_EQ(info.rotation, 3);

    // A single-channel pixi: the other channels' depths are 0.
    recipe = FullRecipe();
    // Replacing an entry in place keeps the numbers of the others, so the associations stay
    // correct. Erasing it would shift every later property.
    recipe.properties[2] = Pixi({8});
    // Takes the place of the primary image's irot only. The thumbnail still has one with angle 3,
    // so the untouched rotation below shows that another item's property is not used.
    recipe.properties[3] = MakeBox("clap", Bytes(32));
    file = BuildHeif(recipe);
    info = Untouched();
    ASSERT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 0);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits[0], 8);
    // These must be written as 0, unlike the fields of a missing pixi, which keep the caller's
    // 0xAB.
    EXPECT_EQ(info.bits[1], 0);
    EXPECT_EQ(info.bits[2], 0);
    EXPECT_EQ(info.rotation, 0xABAB);

    EXPECT_EQ(GetHeifImageInfo(file.data(), file.size(), nullptr), -1);
}

TEST(HeifFacade, ImageInfoNeedsEachStructure) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(HeifRecipe&);
    };
    const Case cases[] = {
        {"no pitm", [](HeifRecipe& s) { s.withPitm = false; }},
        {"no iprp", [](HeifRecipe& s) { s.withIprp = false; }},
        {"no associations for the primary item",
         [](HeifRecipe& s) {
             // The ispe of the primary image is still in the file, but nothing ties it to item 1,
             // so it must not be used.
             s.associations = {{2, {6}}};
         }},
        {"primary item without associations",
         [](HeifRecipe& s) {
             // Item 1 has an entry here, but an empty one. It gives the same result as having no
             // entry.
             s.associations = {{1, {}}};
         }},
    };
    for (const Case& c : cases) {
        HeifRecipe recipe = FullRecipe();
        c.change(recipe);
        Bytes file = BuildHeif(recipe);
        _ELIB_RD_HEIF_INFO info = Untouched();
        EXPECT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 8) << c.name;
        // A result of 8 must leave the caller's structure alone, so width still has its fill
        // bytes.
        EXPECT_EQ(info.width, 0xABABABABABABABABull) << c.name;
    }
}

TEST(HeifFacade, SetAngleWritesEveryIrotAndNothingElse) {
    const Bytes original = BuildHeif(FullRecipe());
    for (unsigned angle = 0; angle < 4; ++angle) {
        Bytes file = original;
        ASSERT_EQ(SetHeifAngle(file.data(), file.size(), angle), 0);
        size_t changed = 0;
        for (size_t i = 0; i < file.size(); ++i) {
            if (file[i] != original[i]) {
                ++changed;
                // Each changed byte must directly follow the box type, which rules out writes to
                // sizes, types or other properties.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[i - 4]), 4), "irot") << i;
            }
        }
        // Both irot boxes start at 3, so writing 3 changes no byte, while each other angle changes
        // one byte in the primary image's box and one in the thumbnail's.
        EXPECT_EQ(changed, angle == 3 ? 0u : 2u);
        _ELIB_RD_HEIF_INFO info = Untouched();
        ASSERT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 0);
        EXPECT_EQ(info.rotation, angle);
    }
    // Cut to two bits, these would become 0, 1 and 3 and be accepted. Angles above 3 have to be
    // refused before anything is written.
    for (unsigned angle : {4u, 5u, 0xFFFFFFFFu}) {
        Bytes file = original;
        EXPECT_EQ(SetHeifAngle(file.data(), file.size(), angle), -1);
        EXPECT_EQ(file, original);
    }
}

TEST(HeifFacade, SetAngleWithoutIrotChangesNothing) {
    HeifRecipe recipe = FullRecipe();
    // Both irot boxes have to go, at index 3 and index 6, since the setter writes to each irot in
    // the file and not just the primary image's.
    recipe.properties[3] = MakeBox("clap", Bytes(32));
    recipe.properties[6] = MakeBox("free", Bytes(1));
    const Bytes original = BuildHeif(recipe);
    Bytes file = original;
    // Having nothing to rotate counts as success. Callers cannot tell from the 0 that an angle was
    // stored.
    EXPECT_EQ(SetHeifAngle(file.data(), file.size(), 2), 0);
    EXPECT_EQ(file, original);
}

TEST(HeifFacade, SetAngleOnAnEmptyIrotWritesNothing) {
    HeifRecipe recipe = FullRecipe();
    // Only the second irot is empty. The first is well formed and holds 3, so writing 1 there
    // before noticing the bad box would show as a change: the setter has to write all of them or
    // none.
    recipe.properties[6] = MakeBox("irot", {});
    const Bytes original = BuildHeif(recipe);
    Bytes file = original;
    EXPECT_EQ(SetHeifAngle(file.data(), file.size(), 1), -1);
    EXPECT_EQ(file, original);
    // At the very end of the buffer too.
    Bytes tail = Concat({Ftyp("heic", {}), Meta({Iprp({Irot(2), MakeBox("irot", {})}, Ipma({}))})});
    const Bytes before = tail;
    EXPECT_EQ(SetHeifAngle(tail.data(), tail.size(), 1), -1);
    EXPECT_EQ(tail, before);
}

} // namespace heif_facade_test
