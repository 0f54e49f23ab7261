// Inspecting image files for the browser against generated files, with and without the simulated
// camera: the support code, the attached profile, the per-file record and its text fields, the
// failures, and the formatted Exif block.
#include "CameraLibraryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "JpegFixture.h"
#include "ProfileTestSupport.h"
#include "RawGen.h"
#include "XmpTestSupport.h"

namespace inspect_test {

using namespace rcnvtest;
using profiletest::Defaults;
using profiletest::SetText;

namespace {

// Marker preset in each long output before a call. 0x5A5A is 23130, far from the small codes
// expected below, so a test can tell an output that was not written from one that was written as
// 0.
constexpr long kUntouched = 0x5A5A;

// The code goes into both the condition code and the compatibility code, while model and software
// stay PX10. CameraRecipe("PX20_0100") therefore differs from the default in its codes alone. The
// rating 3 and the sequence number 17 are what the tests expect back as OVRating and SeqNo.
rawgen::OrwRecipe CameraRecipe(const std::string& code = "PX10_0100") {
    rawgen::OrwRecipe recipe;
    recipe.model = "PX10";
    recipe.software = "Digital Camera PX10 Ver1.2";
    recipe.conditionCode = code;
    recipe.compatibilityCode = code;
    recipe.rating = 3;
    recipe.shooting.makerShorts[0x1438] = 17; // the sequence number
    return recipe;
}

// Holds the outputs of one call, all preset to recognisable values. A test that reuses an object
// sees what the previous call left, so checks for untouched values need a fresh one.
struct Outputs {
    long support = kUntouched;
    long attached = kUntouched;
    char orgName[1024];
    long angle = kUntouched;
    long fileError = kUntouched;
    _RCNV_OBJECT_INFO info;
    long reserved2 = kUntouched;
    long reserved3 = kUntouched;
    Outputs() {
        // The buffer reads as the text "oooooooo" when it is not written, which the exit log line
        // prints. The bytes behind the terminator stay 'o' as well, so a write beyond the 512th
        // byte can be seen.
        std::memset(orgName, 'o', sizeof orgName);
        orgName[8] = '\0';
        // A non-zero fill shows whether the call clears the record: text fields expected to be
        // empty, or to end in zeros, would otherwise hold 0x5A bytes.
        std::memset(&info, 0x5A, sizeof info);
    }
};

// Reads a fixed-width text field. strnlen stops at the width, so a field without a terminator
// yields its full width instead of a read past its end; pass the sizeof of that same field.
std::string Field(const char* text, size_t width) {
    return std::string(text, strnlen(text, width));
}

// Each test starts with the camera opened, and so expects support codes 0 or 1 until it calls
// RCNV_Close itself.
class Inspection : public CameraLibrary {
protected:
    void SetUp() override {
        // The base fixture has to be set up before the camera is opened. A fatal failure in SetUp
        // keeps the test body from running, so the tests can rely on the connection.
        CameraLibrary::SetUp();
        ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    }
    // Images and their attached profiles share this directory, because a profile is looked up
    // beside its image.
    TempDir images;

    // Building the string from iterators keeps zero bytes, which a conversion from a C string
    // would cut at.
    std::string Image(const std::string& name, const rawgen::Bytes& bytes) {
        const fs::path path = images.path / name;
        WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }
    std::string Orw(const std::string& name, const rawgen::OrwRecipe& recipe = CameraRecipe()) {
        return Image(name, rawgen::GenerateOrw(recipe).bytes);
    }

    // Hands over each member of the output object and returns the result code, so a test can check
    // the code and the outputs apart.
    long Inspect(const std::string& path, Outputs& out) {
        return RCNV_Inspect(path.c_str(), &out.support, &out.attached, out.orgName, &out.angle,
                            &out.fileError, &out.info, &out.reserved2, &out.reserved3);
    }

    // The modification time as the record shows it.
    static std::string ModDate(const std::string& path) {
        // Reads the time from the file itself, so the file must exist and must not be rewritten
        // between the inspection and this call.
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0);
        struct tm local {};
        // The record shows local time, not UTC, so the expectation has to be converted in the same
        // way.
        localtime_r(&status.st_mtime, &local);
        char text[32];
        // The text takes 19 characters, as in "2024/05/01 10:20:30", which leaves room in the 32
        // bytes.
        strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
        return text;
    }
};

} // namespace

// Follows one image without a profile through every output. The record and the support code are
// filled, the attached flag is set to 0, and the outputs that a profile would supply keep their
// presets.
TEST_F(Inspection, ACameraRawFileOfTheConnectedLine) {
    const std::string path = Orw("P1010001.ORW");
    Outputs out;
    ASSERT_EQ(Inspect(path, out), RCNV_OK);
    EXPECT_EQ(out.support, 1);
    EXPECT_EQ(out.attached, 0);
    EXPECT_EQ(out.angle, kUntouched) << "without a profile the caller's values stay";
    EXPECT_EQ(out.fileError, kUntouched);
    EXPECT_EQ(out.orgName[0], 'o');
    EXPECT_EQ(out.reserved2, kUntouched);
    EXPECT_EQ(out.reserved3, kUntouched);

    const _RCNV_OBJECT_INFO& info = out.info;
    // The braces copy the field into a long and refuse to compile if its type could hold values
    // that a long cannot.
    EXPECT_EQ(long{info.SeqNo}, 17);
    EXPECT_EQ(long{info.size}, static_cast<long>(fs::file_size(path)));
    EXPECT_EQ(Field(info.FileName, sizeof info.FileName), "P1010001.ORW");
    EXPECT_EQ(Field(info.FilePath, sizeof info.FilePath), path);
    // The software text is "Digital Camera PX10 Ver1.2"; the record drops the leading "Digital
    // Camera " and keeps the rest.
    EXPECT_EQ(Field(info.CamVer, sizeof info.CamVer), "PX10 Ver1.2");
    EXPECT_EQ(Field(info.CapDate, sizeof info.CapDate), "2024/05/01 10:20:30.12");
    EXPECT_EQ(Field(info.ModDate, sizeof info.ModDate), ModDate(path));
    EXPECT_EQ(long{info.Rating}, -1) << "rated by the camera, not yet in the file";
    EXPECT_EQ(long{info.OVRating}, 3);
    EXPECT_EQ(long{info.FileType}, 1);
    EXPECT_EQ(long{info.MultiFrameType}, 0);
    EXPECT_EQ(long{info.MultiFrameInfo1}, 0);
    EXPECT_EQ(long{info.MultiFrameInfo2}, 0);
    // Everything behind each text is zero.
    EXPECT_EQ(info.FileName[sizeof info.FileName - 1], 0);
    EXPECT_EQ(info.ModDate[sizeof info.ModDate - 1], 0);

    EXPECT_TRUE(folder.Logged("Inspect-->,Custom profile(VQ1) does not exist, pFilepath=" + path));
    EXPECT_TRUE(folder.Logged("Inspect-->,RCNV_OBJECT_INFO SeqNo=17, size=" + std::to_string(info.size) +
                              ", CamVer=PX10 Ver1.2, CapDate=2024/05/01 10:20:30.12, ModDate=" +
                              ModDate(path) + ", Rating=-1, OVRating=3, FileType=1, MultiFrameType=0"));
    // The exit line prints the result as eight hex digits with an "h", the longs in decimal and
    // the pointers as decimal addresses. The expected text therefore has to be built from the
    // addresses of this very object.
    EXPECT_TRUE(folder.Logged(
        "<-- Inspect(), result=00000000h, pFilepath=" + path +
        ", plSupportCode=1, plExistAttachedFile=0, plOrgFileName=" + std::string(out.orgName) +
        ", plAngle=" + std::to_string(kUntouched) + ", plFileerror=" + std::to_string(kUntouched) +
        ", pObjectInfo=" + std::to_string(reinterpret_cast<long>(&out.info)) +
        ", plReserved2=" + std::to_string(reinterpret_cast<long>(&out.reserved2)) +
        ", plReserved3=" + std::to_string(reinterpret_cast<long>(&out.reserved3))));
}

// Inspects the same seven files twice, first with the camera open and then after closing it, so a
// changed answer can come from the connection alone.
TEST_F(Inspection, TheSupportCodeFollowsTheCameraAndTheFilesLine) {
    rawgen::OrwRecipe newer = CameraRecipe("PX10_0200");
    rawgen::OrwRecipe other = CameraRecipe("PX20_0100");
    rawgen::OrwRecipe noSequence = CameraRecipe();
    // The entry is removed rather than set to 0, so the file carries no sequence number at all.
    noSequence.shooting.makerShorts.erase(0x1438);
    rawgen::OrwRecipe otherModel = noSequence;
    // Copied from the recipe without a sequence number and still carrying the PX10_0100 codes. It
    // differs from noseq.jpg in the model alone, so that must be what turns the answer from 1 to
    // 0.
    otherModel.model = "PX 20";
    const std::string files[] = {
        Orw("own.ORW"),
        Orw("newer.ORW", newer),
        Orw("other.ORW", other),
        Orw("noseq.ORW", noSequence),
        Image("own.JPG", rawgen::PreviewJpeg(CameraRecipe())),
        Image("noseq.jpg", rawgen::PreviewJpeg(noSequence)),
        Image("othermodel.jpeg", rawgen::PreviewJpeg(otherModel)),
    };
    // One entry per file, in the same order. The ORW needs the matching code and a sequence
    // number: own.ORW gives 1, while a newer code, another line or a missing number gives 0. A
    // JPEG is accepted without the number, so noseq.jpg gives 1, and is refused for another model.
    const long withCamera[] = {1, 0, 0, 0, 1, 1, 0};
    for (size_t i = 0; i < std::size(files); ++i) {
        Outputs out;
        ASSERT_EQ(Inspect(files[i], out), RCNV_OK) << files[i];
        EXPECT_EQ(out.support, withCamera[i]) << files[i];
    }
    // With no camera left to compare with, the answer becomes 2 for all seven files, those that
    // gave 0 as well as those that gave 1.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    for (const std::string& file : files) {
        Outputs out;
        ASSERT_EQ(Inspect(file, out), RCNV_OK) << file;
        EXPECT_EQ(out.support, 2) << file;
    }
}

// Missing Exif data is no error. The call succeeds, the fields that come from Exif are zero or
// empty, and name, size, date and type come from the file and its path.
TEST_F(Inspection, AFileWithoutExifIsInspectedFromTheFileSystem) {
    const rawgen::Bytes plain = testsupport::EncodeJpeg();
    const std::string path = Image("plain.jpg", plain);
    Outputs out;
    ASSERT_EQ(Inspect(path, out), RCNV_OK);
    EXPECT_EQ(out.support, 0);
    EXPECT_EQ(long{out.info.SeqNo}, 0);
    EXPECT_EQ(Field(out.info.CamVer, sizeof out.info.CamVer), "");
    EXPECT_EQ(Field(out.info.CapDate, sizeof out.info.CapDate), "");
    EXPECT_EQ(long{out.info.size}, static_cast<long>(plain.size()));
    EXPECT_EQ(Field(out.info.ModDate, sizeof out.info.ModDate), ModDate(path));
    EXPECT_EQ(Field(out.info.FileName, sizeof out.info.FileName), "plain.jpg");
    EXPECT_EQ(long{out.info.FileType}, 7);
    // With no packet and no camera rating the field is 0. The rated shot in the first test gives
    // -1 instead.
    EXPECT_EQ(long{out.info.Rating}, 0);
}

TEST_F(Inspection, TheExitLineShowsAnUntouchedNameBufferOnlyUpToItsWidth) {
    const std::string path = Image("plain.jpg", testsupport::EncodeJpeg());
    Outputs out;
    // No profile: the name buffer stays as passed, here 512 bytes without a terminator (the
    // sanitizer sees a read past it).
    std::vector<char> name(512, 'n');
    // Called directly because the Inspect helper would pass the terminated buffer of the output
    // object.
    ASSERT_EQ(RCNV_Inspect(path.c_str(), &out.support, &out.attached, name.data(), &out.angle, &out.fileError,
                           &out.info, &out.reserved2, &out.reserved3),
              RCNV_OK);
    // Of the 512 bytes, 511 appear in the log, which leaves one place for a terminator in a copy
    // of the same width.
    EXPECT_TRUE(LoggedSomewhere("plOrgFileName=" + std::string(511, 'n') + ", plAngle="));
}

// The path is never created. Path and name are still filled in, since they need no access to the
// file, while size, type and support code are 0.
TEST_F(Inspection, AnUnreadableFileAnswersTheReadersErrorWithItsName) {
    const std::string path = (images.path / "gone.ORW").string();
    Outputs out;
    EXPECT_EQ(Inspect(path, out), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(out.support, 0);
    EXPECT_EQ(Field(out.info.FilePath, sizeof out.info.FilePath), path);
    EXPECT_EQ(Field(out.info.FileName, sizeof out.info.FileName), "gone.ORW");
    EXPECT_EQ(long{out.info.size}, 0);
    EXPECT_EQ(long{out.info.FileType}, 0);
    EXPECT_TRUE(folder.Logged("Inspect-->,ImageClass:GetExifShootingCondition error, result=00091001h"));

    // This file does not exist either, yet the answer is another error: a name without an
    // extension is refused as unknown before its absence is reported.
    EXPECT_EQ(Inspect((images.path / "noextension").string(), out), RCNV_ERR_UNKNOWN);
}

TEST_F(Inspection, TheAttachedProfileGivesTheAngleTheErrorAndTheSourceName) {
    const std::string path = Orw("P1.ORW");
    RCNV_RAWSettings profile = Defaults();
    // The angle is a code, not degrees; the rotation table, for instance, gives "270" the value 4.
    // Inspection passes the code on as stored.
    profile.lRotationAngle = 3;
    profile.lFileerror = 1;
    SetText(profile.strSourceFilename, "ORIGINAL.ORW");
    // The older name of the attached profile moves to the current one.
    ASSERT_EQ(RAWSettingsClass::GetInstance()->SaveProfile(profile, "", path + ".VQ1", "PX10", ""), RCNV_OK);
    Outputs out;
    ASSERT_EQ(Inspect(path, out), RCNV_OK);
    EXPECT_EQ(out.attached, 1);
    EXPECT_EQ(out.angle, 3);
    EXPECT_EQ(out.fileError, 1);
    EXPECT_STREQ(out.orgName, "ORIGINAL.ORW");
    // The older name appends to the whole file name, P1.ORW.VQ1, while the current one replaces
    // the extension, P1.VQ2. Inspection renames the file as a side effect, so the old name must be
    // gone afterwards.
    EXPECT_TRUE(fs::exists(images.path / "P1.VQ2"));
    EXPECT_FALSE(fs::exists(path + ".VQ1"));
    EXPECT_TRUE(folder.Logged("Inspect-->,Custom profile(VQ1) read OK, pFilepath=" + path));

    // The longest source name a profile holds fits the caller's buffer.
    SetText(profile.strSourceFilename, std::string(600, 'n'));
    // Saved straight under the current name this time, replacing the profile that the first
    // inspection moved there.
    ASSERT_EQ(RAWSettingsClass::GetInstance()->SaveProfile(profile, "", (images.path / "P1.VQ2").string(),
                                                           "PX10", ""),
              RCNV_OK);
    Outputs longName;
    ASSERT_EQ(Inspect(path, longName), RCNV_OK);
    // Of the 600 characters, 511 come back: 512 bytes with the terminator. A caller's buffer
    // therefore needs at least 512 bytes.
    EXPECT_EQ(std::string(longName.orgName), std::string(511, 'n'));
    EXPECT_EQ(longName.orgName[512], 'o') << "nothing is written past 512 bytes";

    WriteText(images.path / "P1.VQ2", "damaged");
    Outputs damaged;
    // A damaged profile changes the result code but does not stop the inspection. The profile
    // outputs stay as if there were none, and the support code is filled.
    ASSERT_EQ(Inspect(path, damaged), RCNV_ERR_PROFILE);
    EXPECT_EQ(damaged.attached, 0);
    EXPECT_EQ(damaged.angle, kUntouched);
    EXPECT_EQ(damaged.support, 1) << "the outputs are filled all the same";
    // The log text says VQ1 although the file read here is P1.VQ2, so the expected message must
    // keep that wording.
    EXPECT_TRUE(folder.Logged("Inspect-->,Custom profile(VQ1) cannot be read, pFilepath=" + path));
}

// Only a profile that is not there reads as none; anything else at its path that cannot be read
// is told apart, with the image's outputs filled as ever.
TEST_F(Inspection, AProfileThatCannotBeReadIsToldApartFromNone) {
    const std::string path = Orw("P2.ORW");
    const fs::path profile = images.path / "P2.VQ2";
    RCNV_RAWSettings record = Defaults();
    record.lExposureBias = -30;
    ASSERT_EQ(RAWSettingsClass::GetInstance()->SaveProfile(record, "", profile.string(), "PX10", ""),
              RCNV_OK);
    // The valid text is kept for two uses: the unreadable variants are derived from it, and it is
    // written back for the permission check at the end.
    const std::string whole = ReadText(profile);

    fs::remove(profile);
    Outputs none;
    ASSERT_EQ(Inspect(path, none), RCNV_OK) << "nothing beside the image";
    EXPECT_EQ(none.attached, 0);

    for (const auto& c : profiletest::UnreadableProfiles(whole, profile)) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing at the path. remove_all also clears a directory with
        // contents, which remove refuses, and accepts a path that does not exist.
        fs::remove_all(profile);
        c.make();
        Outputs out;
        EXPECT_EQ(Inspect(path, out), RCNV_ERR_PROFILE);
        EXPECT_EQ(out.support, 1);
        EXPECT_EQ(out.attached, 0);
        EXPECT_EQ(Field(out.info.FileName, sizeof out.info.FileName), "P2.ORW");
        EXPECT_EQ(long{out.info.FileType}, 1);
    }

    fs::remove_all(profile);
    // The content is valid again, so the missing permission is the one thing left that can make
    // the read fail. It must be written before the permissions are taken away.
    WriteText(profile, whole);
    fs::permissions(profile, fs::perms::none);
    // The unprivileged run must be able to reach the image through this directory; otherwise the
    // image would fail to open and the profile would never be the cause.
    fs::permissions(images.path, fs::perms::all);
    // Permission bits do not stop a superuser, so the check has to run without those rights. Its
    // conditions are folded into one bool, which is the result that is tested.
    EXPECT_TRUE(imagetest::RunUnprivileged([&] {
        Outputs out;
        return Inspect(path, out) == RCNV_ERR_PROFILE && out.support == 1 && out.attached == 0;
    })) << "a file that may not be read";
}

TEST_F(Inspection, HdrAndMultiFrameShots) {
    rawgen::OrwRecipe hdr = CameraRecipe();
    hdr.hdr = 0x80;
    // One object serves three calls, so each has to write the multi-frame type anew: it goes from
    // 1 to 0 to 2.
    Outputs out;
    ASSERT_EQ(Inspect(Orw("hdr.ORW", hdr), out), RCNV_OK);
    EXPECT_EQ(long{out.info.MultiFrameType}, 1);
    ASSERT_EQ(Inspect(Image("hdr.jpg", rawgen::PreviewJpeg(hdr)), out), RCNV_OK);
    EXPECT_EQ(long{out.info.MultiFrameType}, 0) << "only an ORW file is an HDR set";

    // The copy keeps the HDR mark, yet the expected type is 2 and not 1: the group values take
    // precedence over HDR.
    rawgen::OrwRecipe group = hdr;
    group.shooting.makerShorts[0x1100] = 6;
    // The values of 0x1101 and 0x1105 come back as MultiFrameInfo1 and MultiFrameInfo2, here 2 and
    // 5.
    group.shooting.makerShorts[0x1101] = 2;
    group.shooting.makerShorts[0x1105] = 5;
    ASSERT_EQ(Inspect(Orw("group.ORW", group), out), RCNV_OK);
    EXPECT_EQ(long{out.info.MultiFrameType}, 2);
    EXPECT_EQ(long{out.info.MultiFrameInfo1}, 2);
    EXPECT_EQ(long{out.info.MultiFrameInfo2}, 5);
}

// Calls the builders directly with a hand-made condition, so types, versions and cut texts can be
// tested without generating an image for each.
TEST_F(Inspection, TheRecordBuilders) {
    RCNVClass& core = *RCNVClass::GetInstance();
    ImageClass::Exif_ShootCond condition;
    condition.usImageSequenceNo = 9;
    condition.strDateTimeOriginal = "2023:01:02 03:04:05";
    condition.strMake = "ORVANTIS CORP";
    // Two blanks follow "Digital Camera" and one stands inside the model. The expected "PX 10
    // Ver2.0" shows that leading blanks go and inner ones stay.
    condition.strSoftware = "Digital Camera  PX 10 Ver2.0";
    // The type follows the extension in either case, and for TIFF the bit depth as well: 16 bits
    // give 11, while 8 bits or an unknown depth of 0 give 9. An extension outside the list, such
    // as png, gives 0.
    const struct {
        const char* path;
        long bits;
        long type;
    } types[] = {{"a.orw", 0, 1}, {"a.jpg", 0, 7},  {"a.JPEG", 0, 7},  {"a.tif", 8, 9},   {"a.TIFF", 16, 11},
                 {"a.tif", 0, 9}, {"a.hif", 0, 18}, {"a.heif", 0, 18}, {"a.HEIC", 0, 18}, {"a.png", 0, 0}};
    for (const auto& t : types) {
        condition.lBitsPerSample = t.bits;
        _RCNV_OBJECT_INFO info;
        // The builder leaves a field alone when it has nothing to put there, as the size check
        // further down shows, so the record is cleared here first.
        std::memset(&info, 0, sizeof info);
        core.GetImageInspect(condition, t.path, info);
        EXPECT_EQ(long{info.FileType}, t.type) << t.path << " " << t.bits;
        EXPECT_EQ(long{info.SeqNo}, 9);
        EXPECT_EQ(Field(info.CamVer, sizeof info.CamVer), "PX 10 Ver2.0");
        EXPECT_EQ(Field(info.CapDate, sizeof info.CapDate), "2023/01/02 03:04:05");
    }

    // A version needs ORVANTIS in capitals in the make and "Digital Camera" with further text in
    // the software. If either is missing, the result is an empty string.
    const struct {
        const char* make;
        const char* software;
        const char* camVer;
    } versions[] = {
        {"ORVANTIS", "Digital Camera PX10 Ver1.0", "PX10 Ver1.0"},
        {"ORVANTIS", "Digital Camera", ""},
        {"ORVANTIS", "Editor 2.0", ""},
        {"OTHER MAKER", "Digital Camera PX10 Ver1.0", ""},
        {"orvantis", "Digital Camera PX10 Ver1.0", ""},
    };
    for (const auto& v : versions) {
        condition.strMake = v.make;
        condition.strSoftware = v.software;
        EXPECT_EQ(RCNVClass::GetImageInfo(condition), v.camVer) << v.make << " / " << v.software;
    }

    // Texts that do not fit their fields are cut and terminated.
    condition.strMake = "ORVANTIS";
    condition.strSoftware = "Digital Camera " + std::string(300, 'v');
    condition.strDateTimeOriginal = std::string(40, '2');
    _RCNV_OBJECT_INFO info;
    std::memset(&info, 0x5A, sizeof info);
    // The path has 2406 characters. Its first 2047 end among the 'd's, yet the file name field
    // holds 'f's, so the name must be taken from the full path and not from the shortened field.
    const std::string longPath = "/" + std::string(2100, 'd') + "/" + std::string(300, 'f') + ".jpg";
    core.GetImageInspect(condition, longPath, info);
    EXPECT_EQ(Field(info.CamVer, sizeof info.CamVer), std::string(127, 'v'));
    EXPECT_EQ(Field(info.FilePath, sizeof info.FilePath).size(), 2047u);
    EXPECT_EQ(Field(info.FileName, sizeof info.FileName), std::string(255, 'f'));
    // Positions 4 and 7 become slashes whatever stood there. The result has 8 + 14 = 22
    // characters, the length of a full date with hundredths such as "2024/05/01 10:20:30.12".
    EXPECT_EQ(Field(info.CapDate, sizeof info.CapDate), "2222/22/" + std::string(14, '2'));
    EXPECT_EQ(long{info.size}, 0x5A5A5A5A5A5A5A5A) << "a file that is not there has no size to give";

    // A sequence number without the texts that make it a camera's shot.
    condition.strSoftware.clear();
    std::memset(&info, 0, sizeof info);
    core.GetImageInspect(condition, "a.jpg", info);
    // The condition still holds the sequence number 9; it is withheld because the software text is
    // now empty.
    EXPECT_EQ(long{info.SeqNo}, 0);
    EXPECT_EQ(Field(info.CamVer, sizeof info.CamVer), "");
}

// Passes one null pointer at a time. The path "/a.ORW" need not exist, since the arguments are
// checked before any file is opened.
TEST_F(Inspection, NullArgumentsAreRefused) {
    Outputs o;
    const char* p = "/a.ORW";
    EXPECT_EQ(RCNV_Inspect(nullptr, &o.support, &o.attached, o.orgName, &o.angle, &o.fileError, &o.info,
                           &o.reserved2, &o.reserved3),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_Inspect(p, &o.support, &o.attached, nullptr, &o.angle, &o.fileError, &o.info, &o.reserved2,
                           &o.reserved3),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_Inspect(p, &o.support, &o.attached, o.orgName, &o.angle, &o.fileError, nullptr,
                           &o.reserved2, &o.reserved3),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_Inspect(p, &o.support, &o.attached, o.orgName, &o.angle, &o.fileError, &o.info,
                           &o.reserved2, nullptr),
              RCNV_ERR_PARAM);
    // A refused call writes no output, so the caller's values survive.
    EXPECT_EQ(o.support, kUntouched);
    EXPECT_TRUE(folder.Logged("Inspect-->,Parameter pointer is NULL, result=00001002h"));
    EXPECT_TRUE(folder.Logged("<-- Inspect(), result=00001002h"));

    _RCNV_EXIF_INFO block;
    EXPECT_EQ(RCNV_GetImageFileInfo(nullptr, &block), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetImageFileInfo(p, nullptr), RCNV_ERR_PARAM);
}

TEST_F(Inspection, TheExifBlockIsTheImageServicesFormattedExif) {
    const std::string path = Orw("P1.ORW");
    _RCNV_EXIF_INFO block;
    std::memset(&block, 0x5A, sizeof block);
    ASSERT_EQ(RCNV_GetImageFileInfo(path.c_str(), &block), RCNV_OK);
    ImageClass::Exif_ShootCond condition;
    ASSERT_EQ(ImageClass::GetInstance()->GetExifInformation(&condition, path.c_str()), RCNV_OK);
    // Compares every byte, including those behind the end of each text. The 0x5A fill above would
    // show wherever the call left a byte unwritten.
    EXPECT_EQ(std::memcmp(&block, &condition.tExifInfo, sizeof block), 0);
    EXPECT_EQ(Field(block.strCamera, sizeof block.strCamera), "ORVANTIS PX10");

    // Filled again so that the zeros expected below can come only from the failing call, not from
    // the earlier success.
    std::memset(&block, 0x5A, sizeof block);
    EXPECT_EQ(RCNV_GetImageFileInfo((images.path / "gone.jpg").c_str(), &block), RCNV_ERR_FILE_OPEN);
    const _RCNV_EXIF_INFO zero{};
    EXPECT_EQ(std::memcmp(&block, &zero, sizeof block), 0);
    EXPECT_TRUE(
        folder.Logged("GetImageFileInfo-->,ImageClass:GetExifShootingCondition error, result=00091001h"));
}

TEST_F(Inspection, TheRatingShownIsTheFilesXmpRatingWhenItHasAPacket) {
    rawgen::OrwRecipe rated = CameraRecipe(); // the camera rated the shot 3
    const rawgen::Bytes jpeg = rawgen::PreviewJpeg(rated);
    // The camera rating is 3 in each case, so differences in the shown rating come from the
    // packet. A packet without a rating counts as 0, while a file without a packet gives -1.
    const struct {
        const char* name;
        std::string packet; // empty: no packet at all
        long rating;
    } cases[] = {
        {"rated.jpg", xmptest::Wrapped(xmptest::Description("<xmp:Rating>4</xmp:Rating>")), 4},
        {"zero.jpg", xmptest::Wrapped(xmptest::Description("<xmp:Rating>0</xmp:Rating>")), 0},
        {"unrated.jpg", xmptest::Wrapped(xmptest::Description("<xmp:CreatorTool>x</xmp:CreatorTool>")), 0},
        {"bare.jpg", "", -1},
    };
    for (const auto& c : cases) {
        // The packet is inserted right behind the JPEG start marker; the image is otherwise the
        // same in each case.
        const rawgen::Bytes file =
            c.packet.empty() ? jpeg : rawgen::SpliceAfterSoi(jpeg, {rawgen::XmpSegment(c.packet)}, false);
        Outputs out;
        ASSERT_EQ(Inspect(Image(c.name, file), out), RCNV_OK) << c.name;
        EXPECT_EQ(long{out.info.Rating}, c.rating) << c.name;
        EXPECT_EQ(long{out.info.OVRating}, 3) << c.name;
    }
}

// Without a packet a file shows no rating of its own when the camera rated the shot; a HEIF never
// does then, since its rating is written only into a packet it already carries.
TEST_F(Inspection, AFileWithoutAPacketShowsNoRatingWhenItCannotTakeOneOrTheCameraRatedIt) {
    RCNVClass& core = *RCNVClass::GetInstance();
    ASSERT_EQ(ImageClass::GetInstance()->SetComXMPFlg(0), RCNV_OK);
    // With a camera rating of 0 the extension decides: orw, jpg and tif give 0, the three HEIF
    // extensions give -1. With a camera rating of 3 or 5 the result is -1 whatever the extension.
    const struct {
        const char* path;
        long makerRating;
        long rating;
    } cases[] = {{"a.orw", 0, 0},   {"a.jpg", 0, 0},  {"a.tif", 0, 0},  {"a.hif", 0, -1}, {"a.HEIC", 0, -1},
                 {"a.heif", 0, -1}, {"a.orw", 3, -1}, {"a.hif", 3, -1}, {"a.jpg", 5, -1}};
    for (const auto& c : cases) {
        // A default condition carries no packet, so the extension and the camera rating set below
        // are what decide the result.
        ImageClass::Exif_ShootCond condition;
        condition.lMakerRating = c.makerRating;
        _RCNV_OBJECT_INFO info;
        std::memset(&info, 0, sizeof info);
        core.GetImageInspect(condition, c.path, info);
        EXPECT_EQ(long{info.Rating}, c.rating) << c.path << " " << c.makerRating;
        EXPECT_EQ(long{info.OVRating}, c.makerRating) << c.path;
    }
}

} // namespace inspect_test
