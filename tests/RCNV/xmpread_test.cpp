// Reading the XMP rating of JPEG, ORW, TIFF and HEIF files, alone and through the shooting-condition
// read.
#include "HeifLibheif.h"
#include "RawGen.h"
#include "XmpTestSupport.h"

#include <array>

namespace xmpread_test {

using namespace imagetest;
using namespace xmptest;

namespace {

class XmpRead : public ImageService {
protected:
    struct Read {
        RCNVResultCode result;
        long rating;
        long flag;
    };
    Read Rating(const Bytes& bytes, const std::string& extension) {
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        long rating = -1, flag = -1;
        const RCNVResultCode result = images->GetRating(&rating, stream, extension);
        images->GetComXMPFlg(&flag);
        return {result, rating, flag};
    }
    std::string Packet(const Bytes& bytes, const std::string& extension) {
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        Bytes packet;
        EXPECT_EQ(images->ReadXmp(stream, packet, extension), RCNV_OK);
        return Text(packet);
    }
};

Bytes XmpJpeg(const std::string& packet) {
    return Jpeg({rawgen::XmpSegment(packet)});
}

} // namespace

TEST_F(XmpRead, TheFirstRatingOfThePacketCounts) {
    struct Case {
        const char* what;
        std::string body;
        std::string attributes;
        long rating;
    } cases[] = {
        {"element", "<xmp:Rating>3</xmp:Rating>", "", 3},
        {"attribute", "", " xmp:Rating=\"4\"", 4},
        {"rejected", "<xmp:Rating>-1</xmp:Rating>", "", 0},
        {"above five", "<xmp:Rating>7</xmp:Rating>", "", 5},
        {"no rating", "<xmp:CreatorTool>x</xmp:CreatorTool>", "", 0},
        {"first of two", "<xmp:Rating>2</xmp:Rating>", " xmp:Rating=\"5\"", 5},
    };
    for (const Case& c : cases) {
        const Read read = Rating(XmpJpeg(Wrapped(Description(c.body, c.attributes))), ".jpg");
        EXPECT_EQ(read.result, RCNV_OK) << c.what;
        EXPECT_EQ(read.rating, c.rating) << c.what;
        EXPECT_EQ(read.flag, 1) << c.what << ": the file has a packet";
    }
}

TEST_F(XmpRead, WhereJpegPacketsAreFound) {
    const std::string packet = Wrapped(Description("<xmp:Rating>2</xmp:Rating>"));
    EXPECT_EQ(Packet(Jpeg({}, {rawgen::XmpSegment(packet)}), ".jpg"), packet)
        << "also before the Exif segment";
    EXPECT_EQ(Packet(XmpJpeg(packet), ".jpeg"), packet);
    EXPECT_EQ(Packet(XmpJpeg(Unwrapped(Description("<xmp:Rating>2</xmp:Rating>"))), ".jpg"), "")
        << "a packet without its header is not seen";
    EXPECT_EQ(Packet(XmpJpeg(packet), ".JPG"), "") << "extensions come in lower case";
    EXPECT_EQ(Packet(Jpeg(), ".jpg"), "");

    const Read none = Rating(Jpeg(), ".jpg");
    EXPECT_EQ(none.result, RCNV_OK);
    EXPECT_EQ(none.rating, 0);
    EXPECT_EQ(none.flag, 0);
}

TEST_F(XmpRead, AnOrwPacketLivesInItsEmbeddedJpeg) {
    const rawgen::OrwFile orw = elibtest::SmallOrw();
    EXPECT_EQ(Packet(orw.bytes, ".orw"), "");
    // The preview with a packet put back where it was, the header lengths following.
    Bytes bytes = orw.bytes;
    const uint32_t offset = uint32_t(orw.layout.jpegOffset);
    Bytes jpeg = elibtest::Slice(bytes, offset, orw.layout.jpegLength);
    const std::string packet = Wrapped(Description("<xmp:Rating>4</xmp:Rating>"));
    const Bytes rated = rawgen::SpliceAfterSoi(jpeg, {rawgen::XmpSegment(packet)}, false);
    bytes.erase(bytes.begin() + offset, bytes.begin() + offset + long(jpeg.size()));
    bytes.insert(bytes.begin() + offset, rated.begin(), rated.end());
    EXPECT_EQ(Packet(bytes, ".orw"), packet);
    EXPECT_EQ(Rating(bytes, ".orw").rating, 4);
}

namespace {

// A TIFF whose 0th IFD holds the entries given (tag, type, count, value field), little-endian.
Bytes TiffWithEntries(const std::vector<std::array<uint32_t, 4>>& entries, const Bytes& tail = {}) {
    rawgen::ByteWriter w(false);
    w.Text("II");
    w.U16(42);
    w.U32(8);
    w.U16(uint16_t(entries.size()));
    for (const auto& e : entries) {
        w.U16(uint16_t(e[0]));
        w.U16(uint16_t(e[1]));
        w.U32(e[2]);
        w.U32(e[3]);
    }
    w.U32(0);
    Bytes bytes = w.Take();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

} // namespace

TEST_F(XmpRead, ATiffPacketIsFoundThroughTheIfd) {
    const std::string packet = Wrapped(Description("<xmp:Rating>5</xmp:Rating>"));
    const uint32_t data = 8 + 2 + 12 * 2 + 4;
    // The bytes of tag 700 inside another entry's data are no entry.
    Bytes decoy = {0xBC, 0x02, 0x07, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};
    Bytes tail = decoy;
    tail.insert(tail.end(), packet.begin(), packet.end());
    const Bytes tiff = TiffWithEntries({{0x010E, 2, uint32_t(decoy.size()), data},
                                        {700, 7, uint32_t(packet.size()), data + uint32_t(decoy.size())}},
                                       tail);
    EXPECT_EQ(Packet(tiff, ".tif"), packet);
    EXPECT_EQ(Rating(tiff, ".tiff").rating, 5);

    // A field that claims more than the file holds yields no packet and allocates nothing of that size.
    const Bytes huge = TiffWithEntries({{700, 7, 0x7FFFFFF0u, data}}, Bytes(packet.begin(), packet.end()));
    const Read read = Rating(huge, ".tif");
    EXPECT_EQ(read.result, RCNV_OK);
    EXPECT_EQ(read.flag, 0);
    // An entry count beyond the file is read as far as the file goes.
    Bytes cut =
        TiffWithEntries({{700, 7, uint32_t(packet.size()), data}}, Bytes(packet.begin(), packet.end()));
    cut[8] = 0xFF;
    EXPECT_EQ(Rating(cut, ".tif").result, RCNV_OK);
}

TEST_F(XmpRead, AnUnknownTiffHeaderIsAReadError) {
    const Read read = Rating(Bytes{'P', 'l', 'a', 'i', 'n', 0, 0, 0}, ".tif");
    EXPECT_EQ(read.result, RCNV_ERR_FILE_READ);
    EXPECT_EQ(read.rating, 0);
    EXPECT_EQ(read.flag, 0);
}

TEST_F(XmpRead, AHeifPacketComesFromItsXmpItem) {
    heiftest::LibheifFile recipe;
    recipe.xmp = Wrapped(Description("<xmp:Rating>3</xmp:Rating>"));
    const Bytes heif = heiftest::WriteWithLibheif(recipe);
    EXPECT_EQ(Packet(heif, ".heic"), recipe.xmp);
    EXPECT_EQ(Rating(heif, ".hif").rating, 3);
    EXPECT_EQ(Rating(heif, ".heif").flag, 1);

    // An item that reaches beyond the first 102400 bytes is read whole: only its boxes must lie in them.
    heiftest::LibheifFile large = recipe;
    large.xmp = Wrapped(Description("<xmp:Rating>4</xmp:Rating>"), 150000);
    const Bytes big = heiftest::WriteWithLibheif(large);
    ASSERT_GT(big.size(), 102400u);
    EXPECT_EQ(Packet(big, ".heic"), large.xmp);

    recipe.xmp.clear();
    EXPECT_EQ(Rating(heiftest::WriteWithLibheif(recipe), ".heic").flag, 0);
}

// The shooting-condition read holds only the head of a file; a packet beyond it is read all the same.
TEST_F(XmpRead, TheShootingConditionReadKeepsTheRating) {
    const std::string four = Wrapped(Description("<xmp:Rating>4</xmp:Rating>"));
    // Application segments of 60,000 bytes each push the packet past the 153,600 bytes held of a JPEG.
    std::vector<Bytes> fillers(4, rawgen::Segment(0xE2, Bytes(60000, 0x20)));
    std::vector<Bytes> farSegments = fillers;
    farSegments.push_back(rawgen::XmpSegment(four));
    heiftest::LibheifFile heif;
    heif.xmp = Wrapped(Description("<xmp:Rating>4</xmp:Rating>"), 150000);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"rated.jpg", XmpJpeg(four)},
        {"far.jpg", Jpeg(farSegments)},
        {"far.heic", heiftest::WriteWithLibheif(heif)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File(c.name), c.bytes);
        ImageClass::Exif_ShootCond condition;
        images->GetExifShootingCondition(&condition, File(c.name).c_str());
        long rating = 0, flag = 0;
        images->GetComRating(&rating);
        images->GetComXMPFlg(&flag);
        EXPECT_EQ(rating, 4);
        EXPECT_EQ(flag, 1);
    }
}

// Packets as another program writes them: exiv2 serialises the rating its own way (as an attribute
// of its description, beside other properties and namespaces).
TEST_F(XmpRead, PacketsWrittenByExiv2GiveTheirRating) {
    struct Case {
        const char* rating;
        const char* photoRating; // nullptr: not written
        long expected;
    } cases[] = {
        {"0", nullptr, 0}, {"1", nullptr, 1}, {"3", "50", 3}, {"5", "99", 5}, {"-1", nullptr, 0},
    };
    elibtest::InstallExiv2Handler();
    for (const Case& c : cases) {
        const Bytes plain = Jpeg();
        auto img = Exiv2::ImageFactory::open(plain.data(), long(plain.size()));
        img->readMetadata();
        img->xmpData()["Xmp.xmp.Rating"] = c.rating;
        if (c.photoRating != nullptr)
            img->xmpData()["Xmp.MicrosoftPhoto.Rating"] = c.photoRating;
        img->xmpData()["Xmp.dc.title"] = "lang=x-default a title";
        img->writeMetadata();
        const Bytes rated = elibtest::FromIo(img->io());

        const Read read = Rating(rated, ".jpg");
        EXPECT_EQ(read.result, RCNV_OK) << c.rating;
        EXPECT_EQ(read.rating, c.expected) << c.rating;
        EXPECT_EQ(read.flag, 1) << c.rating;
    }
}

} // namespace xmpread_test
