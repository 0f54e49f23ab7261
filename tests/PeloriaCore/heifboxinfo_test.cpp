// The application's HEIF box reader: hand-built box structures for the edge cases, libheif files
// as the oracle, and hostile files (deep nesting, huge or overflowing extents, mutations); the
// sizes decoding a primary image makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "HeifBoxBuilder.h"
#include "HeifBoxInfo.h"
#include "HeifLibheif.h"
#include "JpegFixture.h"
#include "Mutator.h"
#include "TempDir.h"

namespace heifboxinfo_test {

namespace {

using heiftest::Bytes;
using Peloria::Heif::CHeifBoxInfo;
using namespace heiftest;

Bytes SmallJpeg() {
    testsupport::JpegOptions options;
    options.width = 16;
    options.height = 8;
    return testsupport::EncodeJpeg(options);
}

// A file with a coded item 1 and a "jpeg" item 2, with the given properties.
HeifRecipe Recipe(const std::vector<Bytes>& properties) {
    HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", Bytes(40, 0x11)}, {2, "jpeg", "", SmallJpeg()}};
    recipe.properties = properties;
    recipe.associations = {{1, {1}}};
    return recipe;
}

// ftyp, then meta with an iinf naming a "jpeg" item 7 and the given iloc, then an mdat of payload.
Bytes WithIloc(const Bytes& iloc, const Bytes& mdatPayload, const std::vector<Bytes>& extra = {}) {
    std::vector<Bytes> children = {Iinf({Infe(7, "jpeg")}), iloc};
    children.insert(children.end(), extra.begin(), extra.end());
    return Concat({Ftyp("heic", {"mif1"}), Meta(children), MakeBox("mdat", mdatPayload)});
}

// Where an mdat payload starts in WithIloc's layout for an iloc of that size.
size_t MdatStart(const Bytes& iloc) {
    return Ftyp("heic", {"mif1"}).size() + Meta({Iinf({Infe(7, "jpeg")}), iloc}).size() + 8;
}

Bytes InnerJpeg(const CHeifBoxInfo& info) {
    return info.m_innerJpeg == nullptr ? Bytes()
                                       : Bytes(info.m_innerJpeg, info.m_innerJpeg + info.m_innerJpegLength);
}

int AnalyzeFile(const Bytes& bytes, bool onlyProperty) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "image.heic", bytes);
    CHeifBoxInfo info;
    const std::string path = (dir / "image.heic").string();
    return onlyProperty ? info.AnalyzeOnlyProperty(path.c_str()) : info.Analyze(path.c_str());
}

TEST(PlrHeifBoxInfo, InnerJpegAndProperties) {
    const HeifRecipe recipe =
        Recipe({Ispe(7, 7), Pixi({8, 8, 8}), Ispe(4000, 3000), Irot(1), Irot(3), Ispe(400, 300), Ispe(9, 9)});
    const Bytes file = BuildHeif(recipe);
    CHeifBoxInfo info;
    ASSERT_EQ(info.Analyze(file.data(), file.size()), 0);
    EXPECT_EQ(info.m_memoryMode, 1);
    EXPECT_EQ(info.m_innerJpegItemID, 2u);
    EXPECT_EQ(InnerJpeg(info), recipe.items[1].data);
    EXPECT_EQ(info.m_rotationFound, 1u);
    EXPECT_EQ(info.m_rotation, 1u);
    EXPECT_EQ(info.m_imageSizeFound, 1);
    EXPECT_EQ(info.m_imageWidth, 4000u);
    EXPECT_EQ(info.m_imageHeight, 3000u);
    EXPECT_EQ(info.m_innerJpegSizeFound, 1);
    EXPECT_EQ(info.m_innerJpegWidth, 400u);
    EXPECT_EQ(info.m_innerJpegHeight, 300u);

    // The same from a file, and the properties alone.
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir / "a.heic", file));
    CHeifBoxInfo fromFile;
    ASSERT_EQ(fromFile.Analyze((dir / "a.heic").c_str()), 0);
    EXPECT_EQ(InnerJpeg(fromFile), recipe.items[1].data);
    CHeifBoxInfo properties;
    ASSERT_EQ(properties.AnalyzeOnlyProperty((dir / "a.heic").c_str()), 0);
    EXPECT_EQ(properties.m_innerJpeg, nullptr);
    EXPECT_EQ(properties.m_rotation, 1u);
    EXPECT_EQ(properties.m_imageWidth, 4000u);

    // Without rotation or size the inner JPEG is still found, with the flags clear.
    const Bytes bare = BuildHeif(Recipe({}));
    CHeifBoxInfo plain;
    ASSERT_EQ(plain.Analyze(bare.data(), bare.size()), 0);
    EXPECT_EQ(plain.m_rotationFound, 0u);
    EXPECT_EQ(plain.m_imageSizeFound, 0);
    EXPECT_EQ(plain.m_innerJpegSizeFound, 0);
    EXPECT_FALSE(InnerJpeg(plain).empty());

    CHeifBoxInfo missing;
    EXPECT_EQ(missing.Analyze((dir / "none.heic").c_str()), -1);
    EXPECT_EQ(missing.AnalyzeOnlyProperty((dir / "none.heic").c_str()), -1);
}

TEST(PlrHeifBoxInfo, BrandsItemsAndReferences) {
    HeifRecipe compatible = Recipe({});
    compatible.majorBrand = "mif1";
    compatible.compatibleBrands = {"miaf", "heic"};
    EXPECT_EQ(AnalyzeFile(BuildHeif(compatible), false), 0);

    HeifRecipe avif = Recipe({});
    avif.majorBrand = "avif";
    avif.compatibleBrands = {"mif1", "miaf"};
    EXPECT_EQ(AnalyzeFile(BuildHeif(avif), false), -4);
    EXPECT_EQ(AnalyzeFile(BuildHeif(avif), true), -2);

    HeifRecipe noJpeg = Recipe({});
    noJpeg.items.pop_back();
    EXPECT_EQ(AnalyzeFile(BuildHeif(noJpeg), false), -4);

    HeifRecipe unlocated = Recipe({});
    unlocated.items[1].located = false;
    EXPECT_EQ(AnalyzeFile(BuildHeif(unlocated), false), -5);

    // A "jpeg" reference names the inner JPEG item when no entry did.
    const Bytes jpeg = SmallJpeg();
    Bytes jpegRef;
    Put16(jpegRef, 1);
    Put16(jpegRef, 1);
    Put16(jpegRef, 9);
    const Bytes iref = MakeFullBox("iref", 0, 0, MakeBox("jpeg", jpegRef));
    const Bytes iloc0 = Iloc({{9, 0, {{0, jpeg.size()}}, 0}});
    const size_t start = Ftyp("heic", {}).size() + Meta({Iinf({Infe(1, "hvc1")}), iref, iloc0}).size() + 8;
    const Bytes file = Concat(
        {Ftyp("heic", {}), Meta({Iinf({Infe(1, "hvc1")}), iref, Iloc({{9, 0, {{start, jpeg.size()}}, 0}})}),
         MakeBox("mdat", jpeg)});
    CHeifBoxInfo info;
    ASSERT_EQ(info.Analyze(file.data(), file.size()), 0);
    EXPECT_EQ(info.m_innerJpegItemID, 9u);
    EXPECT_EQ(InnerJpeg(info), jpeg);
}

TEST(PlrHeifBoxInfo, LocationsAndBoxSizes) {
    const Bytes jpeg = SmallJpeg();
    // Base offset size 4 and a base offset: the data lies at base + extent offset, in every iloc version.
    for (uint8_t version : {0, 1, 2}) {
        SCOPED_TRACE("iloc version " + std::to_string(version));
        IlocLayout layout{version, 4, 4, 4, version >= 1 ? 2u : 0u};
        const Bytes probe = Iloc({{7, 0, {{0, jpeg.size()}}, 0}}, layout);
        const size_t start = MdatStart(probe);
        const uint64_t base = start - 5;
        const Bytes iloc = Iloc({{7, base, {{5, jpeg.size()}}, 0}}, layout);
        const Bytes file = WithIloc(iloc, jpeg);
        CHeifBoxInfo info;
        ASSERT_EQ(info.Analyze(file.data(), file.size()), 0);
        EXPECT_EQ(InnerJpeg(info), jpeg);
        ASSERT_EQ(info.m_itemLocations[7].size(), 1u);
        EXPECT_EQ(info.m_itemLocations[7][0].offset, start);
    }

    // Field sizes of 0 to 8 bytes.
    for (unsigned bytes : {2u, 8u}) {
        IlocLayout layout{0, bytes, bytes, 0, 0};
        const Bytes probe = Iloc({{7, 0, {{0, jpeg.size()}}, 0}}, layout);
        const Bytes file = WithIloc(Iloc({{7, 0, {{MdatStart(probe), jpeg.size()}}, 0}}, layout), jpeg);
        CHeifBoxInfo info;
        ASSERT_EQ(info.Analyze(file.data(), file.size()), 0) << bytes;
        EXPECT_EQ(InnerJpeg(info), jpeg);
    }

    // A box with a 64-bit large size is stepped over whole.
    Bytes large;
    Put32(large, 1);
    PutText(large, "free", false);
    Put64(large, 16 + 40);
    Append(large, Bytes(40, 0xEE));
    const Bytes iloc = Iloc({{7, 0, {{0, jpeg.size()}}, 0}});
    const size_t start =
        Ftyp("heic", {}).size() + large.size() + Meta({Iinf({Infe(7, "jpeg")}), iloc}).size() + 8;
    const Bytes file = Concat({Ftyp("heic", {}), large,
                               Meta({Iinf({Infe(7, "jpeg")}), Iloc({{7, 0, {{start, jpeg.size()}}, 0}})}),
                               MakeBox("mdat", jpeg)});
    CHeifBoxInfo info;
    ASSERT_EQ(info.Analyze(file.data(), file.size()), 0);
    EXPECT_EQ(InnerJpeg(info), jpeg);
    EXPECT_EQ(AnalyzeFile(file, true), 0);
}

TEST(PlrHeifBoxInfo, HostileStructuresGiveErrors) {
    const Bytes jpeg = SmallJpeg();
    // An extent of 2^63 bytes, and a base plus offset past 64 bits.
    const Bytes huge = WithIloc(Iloc({{7, 0, {{100, uint64_t{1} << 63}}, 0}}, {0, 8, 8, 0, 0}), jpeg);
    const Bytes overflow =
        WithIloc(Iloc({{7, UINT64_MAX - 10, {{100, jpeg.size()}}, 0}}, {0, 4, 4, 8, 0}), jpeg);
    const Bytes pastEnd = WithIloc(Iloc({{7, 0, {{10, 1u << 20}}, 0}}), jpeg);
    for (const Bytes* file : {&huge, &overflow, &pastEnd}) {
        CHeifBoxInfo info;
        EXPECT_EQ(info.Analyze(file->data(), file->size()), -5);
        EXPECT_EQ(info.m_innerJpeg, nullptr);
        EXPECT_EQ(AnalyzeFile(*file, false), -5);
    }

    // 100,000 nested boxes.
    const size_t depth = 100000;
    Bytes nested = Ftyp("heic", {});
    for (size_t i = 0; i < depth; ++i) {
        Put32(nested, 12 * (depth - i));
        PutText(nested, "meta", false);
        Put32(nested, 0);
    }
    CHeifBoxInfo deep;
    EXPECT_EQ(deep.Analyze(nested.data(), nested.size()), -4);
    EXPECT_EQ(AnalyzeFile(nested, true), -2);

    // Malformed payloads: a box smaller than its header, a child overrunning its parent, an iloc
    // index size above 2, a brand list not a multiple of 4.
    Bytes tiny;
    Put32(tiny, 4);
    PutText(tiny, "meta", false);
    Bytes overrun = MakeBox("iprp", MakeBox("ipco", Ispe(1, 1)));
    overrun[11] = static_cast<uint8_t>(overrun[11] + 4); // ipco claims 4 bytes more than iprp holds
    Bytes oddBrands = MakeBox("ftyp", Bytes{'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f'});
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"tiny box", Concat({Ftyp("heic", {}), tiny, Meta({})})},
        {"overrunning child", Concat({Ftyp("heic", {}), MakeFullBox("meta", 0, 0, overrun)})},
        {"index size 4", WithIloc(Iloc({{7, 0, {{0, 4}}, 0}}, {1, 4, 4, 0, 4}), jpeg)},
        {"odd brands", Concat({oddBrands, Meta({})})},
    };
    for (const auto& [what, file] : cases) {
        EXPECT_EQ(AnalyzeFile(file, true), -2) << what;
        CHeifBoxInfo info;
        EXPECT_NE(info.Analyze(file.data(), file.size()), 0) << what;
    }
}

TEST(PlrHeifBoxInfo, GlobalLocaleIsUntouched) {
    {
        CHeifBoxInfo first;
        CHeifBoxInfo second;
        const Bytes file = BuildHeif(Recipe({}));
        second.Analyze(file.data(), file.size());
    }
    EXPECT_EQ(std::locale().name(), "C");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

// Files libheif wrote: rotation and sizes as libheif sees them, the inner JPEG as its "jpeg" item.
TEST(PlrHeifBoxInfo, LibheifFilesMatchLibheif) {
    const Bytes jpeg = SmallJpeg();
    const heif_orientation orientations[] = {heif_orientation_normal, heif_orientation_rotate_270_cw,
                                             heif_orientation_rotate_180, heif_orientation_rotate_90_cw};
    for (heif_orientation orientation : orientations) {
        for (bool grid : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + (grid ? " grid" : ""));
            LibheifFile recipe;
            recipe.orientation = orientation;
            recipe.gridWrapper = grid;
            recipe.jpegItem = jpeg;
            const Bytes file = WriteWithLibheif(recipe);
            LibheifReader oracle(file);

            CHeifBoxInfo info;
            ASSERT_EQ(info.Analyze(file.data(), file.size()), 0);
            EXPECT_EQ(InnerJpeg(info), oracle.Metadata("jpeg"));
            EXPECT_EQ(InnerJpeg(info), jpeg);

            const DecodedLayout raw = Decode(oracle.Primary(), false);
            const DecodedLayout shown = Decode(oracle.Primary(), true);
            int turns = -1;
            for (int k = 0; k < 4; ++k) {
                if (Rotated(raw, k) == shown)
                    turns = k;
            }
            ASSERT_GE(turns, 0);
            if (turns == 0) {
                EXPECT_TRUE(info.m_rotationFound == 0 || (info.m_rotation & 3) == 0);
            } else {
                ASSERT_EQ(info.m_rotationFound, 1u);
                EXPECT_EQ(static_cast<int>(info.m_rotation & 3), turns);
            }
            if (info.m_imageSizeFound) {
                EXPECT_EQ(static_cast<int>(info.m_imageWidth),
                          heif_image_handle_get_ispe_width(oracle.Primary()));
                EXPECT_EQ(static_cast<int>(info.m_imageHeight),
                          heif_image_handle_get_ispe_height(oracle.Primary()));
            }
            // libheif writes the rotation before the coded image's size.
            EXPECT_EQ(info.m_innerJpegSizeFound, turns != 0 ? 1 : 0);
            if (info.m_innerJpegSizeFound) {
                EXPECT_EQ(static_cast<int>(info.m_innerJpegWidth),
                          heif_image_handle_get_ispe_width(oracle.Primary()));
                EXPECT_EQ(static_cast<int>(info.m_innerJpegHeight),
                          heif_image_handle_get_ispe_height(oracle.Primary()));
            }
        }
    }
}

using DecodeSize = CHeifBoxInfo::DecodeSize;

bool DecodeSizeOf(const Bytes& file, DecodeSize& size) {
    CHeifBoxInfo info;
    return info.AnalyzeOnlyProperty(file.data(), file.size()) == 0 && info.PrimaryDecodeSize(size);
}

// An "hvc1" primary item 1 holding one picture, with these properties, all associated.
Bytes CodedFile(const std::vector<Bytes>& properties) {
    HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", NalUnits()}};
    recipe.properties = properties;
    std::vector<uint16_t> all;
    for (size_t i = 1; i <= properties.size(); ++i)
        all.push_back(static_cast<uint16_t>(i));
    recipe.associations = {{1, all}};
    return BuildHeif(recipe);
}

// A coded image's size is the larger of the stated and the coded one on each side, the coded one
// read past profile_tier_level's sub-layer fields and emulation-prevention bytes. It codes at most
// its stated size filled up to whole blocks of 64.
TEST(PlrHeifBoxInfo, ACodedImageCountsItsCodedSize) {
    struct Case {
        const char* name;
        SpsRecipe sps;
        uint32_t statedWidth, statedHeight;
        uint64_t width, height;
    };
    const Case cases[] = {
        {"as stated", {8192, 8192, {}, 1}, 8192, 8192, 8192, 8192},
        {"filled up to whole blocks", {6016, 4032, {}, 1}, 6000, 4000, 6016, 4032},
        {"one block for one pixel", {64, 64, {}, 1}, 1, 1, 64, 64},
        {"coded smaller", {64, 64, {}, 1}, 2000, 2000, 2000, 2000},
        {"sub-layers with profiles and levels",
         {4000, 3000, {{true, false}, {false, true}, {true, true}}, 1},
         4000,
         3000,
         4000,
         3000},
        {"six sub-layers",
         {640, 480, {{true, true}, {}, {true, false}, {}, {false, true}, {true, true}}, 1},
         640,
         480,
         640,
         480},
        {"4:4:4 chroma", {300, 200, {}, 3}, 300, 200, 300, 200},
        {"largest numbers",
         {0xFFFFFFFEull, 0xFFFFFFFEull, {}, 1},
         0xFFFFFFFEu,
         0xFFFFFFFEu,
         0xFFFFFFFEull,
         0xFFFFFFFEull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes sps = HevcSps(c.sps);
        // The zero profile bytes need emulation prevention before the size.
        const Bytes escape{0, 0, 3};
        ASSERT_NE(std::search(sps.begin(), sps.end(), escape.begin(), escape.end()), sps.end());
        DecodeSize size;
        ASSERT_TRUE(DecodeSizeOf(
            CodedFile({HvcC({Bytes{0x40, 0x01, 0x0C}, sps}), Ispe(c.statedWidth, c.statedHeight)}), size));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.largestSide, std::max(c.width, c.height));
        EXPECT_EQ(size.largestPixels, c.width * c.height);
        EXPECT_EQ(size.codedPixels, c.sps.width * c.sps.height);
    }
    // Several parameter sets: the largest counts, on each side.
    DecodeSize size;
    ASSERT_TRUE(DecodeSizeOf(CodedFile({HvcC({HevcSps(100, 900), HevcSps(700, 50)}), Ispe(700, 900)}), size));
    EXPECT_EQ(size.width, 700u);
    EXPECT_EQ(size.height, 900u);
    // Coding more than that on either side, with any of its parameter sets or with one in an array
    // of another kind, is refused.
    const std::pair<const char*, Bytes> larger[] = {
        {"one row stated", CodedFile({HvcC({HevcSps(8192, 8192)}), Ispe(8192, 1)})},
        {"a block wider", CodedFile({HvcC({HevcSps(6080, 4000)}), Ispe(6000, 4000)})},
        {"a block higher", CodedFile({HvcC({HevcSps(6016, 4096)}), Ispe(6000, 4000)})},
        {"one parameter set of two", CodedFile({HvcC({HevcSps(100, 900), HevcSps(700, 50)}), Ispe(700, 50)})},
        {"in an array of another kind", CodedFile({HvcC({HevcSps(5000, 5000)}, 34), Ispe(10, 10)})},
    };
    for (const auto& [what, file] : larger)
        EXPECT_FALSE(DecodeSizeOf(file, size)) << what;
}

// Grids and overlays count the canvas their data lay out, from the file or from "idat", and a decode
// of a coded image for each of their references, however often they name one.
TEST(PlrHeifBoxInfo, AGridOrOverlayCountsItsCanvasAndEveryReference) {
    struct Case {
        const char* name;
        std::string type;
        Bytes data;
        uint32_t statedWidth, statedHeight;
        size_t references;
        uint64_t width, height;
    };
    const Case cases[] = {
        {"grid as stated", "grid", GridData(6000, 4000, 2, 3), 6000, 4000, 6, 6000, 4000},
        {"grid stating one row", "grid", GridData(20000, 20000, 10, 10), 20000, 1, 100, 20000, 20000},
        {"grid of 16-bit sizes", "grid", GridData(1800, 1500, 1, 1, false), 64, 64, 1, 1800, 1500},
        {"overlay stating one row", "iovl", OverlayData(20480, 20480), 20480, 1, 6, 20480, 20480},
        {"overlay of 16-bit sizes", "iovl", OverlayData(32767, 32767, false), 1, 1, 6, 32767, 32767},
    };
    for (const Case& c : cases) {
        for (bool inIdat : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (inIdat ? " in idat" : ""));
            HeifRecipe recipe;
            recipe.items = {{1, c.type, "", c.data, true, inIdat}, {2, "hvc1", "", NalUnits()}};
            recipe.properties = {Ispe(c.statedWidth, c.statedHeight), HvcC({HevcSps(2048, 2048)}),
                                 Ispe(2000, 2000)};
            recipe.associations = {{1, {1}}, {2, {0x82, 3}}};
            recipe.iref = DimgIref({{1, std::vector<uint32_t>(c.references, 2)}});
            DecodeSize size;
            ASSERT_TRUE(DecodeSizeOf(BuildHeif(recipe), size));
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
            EXPECT_EQ(size.largestSide, std::max<uint64_t>({c.width, c.height, 2048}));
            EXPECT_EQ(size.largestPixels, std::max<uint64_t>(c.width * c.height, 2048 * 2048));
            EXPECT_EQ(size.codedPixels, c.references * 2048 * 2048);
        }
    }
}

// Alpha images are decoded with the images they belong to: a tile's with each of its references,
// the grid's once. Auxiliary images of other kinds are not decoded with them.
TEST(PlrHeifBoxInfo, AlphaImagesCountWithEveryDecodeOfTheirImage) {
    const std::string alphaTypes[] = {"urn:mpeg:hevc:2015:auxid:1", "urn:mpeg:avc:2015:auxid:1",
                                      "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"};
    for (const std::string& alpha : alphaTypes) {
        SCOPED_TRACE(alpha);
        // A 2 x 2 grid naming tile 2 three times and tile 3 once; tile 2 has alpha image 5, the grid
        // alpha image 6, tile 3 depth image 7.
        HeifRecipe recipe;
        recipe.items = {{1, "grid", "", GridData(128, 128, 2, 2)},
                        {2, "hvc1", "", NalUnits()},
                        {3, "hvc1", "", NalUnits()},
                        {5, "hvc1", "", NalUnits()},
                        {6, "hvc1", "", NalUnits()},
                        {7, "hvc1", "", NalUnits()}};
        recipe.properties = {Ispe(128, 128), HvcC({HevcSps(64, 64)}),   Ispe(64, 64),
                             AuxC(alpha),    HvcC({HevcSps(128, 128)}), AuxC("urn:mpeg:hevc:2015:auxid:2")};
        recipe.associations = {{1, {1}},       {2, {2, 3}},    {3, {2, 3}},
                               {5, {2, 3, 4}}, {6, {5, 1, 4}}, {7, {2, 3, 6}}};
        recipe.iref = Iref({{"dimg", 1, {2, 2, 3, 2}}, {"auxl", 5, {2}}, {"auxl", 6, {1}}, {"auxl", 7, {3}}});
        DecodeSize size;
        ASSERT_TRUE(DecodeSizeOf(BuildHeif(recipe), size));
        EXPECT_EQ(size.codedPixels, 4u * 64 * 64 + 3u * 64 * 64 + 128u * 128);
        EXPECT_EQ(size.largestSide, 128u);
    }
    // A coded primary image's alpha image counts with it, at its coded size.
    HeifRecipe coded;
    coded.items = {{1, "hvc1", "", NalUnits()}, {2, "hvc1", "", NalUnits()}};
    coded.properties = {HvcC({HevcSps(64, 64)}), Ispe(64, 64), AuxC(alphaTypes[0]), HvcC({HevcSps(16, 16)})};
    coded.associations = {{1, {1, 2}}, {2, {4, 2, 3}}};
    coded.iref = Iref({{"auxl", 2, {1}}});
    DecodeSize size;
    ASSERT_TRUE(DecodeSizeOf(BuildHeif(coded), size));
    EXPECT_EQ(size.codedPixels, 64u * 64 + 16 * 16);
}

// What the reader cannot count in full leaves the decode size unknown, and the rest of the analysis
// as it was.
TEST(PlrHeifBoxInfo, FormsNotCountedInFullLeaveTheDecodeSizeUnknown) {
    const Bytes sps = HevcSps(64, 64);
    // A grid of two coded tiles 2 and 3; tile 3 has alpha image 5. Properties from 6 on are for
    // changes to add.
    const auto grid = [&](const std::function<void(HeifRecipe&)>& change) {
        HeifRecipe recipe;
        recipe.items = {{1, "grid", "", GridData(128, 64, 1, 2)},
                        {2, "hvc1", "", NalUnits()},
                        {3, "hvc1", "", NalUnits()},
                        {4, "jpeg", "", SmallJpeg()},
                        {5, "hvc1", "", NalUnits()}};
        recipe.properties = {Ispe(128, 64), HvcC({sps}), Ispe(64, 64), AuxC("urn:mpeg:hevc:2015:auxid:1"),
                             HvcC({HevcSps(128, 64)})};
        recipe.associations = {{1, {1}}, {2, {2, 3}}, {3, {2, 3}}, {5, {2, 3, 4}}};
        recipe.iref = Iref({{"dimg", 1, {2, 3}}, {"auxl", 5, {3}}});
        change(recipe);
        return BuildHeif(recipe);
    };
    DecodeSize size;
    ASSERT_TRUE(DecodeSizeOf(grid([](HeifRecipe&) {}), size));
    EXPECT_EQ(size.width, 128u);
    EXPECT_EQ(size.codedPixels, 3u * 64 * 64);
    // A picture of two slices.
    ASSERT_TRUE(DecodeSizeOf(grid([](HeifRecipe& r) {
                                 r.items[1].data = NalUnits({HevcSlice(), HevcSlice(false)});
                             }),
                             size));
    // An IDR picture without leading pictures, as the encoders here write it.
    ASSERT_TRUE(DecodeSizeOf(grid([](HeifRecipe& r) {
                                 r.items[1].data = NalUnits({HevcSlice(true, 20), HevcSlice(false, 20)});
                             }),
                             size));

    Bytes cut = HevcSps(64, 64);
    cut.resize(14);
    Bytes otherUnit = HevcSps(64, 64);
    otherUnit[0] = 34 << 1; // a picture parameter set: no size of its own
    const Bytes vps{32 << 1, 1, 0x0C, 0x01};
    const Bytes pps{34 << 1, 1, 0xC1};
    Bytes forbidden = HevcSlice();
    forbidden[0] |= 0x80;
    Bytes noTemporalLayer = HevcSlice();
    noTemporalLayer[1] = 0;
    Bytes twoByteLengths = HvcC({sps});
    twoByteLengths[8 + 21] = 0xFD;
    const auto tileData = [](const Bytes& data) { return [data](HeifRecipe& r) { r.items[1].data = data; }; };
    const std::pair<const char*, Bytes> cases[] = {
        {"no primary item", grid([](HeifRecipe& r) { r.withPitm = false; })},
        {"primary item without a size", grid([](HeifRecipe& r) { r.associations[0].associations.clear(); })},
        {"tile without a size", grid([](HeifRecipe& r) { r.associations[1].associations = {2}; })},
        {"tile without a coding configuration",
         grid([](HeifRecipe& r) { r.associations[2].associations = {3}; })},
        {"unknown primary type", grid([](HeifRecipe& r) { r.items[0].itemType = "av01"; })},
        {"grid of grids", grid([](HeifRecipe& r) { r.items[2].itemType = "grid"; })},
        {"grid without tiles", grid([](HeifRecipe& r) { r.iref.clear(); })},
        {"grid data of version 1", grid([](HeifRecipe& r) { r.items[0].data[0] = 1; })},
        {"grid data cut short", grid([](HeifRecipe& r) { r.items[0].data.resize(7); })},
        {"grid data not located", grid([](HeifRecipe& r) { r.items[0].located = false; })},
        {"sequence parameter set cut short", grid([&](HeifRecipe& r) { r.properties[1] = HvcC({cut}); })},
        {"no sequence parameter set", grid([&](HeifRecipe& r) { r.properties[1] = HvcC({otherUnit}); })},
        {"coding configuration cut short",
         grid([&](HeifRecipe& r) { r.properties[1] = MakeBox("hvcC", Bytes(20, 1)); })},
        {"association past the properties",
         grid([](HeifRecipe& r) { r.associations[0].associations = {9}; })},
        {"property collection within the collection",
         grid([](HeifRecipe& r) { r.properties.push_back(MakeBox("ipco", Ispe(1, 1))); })},
        // The coded items' own data and configuration.
        {"video parameter set in a tile's data", grid(tileData(NalUnits({vps, HevcSlice()})))},
        {"sequence parameter set in a tile's data", grid(tileData(NalUnits({sps, HevcSlice()})))},
        {"picture parameter set in a tile's data", grid(tileData(NalUnits({HevcSlice(), pps})))},
        {"tile data without a picture", grid(tileData(NalUnits({Bytes{39 << 1, 1, 5, 0x80}})))},
        {"two pictures in a tile's data", grid(tileData(NalUnits({HevcSlice(), HevcSlice()})))},
        {"slices starting no picture", grid(tileData(NalUnits({HevcSlice(false), HevcSlice(false)})))},
        {"a unit's length past the data", grid(tileData(Concat({NalUnits(), {0, 0, 0, 9, 39 << 1, 1}})))},
        {"bytes after the last unit", grid(tileData(Concat({NalUnits(), {0, 0}})))},
        {"a unit of one byte", grid(tileData(NalUnits({HevcSlice(), Bytes{39 << 1}})))},
        {"a unit with the forbidden bit", grid(tileData(NalUnits({forbidden})))},
        {"a unit without a temporal layer", grid(tileData(NalUnits({noTemporalLayer})))},
        // Any slice but an IDR picture's may name reference pictures, which the decoder makes.
        {"a trailing picture in a tile's data", grid(tileData(NalUnits({HevcSlice(true, 1)})))},
        {"a trailing picture not referenced in a tile's data",
         grid(tileData(NalUnits({HevcSlice(true, 0)})))},
        {"a broken-link picture in a tile's data", grid(tileData(NalUnits({HevcSlice(true, 16)})))},
        {"a clean random-access picture in a tile's data", grid(tileData(NalUnits({HevcSlice(true, 21)})))},
        {"an IDR slice followed by a trailing one",
         grid(tileData(NalUnits({HevcSlice(true, 20), HevcSlice(false, 1)})))},
        {"an alpha image of a trailing picture",
         grid([](HeifRecipe& r) { r.items[4].data = NalUnits({HevcSlice(true, 1)}); })},
        {"a picture in the coding configuration", grid([&](HeifRecipe& r) {
             r.properties[1] = HvcC({sps, HevcSlice()});
         })},
        {"units after lengths of 2 bytes", grid([&](HeifRecipe& r) { r.properties[1] = twoByteLengths; })},
        {"tile coding more than it states", grid([](HeifRecipe& r) {
             r.associations[1].associations = {5, 3};
         })},
        // How the grid lays its tiles out.
        {"references other than rows x columns", grid([](HeifRecipe& r) {
             r.iref = DimgIref({{1, {2, 3, 3}}});
         })},
        {"tiles of two sizes", grid([](HeifRecipe& r) {
             r.properties.push_back(Ispe(72, 64));
             r.associations[2].associations = {2, 6};
         })},
        {"tiles narrower than the canvas",
         grid([](HeifRecipe& r) { r.items[0].data = GridData(129, 64, 1, 2); })},
        {"tiles lower than the canvas",
         grid([](HeifRecipe& r) { r.items[0].data = GridData(128, 65, 1, 2); })},
        {"a tile starting past the canvas",
         grid([](HeifRecipe& r) { r.items[0].data = GridData(64, 64, 1, 2); })},
        {"a turned tile", grid([](HeifRecipe& r) {
             r.properties.push_back(Irot(1));
             r.associations[1].associations.push_back(6);
         })},
        {"a cropped tile", grid([](HeifRecipe& r) {
             r.properties.push_back(MakeBox("clap", Bytes(32, 1)));
             r.associations[2].associations.push_back(6);
         })},
        // Alpha images.
        {"an alpha image that is a grid", grid([](HeifRecipe& r) { r.items[4].itemType = "grid"; })},
        {"an alpha image of itself", grid([](HeifRecipe& r) {
             r.iref = Iref({{"dimg", 1, {2, 3}}, {"auxl", 5, {3, 5}}});
         })},
        {"an alpha image with parameter sets in its data", grid([&](HeifRecipe& r) {
             r.items[4].data = NalUnits({sps, HevcSlice()});
         })},
        {"an alpha image coding more than it states", grid([](HeifRecipe& r) {
             r.associations[3].associations = {5, 3, 4};
         })},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(DecodeSizeOf(file, size));
        CHeifBoxInfo info;
        EXPECT_EQ(info.Analyze(file.data(), file.size()), 0);
        EXPECT_EQ(InnerJpeg(info), SmallJpeg());
    }

    // Data in another file or another item, by the location's own fields.
    const Bytes data = GridData(128, 64, 1, 2);
    for (uint16_t method : {0, 2}) {
        for (bool otherFile : {false, true}) {
            if (method == 0 && !otherFile)
                continue;
            Bytes iloc = Iloc({{1, 0, {{0, data.size()}}, method}}, {1});
            if (otherFile)
                iloc[iloc.size() - 11] = 1; // the data reference index's low byte
            const Bytes file =
                Concat({Ftyp("heic", {}),
                        Meta({Pitm(1), Iinf({Infe(1, "grid"), Infe(2, "hvc1")}), iloc, DimgIref({{1, {2}}}),
                              Iprp({Ispe(128, 64), HvcC({sps})}, Ipma({{1, {1}}, {2, {1, 2}}}))}),
                        MakeBox("mdat", data)});
            EXPECT_FALSE(DecodeSizeOf(file, size)) << method << otherFile;
        }
    }

    // A coded item whose extents name one unit again and again: counted while its data take no
    // more bytes than the file holds, however they lie.
    Bytes sei{39 << 1, 1, 5};
    sei.resize(64, 0x40);
    const Bytes filler = NalUnits({sei});
    const Bytes slice = NalUnits();
    const auto repeated = [&](size_t times) {
        const auto build = [&](uint64_t start) {
            IlocItem item{1, 0, std::vector<IlocExtent>(times, {start, filler.size()})};
            item.extents.push_back({start + filler.size(), slice.size()});
            return Concat({Ftyp("heic", {}),
                           Meta({Pitm(1), Iinf({Infe(1, "hvc1")}), Iloc({item}),
                                 Iprp({HvcC({sps}), Ispe(64, 64)}, Ipma({{1, {1, 2}}}))}),
                           MakeBox("mdat", Concat({filler, slice}))});
        };
        const Bytes probe = build(0);
        return build(probe.size() - filler.size() - slice.size());
    };
    ASSERT_TRUE(DecodeSizeOf(repeated(2), size));
    EXPECT_EQ(size.codedPixels, 64u * 64);
    const Bytes aliased = repeated(1000);
    ASSERT_GT(1000 * filler.size(), aliased.size());
    EXPECT_FALSE(DecodeSizeOf(aliased, size));
}

// Files libheif wrote: their decode sizes are those libheif decodes to.
TEST(PlrHeifBoxInfo, LibheifFilesDecodeToTheirDecodeSize) {
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        LibheifFile recipe;
        recipe.width = 192;
        recipe.height = 128;
        recipe.gridWrapper = grid;
        const Bytes file = WriteWithLibheif(recipe);
        DecodeSize size;
        ASSERT_TRUE(DecodeSizeOf(file, size));
        EXPECT_EQ(size.width, 192u);
        EXPECT_EQ(size.height, 128u);
        EXPECT_GE(size.largestSide, 192u);
    }
}

// Every truncation and every 16- or 32-bit number set to its extremes: codes only.
TEST(PlrHeifBoxInfo, MutatedFilesGiveCodesOnly) {
    // A coded image, and a grid of two coded tiles with its data in "idat".
    HeifRecipe grid;
    grid.items = {{1, "grid", "", GridData(128, 64, 1, 2), true, true},
                  {2, "hvc1", "", NalUnits()},
                  {3, "jpeg", "", SmallJpeg()}};
    grid.properties = {Ispe(128, 64), HvcC({HevcSps({64, 64, {{true, true}}, 1})}), Ispe(64, 64)};
    grid.associations = {{1, {1}}, {2, {2, 3}}};
    grid.iref = DimgIref({{1, {2, 2}}});
    std::vector<testsupport::Mutant> mutants;
    for (const Bytes& file :
         {BuildHeif(Recipe({Pixi({8, 8, 8}), Ispe(64, 32), Irot(1), Ispe(32, 64)})), BuildHeif(grid)}) {
        std::vector<rawgen::Field> fields;
        for (size_t pos = 0; pos + 4 <= file.size(); pos += 2) {
            fields.push_back({pos, 4, true, "u32 at " + std::to_string(pos)});
            fields.push_back({pos, 2, true, "u16 at " + std::to_string(pos)});
        }
        for (testsupport::Mutant& m : testsupport::Mutants(file, fields))
            mutants.push_back(std::move(m));
        for (testsupport::Mutant& m : testsupport::RandomFlips(file, 200, 3, 7))
            mutants.push_back(std::move(m));
    }
    testsupport::TempDir dir;
    for (const testsupport::Mutant& m : mutants) {
        SCOPED_TRACE(m.what);
        CHeifBoxInfo info;
        const int rc = info.Analyze(m.bytes.data(), m.bytes.size());
        EXPECT_TRUE(rc == 0 || rc == -4 || rc == -5 || rc == -1) << rc;
        if (rc == 0) {
            EXPECT_LE(info.m_innerJpegLength, m.bytes.size());
        }
        DecodeSize size;
        if (info.PrimaryDecodeSize(size)) {
            EXPECT_LE(size.largestPixels, uint64_t{UINT32_MAX} * UINT32_MAX);
        }
    }
    // Through files, a sample of them.
    for (size_t i = 0; i < mutants.size(); i += 13) {
        ASSERT_TRUE(testsupport::WriteFile(dir / "m.heic", mutants[i].bytes));
        CHeifBoxInfo info;
        const int rc = info.AnalyzeOnlyProperty((dir / "m.heic").c_str());
        EXPECT_TRUE(rc == 0 || rc == -2) << mutants[i].what;
        CHeifBoxInfo full;
        full.Analyze((dir / "m.heic").c_str());
    }
}

} // namespace

} // namespace heifboxinfo_test
