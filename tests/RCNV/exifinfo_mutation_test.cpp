// Hostile files through the shooting-condition and display-block reads: truncated files, trusted
// numbers set to extremes and random byte flips return a result code, never a crash or a sanitizer
// report, and a successful read gives terminated texts and bounded lists.
#include "ImageClassTestUtil.h"

#include "../support/HeifLibheif.h"
#include "Mutator.h"

#include <cstring>

namespace exifinfo_mutation_test {

using namespace imagetest;

namespace {

// Any other code counts as a failure, so a new result code has to be added here before the reads
// may return it for a damaged file.
bool IsKnownResult(RCNVResultCode result) {
    return result == RCNV_OK || result == RCNV_ERR_PARAM || result == RCNV_ERR_FILE_OPEN ||
           result == RCNV_ERR_FILE_READ;
}

// Taking the array by reference gives its size N, so the search stays inside the field even when
// it holds no zero.
template <size_t N> bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

class HostileFiles : public ImageClassTest {
protected:
    // Both reads work on the same cond, one after the other. ASSERT leaves only this method, so a
    // test's next Check call still runs after a failure.
    void Check(const std::string& name, const std::vector<testsupport::Mutant>& mutants) {
        for (const testsupport::Mutant& mutant : mutants) {
            const std::string path = Write(name, mutant.bytes);
            ImageClass::Exif_ShootCond cond;
            const RCNVResultCode first = Service().GetExifShootingCondition(&cond, path.c_str());
            ASSERT_TRUE(IsKnownResult(first)) << name << ": " << mutant.what << " -> " << first;
            const RCNVResultCode second = Service().GetExifInformation(&cond, path.c_str());
            ASSERT_TRUE(IsKnownResult(second)) << name << ": " << mutant.what << " -> " << second;
            // The contents are checked only when the second read succeeds; for a refusal a known
            // code is enough.
            if (second == RCNV_OK) {
                const _RCNV_EXIF_INFO& b = cond.tExifInfo;
                ASSERT_TRUE(Terminated(b.strImageSize) && Terminated(b.strCamera) && Terminated(b.strLens) &&
                            Terminated(b.strCopyrightEditor) && Terminated(b.strUserComment))
                    << mutant.what;
                // 10 and 16 are the lengths of the block's two lists. A larger count would send a
                // reader of the list past its end.
                ASSERT_LE(long(b.lFocusAreaCount), 10) << mutant.what;
                ASSERT_LE(long(b.lMakerListCount), 16) << mutant.what;
                ASSERT_GE(cond.lMakerRating, 0) << mutant.what;
                ASSERT_LE(cond.lMakerRating, 5) << mutant.what;
            }
        }
    }
};

} // namespace

TEST_F(HostileFiles, GeneratedOrw) {
    const rawgen::OrwFile file = rawgen::GenerateOrw(rawgen::OrwRecipe{});
    // The first run aims at the number fields that the generator reports, the second flips bytes
    // without regard to them.
    Check("hostile.orw", testsupport::Mutants(file.bytes, file.fields, 61));
    Check("hostile.orw", testsupport::RandomFlips(file.bytes, 150, 4, 7));
}

TEST_F(HostileFiles, CameraJpeg) {
    rawgen::OrwRecipe recipe;
    recipe.bigEndianExif = true;
    const Bytes jpeg = rawgen::PreviewJpeg(recipe);
    Check("hostile.jpg", testsupport::Mutants(jpeg, rawgen::SegmentFields(jpeg), 13));
    Check("hostile.jpg", testsupport::RandomFlips(jpeg, 200, 3, 11));
}

TEST_F(HostileFiles, HeifWithExif) {
    heiftest::LibheifFile recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.orientation = heif_orientation_rotate_270_cw;
    Ifd exif;
    exif.Ascii(0x9003, "2023:05:01 10:20:30").Long(0xA002, {64}).Long(0xA003, {64});
    Ifd maker;
    // The count in 0x1427 agrees with the three values in 0x1428, so the undamaged file has a
    // valid list to start from.
    maker.Short(0x4180, {1, 11, 14}).Short(0x1427, {3}).Short(0x1428, {1, 2, 3});
    exif.MakerNote(maker);
    recipe.exif = HeifExifBlock(CameraIfd0("ORVANTIS", "OV-1", exif));
    const Bytes heif = heiftest::WriteWithLibheif(recipe);
    Check("hostile.heic", testsupport::Mutants(heif, {}, 7));
    Check("hostile.heic", testsupport::RandomFlips(heif, 300, 2, 5));
}

} // namespace exifinfo_mutation_test
