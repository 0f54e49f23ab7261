// The synthetic RAW generator: layout, sensor data, scenes, determinism, hostile variants and the
// command-line tool.
#include "elib_test_util.h"

#include <cstdlib>
#include <cstring>

#include "JpegFixture.h"
#include "TempDir.h"

namespace elib_rawgen_test {

using namespace elibtest;
using rawgen::ByteWriter;

namespace {

// Mean of the samples of one colour of the mosaic (0 red, 1 green, 2 blue), black removed.
double Mean(const rawgen::SensorData& s, int colour) {
    // Each row belongs to one Cfa value, so the row order must follow the enumerator values; the
    // column is the position in the 2 x 2 cell, counted row by row. Row 0 reads red, green, green,
    // blue: the sample at y = 1, x = 0 has column 2 and is green.
    static const int kCells[4][4] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
    double sum = 0;
    size_t n = 0;
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            if (kCells[int(s.cfa)][(y % 2) * 2 + x % 2] == colour) {
                sum += s.samples[size_t(y) * s.width + x] - s.blackLevel;
                ++n;
            }
        }
    }
    return sum / double(n);
}

} // namespace

// Compares the header's own fields with the layout the generator returns, then decodes the preview
// and reads its Exif with exiv2, so nothing here rests on the elib readers. Integers in the file
// header are big-endian.
TEST(RawGen, FileLayoutIsTheOneTheHeaderDescribes) {
    const rawgen::OrwFile f = SmallOrw([](rawgen::OrwRecipe& s) {
        s.width = 128;
        s.height = 96;
        s.headerCode = "ABCDEFGH";
    });
    const uint8_t* b = f.bytes.data();
    EXPECT_EQ(std::memcmp(b, "ORVANTISCCD-RAW", 15), 0);
    EXPECT_EQ(std::memcmp(b + 20, "ABCDEFGH", 8), 0);
    // The string runs to the first zero byte, so this also needs a terminator after the model. The
    // eight-character code before it ends exactly where the model starts: 20 + 8 = 28.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 28)), "OV-1");
    EXPECT_EQ(ByteWriter::Get32(b + 84, true), f.layout.jpegOffset);
    EXPECT_EQ(ByteWriter::Get32(b + 88, true), f.layout.jpegLength);
    EXPECT_EQ(ByteWriter::Get32(b + 92, true), f.layout.playOffset);
    EXPECT_EQ(ByteWriter::Get32(b + 96, true), f.layout.playLength);
    EXPECT_EQ(ByteWriter::Get32(b + 136, true), f.layout.sensorOffset);
    EXPECT_EQ(ByteWriter::Get32(b + 140, true), f.layout.sensorLength);
    EXPECT_LT(f.layout.playOffset, f.layout.jpegOffset);
    EXPECT_LE(f.layout.jpegOffset + f.layout.jpegLength, f.layout.sensorOffset);
    EXPECT_EQ(f.layout.sensorOffset % 16, 0u);
    // A section header of 64 bytes, then two bytes for each sample: 64 + 24576 = 24640. The size
    // check after it shows that nothing follows the sensor section.
    EXPECT_EQ(f.layout.sensorLength, 64u + 128 * 96 * 2);
    EXPECT_EQ(f.bytes.size(), f.layout.sensorOffset + f.layout.sensorLength);

    const Bytes jpeg = Slice(f.bytes, f.layout.jpegOffset, f.layout.jpegLength);
    EXPECT_EQ(jpeg[2], 0xFF);
    EXPECT_EQ(jpeg[3], 0xE1) << "the Exif APP1 comes first";
    int w = 0, h = 0;
    EXPECT_TRUE(testsupport::DecodesCleanly(jpeg, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // exifOffset counts from the start of the whole file, not of the JPEG. It names the TIFF
    // header, which is little-endian although the file header is big-endian.
    EXPECT_EQ(Slice(f.bytes, f.layout.exifOffset, 4), (Bytes{'I', 'I', 42, 0}));
    const Exiv2::ExifData d = Exiv2Read(jpeg);
    EXPECT_TRUE(Exiv2Messages().empty()) << Exiv2Messages().front();
    // exiv2 prints UNDEFINED bytes as decimal numbers; these are the characters 0230.
    EXPECT_EQ(Exiv2String(d, "Exif.Photo.ExifVersion"), "48 50 51 48");
    EXPECT_EQ(Exiv2String(d, "Exif.Image.Model"), "OV-1");
    EXPECT_NE(Exiv2String(d, "Exif.Photo.MakerNote"), "<absent>");
}

// Reads each file back twice: with the generator's own sensor reader and, for the bit depth, with
// elib through the playback section.
TEST(RawGen, SensorDataRoundTripsForEveryDepthAndArrangement) {
    for (uint16_t bits : {12, 14, 16}) {
        for (rawgen::Cfa cfa : {rawgen::Cfa::RGGB, rawgen::Cfa::BGGR, rawgen::Cfa::GRBG, rawgen::Cfa::GBRG}) {
            const rawgen::OrwFile f = SmallOrw([&](rawgen::OrwRecipe& s) {
                s.bitDepth = bits;
                s.cfa = cfa;
                s.scene = rawgen::Scene::Gradient;
            });
            const auto s = rawgen::ReadSensorData(f.bytes.data(), f.bytes.size());
            ASSERT_TRUE(s.has_value());
            EXPECT_EQ(s->width, 64u);
            EXPECT_EQ(s->height, 48u);
            EXPECT_EQ(s->bitDepth, bits);
            EXPECT_EQ(s->cfa, cfa);
            // 4095, 16383 and 65535 for the three depths. At 16 bits the shift gives 65536, which
            // no longer fits 16 bits until 1 is taken off.
            EXPECT_EQ(s->whiteLevel, (1u << bits) - 1);
            EXPECT_GT(s->blackLevel, 0);
            for (uint16_t v : s->samples) {
                ASSERT_LE(v, s->whiteLevel);
            }
            Work w;
            ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
            ELIB_RD_PLAY_PARA p{};
            // The offset is known only once ReadOrw has filled the work area. The size passed
            // below runs to the end of the file, so the end of the input is not the end of the
            // playback section.
            const uint64_t at = uint64_t(w.Stil().orw.playOffset);
            elibRdGetPlaybackParameter(f.bytes.data() + at, f.bytes.size() - at, &p);
            EXPECT_EQ(p.tag141[0], bits);
        }
    }
}

TEST(RawGen, ScenesShowInTheMosaic) {
    // A grey patch of the chart has equal linear channels: raw red and blue are weaker than green
    // by the as-shot multipliers.
    const rawgen::OrwFile greyFile = SmallOrw([](rawgen::OrwRecipe& s) {
        s.scene = rawgen::Scene::Image;
        s.source = rawgen::SourceImage{2, 2, Bytes(12, 160)};
    });
    const auto grey = rawgen::ReadSensorData(greyFile.bytes.data(), greyFile.bytes.size());
    ASSERT_TRUE(grey.has_value());
    const double g = Mean(*grey, 1);
    // A multiplier of 1024 stands for 1.0. With wbRed at 2048, say, raw red would average half of
    // green and the product would meet green again.
    EXPECT_NEAR(Mean(*grey, 0) * grey->wbRed / 1024.0, g, g * 0.02);
    EXPECT_NEAR(Mean(*grey, 2) * grey->wbBlue / 1024.0, g, g * 0.02);

    rawgen::SourceImage red{1, 1, {255, 0, 0}};
    const rawgen::OrwFile f = SmallOrw([&](rawgen::OrwRecipe& s) {
        s.scene = rawgen::Scene::Image;
        s.source = red;
    });
    const auto r = rawgen::ReadSensorData(f.bytes.data(), f.bytes.size());
    // The added 1 keeps the check meaningful when green averages zero: red must then still lie
    // more than one level above black.
    EXPECT_GT(Mean(*r, 0), 100 * Mean(*r, 1) + 1);

    const rawgen::OrwFile rampFile =
        SmallOrw([](rawgen::OrwRecipe& s) { s.scene = rawgen::Scene::Gradient; });
    const auto ramp = rawgen::ReadSensorData(rampFile.bytes.data(), rampFile.bytes.size());
    ASSERT_TRUE(ramp.has_value());
    // Both columns are even and the row is the same, so the two samples have the same colour and
    // differ only by the ramp, which rises from left to right.
    EXPECT_LT(ramp->samples[size_t(20) * ramp->width + 2], ramp->samples[size_t(20) * ramp->width + 60]);
}

// Two calls with seed 7 must agree byte for byte, so the noise may depend on nothing outside the
// recipe. Seed 8 then shows that the first check does not pass merely because the noise is
// constant.
TEST(RawGen, TheSameRecipeGivesTheSameBytesAndTheSeedChangesNoise) {
    const auto make = [](uint64_t seed) {
        return SmallOrw([seed](rawgen::OrwRecipe& s) {
                   s.scene = rawgen::Scene::Noise;
                   s.seed = seed;
               })
            .bytes;
    };
    EXPECT_EQ(make(7), make(7));
    EXPECT_NE(make(7), make(8));
}

TEST(RawGen, ShootingConditionsOrientationAndRatingReachTheReaders) {
    const rawgen::OrwFile f = SmallOrw([](rawgen::OrwRecipe& s) {
        s.orientation = 8;
        s.rating = -1;
        s.hdr = 0x80;
        s.captureTime = "2030:12:24 18:00:05";
        s.shooting.iso = 3200;
        s.shooting.exposureNum = 2;
        s.shooting.exposureDen = 1;
        s.shooting.fNumberNum = 110;
        s.shooting.focusAreas = {};
    });
    Work w;
    ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
    const _ELIB_RD_STIL_INFO& r = w.Stil();
    EXPECT_EQ(r.orientation, 8);
    EXPECT_EQ(r.maker.mk1431, -1) << "no rating tag";
    EXPECT_EQ(r.maker.mk1150, 0x80) << "the HDR mark";
    EXPECT_EQ(Text(r.exif.dateTimeOriginal), "2030:12:24 18:00:05");
    EXPECT_EQ(r.exif.isoSpeedRatings, 3200);
    EXPECT_EQ(r.exif.exposureTime.num, 2u);
    EXPECT_EQ(r.exif.fNumberX10, 110);
    EXPECT_EQ(r.maker.mk4180.count, 0u);
    // The APEX value of an exposure time is minus its base-2 logarithm: 2 s gives -1, held as -100
    // in hundredths.
    EXPECT_EQ(r.exif.shutterSpeedValue.num, -100) << "APEX of 2 s";
}

// The three hooks add tags to the maker, Exif and 0th IFDs, while tags they do not mention keep
// the recipe's values, as the checks on defaults show. The negative numbers check that signed
// types keep their sign.
TEST(RawGen, AnyTagOfAnyTypeCanBeAddedToTheMakerExifAnd0thIfd) {
    const rawgen::OrwFile f = SmallOrw([](rawgen::OrwRecipe& s) {
        s.shooting.adjustMaker = [](rawgen::Ifd& m) {
            m.SRational(0x144D, {{-15, 10}}).Long(0x100A, {5000, 6000}).SShort(0x1041, {-16});
        };
        s.shooting.adjustExif = [](rawgen::Ifd& e) { e.SRational(0x9405, {{7, 10}}); };
        s.shooting.adjustIfd0 = [](rawgen::Ifd& i) { i.Ascii(0x013B, "Artist Name"); };
    });
    Work w;
    ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
    const _ELIB_RD_STIL_INFO& r = w.Stil();
    EXPECT_EQ(r.maker.mk144D.num, -15);
    EXPECT_EQ(r.maker.mk100APresent, 1);
    EXPECT_EQ(r.maker.mk100A[1], 6000);
    EXPECT_EQ(r.maker.mk1041, -16);
    EXPECT_EQ(r.maker.mk1040, 0) << "the default";
    EXPECT_EQ(r.maker.mk1150, 0) << "a single shot by default";
    EXPECT_EQ(r.maker.mk1404.num, 230u) << "the lens range";
    EXPECT_EQ(r.maker.mk1407.den, 10u);
    EXPECT_EQ(r.exif.exif9405.num, 7);
    EXPECT_EQ(Text(r.exif.artist), "Artist Name");
}

// Each case sets one fault in an otherwise ordinary recipe and looks for its effect, either in the
// bytes of the file or in the answer of a reader.
TEST(RawGen, HostileOptionsBreakWhatTheyName) {
    struct Case {
        const char* what;
        std::function<void(rawgen::OrwRecipe&)> adjust;
        std::function<void(const rawgen::OrwFile&)> check;
    } cases[] = {
        {"truncate", [](rawgen::OrwRecipe& s) { s.faults.truncateAt = 300; },
         [](const rawgen::OrwFile& f) { EXPECT_EQ(f.bytes.size(), 300u); }},
        {"JPEG offset", [](rawgen::OrwRecipe& s) { s.faults.jpegOffset = 0xFFFFFFFF; },
         [](const rawgen::OrwFile& f) {
             EXPECT_EQ(ByteWriter::Get32(f.bytes.data() + 84, true), 0xFFFFFFFFu);
         }},
        {"sensor offset", [](rawgen::OrwRecipe& s) { s.faults.sensorOffset = 0x10; },
         [](const rawgen::OrwFile& f) {
             EXPECT_FALSE(rawgen::ReadSensorData(f.bytes.data(), f.bytes.size()));
         }},
        {"playback count", [](rawgen::OrwRecipe& s) { s.faults.playCount = 1000; },
         [](const rawgen::OrwFile& f) {
             EXPECT_EQ(ByteWriter::Get32(f.bytes.data() + f.layout.playOffset, true), 1000u);
         }},
        {"omitted playback tag", [](rawgen::OrwRecipe& s) { s.faults.omitPlayTags = {0x141}; },
         [](const rawgen::OrwFile& f) {
             // p starts as zeros and the file lacks the tag, so the 12 has to come from the parser
             // as its value for an absent tag.
             ELIB_RD_PLAY_PARA p{};
             elibRdGetPlaybackParameter(f.bytes.data() + f.layout.playOffset, f.layout.playLength, &p);
             EXPECT_EQ(p.tag141[0], 12);
         }},
        {"omitted maker tag", [](rawgen::OrwRecipe& s) { s.faults.omitMakerTags = {0x1448}; },
         [](const rawgen::OrwFile& f) {
             Work w;
             ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
             EXPECT_EQ(Text(w.Stil().maker.mk1448), "");
             EXPECT_EQ(Text(w.Stil().maker.mk1447), "OV1_0100");
         }},
        {"Exif count", [](rawgen::OrwRecipe& s) { s.faults.exifCount = 0x7FFFFFFF; },
         [](const rawgen::OrwFile& f) {
             Work w;
             EXPECT_EQ(ReadOrw(w, f.bytes), ELIB_NG);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(SmallOrw(c.adjust));
    }
}

TEST(RawGen, SensorReaderRefusesWhatDoesNotFit) {
    rawgen::OrwFile f = SmallOrw();
    const size_t s = f.layout.sensorOffset;
    // Patches a single 32-bit field in a copy, so each refusal has one cause and f stays whole for
    // the checks at the end. Fields of the sensor section are little-endian, those of the file
    // header big-endian.
    const auto refused = [&](size_t pos, uint32_t value, bool bigEndian) {
        Bytes b = f.bytes;
        ByteWriter::Put32(b.data() + pos, value, bigEndian);
        return !rawgen::ReadSensorData(b.data(), b.size()).has_value();
    };
    EXPECT_TRUE(refused(s + 12, 0xFFFFFFFF, false)) << "width";
    // With a width of 64, 64 x 0x80000001 x 2 bytes wraps to 128 in 32 bits and would seem to fit,
    // so the size must not be judged by a 32-bit product.
    EXPECT_TRUE(refused(s + 16, 0x80000001, false)) << "height";
    EXPECT_TRUE(refused(s + 36, 0xFFFFFFF0, false)) << "data offset";
    EXPECT_TRUE(refused(s + 40, 0xFFFFFFFF, false)) << "data length";
    EXPECT_TRUE(refused(140, 0xFFFFFFFF, true)) << "section length";
    EXPECT_TRUE(refused(s + 8, 2, false)) << "version";
    // The sensor section ends with the file, so one byte less already breaks its length.
    EXPECT_FALSE(rawgen::ReadSensorData(f.bytes.data(), f.bytes.size() - 1)) << "cut";
    EXPECT_FALSE(rawgen::ReadSensorData(nullptr, 100));
    // f itself was never patched; accepting it shows that the refusals above come from the changes
    // alone.
    EXPECT_TRUE(rawgen::ReadSensorData(f.bytes.data(), f.bytes.size()).has_value());
}

TEST(RawGen, CommandLineToolWritesTheFileAndItsPreview) {
    // The environment has to name the build directory; the assertion ends the test before a null
    // pointer reaches std::string.
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const std::string tool = std::string(build) + "/tools/bin/rawgen";
    testsupport::TempDir dir;
    const std::string orw = (dir / "IMG_0001.ORW").string();
    const std::string jpg = (dir / "IMG_0001.JPG").string();
    const std::string cmd =
        tool + " --width 80 --height 60 --bits 16 --scene noise --seed 3 --model 'OV 5'" +
        " --orientation 3 --rating 5 --hdr --sequence 17 --iso 640 --exposure 1/30 --preview " + jpg + " " +
        orw;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Bytes file = testsupport::ReadFile(orw);
    Work w;
    ASSERT_EQ(ReadOrw(w, file), ELIB_OK);
    EXPECT_EQ(Text(w.Stil().exif.model), "OV 5");
    EXPECT_EQ(w.Stil().orientation, 3);
    EXPECT_EQ(w.Stil().maker.mk1431, 5);
    EXPECT_EQ(w.Stil().maker.mk1438, 17) << "the shot's sequence number";
    EXPECT_EQ(w.Stil().maker.mk1150, 0x80) << "an HDR shot";
    EXPECT_EQ(w.Stil().exif.isoSpeedRatings, 640);
    EXPECT_EQ(w.Stil().exif.exposureTime.den, 30u);
    const auto s = rawgen::ReadSensorData(file.data(), file.size());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->width, 80u);
    EXPECT_EQ(s->bitDepth, 16);
    Work preview;
    EXPECT_EQ(ReadStill(preview, testsupport::ReadFile(jpg)), ELIB_OK);
    // Bad calls must end with a non-zero status: a depth of 13, no arguments at all, and a
    // sequence number above 65535, the largest 16-bit value.
    EXPECT_NE(std::system((tool + " --bits 13 " + orw + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " --sequence 70000 " + orw + " 2>/dev/null").c_str()), 0);
}

} // namespace elib_rawgen_test
