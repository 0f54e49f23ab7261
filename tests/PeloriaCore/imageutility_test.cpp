// Image file loading: kinds by content and by name, ORW previews and RAW sizes, JPEG orientation,
// HEIF inner JPEGs and rotation, and hostile files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "HeifBoxBuilder.h"
#include "ImageUtility.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "Mutator.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "RawGen.h"
#include "TempDir.h"
#include "TiffBuilder.h"

namespace imageutility_test {

namespace {

using rawgen::Bytes;

// Copies the buffer into a vector so that EXPECT_EQ can compare size and content at once. A buffer
// size of zero gives an empty vector, which the stopped-read test compares with.
Bytes Held(const PLRImageInfo& image) {
    return Bytes(image.GetImageBuffer(), image.GetImageBuffer() + image.GetImageBufferSize());
}

// Width and height are those of the stored picture, before any turn. The Exif segment carries the
// orientation in tag 274, plus a sub-directory with an exposure time of 1/250, so the loader meets
// Exif data with more than one directory.
Bytes OrientedJpeg(int width, int height, uint16_t orientation) {
    testsupport::JpegOptions options;
    options.width = width;
    options.height = height;
    options.quality = 30;
    rawgen::Ifd ifd0;
    ifd0.Short(274, {orientation}).Sub(34665, rawgen::Ifd().Rational(33434, {{1, 250}}));
    return testsupport::WithSegments(testsupport::EncodeJpeg(options),
                                     {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
}

// Item 1 is the coded picture, with filler for data, and item 2 is the JPEG to be taken out.
// Associations count properties from 1, so item 1 gets the Pixi, the 300 by 200 Ispe and the Irot.
// The 30 by 20 Ispe belongs to no item: a loader that simply took the last Ispe would report the
// wrong size.
Bytes HeifWithJpeg(uint8_t rotation, const Bytes& jpeg) {
    heiftest::HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", Bytes(32, 0x22)}, {2, "jpeg", "", jpeg}};
    recipe.properties = {heiftest::Pixi({8, 8, 8}), heiftest::Ispe(300, 200), heiftest::Irot(rotation),
                         heiftest::Ispe(30, 20)};
    recipe.associations = {{1, {1, 2, 3}}};
    return heiftest::BuildHeif(recipe);
}

// Holds one reference to a new image for the length of a scope. Releasing it in the destructor
// also covers a failed ASSERT, which leaves the test early. The image exists even when the load
// fails, so tests can look at what a failed load left in it.
struct Loaded {
    bool ok = false;
    PLRImageInfo* image = new PLRImageInfo();
    ~Loaded() { image->Release(); }
};

// The default limit is 6 MiB, and a limit of 0 means none. A null file record asks for no RAW
// size. With fullHeif false, a HEIF stays whole in the image instead of being replaced by its
// inner JPEG.
Loaded Load(const std::filesystem::path& path, uint64_t readLimit = 0x600000, PLRFileInfo* file = nullptr,
            bool fullHeif = true) {
    Loaded loaded;
    loaded.ok = LoadImage(path.c_str(), loaded.image, readLimit, file, fullHeif);
    return loaded;
}

TEST(PlrImageUtility, KindsByMagicAndByName) {
    struct Magic {
        std::string head;
        uint32_t kind;
    };
    // Heads with zero bytes need their length spelled out, or the string would end at the first
    // zero. The literals are split before "Exif" and "ftyp" because E and f are hex digits and
    // would be read as part of the escape in front.
    const std::vector<Magic> magics = {
        {"ORVANTISCCD-RAW", 1},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), 2},
        {std::string("\xFF\xD8\xFF\xE1\x12\x34"
                     "Exif",
                     10),
         2},
        {std::string("\xFF\xD8\xFF\xE1\x12\x34"
                     "Exit",
                     10),
         0},
        {std::string("\xFF\xD8\xFF\xDB\x00\x43JFIF", 10), 0},
        {std::string("II*\0", 4), 3},
        {std::string("MM\0*", 4), 3},
        {std::string("II\0*", 4), 0},
        {std::string("\0\0\0\x18"
                     "ftypheic",
                     12),
         0},
    };
    for (const Magic& m : magics) {
        // Zero-filled, so a short head is followed by zeros and not by leftovers. The longest head
        // has 15 bytes; a new one must not pass 16, as the copy does not check.
        uint8_t head[16] = {};
        std::copy(m.head.begin(), m.head.end(), head);
        EXPECT_EQ(GetImageTypeByMagic(head), m.kind) << m.head;
    }
    // Case does not matter. "orw" alone gives 0 but "xorw" gives 1: something must stand before
    // the letters, yet it need not be a dot.
    const std::vector<std::pair<std::string, uint32_t>> names = {
        {"a.heic", 4}, {"a.HEIF", 4}, {"a.Hif", 4}, {"a.tiff", 3}, {"a.TIF", 3}, {"b.jpeg", 2}, {"b.jpg", 2},
        {"c.ORW", 1},  {"orw", 0},    {"xorw", 1},  {"a.png", 0},  {"", 0},      {"a.heix", 0},
    };
    for (const auto& [name, kind] : names)
        EXPECT_EQ(GetImageTypeByExtension(name), kind) << name;

    testsupport::TempDir dir;
    const Bytes jpeg = OrientedJpeg(16, 16, 1);
    // The same leading bytes are accepted in photo.bin, so only the length can be what refuses
    // this file.
    testsupport::WriteFile(dir / "small.jpg", Bytes(jpeg.begin(), jpeg.begin() + 64));
    testsupport::WriteFile(dir / "photo.bin", jpeg);
    EXPECT_EQ(GetImageTypeFromFile((dir / "small.jpg").c_str()), 0u); // 64 bytes are too few
    EXPECT_EQ(GetImageTypeFromFile((dir / "photo.bin").c_str()), 2u);
    EXPECT_EQ(GetImageTypeFromFile((dir / "missing").c_str()), 0u);
}

TEST(PlrImageUtility, JpegAndTiffLoadWhole) {
    testsupport::TempDir dir;
    // Content wins over the name.
    const Bytes jpeg = OrientedJpeg(6000, 4000, 6);
    testsupport::WriteFile(dir / "photo.TIF", jpeg);
    Loaded photo = Load(dir / "photo.TIF");
    ASSERT_TRUE(photo.ok);
    EXPECT_EQ(photo.image->m_imageKind, 2u);
    EXPECT_EQ(Held(*photo.image), jpeg);
    // Orientation 6 is a quarter turn, so the stored 6000 by 4000 is reported as 4000 by 6000.
    // Only the reported size is turned; the bytes held stay those of the file.
    EXPECT_EQ(photo.image->m_width, 4000u);
    EXPECT_EQ(photo.image->m_height, 6000u);
    EXPECT_EQ(photo.image->m_orientation, 6u);

    for (uint16_t orientation : {1, 3, 5, 8}) {
        testsupport::WriteFile(dir / "o.jpg", OrientedJpeg(40, 24, orientation));
        Loaded o = Load(dir / "o.jpg");
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.image->m_orientation, orientation);
        // Exif orientations 5 to 8 swap the axes and 1 to 4 do not. The 40 by 24 picture is
        // therefore 24 wide for 5 and 8, and 40 wide for 1 and 3.
        EXPECT_EQ(o.image->m_width, orientation >= 5 ? 24u : 40u);
    }

    // A TIFF loads whole with no size; an unknown file does not load.
    const Bytes tiff = rawgen::BuildTiff(rawgen::Ifd().Short(274, {6}).Long(256, {1000}), true).bytes;
    testsupport::WriteFile(dir / "t.tif", tiff);
    Loaded t = Load(dir / "t.tif");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.image->m_imageKind, 3u);
    EXPECT_EQ(Held(*t.image), tiff);
    // The file does carry a width of 1000 and orientation 6 in its tags, so the zeros here and
    // below show that the load does not take them over.
    EXPECT_EQ(t.image->m_width, 0u);
    EXPECT_EQ(t.image->m_orientation, 0u);
    testsupport::WriteFile(dir / "notes.txt", Bytes(100, 'x'));
    EXPECT_FALSE(Load(dir / "notes.txt").ok);
    // A null path and a null image are each refused with false.
    EXPECT_FALSE(LoadImage(nullptr, t.image, 0, nullptr, true));
    EXPECT_FALSE(LoadImage((dir / "t.tif").c_str(), nullptr, 0, nullptr, true));
}

// A whole read stopped gives nothing; unstopped, the image holds the file's bytes.
TEST(PlrImageUtility, AStoppedWholeReadGivesNothing) {
    testsupport::TempDir dir;
    const Bytes jpeg = OrientedJpeg(2000, 1500, 6);
    testsupport::WriteFile(dir / "photo.jpg", jpeg);
    // The second pass hands over a flag that is not set, which shows that the flag's value stops
    // the read and not its mere presence.
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "not stopped");
        const std::atomic<bool> stop{stopped};
        Loaded photo;
        // Called directly because Load has no parameter for the stop flag. The flag is set before
        // the call, so the stopped pass covers a stop wanted from the start, not one that arrives
        // midway.
        photo.ok = LoadImage((dir / "photo.jpg").c_str(), photo.image, 0, nullptr, true, &stop);
        EXPECT_EQ(photo.ok, !stopped);
        EXPECT_EQ(Held(*photo.image), stopped ? Bytes() : jpeg);
        // Orientation 6 turns the stored 2000 by 1500, so the width is 1500. The stopped load must
        // leave the size at zero along with the buffer.
        EXPECT_EQ(photo.image->m_width, stopped ? 0u : 1500u);
    }
}

TEST(PlrImageUtility, OrwPreviewAndRawSize) {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    // The test runs the rawgen tool from the build tree, so it fails at once when the variable is
    // not set.
    ASSERT_NE(build, nullptr);
    testsupport::TempDir dir;
    const std::string orwPath = (dir / "IMG_0001.ORW").string();
    const std::string previewPath = (dir / "IMG_0001.JPG").string();
    const std::string command = std::string(build) +
                                "/tools/bin/rawgen --width 96 --height 64 --orientation 6 " + "--preview " +
                                previewPath + " " + orwPath;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes preview = testsupport::ReadFile(previewPath);
    // Guards the checks below: an empty preview would match an empty image, and the size less one
    // would wrap round to a huge limit.
    ASSERT_FALSE(preview.empty());

    PLRFileInfo* file = new PLRFileInfo();
    file->m_folder = dir.Path().string();
    file->m_fileName = "IMG_0001.ORW";
    // The path comes from the record's folder and file name. The result is a new image that the
    // caller must release, or null when the load fails.
    PLRImageInfo* image = LoadImageInfo(file, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Held(*image), preview);
    EXPECT_EQ(image->m_imageKind, 1u);
    // The RAW size stays as the sensor has it, 96 by 64, although the orientation is 6. The
    // preview is 48 by 32 and is reported turned, as 32 by 48.
    EXPECT_EQ(file->m_rawWidth, 96);
    EXPECT_EQ(file->m_rawHeight, 64);
    EXPECT_EQ(image->m_orientation, 6u);
    EXPECT_EQ(image->m_width, 32u); // the half-size preview, turned
    EXPECT_EQ(image->m_height, 48u);
    image->Release();

    // A preview longer than the read limit does not load.
    file->m_readLimit = preview.size() - 1;
    // One byte below the preview's own length is too little wherever the preview starts in the
    // file. The failure comes back as null, so there is nothing to release.
    EXPECT_EQ(LoadImageInfo(file, true), nullptr);

    // A JPEG without the RAW size takes the picture's.
    testsupport::WriteFile(dir / "p.jpg", OrientedJpeg(40, 24, 1));
    file->m_fileName = "p.jpg";
    file->m_readLimit = 0x600000;
    // -1 marks a RAW size that is not known. Setting both fields back to it means the 40 by 24
    // below can only have come from the JPEG.
    file->m_rawWidth = -1;
    file->m_rawHeight = -1;
    image = LoadImageInfo(file, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(file->m_rawWidth, 40);
    EXPECT_EQ(file->m_rawHeight, 24);
    image->Release();
    EXPECT_EQ(LoadImageInfo(nullptr, true), nullptr);
    file->Release();
}

TEST(PlrImageUtility, ShortAndBrokenOrws) {
    testsupport::TempDir dir;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(rawgen::OrwRecipe());
    // 92 bytes or fewer: put in unchanged. 93-96 bytes: no RAW size, the preview lies outside.
    for (size_t size : {65, 92, 93, 94, 95, 96}) {
        SCOPED_TRACE(size);
        const Bytes cut(orw.bytes.begin(), orw.bytes.begin() + static_cast<long>(size));
        testsupport::WriteFile(dir / "cut.orw", cut);
        PLRFileInfo file;
        // A marker value: 5 afterwards means that the load never touched the field, and -1 that it
        // looked for a RAW size and found none.
        file.m_rawWidth = 5;
        Loaded loaded = Load(dir / "cut.orw", 0x600000, &file);
        if (size <= 92) {
            EXPECT_TRUE(loaded.ok);
            EXPECT_EQ(Held(*loaded.image), cut);
            EXPECT_EQ(loaded.image->m_width, 0u);
            EXPECT_EQ(file.m_rawWidth, 5);
        } else {
            EXPECT_FALSE(loaded.ok);
            EXPECT_EQ(file.m_rawWidth, -1);
        }
        int64_t width = 0, height = 0;
        // This fails for all six sizes, even those where the load itself succeeds. The sizes start
        // at zero, so the -1 is written by the failing call.
        EXPECT_FALSE(ReadOrwRawSize(cut.data(), cut.size(), width, height));
        EXPECT_EQ(width, -1);
    }

    // Preview ranges past the data.
    for (uint32_t offset : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
        rawgen::OrwRecipe recipe;
        // 0xFFFFFFF0 plus a length of 16 already passes 32 bits, so a sum kept in 32 bits would
        // wrap to a small, valid-looking end. 0x7FFFFFFF is the largest signed 32-bit value.
        recipe.faults.jpegOffset = offset;
        testsupport::WriteFile(dir / "far.orw", rawgen::GenerateOrw(recipe).bytes);
        // The limit is 0, so the refusal comes from the preview's range and not from a read limit.
        EXPECT_FALSE(Load(dir / "far.orw", 0).ok);
    }
    rawgen::OrwRecipe longer;
    // A length equal to the whole file runs past its end by as much as the preview's offset.
    longer.faults.jpegLength = static_cast<uint32_t>(orw.bytes.size());
    testsupport::WriteFile(dir / "long.orw", rawgen::GenerateOrw(longer).bytes);
    EXPECT_FALSE(Load(dir / "long.orw", 0).ok);

    // The tag directory: found, missing, short 0x111 entries, entries past the data.
    int64_t width = 0, height = 0;
    // The expected 64 by 48 is the RAW size of the default recipe.
    EXPECT_TRUE(ReadOrwRawSize(orw.bytes.data(), orw.bytes.size(), width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // Builds the smallest data with a tag directory: 92 zero bytes, the directory's offset at byte
    // 92, and at byte 96 the entry count. Entries follow from byte 100, each a 2-byte tag, a
    // 2-byte data length and the data. Passing another offset makes the header point elsewhere
    // while the directory stays at 96.
    auto directory = [](std::vector<std::pair<uint16_t, Bytes>> entries, uint32_t offset = 96) {
        rawgen::ByteWriter w(true);
        w.Zeros(92).U32(offset).U32(static_cast<uint32_t>(entries.size()));
        for (const auto& [tag, data] : entries)
            w.U16(tag).U16(static_cast<uint16_t>(data.size())).Append(data);
        return w.Take();
    };
    // The 0x100 entry has to be stepped over by its length to reach 0x111. There the height comes
    // first: 01 00 is 256, then 02 00 is a width of 512.
    const Bytes found = directory({{0x100, {0, 1, 0, 0}}, {0x111, {0x01, 0x00, 0x02, 0x00}}});
    EXPECT_TRUE(ReadOrwRawSize(found.data(), found.size(), width, height));
    EXPECT_EQ(height, 256);
    EXPECT_EQ(width, 512);
    // In order: 0x111 with three bytes where four are needed, no 0x111 at all, two offsets far
    // past the data, the last byte of the 0x111 data cut off, and an end at byte 98, in the middle
    // of the entry count.
    const std::vector<Bytes> refused = {
        directory({{0x111, {1, 0, 2}}}),
        directory({{0x100, {1, 2}}}),
        directory({{0x111, {1, 0, 2, 0}}}, 0x80000000u),
        directory({{0x111, {1, 0, 2, 0}}}, 0x7FFFFFFFu),
        Bytes(found.begin(), found.end() - 1),
        Bytes(found.begin(), found.begin() + 98),
    };
    for (const Bytes& data : refused) {
        EXPECT_FALSE(ReadOrwRawSize(data.data(), data.size(), width, height));
        // Width and height still hold values from earlier calls, so -1 shows that each refusal
        // resets both.
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
    Bytes longEntry = directory({{0x100, Bytes(4, 0)}});
    longEntry[99] = 0xFF; // the entry claims more data than there is
    EXPECT_FALSE(ReadOrwRawSize(longEntry.data(), longEntry.size(), width, height));
}

// A load that asks for no RAW size (the thumbnail's) reads an ORW only up to its preview's end: it
// gives the same preview, and refuses the same files, as a load that reads up to the limit.
TEST(PlrImageUtility, AnOrwLoadWithoutTheRawSizeGivesWhatAWholeLoadGives) {
    testsupport::TempDir dir;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(rawgen::OrwRecipe());
    const uint64_t previewEnd = orw.layout.jpegOffset + orw.layout.jpegLength;
    // Without bytes after the preview, both kinds of load would read the same range and the
    // comparison would prove nothing.
    ASSERT_LT(previewEnd, orw.bytes.size()) << "the sensor data follows the preview";
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t readLimit;
        bool ok;
    };
    // Makes a file from the default recipe with only the faults that the given function sets.
    auto withFaults = [](auto change) {
        rawgen::OrwRecipe recipe;
        change(recipe.faults);
        return rawgen::GenerateOrw(recipe).bytes;
    };
    // previewEnd is the first byte after the preview. A limit or a file length of exactly that
    // value loads, and one byte less fails.
    const std::vector<Case> cases = {
        {"whole", orw.bytes, 0x600000, true},
        {"no limit", orw.bytes, 0, true},
        {"limit at the preview's end", orw.bytes, previewEnd, true},
        {"limit inside the preview", orw.bytes, previewEnd - 1, false},
        {"cut inside the preview", Bytes(orw.bytes.begin(), orw.bytes.begin() + static_cast<long>(previewEnd - 1)),
         0x600000, false},
        {"cut at the preview's end", Bytes(orw.bytes.begin(), orw.bytes.begin() + static_cast<long>(previewEnd)),
         0x600000, true},
        {"92-byte header", Bytes(orw.bytes.begin(), orw.bytes.begin() + 92), 0x600000, true},
        {"preview far past the end", withFaults([](rawgen::Faults& f) { f.jpegOffset = 0xFFFFFFF0u; }), 0x600000,
         false},
        {"preview longer than the file",
         withFaults([&](rawgen::Faults& f) { f.jpegLength = static_cast<uint32_t>(orw.bytes.size()); }), 0x600000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / "c.orw", c.bytes);
        PLRFileInfo file;
        // Passing a file record asks for the RAW size, which is what makes this the whole load.
        // The next line leaves the record out and is otherwise the same.
        Loaded whole = Load(dir / "c.orw", c.readLimit, &file);
        Loaded preview = Load(dir / "c.orw", c.readLimit);
        EXPECT_EQ(whole.ok, c.ok);
        EXPECT_EQ(preview.ok, c.ok);
        // Images are compared only after two successful loads; what a failed load leaves behind is
        // not part of this test.
        if (c.ok && preview.ok && whole.ok) {
            EXPECT_EQ(Held(*preview.image), Held(*whole.image));
            EXPECT_EQ(preview.image->m_width, whole.image->m_width);
            EXPECT_EQ(preview.image->m_orientation, whole.image->m_orientation);
        }
    }
}

// What the strip's load of a file holds, charged before it reads: a JPEG's or TIFF's whole bytes, an
// ORW's up to its preview's end within the limit, nothing for a HEIF or a file of no image kind.
TEST(PlrImageUtility, TheBytesALoadWithoutAFileRecordHolds) {
    testsupport::TempDir dir;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(rawgen::OrwRecipe());
    const uint64_t previewEnd = orw.layout.jpegOffset + orw.layout.jpegLength;
    const Bytes jpeg = OrientedJpeg(300, 200, 1);
    const Bytes tiff = rawgen::BuildTiff(rawgen::Ifd().Short(274, {1}), false).bytes;
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t readLimit;
        uint64_t held;
    };
    // The three ORW cases share the same bytes and differ in the limit: a roomy one gives the
    // preview's end, 0 gives the whole file size, and one that falls inside the preview gives the
    // limit itself.
    const std::vector<Case> cases = {
        {"a.jpg", jpeg, 0x600000, jpeg.size()},
        {"a.tif", tiff, 0x600000, tiff.size()},
        {"a.orw", orw.bytes, 0x600000, previewEnd},
        {"b.orw", orw.bytes, 0, orw.bytes.size()},
        {"c.orw", orw.bytes, previewEnd - 1, previewEnd - 1},
        {"a.heic", HeifWithJpeg(0, jpeg), 0x600000, 0},
        {"a.txt", Bytes(100, 'x'), 0x600000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names matter: a HEIF is known by its extension alone, so each case is written under
        // its own.
        testsupport::WriteFile(dir / c.name, c.bytes);
        EXPECT_EQ(LoadImageReadSize((dir / c.name).c_str(), c.readLimit), c.held);
    }
    // A missing file and a null path both count as nothing held.
    EXPECT_EQ(LoadImageReadSize((dir / "missing.jpg").c_str(), 0x600000), 0u);
    EXPECT_EQ(LoadImageReadSize(nullptr, 0x600000), 0u);
}

TEST(PlrImageUtility, HeifByNameWithRotation) {
    testsupport::TempDir dir;
    const Bytes jpeg = OrientedJpeg(30, 20, 1);
    // Irot counts quarter turns anticlockwise, while Exif orientation 6 means a clockwise turn for
    // display. One turn is therefore 8, two are 3 and three are 6.
    const std::vector<std::pair<uint8_t, uint32_t>> rotations = {{0, 1}, {1, 8}, {2, 3}, {3, 6}};
    for (const auto& [rotation, orientation] : rotations) {
        SCOPED_TRACE(rotation);
        const Bytes heif = HeifWithJpeg(rotation, jpeg);
        testsupport::WriteFile(dir / "a.HiF", heif);
        Loaded full = Load(dir / "a.HiF");
        ASSERT_TRUE(full.ok);
        EXPECT_EQ(full.image->m_imageKind, 4u);
        EXPECT_EQ(Held(*full.image), jpeg);
        EXPECT_EQ(full.image->m_orientation, orientation);
        const bool turned = orientation == 6 || orientation == 8;
        // The size comes from the HEIF's 300 by 200 property, swapped for a quarter turn, and not
        // from the 30 by 20 inner JPEG that the buffer holds.
        EXPECT_EQ(full.image->m_width, turned ? 200u : 300u);
        EXPECT_EQ(full.image->m_height, turned ? 300u : 200u);

        // The property load fills in size and orientation but keeps the HEIF's bytes, which is the
        // state GetHeifInnerJpg needs below.
        Loaded whole = Load(dir / "a.HiF", 0, nullptr, false);
        ASSERT_TRUE(whole.ok);
        EXPECT_EQ(Held(*whole.image), heif);
        EXPECT_EQ(whole.image->m_orientation, orientation);
        EXPECT_EQ(whole.image->m_width, turned ? 200u : 300u);

        // The inner JPEG of HEIF data held in memory.
        ASSERT_TRUE(GetHeifInnerJpg(whole.image));
        EXPECT_EQ(Held(*whole.image), jpeg);
        EXPECT_EQ(whole.image->m_orientation, orientation);
        EXPECT_EQ(whole.image->m_imageKind, 4u);
    }
    // Only the name tells a HEIF.
    testsupport::WriteFile(dir / "a.bin", HeifWithJpeg(1, jpeg));
    // The same kind of content loads under a HEIF name above, so the .bin name is what makes this
    // fail.
    EXPECT_FALSE(Load(dir / "a.bin").ok);
    // A HEIF without its "jpeg" item fails the full load but not the property load.
    heiftest::HeifRecipe noJpeg;
    noJpeg.items = {{1, "hvc1", "", Bytes(32, 0x22)}};
    testsupport::WriteFile(dir / "b.heic", heiftest::BuildHeif(noJpeg));
    EXPECT_FALSE(Load(dir / "b.heic").ok);
    Loaded properties = Load(dir / "b.heic", 0, nullptr, false);
    EXPECT_TRUE(properties.ok);
    // The recipe has no properties, so size and orientation stay zero although the load succeeds.
    EXPECT_EQ(properties.image->m_width, 0u);
    EXPECT_EQ(properties.image->m_orientation, 0u);

    EXPECT_FALSE(GetHeifInnerJpg(nullptr));
    PLRImageInfo* image = new PLRImageInfo();
    // A new image without a buffer is refused, as is the null pointer before it.
    EXPECT_FALSE(GetHeifInnerJpg(image));
    Bytes small = HeifWithJpeg(1, jpeg);
    // Only the first 15 bytes of a good HEIF are handed over, too few to reach its items.
    image->SetImageBuffer(small.data(), 15, true);
    EXPECT_FALSE(GetHeifInnerJpg(image));
    image->SetImageBuffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), true);
    // A plain JPEG is not HEIF data. The refusal must leave the buffer as it was, which the next
    // check confirms.
    EXPECT_FALSE(GetHeifInnerJpg(image));
    EXPECT_EQ(Held(*image), jpeg);
    image->SetImageBuffer(const_cast<uint8_t*>(Bytes(40, 0).data()), 40, true);
    EXPECT_FALSE(GetHeifInnerJpg(image));
    image->Release();
}

// An ORW, a JPEG with Exif, a TIFF and a HEIF, mutated, through LoadImage: true or false only.
TEST(PlrImageUtility, MutatedFilesLoadSafely) {
    testsupport::TempDir dir;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(rawgen::OrwRecipe());
    rawgen::Ifd ifd0;
    ifd0.Short(274, {6}).Sub(34665, rawgen::Ifd().Rational(33434, {{1, 250}}));
    const rawgen::Built tiff = rawgen::BuildTiff(ifd0, true);
    const Bytes jpeg =
        testsupport::WithSegments(testsupport::EncodeJpeg(), {rawgen::ExifSegment(tiff.bytes)});
    std::vector<rawgen::Field> jpegFields = tiff.fields;
    // The Exif segment puts 12 bytes before the TIFF data: 2 for the JPEG start marker, 2 for the
    // segment marker, 2 for its length and 6 for the Exif header. The TIFF field positions move by
    // that much to hit the same fields inside the JPEG.
    rawgen::ShiftFields(jpegFields, 12);
    const Bytes heif = HeifWithJpeg(1, OrientedJpeg(16, 8, 1));
    std::vector<rawgen::Field> heifFields;
    // The HEIF builder gives no list of fields, so each 4-byte word counting from the start is
    // offered as one. A tail shorter than four bytes is left out.
    for (size_t pos = 0; pos + 4 <= heif.size(); pos += 4)
        heifFields.push_back({pos, 4, true, "u32 at " + std::to_string(pos)});
    struct Source {
        const char* name;
        Bytes bytes;
        std::vector<rawgen::Field> fields;
        size_t step;
    };
    const std::vector<Source> sources = {
        {"m.orw", orw.bytes, orw.fields, 101},
        {"m.jpg", jpeg, jpegFields, 13},
        {"m.tif", tiff.bytes, tiff.fields, 3},
        {"m.heic", heif, heifFields, 5},
    };
    for (const Source& source : sources) {
        for (const testsupport::Mutant& m : testsupport::Mutants(source.bytes, source.fields, source.step)) {
            SCOPED_TRACE(std::string(source.name) + ": " + m.what);
            // A failed write has to end the test, or the loop would go on to load the file of an
            // earlier mutant.
            ASSERT_TRUE(testsupport::WriteFile(dir / source.name, m.bytes));
            PLRFileInfo file;
            for (bool fullHeif : {true, false}) {
                Loaded loaded = Load(dir / source.name, 0x600000, &file, fullHeif);
                if (loaded.ok && loaded.image->m_imageKind == 4) {
                    // After the full load the buffer is already the inner JPEG, and after the
                    // property load it is the mutated HEIF, so both reach this call. Its result is
                    // ignored: either answer will do, as long as the call returns.
                    GetHeifInnerJpg(loaded.image);
                }
            }
        }
    }
}

} // namespace

} // namespace imageutility_test
