// Hostile input for the image-file service's byte editors: rating reads and writes, orientation
// rewrites and the crop over truncated and mutated files answer codes, never crash.
#include "HeifLibheif.h"
#include "Mutator.h"
#include "RawGen.h"
#include "XmpTestSupport.h"

namespace imagefiles_mutation_test {

using namespace imagetest;
using namespace xmptest;

namespace {

// The fields hold the places in the bytes that the mutator aims at; the list may be empty, as it
// is for the HEIF file.
struct Fixture {
    std::string name; // its extension names the kind
    Bytes bytes;
    std::vector<rawgen::Field> fields;
};

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> fixtures;
    const Bytes plain = Jpeg();
    fixtures.push_back({"plain.jpg", plain, rawgen::SegmentFields(plain)});
    // The two ratings disagree and one is negative, yet a read has to answer with a value from 0
    // to 5.
    const Bytes wrapped = Jpeg({rawgen::XmpSegment(Wrapped(
        Description("<xmp:Rating>-1</xmp:Rating><MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>"), 300))});
    fixtures.push_back({"wrapped.jpg", wrapped, rawgen::SegmentFields(wrapped)});
    const Bytes unwrapped = Jpeg({rawgen::XmpSegment(Unwrapped(Description("<xmp:Rating>2</xmp:Rating>")))});
    fixtures.push_back({"unwrapped.jpg", unwrapped, rawgen::SegmentFields(unwrapped)});
    // The small picture keeps the file short, and with it the time spent on its mutants.
    const rawgen::OrwFile orw = elibtest::SmallOrw([](rawgen::OrwRecipe& recipe) {
        recipe.width = 32;
        recipe.height = 24;
    });
    fixtures.push_back({"raw.orw", orw.bytes, orw.fields});
    const rawgen::Built tiff = elibtest::TiffWithJpegBuilt(false);
    fixtures.push_back({"developed.tif", tiff.bytes, tiff.fields});
    // The same TIFF in the other byte order, under the longer spelling of the extension, so both
    // orders and both spellings are covered.
    const rawgen::Built tiffBe = elibtest::TiffWithJpegBuilt(true);
    fixtures.push_back({"developed.tiff", tiffBe.bytes, tiffBe.fields});
    heiftest::LibheifFile heif;
    heif.width = 64;
    heif.height = 64;
    heif.orientation = heif_orientation_rotate_90_cw;
    heif.exif = {'E', 'x', 'i', 'f', 0, 0};
    // Tag 0x0112 is the orientation, here 1 for upright, and 0x0131 the software name. The
    // container itself carries a quarter turn, so the two places disagree about the rotation. The
    // TIFF block goes behind the six marker bytes set above.
    const Bytes exif = rawgen::BuildTiff(rawgen::Ifd().Short(0x0112, {1}).Ascii(0x0131, "OV-1"), false).bytes;
    heif.exif.insert(heif.exif.end(), exif.begin(), exif.end());
    heif.xmp = Wrapped(Description("<xmp:Rating>2</xmp:Rating>"), 200);
    fixtures.push_back({"developed.heic", heiftest::WriteWithLibheif(heif), {}});
    return fixtures;
}

std::vector<testsupport::Mutant> MutantsOf(const Fixture& fixture) {
    // The last argument grows with the file: 6000 bytes give 101. The added 1 keeps it above zero
    // for files under 60 bytes.
    auto mutants = testsupport::Mutants(fixture.bytes, fixture.fields, fixture.bytes.size() / 60 + 1);
    auto flips = testsupport::RandomFlips(fixture.bytes, 150, 3, 7);
    mutants.insert(mutants.end(), flips.begin(), flips.end());
    return mutants;
}

long FormatOf(const std::string& name) {
    if (name.ends_with(".jpg") || name.ends_with(".orw"))
        return CAMKIT_FORMAT_JPEG;
    if (name.ends_with(".heic"))
        return CAMKIT_FORMAT_HEIF;
    // Reached by .tif and .tiff. The comparison is case-sensitive, which suffices for the
    // lower-case names of the fixtures.
    return CAMKIT_FORMAT_TIFF;
}

class Hostile : public ImageService {};

} // namespace

TEST_F(Hostile, RatingsOverMutatedFilesAnswerCodes) {
    for (const Fixture& fixture : Fixtures()) {
        for (const testsupport::Mutant& mutant : MutantsOf(fixture)) {
            SCOPED_TRACE(fixture.name + ": " + mutant.what);
            Bytes input = mutant.bytes;
            // An empty vector may hand out a null pointer, and null data stands for file mode. One
            // zero byte keeps the call in buffer mode.
            if (input.empty())
                input.push_back(0);
            const Bytes before = input;
            unsigned char* data = input.data();
            unsigned long size = input.size();
            const RCNVResultCode result = images->WriteXmp(File(fixture.name).c_str(), 3, &data, &size);
            EXPECT_TRUE(result == RCNV_OK || result == RCNV_ERR_FILE_READ || result == RCNV_ERR_UNSUPPORTED)
                << std::hex << result;
            EXPECT_EQ(input, before) << "the caller's array is never changed";
            // The call may replace the pointer with an array of its own, which the caller then
            // frees with delete[]. If the pointer is unchanged, the memory still belongs to the
            // vector and must not be freed here.
            if (data != input.data())
                delete[] data;

            // The stream takes the mutant's own bytes and not the padded input, so an empty file
            // is read too.
            std::istringstream stream(std::string(mutant.bytes.begin(), mutant.bytes.end()));
            long rating = -1;
            const RCNVResultCode read =
                images->GetRating(&rating, stream, fixture.name.substr(fixture.name.rfind('.')));
            EXPECT_TRUE(read == RCNV_OK || read == RCNV_ERR_FILE_READ);
            // The rating started at -1, so this also proves that a failed read sets it.
            EXPECT_GE(rating, 0);
            EXPECT_LE(rating, 5);
        }
    }
    EXPECT_FALSE(fs::exists(File("plain.jpg"))) << "buffer mode writes no file";
}

TEST_F(Hostile, ARatingWrittenIntoAMutatedFileLeavesItWholeOrChanged) {
    // File mode over a sample of mutants: a refused write leaves the file byte-identical.
    for (const Fixture& fixture : Fixtures()) {
        const auto mutants = MutantsOf(fixture);
        // Every seventh mutant is taken, since each one costs a write and a read on disk.
        for (size_t i = 0; i < mutants.size(); i += 7) {
            SCOPED_TRACE(fixture.name + ": " + mutants[i].what);
            WriteBytes(File(fixture.name), mutants[i].bytes);
            const RCNVResultCode result = images->WriteXmp(File(fixture.name).c_str(), 4, nullptr, nullptr);
            if (result != RCNV_OK) {
                EXPECT_EQ(ReadBytes(File(fixture.name)), mutants[i].bytes);
            }
        }
        // Removing the fixture's own file makes the final check meaningful: whatever is left in
        // the folder then comes from a write.
        fs::remove(File(fixture.name));
    }
    EXPECT_TRUE(FolderEntries(folder.path).empty()) << "no temporary file stays";
}

TEST_F(Hostile, OrientationRewritesOverMutatedImagesAnswerCodes) {
    for (const Fixture& fixture : Fixtures()) {
        if (fixture.name.ends_with(".orw"))
            continue;
        for (const testsupport::Mutant& mutant : MutantsOf(fixture)) {
            SCOPED_TRACE(fixture.name + ": " + mutant.what);
            for (long absolute : {0L, 1L}) {
                // Each round starts from a fresh copy, because a successful rewrite may change the
                // bytes in place and would spoil the input for the second mode.
                Bytes image = mutant.bytes;
                if (image.empty())
                    image.push_back(0);
                const Bytes before = image;
                unsigned char* data = image.data();
                unsigned long size = image.size();
                // The rotation argument goes with the mode: 2 when the flag is 0, and 1 when it is
                // set.
                const RCNVResultCode result = images->ChangeExifImageRotation(
                    &data, &size, absolute ? 1 : 2, FormatOf(fixture.name), absolute);
                EXPECT_TRUE(result == RCNV_OK || result == RCNV_ERR_UNKNOWN) << std::hex << result;
                if (result != RCNV_OK) {
                    EXPECT_EQ(image, before) << "a refused rewrite changes nothing";
                }
            }
        }
    }
}

TEST_F(Hostile, CropsOfMutatedSourcesAnswerCodes) {
    const Bytes source = elibtest::PreviewJpeg(6);
    // The cropped picture and the thumbnail stay intact, and 16 x 16 matches the size passed
    // below, so only the mutated source can cause a refusal.
    const Bytes cropped = testsupport::EncodeJpeg({.width = 16, .height = 16});
    const Bytes thumbnail = testsupport::EncodeJpeg({.width = 8, .height = 8});
    auto mutants = testsupport::Mutants(source, rawgen::SegmentFields(source), source.size() / 40 + 1);
    const auto flips = testsupport::RandomFlips(source, 120, 3, 11);
    mutants.insert(mutants.end(), flips.begin(), flips.end());
    for (const testsupport::Mutant& mutant : mutants) {
        SCOPED_TRACE(mutant.what);
        // The same output name is used throughout, so after a first success the later calls meet
        // an existing file.
        const RCNVResultCode result = images->JfifToExif(File("crop.jpg").c_str(), mutant.bytes, cropped,
                                                         thumbnail, thumbnail, 16, 16, "Peloria");
        EXPECT_TRUE(result == RCNV_OK || result == RCNV_ERR_FILE_READ || result == RCNV_ERR_UNKNOWN)
            << std::hex << result;
    }
}

} // namespace imagefiles_mutation_test
