// Writing an image's attached profile over what already lies at its path: a symbolic link is never
// written through, and a profile that cannot be read goes to the Trash before it is replaced, or
// stays as it was when it may not be.
#include "CameraLibraryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "ImageTestSupport.h"
#include "ProfileTestSupport.h"
#include "RawGen.h"

namespace attachedprofilewrite_test {

using namespace rcnvtest;

namespace {

rawgen::Bytes CameraFile() {
    rawgen::OrwRecipe recipe;
    recipe.model = "PX10";
    recipe.software = "Digital Camera PX10 Ver1.2";
    recipe.conditionCode = "PX10_0100";
    recipe.compatibilityCode = "PX10_0100";
    recipe.shooting.makerShorts[0x1438] = 17; // the sequence number
    return rawgen::GenerateOrw(recipe).bytes;
}

bool IsLinkTo(const fs::path& link, const fs::path& target) {
    return fs::is_symlink(link) && fs::read_symlink(link) == target;
}

class AttachedProfileWrite : public CameraLibrary {
protected:
    // GIO reads XDG_DATA_HOME once a process: every test here shares one Trash, beside the test
    // folders on the same volume, and looks only for its own files in it.
    static void SetUpTestSuite() {
        static TempDir dataHome;
        s_dataHome = dataHome.path;
        fs::permissions(s_dataHome, fs::perms::all);
        setenv("XDG_DATA_HOME", s_dataHome.c_str(), 1);
    }

    void SetUp() override {
        CameraLibrary::SetUp();
        ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
        fs::permissions(images.path, fs::perms::all);
    }
    TempDir images;
    TempDir outside;
    static inline fs::path s_dataHome;

    std::string Image(const std::string& name) {
        const rawgen::Bytes bytes = CameraFile();
        WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return (images.path / name).string();
    }
    fs::path Path(const std::string& name) const { return images.path / name; }
    static fs::path Trashed(const std::string& name) { return s_dataHome / "Trash" / "files" / name; }
    static fs::path TrashInfo(const std::string& name) {
        return s_dataHome / "Trash" / "info" / (name + ".trashinfo");
    }

    // A whole profile with the exposure given (in tenths of a step).
    static std::string ProfileText(long exposure) {
        RCNV_RAWSettings record = profiletest::ImageRecord();
        record.lExposureBias = exposure;
        const TempDir scratch;
        const fs::path file = scratch.path / "p.VQ2";
        EXPECT_EQ(Store().SaveProfile(record, "", file.string(), "PX10", ""), RCNV_OK);
        return ReadText(file);
    }

    // The settings of the current record, with the exposure given.
    static void SetExposure(long exposure) {
        RCNV_RAWSettings record = profiletest::ImageRecord();
        record.lExposureBias = exposure;
        SetCurrent(record);
    }

    static long Pasted(const std::string& image) {
        RCNV_RejectedSettings rejected;
        std::memset(&rejected, 0, sizeof rejected);
        return RCNV_PasteAttachedProfile(image.c_str(), &rejected);
    }

    // The two roads that write an image's attached profile, an edit and a paste, each on its image.
    struct Road {
        const char* what;
        const char* image;
        std::function<long(const std::string&)> write;
    };
    static std::vector<Road> Roads(const char* edited, const char* pasted) {
        return {{"an edit", edited,
                 [](const std::string& image) { return RCNV_AttachProfile(0, image.c_str()); }},
                {"a paste", pasted, [](const std::string& image) { return Pasted(image); }}};
    }

    // The clipboard holds a whole profile of another image.
    void Copy() {
        const std::string source = Image("S.ORW");
        WriteText(Path("S.VQ2"), ProfileText(60));
        ASSERT_EQ(RCNV_CopyAttachedProfile(source.c_str()), RCNV_OK);
    }
};

} // namespace

TEST_F(AttachedProfileWrite, AnEditOrAPasteNeverWritesThroughALinkAtTheProfilesPath) {
    Copy();
    const std::string inFolder = ProfileText(-30);
    WriteText(Path("A004.VQ2"), inFolder);
    WriteText(outside.path / "outside.txt", "the user's notes\n");
    const struct {
        const char* what;
        fs::path target;
        std::function<void()> check;
    } links[] = {
        {"to another profile in the folder", Path("A004.VQ2"),
         [&] { EXPECT_EQ(ReadText(Path("A004.VQ2")), inFolder); }},
        {"to a file outside the folder", outside.path / "outside.txt",
         [&] { EXPECT_EQ(ReadText(outside.path / "outside.txt"), "the user's notes\n"); }},
        {"to nothing", outside.path / "gone.VQ2",
         [&] { EXPECT_FALSE(fs::exists(outside.path / "gone.VQ2")); }},
    };
    const std::string image = Image("A002.ORW");
    for (const auto& link : links) {
        SCOPED_TRACE(link.what);
        fs::remove(Path("A002.VQ2"));
        fs::create_symlink(link.target, Path("A002.VQ2"));
        SetExposure(10);
        EXPECT_EQ(RCNV_AttachProfile(0, image.c_str()), RCNV_ERR_FILE_OPEN) << "an edit";
        link.check();
        EXPECT_TRUE(IsLinkTo(Path("A002.VQ2"), link.target));
        EXPECT_EQ(Pasted(image), RCNV_ERR_FILE_OPEN) << "a paste";
        link.check();
        EXPECT_TRUE(IsLinkTo(Path("A002.VQ2"), link.target));
        EXPECT_FALSE(fs::exists(Trashed("A002.VQ2")));
    }
    EXPECT_TRUE(folder.Logged("SaveAttachedProfile-->,The profile is a symbolic link, result=00091001h, "
                              "filename=" +
                              Path("A002.VQ2").string()));

    // Reading through a link stays.
    fs::remove(Path("A002.VQ2"));
    fs::create_symlink(Path("A004.VQ2"), Path("A002.VQ2"));
    ASSERT_EQ(RCNV_LoadAttachedProfile(image.c_str()), RCNV_OK);
    RCNV_RAWSettings current;
    ASSERT_EQ(Store().GetRAWSettings(&current), RCNV_OK);
    EXPECT_EQ(current.lExposureBias, -30);
}

TEST_F(AttachedProfileWrite, AProfileThatCannotBeReadGoesToTheTrashBeforeItIsWrittenOver) {
    Copy();
    const std::string whole = ProfileText(-30);
    const std::string cut = whole.substr(0, whole.size() - 10);
    for (const Road& road : Roads("E001.ORW", "P001.ORW")) {
        SCOPED_TRACE(road.what);
        const std::string image = Image(road.image);
        const std::string profile = fs::path(road.image).replace_extension(".VQ2").string();
        WriteText(Path(profile), cut);
        SetExposure(10);
        ASSERT_EQ(road.write(image), RCNV_OK);
        ASSERT_TRUE(fs::exists(Trashed(profile)));
        EXPECT_EQ(ReadText(Trashed(profile)), cut) << "the unread settings can be got back";
        EXPECT_NE(ReadText(TrashInfo(profile)).find("Path=" + Path(profile).string()), std::string::npos);
        RCNV_RAWSettings written;
        ASSERT_EQ(Store().ReadProfile(&written, Path(profile).string()), RCNV_OK);
        EXPECT_EQ(written.lExposureBias, std::string(road.what) == "a paste" ? 60 : 10);

        // A profile that reads is replaced as ever, without a trip to the Trash.
        fs::remove(Trashed(profile));
        ASSERT_EQ(road.write(image), RCNV_OK);
        EXPECT_FALSE(fs::exists(Trashed(profile)));
    }
    EXPECT_TRUE(
        folder.Logged("SaveAttachedProfile-->,The unreadable profile was moved to the Trash, filename=" +
                      Path("E001.VQ2").string()));
}

// The replacement of a profile that cannot be read is written beside it first: a write that fails
// (no room for it) leaves the profile where it was and sends nothing to the Trash.
TEST_F(AttachedProfileWrite, AProfileThatCannotBeReadStaysWhenItsReplacementCannotBeWritten) {
    Copy();
    const std::string cut = ProfileText(-30).substr(0, 200);
    for (const Road& road : Roads("F001.ORW", "F002.ORW")) {
        SCOPED_TRACE(road.what);
        const std::string image = Image(road.image);
        const std::string profile = fs::path(road.image).replace_extension(".VQ2").string();
        WriteText(Path(profile), cut);
        SetExposure(10);
        {
            // No file grows past a few bytes: the replacement cannot be written.
            const imagetest::FileSizeLimit full(64);
            EXPECT_NE(road.write(image), RCNV_OK);
        }
        EXPECT_EQ(ReadText(Path(profile)), cut);
        EXPECT_FALSE(fs::exists(Trashed(profile))) << "the profile went to the Trash for nothing";
        for (const auto& entry : fs::directory_iterator(images.path))
            EXPECT_EQ(entry.path().filename().string().rfind(".rcnvtmp", 0), std::string::npos)
                << entry.path();
    }
}

TEST_F(AttachedProfileWrite, AProfileThatCannotBeReadAndMayNotBeReplacedStays) {
    Copy();
    const std::string cut = ProfileText(-30).substr(0, 200);
    const std::string image = Image("R001.ORW");
    const fs::path profile = Path("R001.VQ2");

    // A folder at the profile's path.
    fs::create_directory(profile);
    SetExposure(10);
    EXPECT_EQ(RCNV_AttachProfile(0, image.c_str()), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(Pasted(image), RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(fs::is_directory(profile));
    EXPECT_FALSE(fs::exists(Trashed("R001.VQ2")));
    fs::remove(profile);

    // A file the user may not write: read-only, and a file of no permissions at all.
    for (const fs::perms mode :
         {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perms::none}) {
        WriteText(profile, cut);
        fs::permissions(profile, mode);
        const std::string path = profile.string();
        EXPECT_TRUE(imagetest::RunUnprivileged([&] {
            return RCNV_AttachProfile(0, image.c_str()) == RCNV_ERR_FILE_OPEN &&
                   Pasted(image) == RCNV_ERR_FILE_OPEN;
        }));
        fs::permissions(profile, fs::perms::owner_read);
        EXPECT_EQ(ReadText(profile), cut);
        EXPECT_FALSE(fs::exists(Trashed("R001.VQ2")));
        fs::remove(profile);
    }
    EXPECT_TRUE(LoggedSomewhere("SaveAttachedProfile-->,The unreadable profile cannot be replaced"));
}

} // namespace attachedprofilewrite_test
