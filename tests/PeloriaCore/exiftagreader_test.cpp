// The Exif tag reader: file kinds, both byte orders, decoding by type, the thumbnail tag, copies,
// the memory stream buffer, libtiff and exiv2 as oracles, and hostile files.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "ExifTagReader.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "Mutator.h"
#include "RawGen.h"
#include "TempDir.h"
#include "TiffBuilder.h"
#include "exiv2_oracle.h"

namespace exiftagreader_test {

namespace {

using namespace Peloria::Exif;
using rawgen::Bytes;
using rawgen::Ifd;

// The caller owns the new reader, and null means that the bytes were refused. Tests pass
// temporaries and read values afterwards, so a reader must not depend on the source bytes once it
// is created.
std::unique_ptr<ExifTagReader> FromMemory(const Bytes& bytes) {
    return std::unique_ptr<ExifTagReader>(ExifTagReader::CreateFromMemory(bytes.data(), bytes.size()));
}

std::unique_ptr<ExifTagReader> FromFile(const std::filesystem::path& path) {
    return std::unique_ptr<ExifTagReader>(ExifTagReader::CreateFromFile(path.c_str()));
}

// Null stands both for a missing tag and for an entry without a value. Tests that have to tell the
// two apart ask GetTag first.
const IValue* ValueOf(const ExifTagReader& reader, uint16_t tag) {
    const ExifTagEntry* entry = reader.GetTag(tag);
    return entry == nullptr ? nullptr : entry->GetValue();
}

// A SHORT or LONG value as a number (LONG bytes stand in the file's order).
uint32_t Number(const IValue* value, bool bigEndian) {
    // UINT32_MAX is none of the numbers expected here, so a missing value fails the comparison and
    // is not dereferenced.
    if (value == nullptr)
        return UINT32_MAX;
    // SHORT values stand in the machine's order, so a plain copy gives 6 for both kinds of file.
    // Signed LONG values take the path below as well, and their caller casts the result back.
    if (dynamic_cast<const ValUINT16*>(value) != nullptr) {
        uint16_t v = 0;
        std::memcpy(&v, value->GetData(), 2);
        return v;
    }
    return rawgen::ByteWriter::Get32(value->GetData(), bigEndian);
}

// Reads up to the first zero byte, so it is meant for ASCII values, behind which the reader puts a
// zero itself.
std::string Text(const IValue* value) {
    return value == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(value->GetData()));
}

// Numerator and denominator already stand in the machine's order, unlike LONG values, so no byte
// order is passed. A missing value or an index past the count gives 0/0, which matches no expected
// pair.
std::pair<uint32_t, uint32_t> Rational(const IValue* value, size_t index = 0) {
    uint32_t pair[2] = {0, 0};
    if (value != nullptr && index < value->GetCount())
        std::memcpy(pair, value->GetData() + 8 * index, 8);
    return {pair[0], pair[1]};
}

// One tag for each way of decoding, with a few traps: orientation stands in both IFDs with
// different values, tag 305 lacks its terminator, and tag 0x8830 has a type that the reader leaves
// undecoded.
Ifd EdgeCaseIfd0() {
    Ifd ifd0;
    ifd0.Short(274, {6})
        .Long(0x0100, {0x01020304})
        .AsciiN(305, "XYZ", 3)
        .Ascii(271, "ORVANTIS CAMERA")
        .Byte(0x0200, {0xAB})
        .SLong(0x0201, {-5})
        .Undefined(0x9000, {'0', '2', '3'})
        .Sub(34665, Ifd()
                        .Rational(33434, {{1, 250}})
                        .SRational(37377, {{-8, 3}, {5, 7}})
                        .Short(274, {3})
                        .Undefined(37500, Bytes(20, 0x5A))
                        .SShort(0x8830, {2}));
    return ifd0;
}

TEST(PlrExifTagReader, TiffInBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes tiff = rawgen::BuildTiff(EdgeCaseIfd0(), bigEndian).bytes;
        auto reader = FromMemory(tiff);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->GetFileKind(), ExifTagReader::kKindTiff);

        const IValue* orientation = ValueOf(*reader, 274);
        ASSERT_NE(dynamic_cast<const ValUINT16*>(orientation), nullptr);
        EXPECT_EQ(orientation->GetSize(), 2u);
        EXPECT_EQ(Number(orientation, bigEndian), 6u); // IFD0 wins over the Exif IFD's 3

        const IValue* width = ValueOf(*reader, 0x0100);
        ASSERT_NE(dynamic_cast<const ValUINT32*>(width), nullptr);
        // 0x01020304 has four different bytes, so their order in memory tells which order was
        // kept: 1 2 3 4 from the big-endian file, 4 3 2 1 from the little-endian one.
        const uint8_t expected[4] = {1, 2, 3, 4};
        const uint8_t little[4] = {4, 3, 2, 1};
        EXPECT_EQ(0, std::memcmp(width->GetData(), bigEndian ? expected : little, 4));

        const IValue* short3 = ValueOf(*reader, 305);
        ASSERT_NE(dynamic_cast<const ValASCII*>(short3), nullptr);
        EXPECT_EQ(short3->GetSize(), 4u);
        EXPECT_EQ(0, std::memcmp(short3->GetData(), "XYZ\0", 4));
        EXPECT_EQ(Text(ValueOf(*reader, 271)), "ORVANTIS CAMERA");
        // Fifteen characters and the terminator in the file make 16, and the reader adds one zero
        // more and counts it. That is why the unterminated "XYZ" above has size 4.
        EXPECT_EQ(ValueOf(*reader, 271)->GetSize(), 17u);
        EXPECT_EQ(*ValueOf(*reader, 0x0200)->GetData(), 0xAB);
        ASSERT_NE(dynamic_cast<const ValINT32*>(ValueOf(*reader, 0x0201)), nullptr);
        EXPECT_EQ(static_cast<int32_t>(Number(ValueOf(*reader, 0x0201), bigEndian)), -5);
        const IValue* version = ValueOf(*reader, 0x9000);
        ASSERT_NE(dynamic_cast<const ValBINARY*>(version), nullptr);
        // For binary data the added zero is not counted: the size stays 3, yet the comparison of
        // four bytes below finds the zero behind them.
        EXPECT_EQ(version->GetSize(), 3u);
        EXPECT_EQ(0, std::memcmp(version->GetData(), "023\0", 4));

        const IValue* exposure = ValueOf(*reader, 33434);
        ASSERT_NE(dynamic_cast<const ValURATIONAL*>(exposure), nullptr);
        EXPECT_EQ(exposure->GetCount(), 1u);
        EXPECT_EQ(Rational(exposure), std::make_pair(1u, 250u));
        const IValue* tv = ValueOf(*reader, 37377);
        ASSERT_NE(dynamic_cast<const ValSRATIONAL*>(tv), nullptr);
        EXPECT_EQ(tv->GetCount(), 2u);
        // The pair is fetched as unsigned bits, so the numerator of -8/3 is cast back before it is
        // compared.
        EXPECT_EQ(static_cast<int32_t>(Rational(tv, 0).first), -8);
        EXPECT_EQ(Rational(tv, 1), std::make_pair(5u, 7u));
        const IValue* maker = ValueOf(*reader, 37500);
        ASSERT_NE(maker, nullptr);
        EXPECT_EQ(maker->GetSize(), 20u);
        EXPECT_EQ(maker->GetData()[19], 0x5A);
        // SSHORT is not decoded: the entry stands without a value.
        ASSERT_NE(reader->GetTag(0x8830), nullptr);
        EXPECT_EQ(reader->GetTag(0x8830)->GetValue(), nullptr);
        EXPECT_EQ(reader->GetTag(0x1234), nullptr);

        uint32_t offset = 7, length = 7;
        EXPECT_FALSE(reader->GetEmbeddedJpeg(offset, length));
        EXPECT_EQ(offset, 7u);
        EXPECT_EQ(reader->GetThumbnailSize(), 0u);
        EXPECT_EQ(reader->GetThumbnailData(), nullptr);

        // Copies are deep: they outlive their source.
        auto copy = FromMemory(rawgen::BuildTiff(Ifd().Short(1, {1}), bigEndian).bytes);
        // The target starts with tag 1 of its own, which must be gone after Assign: the call
        // replaces the tags and does not merge them. The source is destroyed before the copy is
        // read, so a shared value would be left dangling.
        ASSERT_NE(copy, nullptr);
        copy->Assign(*reader);
        reader.reset();
        EXPECT_EQ(copy->GetTag(1), nullptr);
        EXPECT_EQ(Text(ValueOf(*copy, 271)), "ORVANTIS CAMERA");
        EXPECT_EQ(Rational(ValueOf(*copy, 33434)), std::make_pair(1u, 250u));
        EXPECT_NE(dynamic_cast<const ValSRATIONAL*>(ValueOf(*copy, 37377)), nullptr);
        EXPECT_EQ(copy->GetTag(0x8830)->GetValue(), nullptr);
        EXPECT_EQ(copy->GetFileKind(), ExifTagReader::kKindTiff);
    }
}

TEST(PlrExifTagReader, FileKinds) {
    testsupport::TempDir dir;
    const Bytes tiff = rawgen::BuildTiff(EdgeCaseIfd0(), false).bytes;
    const Bytes app1 = testsupport::WithSegments(testsupport::EncodeJpeg(), {rawgen::ExifSegment(tiff)});
    const Bytes app0 =
        testsupport::WithSegmentsAfterApp0(testsupport::EncodeJpeg(), {rawgen::ExifSegment(tiff)});
    const rawgen::OrwFile orw = rawgen::GenerateOrw(rawgen::OrwRecipe());
    // Byte 3 is the second half of the first marker behind the start of the JPEG. Changing it from
    // 0xE1 to 0xDB makes the segment a quantization table, and a JPEG that begins with neither
    // APP0 nor APP1 is refused.
    Bytes quantFirst = app1;
    quantFirst[3] = 0xDB;
    Bytes mx = tiff;
    mx[0] = 'M';
    mx[1] = 'X';
    Bytes noMagic = tiff;
    // The low byte of the little-endian magic number: 43 in place of the 42 of a classic TIFF.
    noMagic[2] = 43;
    // The kinds are 1 for an ORW, 2 for a JPEG that starts with APP0, 3 for one that starts with
    // APP1 and 4 for a TIFF. File and memory have to agree on each case, refusals included.
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t kind; // 0: refused
    };
    const std::vector<Case> cases = {
        {"a.tif", tiff, 4},      {"a.jpg", app1, 3},       {"b.jpg", app0, 2},
        {"a.orw", orw.bytes, 1}, {"q.jpg", quantFirst, 0}, {"mx.tif", mx, 0},
        {"n.tif", noMagic, 0},   {"empty", {}, 0},         {"short", {'I', 'I'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFile(dir / c.name, c.bytes));
        auto file = FromFile(dir / c.name);
        auto memory = FromMemory(c.bytes);
        if (c.kind == 0) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(memory, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(file->GetFileKind(), c.kind);
        EXPECT_EQ(memory->GetFileKind(), c.kind);
        // Every kind finds the Exif IFD.
        EXPECT_NE(ValueOf(*file, 33434), nullptr);
        EXPECT_NE(ValueOf(*memory, 33434), nullptr);
        uint32_t offset = 0, length = 0;
        // Only an ORW names an embedded JPEG; its place is compared with the layout that the
        // generator noted while writing.
        EXPECT_EQ(file->GetEmbeddedJpeg(offset, length), c.kind == 1);
        if (c.kind == 1) {
            EXPECT_EQ(offset, orw.layout.jpegOffset);
            EXPECT_EQ(length, orw.layout.jpegLength);
        }
    }
    std::filesystem::create_directory(dir / "folder");
    // The link leads to a folder, so it has to be refused like the folder itself.
    std::filesystem::create_directory_symlink(dir / "folder", dir / "link");
    EXPECT_EQ(FromFile(dir / "folder"), nullptr);
    EXPECT_EQ(FromFile(dir / "link"), nullptr);
    EXPECT_EQ(FromFile(dir / "missing"), nullptr);
    EXPECT_EQ(ExifTagReader::CreateFromFile(nullptr), nullptr);
    EXPECT_EQ(ExifTagReader::CreateFromMemory(tiff.data(), 0), nullptr);
}

// A TIFF whose tag 50426 names region (at the end of the file) through a (position, length) pair.
Bytes WithThumbnailTag(bool bigEndian, const Bytes& region, uint32_t length, uint32_t positionShift = 0) {
    // The pair stands right behind the TIFF, but its offset has to be written inside the TIFF. The
    // first build, with 0, only tells the size; a LONG takes four bytes whatever its value, so the
    // second build is as long and can hold the true offset.
    auto build = [&](uint32_t pairOffset) {
        return rawgen::BuildTiff(Ifd().Short(274, {1}).Long(50426, {pairOffset}), bigEndian).bytes;
    };
    Bytes file = build(0);
    const uint32_t pairOffset = static_cast<uint32_t>(file.size());
    file = build(pairOffset);
    rawgen::ByteWriter pair(bigEndian);
    // The region follows the 8 bytes of the pair, hence pairOffset + 8. The shift bends only the
    // stored position: with 0xFFFFFF00 it lands near the top of the 32-bit range, far past this
    // small file.
    pair.U32(pairOffset + 8 + positionShift).U32(length);
    file.insert(file.end(), pair.Data().begin(), pair.Data().end());
    file.insert(file.end(), region.begin(), region.end());
    return file;
}

TEST(PlrExifTagReader, ThumbnailTag) {
    for (bool bigEndian : {false, true}) {
        // The marker stands 3 bytes in: the value is N bytes from it.
        Bytes region = {1, 2, 3, 0xFF, 0xD8, 0xFF, 0xE0, 9, 9, 9, 9, 9, 9, 9, 9};
        // The region has 15 bytes with the marker at index 3. Ten bytes from there are indices 3
        // to 12, so the value starts at the marker and not at the position named by the pair.
        auto reader = FromMemory(WithThumbnailTag(bigEndian, region, 10));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->GetThumbnailSize(), 10u);
        EXPECT_EQ(Bytes(reader->GetThumbnailData(), reader->GetThumbnailData() + 10),
                  Bytes(region.begin() + 3, region.begin() + 13));
        EXPECT_NE(dynamic_cast<const ValBINARY*>(ValueOf(*reader, 50426)), nullptr);

        // The marker near the end: what lies in the file is taken, the rest stays zero.
        Bytes late = {1, 2, 3, 4, 0xFF, 0xD8, 7};
        // From the marker at index 4 only three bytes are left, but the value keeps the asked size
        // of 6 and ends in three zeros.
        reader = FromMemory(WithThumbnailTag(bigEndian, late, 6));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->GetThumbnailSize(), 6u);
        EXPECT_EQ(Bytes(reader->GetThumbnailData(), reader->GetThumbnailData() + 6),
                  Bytes({0xFF, 0xD8, 7, 0, 0, 0}));

        // No marker: N zero bytes. N = 0: an empty value.
        reader = FromMemory(WithThumbnailTag(bigEndian, Bytes(8, 0x11), 8));
        ASSERT_EQ(reader->GetThumbnailSize(), 8u);
        EXPECT_EQ(Bytes(reader->GetThumbnailData(), reader->GetThumbnailData() + 8), Bytes(8, 0));
        reader = FromMemory(WithThumbnailTag(bigEndian, region, 0));
        ASSERT_NE(reader->GetTag(50426), nullptr);
        // An empty value is still a value. A null here would mean that the range was refused, as
        // in the loop below.
        ASSERT_NE(reader->GetTag(50426)->GetValue(), nullptr);
        EXPECT_EQ(reader->GetThumbnailSize(), 0u);

        // Lengths and positions beyond the file give the entry without a value.
        for (uint32_t length : {16u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            // 16 is one more than the 15 bytes of the region, so the range is judged from the
            // position and not from the marker. With 0xFFFFFFFF a 32-bit sum of position and
            // length would come out one below the position and seem to fit, so the check has to be
            // made in a wider type or by subtraction.
            reader = FromMemory(WithThumbnailTag(bigEndian, region, length));
            ASSERT_NE(reader, nullptr);
            ASSERT_NE(reader->GetTag(50426), nullptr);
            EXPECT_EQ(reader->GetTag(50426)->GetValue(), nullptr) << length;
        }
        reader = FromMemory(WithThumbnailTag(bigEndian, region, 4, 0xFFFFFF00u));
        EXPECT_EQ(reader->GetTag(50426)->GetValue(), nullptr);
    }
}

TEST(PlrExifTagReader, HugeCountsAllocateNothing) {
    for (bool bigEndian : {false, true}) {
        Ifd ifd0;
        // RawEntry takes tag, type, count and value or offset. The numbers aim at 32-bit sums:
        // 0x20000000 pairs of 8 bytes come to 2^32, which wraps to 0, and 40 bytes at 0xFFFFFFF0
        // would end at 24. Type 99 is unknown. The good orientation entry shows that bad
        // neighbours do not stop the reading.
        ifd0.RawEntry(270, 2, 0xFFFFFFFF, 8)
            .RawEntry(282, 5, 0xFFFFFFFF, 8)
            .RawEntry(283, 10, 0x20000000, 8)
            .RawEntry(0x9000, 7, 0xFFFFFFFF, 8)
            .RawEntry(271, 2, 40, 0xFFFFFFF0)
            .RawEntry(0x2222, 99, 1, 0)
            .Short(274, {8});
        auto reader = FromMemory(rawgen::BuildTiff(ifd0, bigEndian).bytes);
        ASSERT_NE(reader, nullptr);
        for (uint16_t tag : {270, 282, 283, 0x9000, 271, 0x2222}) {
            ASSERT_NE(reader->GetTag(tag), nullptr) << tag;
            EXPECT_EQ(reader->GetTag(tag)->GetValue(), nullptr) << tag;
        }
        EXPECT_EQ(Number(ValueOf(*reader, 274), bigEndian), 8u);
    }
}

// A count past the data: the entries read end in one tag 0 without a value, as zeros would read.
TEST(PlrExifTagReader, DirectoryCountPastTheData) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        // 20 bytes: the header, a count of 65535 and 10 bytes, less than one entry.
        Bytes bytes(20, 0);
        bytes[0] = bytes[1] = bigEndian ? 'M' : 'I';
        rawgen::ByteWriter::Put16(&bytes[2], 42, bigEndian);
        rawgen::ByteWriter::Put32(&bytes[4], 8, bigEndian);
        // With the directory at 8, entries start at 10. Only 10 of the 12 bytes of an entry are
        // there, and the reader has to stop at the end of the data and not go on for 65535 rounds.
        rawgen::ByteWriter::Put16(&bytes[8], 0xFFFF, bigEndian);
        auto reader = FromMemory(bytes);
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(reader->GetTag(0), nullptr);
        EXPECT_EQ(reader->GetTag(0)->GetValue(), nullptr);
        // One whole entry before the data ends: it is kept beside the empty tag 0.
        bytes.resize(22, 0);
        // The entry now fills bytes 10 to 21 exactly: tag 274, type 3 for SHORT, count 1 and the
        // value 6. A SHORT stands in the first two bytes of the value slot in both byte orders, so
        // it is written at 18 either way.
        rawgen::ByteWriter::Put16(&bytes[10], 274, bigEndian);
        rawgen::ByteWriter::Put16(&bytes[12], 3, bigEndian);
        rawgen::ByteWriter::Put32(&bytes[14], 1, bigEndian);
        rawgen::ByteWriter::Put16(&bytes[18], 6, bigEndian);
        reader = FromMemory(bytes);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(Number(ValueOf(*reader, 274), bigEndian), 6u);
        ASSERT_NE(reader->GetTag(0), nullptr);
        EXPECT_EQ(reader->GetTag(0)->GetValue(), nullptr);
    }
}

TEST(PlrExifTagReader, MemStreamBufPositions) {
    const char data[10] = {};
    // Valid positions run from 0 to 10, where 10 is the end behind the last byte. A move is judged
    // by its target: -10 from the end gives 0, while -11 is refused.
    MemStreamBuf buffer(data, data + sizeof data);
    using std::ios_base;
    EXPECT_EQ(buffer.pubseekoff(4, ios_base::beg), 4);
    EXPECT_EQ(buffer.pubseekoff(3, ios_base::cur), 7);
    EXPECT_EQ(buffer.pubseekoff(-2, ios_base::cur), 5);
    EXPECT_EQ(buffer.pubseekoff(-10, ios_base::end), 0);
    EXPECT_EQ(buffer.pubseekoff(0, ios_base::end), 10);
    // Out of the range: refused, the position stays.
    EXPECT_EQ(buffer.pubseekoff(1, ios_base::cur), -1);
    EXPECT_EQ(buffer.pubseekoff(-11, ios_base::end), -1);
    EXPECT_EQ(buffer.pubseekoff(11, ios_base::beg), -1);
    EXPECT_EQ(buffer.pubseekoff(0, ios_base::cur), 10);
    EXPECT_EQ(buffer.pubseekpos(3), 3);
    // The byte at position 3 is 0, which differs from the -1 for the end of the data.
    EXPECT_EQ(buffer.sgetc(), 0);
}

// libtiff-written TIFFs: every tag libtiff reads back, ours reads the same.
TEST(PlrExifTagReader, LibtiffFilesMatchLibtiff) {
    testsupport::TempDir dir;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const std::string path = (dir / (bigEndian ? "b.tif" : "l.tif")).string();
        TIFF* out = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
        ASSERT_NE(out, nullptr);
        // 70000 does not fit in 16 bits, so libtiff has to write the width as a LONG, while other
        // fields here are SHORTs. Number has to tell them apart by type.
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 70000u);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
        TIFFSetField(out, TIFFTAG_MAKE, "ORVANTIS");
        TIFFSetField(out, TIFFTAG_MODEL, "OV-1");
        TIFFSetField(out, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        std::vector<uint8_t> row(70000, 0x40);
        for (uint32_t y = 0; y < 2; ++y)
            ASSERT_EQ(TIFFWriteScanline(out, row.data(), y, 0), 1);
        // The directory is written at closing, so the file can be read by our reader only after
        // this line.
        TIFFClose(out);

        auto reader = FromFile(path);
        ASSERT_NE(reader, nullptr);
        TIFF* in = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(in, nullptr);
        uint32_t width = 0, length = 0;
        uint16_t orientation = 0, bits = 0, unit = 0;
        // Both strings belong to the open TIFF handle, so they have to be compared before it is
        // closed.
        char* make = nullptr;
        char* model = nullptr;
        float xres = 0;
        TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(in, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(in, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(in, TIFFTAG_MAKE, &make);
        TIFFGetField(in, TIFFTAG_MODEL, &model);
        TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres);
        EXPECT_EQ(Number(ValueOf(*reader, TIFFTAG_IMAGEWIDTH), bigEndian), width);
        EXPECT_EQ(Number(ValueOf(*reader, TIFFTAG_IMAGELENGTH), bigEndian), length);
        EXPECT_EQ(Number(ValueOf(*reader, TIFFTAG_ORIENTATION), bigEndian), orientation);
        EXPECT_EQ(Number(ValueOf(*reader, TIFFTAG_BITSPERSAMPLE), bigEndian), bits);
        EXPECT_EQ(Number(ValueOf(*reader, TIFFTAG_RESOLUTIONUNIT), bigEndian), unit);
        EXPECT_EQ(Text(ValueOf(*reader, TIFFTAG_MAKE)), make);
        EXPECT_EQ(Text(ValueOf(*reader, TIFFTAG_MODEL)), model);
        const auto [n, d] = Rational(ValueOf(*reader, TIFFTAG_XRESOLUTION));
        // The resolution is compared as a quotient, since the file may hold any fraction equal to
        // 300. A missing value reads as 0/0 and stops here, ahead of the division.
        ASSERT_NE(d, 0u);
        EXPECT_FLOAT_EQ(static_cast<float>(n) / static_cast<float>(d), xres);
        TIFFClose(in);
    }
}

// A rawgen ORW: the tags of its preview's Exif as exiv2 reads them.
TEST(PlrExifTagReader, OrwTagsMatchExiv2) {
    for (bool bigEndian : {false, true}) {
        rawgen::OrwRecipe recipe;
        recipe.bigEndianExif = bigEndian;
        recipe.orientation = 8;
        recipe.shooting.exposureNum = 1;
        recipe.shooting.exposureDen = 125;
        recipe.shooting.iso = 800;
        const rawgen::OrwFile orw = rawgen::GenerateOrw(recipe);
        // exiv2 gets the preview JPEG alone and our reader the whole ORW, both made from the same
        // recipe. They agree only if the reader finds its way to the embedded preview and reads
        // the Exif there.
        const oracle::Exiv2Read exiv2 = oracle::readWithExiv2(rawgen::PreviewJpeg(recipe));
        ASSERT_TRUE(exiv2.opened) << exiv2.text();
        auto reader = FromMemory(orw.bytes);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->GetFileKind(), ExifTagReader::kKindOrw);
        EXPECT_EQ(Text(ValueOf(*reader, 271)), exiv2.string("Exif.Image.Make"));
        EXPECT_EQ(Text(ValueOf(*reader, 272)), exiv2.string("Exif.Image.Model"));
        EXPECT_EQ(Text(ValueOf(*reader, 306)), exiv2.string("Exif.Image.DateTime"));
        EXPECT_EQ(static_cast<long>(Number(ValueOf(*reader, 274), bigEndian)),
                  exiv2.number("Exif.Image.Orientation"));
        EXPECT_EQ(static_cast<long>(Number(ValueOf(*reader, 34855), bigEndian)),
                  exiv2.number("Exif.Photo.ISOSpeedRatings"));
        const auto [n, d] = Rational(ValueOf(*reader, 33434));
        // The fraction is joined as it stands, with no reduction, because the exiv2 text is
        // compared letter for letter.
        EXPECT_EQ(std::to_string(n) + "/" + std::to_string(d), exiv2.string("Exif.Photo.ExposureTime"));
        const auto [fn, fd] = Rational(ValueOf(*reader, 33437));
        EXPECT_EQ(std::to_string(fn) + "/" + std::to_string(fd), exiv2.string("Exif.Photo.FNumber"));
        EXPECT_EQ(Text(ValueOf(*reader, 0xA434)), exiv2.string("Exif.Photo.LensModel"));
    }
}

// Every truncation and every trusted number at its extremes: null or a reader, nothing else.
TEST(PlrExifTagReader, MutatedFilesAreReadSafely) {
    rawgen::OrwRecipe recipe;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(recipe);
    const rawgen::Built tiff = rawgen::BuildTiff(EdgeCaseIfd0(), true);
    Bytes thumbnailTiff = WithThumbnailTag(false, {0, 0xFF, 0xD8, 1, 2, 3, 4, 5}, 6);
    std::vector<rawgen::Field> thumbnailFields;
    // The pair lies behind the TIFF and is not among the fields that BuildTiff reports. So each
    // even offset is taken as a 32-bit number; the fields overlap, and the bound keeps the last
    // one inside the file.
    for (size_t pos = 0; pos + 4 <= thumbnailTiff.size(); pos += 2)
        thumbnailFields.push_back({pos, 4, false, "u32 at " + std::to_string(pos)});
    const std::vector<std::pair<Bytes, std::vector<rawgen::Field>>> sources = {
        {orw.bytes, orw.fields}, {tiff.bytes, tiff.fields}, {thumbnailTiff, thumbnailFields}};
    testsupport::TempDir dir;
    size_t index = 0;
    for (const auto& [bytes, fields] : sources) {
        // Sources above 4096 bytes are walked with the coarser step 61, since each mutant is a
        // file of its own to build and read.
        const size_t step = bytes.size() > 4096 ? 61 : 1;
        for (const testsupport::Mutant& m : testsupport::Mutants(bytes, fields, step)) {
            SCOPED_TRACE(m.what);
            auto reader = FromMemory(m.bytes);
            if (reader != nullptr) {
                reader->GetThumbnailSize();
                // The second reader is only a target: Assign also has to cope with entries that
                // damage has left without a value.
                auto copy = FromMemory(m.bytes);
                if (copy != nullptr)
                    copy->Assign(*reader);
            }
            // The index counts on across the three sources, so mutants 17, 34 and so on are also
            // written to disk. Both ways in have to agree on whether the bytes are refused.
            if (++index % 17 == 0) {
                ASSERT_TRUE(testsupport::WriteFile(dir / "m.bin", m.bytes));
                auto fromFile = FromFile(dir / "m.bin");
                EXPECT_EQ(fromFile == nullptr, reader == nullptr);
            }
        }
    }
}

} // namespace

} // namespace exiftagreader_test
