// Reading a file in part: only the pages asked for are read, a file that shrinks gives an error and
// never a signal, and the Exif reader gives the same results on a file read in part as on the same
// bytes read whole (generated ORW, JPEG, TIFF and HEIF files, and every trusted number broken).
#include "ImageClassTestUtil.h"

#include "../support/HeifLibheif.h"
#include "ExifFileSource.h"
#include "PartialFile.h"
#include "PartialFileStream.h"
#include "exif.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace partialfile_test {

using namespace imagetest;
using Kind = ImageClass::FileKind;

namespace {

// Byte i is i * 7 plus its page number, cut to eight bits. Since 4096 * 7 is a multiple of 256,
// the page number alone tells pages apart: byte 0 is 0, byte 4096 is 1. Up to 1 MiB (256 pages) no
// two pages are alike, so a page stored at the wrong offset shows up.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    }
    return bytes;
}

class PartialFileTest : public ::testing::Test {
protected:
    rcnvtest::TempDir folder;
    // Going through std::string by iterators keeps zero bytes. The returned path is what
    // PartialFile::Open takes.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = folder.path / name;
        rcnvtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }
};

// What the Exif reader made of a file: its result, the still information and the playback record.
struct Parse {
    // What ParseExif returned, or -1 when the file did not open; the other fields then keep their
    // defaults.
    int result = 0;
    Bytes info;
    bool hasPlay = false;
    Bytes play;
    bool failed = false;
    uint64_t bytesRead = 0;
};

// Parses one file with a fresh PartialFile and copies out all that can be compared. With whole
// set, the file is loaded before the parse; otherwise the reader itself asks for the pages it
// needs.
Parse ParseFile(const std::string& path, uint64_t limit, Kind kind, bool whole) {
    // The work area is kept between calls, so results must be copied out before the next one.
    // Elements of uint64_t give the raw bytes eight-byte alignment.
    static std::vector<uint64_t> work(ELIB_WORK_AREA_SIZE / sizeof(uint64_t));
    PartialFile file;
    Parse parse;
    if (file.Open(path.c_str(), limit) != PartialFile::Result::Ok) {
        parse.result = -1;
        return parse;
    }
    if (whole) {
        file.LoadAll();
    }
    // Zeroed, so that two parses that fill in no playback record still compare equal.
    ELIB_RD_PLAY_PARA play{};
    parse.result = ImageClass::ParseExif(file, kind, work.data(), play, parse.hasPlay);
    const auto* info = reinterpret_cast<const uint8_t*>(work.data());
    parse.info.assign(info, info + ELIB_STIL_INFO_SIZE);
    const auto* record = reinterpret_cast<const uint8_t*>(&play);
    parse.play.assign(record, record + sizeof play);
    // Both values are taken after the parse, because the parse itself loads pages and may meet a
    // read error.
    parse.failed = file.Failed();
    parse.bytesRead = file.BytesRead();
    return parse;
}

} // namespace

TEST_F(PartialFileTest, ReadsTheHeadAndThenOnlyThePagesAskedFor) {
    const Bytes bytes = Pattern(1 << 20);
    const std::string path = Write("big.bin", bytes);
    PartialFile file;
    ASSERT_EQ(file.Open(path.c_str(), 10240000), PartialFile::Result::Ok);
    EXPECT_EQ(file.Size(), bytes.size());
    // Opening reads a head of 16384 bytes, though the file has 1048576.
    EXPECT_EQ(file.BytesRead(), 16384u);
    EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), 16384), 0);
    EXPECT_TRUE(file.Load(500000, 10));
    EXPECT_EQ(std::memcmp(file.Data() + 500000, bytes.data() + 500000, 10), 0);
    // Ten bytes may bring in their surroundings, but at most 20480 bytes beyond the head: 36864 in
    // all.
    EXPECT_LE(file.BytesRead(), 16384u + 16384u + 4096u);
    // Held pages are not read again.
    const uint64_t read = file.BytesRead();
    // Bytes 500002 to 500005 lie inside the range loaded above.
    EXPECT_TRUE(file.Load(500002, 4));
    EXPECT_EQ(file.BytesRead(), read);
    // Past the end nothing is read.
    EXPECT_TRUE(file.Load(1 << 20, 100));
    EXPECT_EQ(file.BytesRead(), read);

    // The limit cuts the file; the buffer is kept for the next file.
    const unsigned char* buffer = file.Data();
    // The new limit is below even the head size, so Size() becomes 5000 while the file on disk
    // keeps its 1048576 bytes.
    ASSERT_EQ(file.Open(path.c_str(), 5000), PartialFile::Result::Ok);
    EXPECT_EQ(file.Size(), 5000u);
    EXPECT_EQ(file.Data(), buffer);
    EXPECT_TRUE(file.LoadAll());
    EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), 5000), 0);
}

TEST_F(PartialFileTest, FilesThatCannotBeRead) {
    PartialFile file;
    EXPECT_EQ(file.Open((folder.path / "missing.jpg").c_str(), 1000), PartialFile::Result::OpenFailed);
    EXPECT_EQ(file.Open(nullptr, 1000), PartialFile::Result::OpenFailed);
    // A folder exists, so it has to come out as ReadFailed, apart from the missing file above.
    EXPECT_EQ(file.Open(folder.path.c_str(), 1000), PartialFile::Result::ReadFailed);
    // An empty file is no error: it opens with size 0 and without the failure flag.
    ASSERT_EQ(file.Open(Write("empty.jpg", {}).c_str(), 1000), PartialFile::Result::Ok);
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_FALSE(file.Failed());
}

TEST_F(PartialFileTest, AFileThatShrinksAfterOpeningGivesAnErrorAndZeros) {
    const Bytes bytes = Pattern(1 << 20);
    const std::string path = Write("shrinks.bin", bytes);
    PartialFile file;
    ASSERT_EQ(file.Open(path.c_str(), 10240000), PartialFile::Result::Ok);
    // The head is already held and the size already taken, so PartialFile can learn of the cut
    // only from a later read.
    std::filesystem::resize_file(path, 100000);
    EXPECT_TRUE(file.Load(90000, 100)); // still there
    EXPECT_FALSE(file.Load(500000, 100));
    EXPECT_TRUE(file.Failed());
    // A caller that overlooks the false result finds zeros here, not stale bytes.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(file.Data()[500000 + i], 0) << i;
    }
    // The failure stays until the next file.
    EXPECT_FALSE(file.Load(95000, 10));
    ASSERT_EQ(file.Open(path.c_str(), 10240000), PartialFile::Result::Ok);
    EXPECT_FALSE(file.Failed());
    EXPECT_EQ(file.Size(), 100000u);
}

// The stream over a file held in part reads as a file stream reads the same file: within the held
// head, past the limit and past the end of the file.
TEST_F(PartialFileTest, AStreamOverTheFileReadsAsAFileStream) {
    const Bytes bytes = Pattern(100000);
    const std::string path = Write("stream.bin", bytes);
    PartialFile file;
    ASSERT_EQ(file.Open(path.c_str(), 30000), PartialFile::Result::Ok);
    // FileSize() is the size on disk, whereas the limit of 30000 bounds what is held. The stream
    // needs the former to read on past the limit.
    EXPECT_EQ(file.FileSize(), bytes.size());
    PartialFileStream held(file);
    std::ifstream whole(path, std::ios::binary);
    struct Step {
        const char* what;
        std::streamoff offset;
        std::ios::seekdir from;
        std::streamsize count; // 0: a single get()
    };
    // The steps run in order on the same two streams, so the ones relative to the current position
    // depend on those before. After 5000 bytes from 60000 both stand at 65000; moving on by 10 and
    // getting one byte leaves them at 65011.
    const Step steps[] = {
        {"head", 100, std::ios::beg, 64},
        {"across the limit", 29990, std::ios::beg, 40},
        {"past the limit", 60000, std::ios::beg, 5000},
        {"from the current position", 10, std::ios::cur, 0},
        {"a byte, then a read", 0, std::ios::cur, 30},
        {"back before the start", -200000, std::ios::cur, 4},
        {"the last bytes and beyond", -10, std::ios::end, 20},
        {"at the end", 0, std::ios::end, 1},
        {"beyond the end", 50, std::ios::end, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Index 0 is the stream under test and index 1 the file stream that sets the expected
        // outcome.
        std::istream* streams[] = {&held, &whole};
        struct Outcome {
            bool seekFailed;
            std::streamoff at;
            std::string read;
            std::streamsize got;
            bool good, eof;
        } outcomes[2];
        for (int i = 0; i < 2; ++i) {
            std::istream& stream = *streams[i];
            // An earlier step may have left the fail bit set, and seekg would then do nothing.
            stream.clear();
            stream.seekg(step.offset, step.from);
            Outcome& outcome = outcomes[i];
            outcome.seekFailed = stream.fail();
            // tellg gives -1 while the fail bit is set. Clearing it first lets the position after
            // a refused seek be compared as well.
            stream.clear();
            outcome.at = stream.tellg();
            if (step.count == 0) {
                // get() returns an int, so its text is "-1" at the end of the file and differs
                // from that of any byte.
                const int c = stream.get();
                outcome.read = std::to_string(c);
                outcome.got = stream.gcount();
            } else {
                std::string buffer(static_cast<size_t>(step.count), '\0');
                stream.read(buffer.data(), step.count);
                outcome.got = stream.gcount();
                // Just the bytes delivered are compared; the rest of the buffer is filler.
                outcome.read = buffer.substr(0, static_cast<size_t>(outcome.got));
            }
            outcome.good = stream.good();
            outcome.eof = stream.eof();
        }
        EXPECT_EQ(outcomes[0].seekFailed, outcomes[1].seekFailed);
        EXPECT_EQ(outcomes[0].at, outcomes[1].at);
        EXPECT_EQ(outcomes[0].read, outcomes[1].read);
        EXPECT_EQ(outcomes[0].got, outcomes[1].got);
        EXPECT_EQ(outcomes[0].good, outcomes[1].good);
        EXPECT_EQ(outcomes[0].eof, outcomes[1].eof);
    }
}

// A file that shrinks under the stream gives a short read, never the zeros the held copy keeps.
TEST_F(PartialFileTest, AStreamOverAFileThatShrinksReadsShort) {
    const std::string path = Write("shrinks.bin", Pattern(100000));
    PartialFile file;
    ASSERT_EQ(file.Open(path.c_str(), 50000), PartialFile::Result::Ok);
    std::filesystem::resize_file(path, 20000);
    PartialFileStream stream(file);
    char buffer[100];
    // Offset 40000 is under the limit of 50000 but beyond both the head read at opening and the
    // new end at 20000.
    stream.seekg(40000);
    stream.read(buffer, sizeof buffer);
    EXPECT_EQ(stream.gcount(), 0);
    EXPECT_TRUE(stream.fail());
    // Without this the second seek would be ignored, and the zero count below would prove nothing
    // about offset 70000.
    stream.clear();
    stream.seekg(70000);
    stream.read(buffer, sizeof buffer);
    EXPECT_EQ(stream.gcount(), 0) << "past the limit the file itself ends";
}

TEST_F(PartialFileTest, TheExifReaderReportsAJpegThatShrinksWhileItReads) {
    // Application segments push the frame header beyond the head that opening reads.
    const Bytes filler(60000, 0x20);
    // Three segments of 60000 bytes put more than 180000 bytes ahead of the frame header, far
    // beyond the 16384 read by Open.
    const Bytes jpeg = testsupport::WithSegments(
        JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", Ifd{})),
        {rawgen::Segment(0xE2, filler), rawgen::Segment(0xE3, filler), rawgen::Segment(0xE4, filler)});
    const std::string path = Write("shrinks.jpg", jpeg);
    // Shows that the intact file parses, so the failure below can come only from the cut.
    const Parse whole = ParseFile(path, 1024000, Kind::Jpeg, true);
    EXPECT_EQ(whole.result, ELIB_OK);

    PartialFile file;
    ASSERT_EQ(file.Open(path.c_str(), 1024000), PartialFile::Result::Ok);
    // The cut lies behind the head, so the parse starts on good data and fails on a later load.
    std::filesystem::resize_file(path, 20000);
    std::vector<uint64_t> work(ELIB_WORK_AREA_SIZE / sizeof(uint64_t));
    ELIB_RD_PLAY_PARA play{};
    bool hasPlay = false;
    // The return value is not checked: what the test asks for is that Failed() tells of the cut.
    ImageClass::ParseExif(file, Kind::Jpeg, work.data(), play, hasPlay);
    EXPECT_TRUE(file.Failed());
}

namespace {

class PartialExifRead : public PartialFileTest {
protected:
    // The reader gives the same on the file read in part as on the same bytes read whole, for
    // the first and the second read size of the kind.
    void ExpectSameParse(const std::string& name, const Bytes& bytes, Kind kind, const std::string& what) {
        const std::string path = Write(name, bytes);
        // The limit decides where the data ends for the reader, so a structure may lie inside one
        // limit and outside another.
        for (uint64_t limit : {uint64_t{102400}, uint64_t{153600}, uint64_t{10240000}}) {
            const Parse whole = ParseFile(path, limit, kind, true);
            const Parse part = ParseFile(path, limit, kind, false);
            // In this helper ASSERT leaves only the helper; the calling test goes on with its next
            // file.
            ASSERT_FALSE(part.failed) << what;
            EXPECT_EQ(part.result, whole.result) << what << " limit " << limit;
            // Comparing inside EXPECT_TRUE keeps gtest from printing both buffers when they
            // differ.
            EXPECT_TRUE(part.info == whole.info) << what << " limit " << limit;
            EXPECT_EQ(part.hasPlay, whole.hasPlay) << what;
            EXPECT_TRUE(part.play == whole.play) << what;
            EXPECT_LE(part.bytesRead, whole.bytesRead) << what;
        }
    }
};

} // namespace

TEST_F(PartialExifRead, GeneratedFilesOfEveryKind) {
    rawgen::OrwRecipe recipe;
    recipe.width = 1024;
    recipe.height = 768;
    recipe.scene = rawgen::Scene::Noise;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(recipe);
    ExpectSameParse("a.orw", orw.bytes, Kind::Orw, "ORW");
    // Equal results alone would also hold if everything were loaded. This bound shows that parsing
    // an ORW needs under a tenth of the file.
    const Parse part = ParseFile(Write("b.orw", orw.bytes), 10240000, Kind::Orw, false);
    EXPECT_LT(part.bytesRead, orw.bytes.size() / 10);

    // The recipe is reused, so both changes also apply to the JPEG below.
    recipe.bigEndianExif = true;
    recipe.thumbnail = false;
    ExpectSameParse("c.orw", rawgen::GenerateOrw(recipe).bytes, Kind::Orw, "big-endian ORW");
    ExpectSameParse("d.jpg", rawgen::PreviewJpeg(recipe), Kind::Jpeg, "JPEG");

    Ifd ifd0 = CameraIfd0("ORVANTIS", "OV-1", Ifd{});
    // The image is 4 by 2 pixels with three 16-bit samples each: 4 * 2 * 3 * 2 = 48 bytes, the
    // strip length in tag 0x0117.
    ifd0.Long(0x0100, {4}).Long(0x0101, {2}).Short(0x0102, {16, 16, 16}).Long(0x0117, {48});
    ifd0.Long(0x0111, {300000});
    Bytes tiff = rawgen::BuildTiff(ifd0, true).bytes;
    // The strip starts at 300000 and has 48 bytes, so the file ends exactly with it, at 300048.
    tiff.resize(300048, 0x55);
    ExpectSameParse("e.tif", tiff, Kind::Tiff, "TIFF");
    // The strip offset now points past the end of the file. The two smaller limits stop short of
    // the strip in either case.
    tiff.resize(250000);
    ExpectSameParse("f.tif", tiff, Kind::Tiff, "TIFF cut in its strip");

    heiftest::LibheifFile heif;
    heif.exif = HeifExifBlock(CameraIfd0("ORVANTIS", "OV 1", Ifd{}));
    ExpectSameParse("g.heic", heiftest::WriteWithLibheif(heif), Kind::Heif, "HEIF");
    ExpectSameParse("h.xyz", orw.bytes, Kind::Other, "other");
}

TEST_F(PartialExifRead, OrwFilesWithEveryTrustedNumberBroken) {
    rawgen::OrwRecipe recipe;
    recipe.width = 512;
    recipe.height = 384;
    const rawgen::OrwFile orw = rawgen::GenerateOrw(recipe);
    int index = 0;
    for (const rawgen::Field& field : orw.fields) {
        // Each field becomes zero, all ones, a middling value and a very small one, while the rest
        // of the file stays intact.
        for (uint32_t value : {0u, 0xFFFFFFFFu, 0x12345u, 8u}) {
            Bytes bytes = orw.bytes;
            for (int i = 0; i < field.size; ++i) {
                // Writes the value in the field's own byte order and drops the bits that do not
                // fit. For 0x12345 in two bytes, big-endian gives 23 45 and little-endian 45 23;
                // both read back as 0x2345.
                const int shift = 8 * (field.bigEndian ? field.size - 1 - i : i);
                bytes[field.pos + i] = static_cast<uint8_t>(value >> shift);
            }
            ExpectSameParse("m" + std::to_string(index++) + ".orw", bytes, Kind::Orw,
                            field.what + " = " + std::to_string(value));
        }
    }
    for (uint64_t cut : {100u, 300u, 2000u, 20000u, 100000u}) {
        Bytes bytes = orw.bytes;
        // The minimum keeps resize from lengthening a file that is already shorter than the cut.
        bytes.resize(std::min<uint64_t>(cut, bytes.size()));
        ExpectSameParse("cut" + std::to_string(cut) + ".orw", bytes, Kind::Orw, "cut " + std::to_string(cut));
    }
}

} // namespace partialfile_test
