// Copying images with their attached profiles under free names, and deleting them into the Trash of
// a data home of the test's own.
#include "CameraLibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ProfileTestSupport.h"

namespace imagecopydelete_test {

using namespace rcnvtest;

namespace {

// GIO takes the home and data folders once per process, so they are set before any test runs.
class TrashHome : public ::testing::Environment {
public:
    // Made when the environment object is constructed and kept as long as it, so the Trash
    // outlives the single tests and is shared by all of them.
    TempDir home;
    void SetUp() override {
        fs::create_directories(home.path / "data");
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
    }
    // The Trash keeps the deleted files under "files" and a matching .trashinfo record for each
    // under "info", both below the data home.
    fs::path Trash() const { return home.path / "data" / "Trash" / "files"; }
};
// Registered during static initialisation, so no main function has to know of it. The test
// framework owns the object and deletes it; this pointer only gives the tests access to the Trash
// path.
TrashHome* const gTrash = static_cast<TrashHome*>(::testing::AddGlobalTestEnvironment(new TrashHome));

class ImageCopyDelete : public CameraLibrary {
protected:
    TempDir source;
    TempDir target;

    std::string Put(const fs::path& path, const std::string& text) {
        WriteText(path, text);
        return path.string();
    }

    // A profile the library reads, as its own write makes it.
    std::string WholeProfile() {
        // The profile is written, read back and removed again, so the source folder holds only
        // what a test puts there. EXPECT is used because ASSERT cannot be used in a function that
        // returns a value.
        const fs::path made = source.path / "whole.VQ2";
        EXPECT_EQ(RAWSettingsClass::GetInstance()->SaveProfile(profiletest::Defaults(), "", made.string(),
                                                               "PX10", ""),
                  RCNV_OK);
        const std::string text = ReadText(made);
        fs::remove(made);
        return text;
    }

    long Copy(const std::string& image, long fileType, std::string& name) {
        char buffer[1024];
        // The filler tells a cleared buffer from an untouched one: if the call writes nothing, the
        // name comes back as 1023 x characters and not as empty. The terminator in the last byte
        // bounds the conversion to a string.
        std::memset(buffer, 'x', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        const long result = RCNV_CopyImage(image.c_str(), target.path.c_str(), fileType, buffer);
        name = buffer;
        return result;
    }
};

} // namespace

TEST_F(ImageCopyDelete, ACopyTakesTheFirstNameWhoseImageAndProfileAreFree) {
    const std::string image = Put(source.path / "a.orw", "raw");
    const std::string profile = Put(source.path / "a.VQ2", WholeProfile());
    Put(target.path / "a.orw", "first");
    Put(target.path / "a(1).orw", "second");

    std::string name;
    ASSERT_EQ(Copy(image, 1, name), RCNV_OK);
    // "a" and "a(1)" are taken by images, so the number 2 is the first one free for both image and
    // profile.
    EXPECT_EQ(name, "a(2).orw");
    EXPECT_EQ(ReadText(target.path / "a(2).orw"), "raw");
    EXPECT_EQ(ReadText(target.path / "a(2).VQ2"), ReadText(profile)) << "byte for byte";
    EXPECT_TRUE(folder.Logged("<-- CopyImage(), result=00000000h, pOutputFilepath=a(2).orw"));

    // A profile that lies at a free image name belongs to someone else: that name is passed over.
    Put(target.path / "a(3).VQ2", "another image's settings");
    ASSERT_EQ(Copy(image, 1, name), RCNV_OK);
    // Now "a", "a(1)" and "a(2)" are taken by images and "a(3)" by the foreign profile alone.
    // Taking a(3).orw would attach those settings to the copy, or overwrite them.
    EXPECT_EQ(name, "a(4).orw");
    EXPECT_EQ(ReadText(target.path / "a(3).VQ2"), "another image's settings");
    EXPECT_FALSE(fs::exists(target.path / "a(3).orw"));
    EXPECT_EQ(ReadText(target.path / "a(4).VQ2"), ReadText(profile));

    // The image alone, and an image without a profile.
    ASSERT_EQ(Copy(image, 0, name), RCNV_OK);
    // The number 3 is passed over here too, although no profile is being copied: the foreign
    // a(3).VQ2 would otherwise become the new image's profile.
    EXPECT_EQ(name, "a(5).orw");
    EXPECT_FALSE(fs::exists(target.path / "a(5).VQ2"));
    const std::string bare = Put(source.path / "b.JPG", "jpeg");
    ASSERT_EQ(Copy(bare, 1, name), RCNV_OK);
    // Asking for the profile is no error when there is none, and the upper-case extension is
    // accepted and kept.
    EXPECT_EQ(name, "b.JPG");
    // The full listing is compared, so a leftover temporary file or an unexpected profile fails
    // the test as well.
    EXPECT_EQ(profiletest::FolderEntries(target.path),
              (std::vector<std::string>{"a(1).orw", "a(2).VQ2", "a(2).orw", "a(3).VQ2", "a(4).VQ2",
                                        "a(4).orw", "a(5).orw", "a.orw", "b.JPG"}));
}

TEST_F(ImageCopyDelete, FailedCopiesLeaveNothingBehind) {
    std::string name;
    const std::string empty = Put(source.path / "empty.jpg", "");
    EXPECT_EQ(Copy(empty, 1, name), RCNV_ERR_FILE_OPEN);
    // The buffer held filler before the call, so the empty name shows that it was cleared on
    // failure.
    EXPECT_EQ(name, "");
    EXPECT_TRUE(folder.Logged("ImageCopyFile-->,Failed in a File Copy "));

    EXPECT_EQ(Copy((source.path / "missing.jpg").string(), 1, name), RCNV_ERR_FILE_OPEN);

    const std::string image = Put(source.path / "c.tif", "tiff");
    EXPECT_EQ(Copy(Put(source.path / "d.png", "png"), 1, name), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("CopyImage-->,extension is Not Image type , result=00001002h"));
    // The image is a valid one here, so the refusal comes from the file type alone; 0 copies the
    // image and 1 also its profile.
    EXPECT_EQ(Copy(image, 2, name), RCNV_ERR_PARAM);
    EXPECT_EQ(name, "");

    char buffer[16];
    EXPECT_EQ(RCNV_CopyImage(nullptr, target.path.c_str(), 1, buffer), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CopyImage(image.c_str(), nullptr, 1, buffer), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CopyImage(image.c_str(), target.path.c_str(), 1, nullptr), RCNV_ERR_PARAM);
    // Checked once after all the refusals: none of them may leave an empty or partial copy.
    EXPECT_TRUE(fs::is_empty(target.path));
}

// Whatever lies at the profile's path and cannot be read stays behind: the image is copied alone and
// the answer says so, with the copy's name.
TEST_F(ImageCopyDelete, AProfileThatCannotBeReadStaysBehindAndTheImageIsCopiedAlone) {
    const std::string whole = WholeProfile();
    const std::string image = Put(source.path / "f.ORW", "raw bytes");
    const fs::path profile = source.path / "f.VQ2";
    for (const auto& c : profiletest::UnreadableProfiles(whole, profile)) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile);
        // The target is emptied for each case so that the plain name is free again; otherwise the
        // second case would be answered with f(1).ORW. The profile path is cleared with remove_all
        // because that also handles a folder.
        for (const auto& entry : fs::directory_iterator(target.path))
            fs::remove_all(entry.path());
        c.make();
        std::string name;
        // This error does not mean that nothing was done: the image is in place and the name is
        // valid, so a caller must not treat it like the other failures.
        EXPECT_EQ(Copy(image, 1, name), RCNV_ERR_PROFILE);
        EXPECT_EQ(name, "f.ORW");
        EXPECT_EQ(ReadText(target.path / "f.ORW"), "raw bytes");
        EXPECT_EQ(profiletest::FolderEntries(target.path), std::vector<std::string>{"f.ORW"});
        EXPECT_TRUE(folder.Logged("CopyImage-->,The profile cannot be read and is not copied, filePath=" +
                                  profile.string()));
        EXPECT_TRUE(folder.Logged("<-- CopyImage(), result=00090002h, pOutputFilepath=f.ORW"));
    }

    // A whole profile the user may not read.
    fs::remove_all(profile);
    for (const auto& entry : fs::directory_iterator(target.path))
        fs::remove_all(entry.path());
    WriteText(profile, whole);
    // Only the profile is closed. Both folders and the image are opened to everyone, so that an
    // unprivileged user can reach the source and write the target, and the profile is the one
    // thing that can fail. A root user would read it despite these bits, hence the unprivileged
    // run.
    fs::permissions(profile, fs::perms::none);
    fs::permissions(source.path, fs::perms::all);
    fs::permissions(target.path, fs::perms::all);
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(imagetest::RunUnprivileged([&] {
        std::string name;
        return Copy(image, 1, name) == RCNV_ERR_PROFILE && name == "f.ORW";
    })) << "a profile that may not be read";
    EXPECT_EQ(profiletest::FolderEntries(target.path), std::vector<std::string>{"f.ORW"});
}

TEST_F(ImageCopyDelete, WithEveryNameTakenACopyCannotBeMade) {
    const std::string image = Put(source.path / "e.heic", "heif");
    Put(target.path / "e.heic", "");
    // With the plain name these make 1000 taken names, the whole range the copy tries.
    for (int n = 1; n <= 999; ++n)
        Put(target.path / ("e(" + std::to_string(n) + ").heic"), "");
    struct Case {
        std::string source;
        long fileType;
        RCNVResultCode result;
    };
    // The third case shows that a bad file type is refused as a parameter error even when no name
    // is free. A missing source gives the same code as a full range.
    const Case cases[] = {
        {image, 0, RCNV_ERR_FILE_OPEN},
        {image, 1, RCNV_ERR_FILE_OPEN},
        {image, 2, RCNV_ERR_PARAM},
        {(source.path / "missing.heic").string(), 1, RCNV_ERR_FILE_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.fileType));
        std::string name = "stale";
        EXPECT_EQ(Copy(c.source, c.fileType, name), c.result);
        EXPECT_EQ(name, "");
        // Still 1000 entries: nothing was added, and no existing file was given up to make room.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.path), fs::directory_iterator()), 1000);
    }
    EXPECT_TRUE(folder.Logged("CopyImage-->,Maximum number of same name files exceeded, filePath=" +
                              (target.path / "e.heic").string()));
}

TEST_F(ImageCopyDelete, TheExitLineShowsAnUntouchedNameBufferOnlyUpToItsWidth) {
    const std::string text = Put(source.path / "notes.txt", "text");
    // Refused before the name buffer is cleared: it stays as passed, 1024 bytes without a terminator.
    std::vector<char> name(1024, 'n');
    EXPECT_EQ(RCNV_CopyImage(text.c_str(), target.path.c_str(), 1, name.data()), RCNV_ERR_PARAM);
    // The log cuts its lines at 1023 bytes: what it shows of the buffer is its bytes, nothing beyond.
    const std::string prefix = "<-- CopyImage(), result=00001002h, pOutputFilepath=";
    const auto messages = folder.Messages();
    // A reverse search limited to position 0 is a test for "starts with".
    const auto line = std::find_if(messages.begin(), messages.end(),
                                   [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, messages.end());
    const std::string shown = line->substr(prefix.size());
    EXPECT_GT(shown.size(), 900u);
    // A single other character would mean that the log had read past the 1024 bytes.
    EXPECT_EQ(shown, std::string(shown.size(), 'n'));
}

TEST_F(ImageCopyDelete, DeletingMovesTheImageAndThenItsProfileToTheTrash) {
    // The cases use different file names because the Trash is shared: a second file of the same
    // name would be stored there under another one.
    const std::string image = Put(source.path / "P1.ORW", "raw");
    Put(source.path / "P1.VQ2", "settings");
    // The last argument has to be 1 here; further down the same call with 0 is refused and the
    // file stays.
    ASSERT_EQ(RCNV_DeleteImage(image.c_str(), 0, 0, 1), RCNV_OK);
    EXPECT_TRUE(fs::is_empty(source.path));
    EXPECT_EQ(ReadText(gTrash->Trash() / "P1.ORW"), "raw");
    EXPECT_EQ(ReadText(gTrash->Trash() / "P1.VQ2"), "settings") << "restorable with its image";
    EXPECT_TRUE(fs::exists(gTrash->Trash().parent_path() / "info" / "P1.VQ2.trashinfo"));
    EXPECT_TRUE(folder.Logged("--> RCNV_DeleteImage(), pDeleteFilepath=" + image +
                              ",lIndex=0,lFileType=0,lString=1 "));

    const std::string alone = Put(source.path / "P2.jpg", "jpeg");
    ASSERT_EQ(RCNV_DeleteImage(alone.c_str(), 0, 0, 1), RCNV_OK);
    EXPECT_TRUE(fs::exists(gTrash->Trash() / "P2.jpg"));

    // A profile whose image is gone goes on its own.
    Put(source.path / "P3.VQ3", "orphan");
    // The image path only serves to find the profile next to it, so the call succeeds although
    // P3.jpeg does not exist. With neither file present, as for P4, it fails.
    ASSERT_EQ(RCNV_DeleteImage((source.path / "P3.jpeg").c_str(), 0, 0, 1), RCNV_OK);
    EXPECT_EQ(ReadText(gTrash->Trash() / "P3.VQ3"), "orphan");

    EXPECT_EQ(RCNV_DeleteImage((source.path / "P4.ORW").c_str(), 0, 0, 1), RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(folder.Logged("DeleteImage-->,Image and Profile Do Not Exist , result=00091001h"));
    EXPECT_EQ(RCNV_DeleteImage(nullptr, 0, 0, 1), RCNV_ERR_PARAM);
    const std::string kept = Put(source.path / "P5.ORW", "raw");
    EXPECT_EQ(RCNV_DeleteImage(kept.c_str(), 0, 0, 0), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("DeleteImage-->,Parameter is Invalid, result=00001002h"));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(ImageCopyDelete, AnImageThatCannotReachTheTrashKeepsItsProfile) {
    const std::string image = Put(source.path / "Q1.ORW", "raw");
    Put(source.path / "Q1.VQ2", "settings");
    // A Trash that cannot be made: a file lies where its folder belongs.
    const fs::path trash = gTrash->Trash().parent_path();
    const fs::path aside = trash.parent_path() / "Trash.aside";
    // The Trash exists only if an earlier test has filled it, so the test must work both ways,
    // alone or after the others.
    if (fs::exists(trash))
        fs::rename(trash, aside);
    Put(trash, "in the way");
    // The image goes first, and its failure ends the deletion. In the reverse order the settings
    // would be in the Trash while the image stayed behind.
    EXPECT_EQ(RCNV_DeleteImage(image.c_str(), 0, 0, 1), RCNV_ERR_FILE_DELETE);
    // The Trash is put back before the remaining checks, since later tests use it. The check above
    // is an EXPECT so that its failure cannot skip this.
    fs::remove(trash);
    if (fs::exists(aside))
        fs::rename(aside, trash);
    EXPECT_EQ(ReadText(image), "raw");
    EXPECT_EQ(ReadText(source.path / "Q1.VQ2"), "settings");
    EXPECT_TRUE(folder.Logged("DeleteImage-->, Image is Not Deleted , result=00091003h"));
}

} // namespace imagecopydelete_test
