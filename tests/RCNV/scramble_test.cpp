/*
 * Checks the scrambled capability file from three sides: the scrambling functions on memory
 * buffers, the reader that turns a file back into text, and the command line tool that writes such
 * files. A file is a header with magic, random value and time, followed by text in blocks of eight
 * bytes that are permuted and masked, with a shorter tail that is masked only. The in-memory tests
 * rebuild the layout by hand, so a change made to both directions at once still shows. The reader
 * tests put a file at the fixture's path first and then expect either the whole text or an error
 * code with no output.
 */
#include "CapabilityTestSupport.h"
#include "FileContents.h"
#include "RCNVClass.h"

#include <gtest/gtest.h>

#include <random>

namespace scramble_test {

using namespace rcnvtest;

namespace {

// Assembles the value byte by byte, so it gives the same result on a host of any byte order: the
// bytes 01 02 become 0x0201. With n below 8 the upper bytes stay zero, which the tail check relies
// on; n must not exceed 8.
std::uint64_t LoadLE(const unsigned char* p, std::size_t n = 8) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// The seed fixes the text, so a failure can be repeated. The bytes take any value, including zero,
// so nothing may treat the text as a C string.
std::string RandomText(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string text(length, '\0');
    for (char& c : text)
        c = static_cast<char>(generator() & 0xFF);
    return text;
}

// The file must be at least as long as the header, because the sizes are unsigned and the
// subtraction would wrap round. A failed header check is recorded but does not stop the function.
std::string Descrambled(const std::vector<unsigned char>& file) {
    RCNVScramble::Header header;
    EXPECT_TRUE(RCNVScramble::ReadHeader(file.data(), file.size(), header));
    return RCNVScramble::Descramble(file.data() + RCNVScramble::kHeaderSize,
                                    file.size() - RCNVScramble::kHeaderSize, header.random);
}

} // namespace

TEST(ByteSwap, EachSelectorIsAByteOrderThatItsInverseUndoes) {
    // Eight different bytes, so any move of a byte changes the value and no two orders can look
    // alike.
    const std::uint64_t distinct = 0x0807060504030201ULL;
    std::set<std::uint64_t> orders;
    for (unsigned selector = 0; selector < 4; ++selector) {
        std::uint64_t swapped = RCNVScramble::ByteSwap(distinct, selector);
        EXPECT_NE(swapped, distinct) << selector;
        // The same eight bytes, rearranged.
        std::multiset<std::uint64_t> in, out;
        for (int i = 0; i < 8; ++i) {
            in.insert((distinct >> (8 * i)) & 0xFF);
            out.insert((swapped >> (8 * i)) & 0xFF);
        }
        EXPECT_EQ(in, out);
        orders.insert(swapped);
        EXPECT_EQ(RCNVClass::ByteSwap(distinct, selector), swapped);
        std::mt19937_64 generator(selector);
        // The fixed pattern shows that bytes are moved; random values show that the inverse
        // restores all of them.
        for (int i = 0; i < 100; ++i) {
            std::uint64_t value = generator();
            EXPECT_EQ(RCNVScramble::ByteUnswap(RCNVScramble::ByteSwap(value, selector), selector), value);
        }
    }
    // Four different orders.
    EXPECT_EQ(orders.size(), 4u);
}

TEST(ScrambledFile, HeaderHoldsMagicRandomAndTimeLittleEndian) {
    // The random value has eight different bytes, so a header written in the wrong byte order
    // cannot read back the same.
    std::vector<unsigned char> file = RCNVScramble::Scramble("<a/>", 0x1122334455667788ULL, 1234567890);
    ASSERT_EQ(file.size(), RCNVScramble::kHeaderSize + 4);
    const unsigned char magic[] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    EXPECT_TRUE(std::equal(std::begin(magic), std::end(magic), file.begin()));
    EXPECT_EQ(LoadLE(file.data() + 8), 0x1122334455667788ULL);
    EXPECT_EQ(LoadLE(file.data() + 16), 1234567890u);
    EXPECT_TRUE(RCNVScramble::HasMagic(file.data(), file.size()));
    // One byte short of the magic: the length has to be respected even though the byte after it is
    // there and would match.
    EXPECT_FALSE(RCNVScramble::HasMagic(file.data(), 7));
}

TEST(ScrambledFile, RoundTripsEveryLengthAroundTheBlockSize) {
    // The range covers the empty text, texts shorter than a block, exact multiples of 8 and each
    // tail length, up to five blocks and one byte (41). The scrambled text is as long as the plain
    // one, without padding.
    for (std::size_t length = 0; length <= 41; ++length) {
        std::string text = RandomText(length, static_cast<unsigned>(length));
        std::vector<unsigned char> file = RCNVScramble::Scramble(text, 0xA5A5000011112222ULL + length, 7);
        ASSERT_EQ(file.size(), RCNVScramble::kHeaderSize + length);
        EXPECT_EQ(Descrambled(file), text) << length;
    }
}

TEST(ScrambledFile, BlocksAreMaskedAndPermutedInTurnAndTheTailOnlyMasked) {
    // 4 full blocks cycle through the selectors, the fifth reuses selector 0, 3 bytes remain.
    std::string text = RandomText(5 * 8 + 3, 99);
    const std::uint64_t random = 0x0F1E2D3C4B5A6978ULL;
    std::vector<unsigned char> file = RCNVScramble::Scramble(text, random, 0);
    const auto* plain = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* blocks = file.data() + RCNVScramble::kHeaderSize;
    // The mask (random value with the key) is what block 0 was XORed with after its permutation.
    const std::uint64_t mask = LoadLE(blocks) ^ RCNVScramble::ByteUnswap(LoadLE(plain), 0);
    EXPECT_NE(mask, random) << "a key is mixed in besides the random value";
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(RCNVScramble::ByteSwap(LoadLE(blocks + 8 * k) ^ mask, k % 4), LoadLE(plain + 8 * k)) << k;
    // The tail starts after 5 x 8 = 40 bytes and takes the low three bytes of the mask, in place
    // and without a permutation.
    EXPECT_EQ(LoadLE(blocks + 40, 3) ^ (mask & 0xFFFFFF), LoadLE(plain + 40, 3));
    // Another random value gives other bytes for the same text.
    EXPECT_NE(RCNVScramble::Scramble(text, random + 1, 0), file);
}

class ScrambledFileReader : public CapabilityFixture {};

TEST_F(ScrambledFileReader, ReadsBackTheTextAndLogsTheHeaderValues) {
    const std::string text = "<ConversionCaps>odd length!</ConversionCaps>\n";
    WriteDat(text);
    std::ostringstream out;
    EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), out), RCNV_OK);
    EXPECT_EQ(out.str(), text);
    // The header values appear in hexadecimal without leading zeros, so the 64-bit random value
    // shows 15 digits here.
    EXPECT_TRUE(Logged("0x123456789abcdef-->,RandamValue"));
    EXPECT_TRUE(Logged("0x6553f100-->,Time"));
}

TEST_F(ScrambledFileReader, HostileFilesGiveTheirCodes) {
    // Source of the cut header below. 20 bytes hold the magic and the random value but end inside
    // the time field, which starts at byte 16.
    std::vector<unsigned char> good = RCNVScramble::Scramble("<x/>", 1, 2);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        RCNVResultCode expected;
    };
    const Case cases[] = {
        {"empty file", {}, RCNV_ERR_FILE_READ},
        {"shorter than the magic", {0x10, 0x32, 0x54}, RCNV_ERR_FILE_READ},
        {"wrong magic",
         {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
         RCNV_ERR_FILE_READ},
        {"magic in big-endian order", {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, RCNV_ERR_FILE_READ},
        {"magic and a cut header", std::vector<unsigned char>(good.begin(), good.begin() + 20),
         RCNV_ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        WriteBytes(DatPath(), c.bytes);
        std::ostringstream out;
        EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), out), c.expected) << c.what;
        // A refused file must leave the stream untouched, so a caller never gets part of a text.
        EXPECT_TRUE(out.str().empty()) << c.what;
    }
    std::ostringstream out;
    // A missing file has a code of its own, apart from that of a file that opens but holds the
    // wrong content.
    EXPECT_EQ(RCNVClass::FileScramble_Com((resources.path / "absent.DAT").string(), out), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(RCNVClass::FileDecode((resources.path / "absent.DAT").string(), out), RCNV_ERR_FILE_OPEN);
}

TEST_F(ScrambledFileReader, AHeaderAloneHoldsAnEmptyText) {
    // A file that ends right after its header is valid, unlike the empty file and the cut header.
    WriteBytes(DatPath(), RCNVScramble::Scramble("", 5, 6));
    std::ostringstream out;
    EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), out), RCNV_OK);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(ScrambledFileReader, AnOversizedFileIsNotRead) {
    WriteBytes(DatPath(), RCNVScramble::Scramble("<x/>", 5, 6));
    // Growing the file leaves its header valid, so the size, one byte over the maximum, is the
    // only reason to refuse it.
    fs::resize_file(DatPath(), RCNVScramble::kMaxFileSize + 1);
    std::ostringstream out;
    EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), out), RCNV_ERR_FILE_READ);
    EXPECT_TRUE(out.str().empty());
}

TEST(FileContents, ReadsWithinTheLimitAndRefusesBeyondIt) {
    TempDir dir;
    fs::path file = dir.path / "f";
    WriteText(file, "12345");
    std::string contents;
    // The limit is inclusive: five bytes pass with a limit of 5 and fail with 4.
    EXPECT_EQ(ReadFileContents(file.string(), 5, contents), FileContentsResult::Ok);
    EXPECT_EQ(contents, "12345");
    EXPECT_EQ(ReadFileContents(file.string(), 4, contents), FileContentsResult::TooLarge);
    // The string still held the text of the call before, so a refusal has to clear it.
    EXPECT_TRUE(contents.empty());
    EXPECT_EQ(ReadFileContents((dir.path / "none").string(), 5, contents), FileContentsResult::OpenFailed);
    EXPECT_EQ(ReadFileContents(dir.path.string(), 5, contents), FileContentsResult::OpenFailed);
}

// ---- The tool that writes the scrambled file -----------------------------------------------

namespace {

// Without the environment variable the path is relative to the working directory. The tests check
// that the tool exists before they run it.
fs::path Tool() {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    return fs::path(build != nullptr ? build : "") / "tools" / "MakeRCNVDat";
}

// Arguments are put in single quotes for the shell, so blanks are fine but an argument must not
// contain a single quote itself. The result is the exit code, or -1 if the command did not end
// normally.
int RunTool(const std::vector<std::string>& arguments) {
    std::string command = "'" + Tool().string() + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(ScrambledFileReader, TheToolWritesWhatTheReaderReadsBack) {
    ASSERT_TRUE(fs::exists(Tool())) << Tool();
    const std::string xml = OneCamera("<FileType type=\"Ext2\">true</FileType>");
    WriteXml(xml);
    ASSERT_EQ(RunTool({XmlPath().string(), DatPath().string(), "--random", "0xfeed", "--time", "42"}), 0);

    std::string dat = ReadText(DatPath());
    ASSERT_EQ(dat.size(), RCNVScramble::kHeaderSize + xml.size());
    // The options take hexadecimal with a prefix as well as plain decimal.
    EXPECT_EQ(LoadLE(reinterpret_cast<const unsigned char*>(dat.data()) + 8), 0xFEEDu);
    EXPECT_EQ(LoadLE(reinterpret_cast<const unsigned char*>(dat.data()) + 16), 42u);
    EXPECT_EQ(dat.find("FileType"), std::string::npos) << "the text is stored scrambled";

    std::ostringstream out;
    EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), out), RCNV_OK);
    EXPECT_EQ(out.str(), xml);

    // Without options it still round-trips, with a random value of its own.
    ASSERT_EQ(RunTool({XmlPath().string(), DatPath().string()}), 0);
    std::ostringstream again;
    EXPECT_EQ(RCNVClass::FileScramble_Com(DatPath().string(), again), RCNV_OK);
    EXPECT_EQ(again.str(), xml);
}

TEST_F(ScrambledFileReader, TheToolRefusesWhatIsNoCapabilityDocument) {
    // A tool that is not there would also give an exit code other than zero, and the refusals
    // below would pass for the wrong reason.
    ASSERT_TRUE(fs::exists(Tool())) << Tool();
    fs::path out = resources.path / "out.DAT";
    // The first document is not well formed, the second is but has another root element, and the
    // third does not exist. None of them may leave an output file.
    WriteXml("<ConversionCaps><Compatibilitys></ConversionCaps>");
    EXPECT_NE(RunTool({XmlPath().string(), out.string()}), 0);
    WriteXml("<Other/>");
    EXPECT_NE(RunTool({XmlPath().string(), out.string()}), 0);
    EXPECT_NE(RunTool({(resources.path / "missing.XML").string(), out.string()}), 0);
    EXPECT_FALSE(fs::exists(out));
    // From here on the document is acceptable, so the next two refusals are due to the arguments:
    // a random value that is no number and a missing output path. The last run, with the same
    // document, shows that it does pass.
    WriteXml(OneCamera(""));
    EXPECT_NE(RunTool({XmlPath().string(), out.string(), "--random", "xyz"}), 0);
    EXPECT_NE(RunTool({XmlPath().string()}), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(RunTool({XmlPath().string(), out.string()}), 0);
    EXPECT_TRUE(fs::exists(out));
}

} // namespace scramble_test
