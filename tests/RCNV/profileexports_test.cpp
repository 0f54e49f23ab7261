// The profile exports with the simulated camera (a PX 10, device name "PX10") and generated images:
// attaching and loading with and without the rules, copying and pasting fitted to each image,
// registered profiles listed, loaded, renamed, deleted and applied, the image types each operation
// takes, and what works without a camera.
#include "CameraLibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ProfileTestSupport.h"
#include "RawGen.h"

namespace profileexports_test {

using namespace rcnvtest;
using profiletest::Defaults;
using profiletest::Differences;
using profiletest::SetText;

namespace {

constexpr uint16_t kOpticAcuityTag = 0x1046;
constexpr uint16_t kSequenceTag = 0x1438;

// A camera file of the PX 10's line: shot with or without OpticAcuity, in the line and version given.
rawgen::Bytes CameraFile(bool opticAcuity, const std::string& code = "PX10_0100") {
    // Both codes get the same value. "PX20_0100" makes a file that loading and pasting refuse as
    // unsupported, and the OpticAcuity flag decides whether mode 1 survives the fitting to this
    // image.
    rawgen::OrwRecipe recipe;
    recipe.model = "PX10";
    recipe.software = "Digital Camera PX10 Ver1.2";
    recipe.conditionCode = code;
    recipe.compatibilityCode = code;
    recipe.shooting.makerShorts[kSequenceTag] = 17;
    recipe.shooting.makerShorts[kOpticAcuityTag] = opticAcuity ? 1 : 0;
    return rawgen::GenerateOrw(recipe).bytes;
}

// Serves as an image to copy a profile from; pasting onto it is refused, because pasting does not
// take a JPEG.
rawgen::Bytes CameraJpeg() {
    rawgen::OrwRecipe recipe;
    recipe.model = "PX10";
    recipe.conditionCode = "PX10_0100";
    recipe.compatibilityCode = "PX10_0100";
    return rawgen::PreviewJpeg(recipe);
}

class ProfileExports : public CameraLibrary {
protected:
    // The base sets up the library before the camera is opened. If opening fails, the fatal
    // assertion keeps the test body from running, where most exports would give
    // RCNV_ERR_UNAVAILABLE.
    void SetUp() override {
        CameraLibrary::SetUp();
        ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
    }
    // Images and registered profiles have separate folders, so listing the images folder shows
    // attached profiles without registered ones.
    TempDir images;
    TempDir profiles;

    // Creates the file and returns its path, whereas Path() only names one and suits files that
    // must not exist.
    std::string Image(const std::string& name, const rawgen::Bytes& bytes) {
        const fs::path path = images.path / name;
        WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }
    std::string Path(const std::string& name) const { return (images.path / name).string(); }
    std::string Registered() const { return profiles.path.string(); }
    // Registering is given the top folder, and the library files the profile below it by device
    // name and then by condition code. Tests reach into this folder to check or disturb the files.
    fs::path Versioned() const { return profiles.path / "PX10" / "PX10_0100"; }

    RCNV_RAWSettings ReadFile(const std::string& path) {
        RCNV_RAWSettings record;
        EXPECT_EQ(Store().ReadProfile(&record, path), RCNV_OK) << path;
        return record;
    }
    void WriteProfile(const std::string& path, const RCNV_RAWSettings& record) {
        // Writes through the store and not through an export, so a test can choose any editable
        // state, serial number or source name.
        ASSERT_EQ(Store().SaveProfile(record, "", path, "PX10", ""), RCNV_OK);
    }

    // A profile whose OpticAcuity is on and whose tone style is Cineva.
    static RCNV_RAWSettings Profile(long editable = 0) {
        RCNV_RAWSettings record = profiletest::ImageRecord();
        // The value runs against the name: 0 is an editable profile, which is fitted to the image,
        // and 1 a fixed one, which is loaded as stored.
        record.lEditable = editable;
        // Mode 1 is on. Fitting to an image shot without OpticAcuity turns it into 2.
        record.lOAQMode = 1;
        record.lToneStyle = 16;
        return record;
    }

    long HistoryCount() {
        long total = 0, current = 0;
        EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK);
        return total;
    }

    using Listing = RCNVResultCode (*)(const char*, long*, _RCNV_PROFILE_LIST*);
    std::vector<std::string> List(Listing listing = &RCNV_EnumRegisteredProfile) {
        long count = 0;
        // With a null list the export only counts. The second call takes that count as the room in
        // the list and puts the number filled in its place.
        EXPECT_EQ(listing(Registered().c_str(), &count, nullptr), RCNV_OK);
        // The extra element keeps data() from being null when the count is 0, since a null list
        // would make the second call another counting call.
        std::vector<_RCNV_PROFILE_LIST> list(static_cast<size_t>(count) + 1);
        EXPECT_EQ(listing(Registered().c_str(), &count, list.data()), RCNV_OK);
        std::vector<std::string> labels;
        for (long i = 0; i < count; ++i)
            labels.emplace_back(list[static_cast<size_t>(i)].strProfileName);
        return labels;
    }
};

} // namespace

TEST_F(ProfileExports, AnAttachedProfileIsWrittenFromTheCurrentSettingsAndLoadedBack) {
    const std::string image = Image("A.ORW", CameraFile(true));
    SetCurrent(Profile());
    // The profile lands beside the image under the same base name; an ORW gets the extension VQ2.
    ASSERT_EQ(RCNV_AttachProfile(0, image.c_str()), RCNV_OK);
    const RCNV_RAWSettings attached = ReadFile(Path("A.VQ2"));
    EXPECT_EQ(Differences(attached, Profile()), "");
    EXPECT_NE(ReadText(Path("A.VQ2")).find("device=\"PX10\""), std::string::npos);

    // Clears the current settings, so the tone style and mode checked below can only come from the
    // file.
    ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
    // Puts one entry in the history, so that keeping it and clearing it can be told apart after
    // the load.
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    ASSERT_EQ(HistoryCount(), 1);
    ASSERT_EQ(RCNV_LoadAttachedProfile(image.c_str()), RCNV_OK);
    const RCNV_RAWSettings loaded = Current();
    EXPECT_EQ(loaded.lToneStyle, 16);
    EXPECT_EQ(loaded.lOAQMode, 1) << "the image was shot with OpticAcuity";
    EXPECT_EQ(HistoryCount(), 1) << "an editable profile keeps the history";
    // Loading records the image's OpticAcuity in slot 1; pasting uses slot 2, as the copy and
    // paste test shows.
    EXPECT_EQ(RCNVClass::GetInstance()->GetOpticAcuityScope(1), 1);
    EXPECT_TRUE(folder.Logged("<-- AttachProfile(), result=00000000h"));
    EXPECT_TRUE(folder.Logged("--> LoadAttachedProfile(), pLoadFilePath=" + image));
    EXPECT_TRUE(folder.Logged(
        "OutputLogCapability-->,Capability Data Output START, TetherRAWConditonCode=PX10_0100"));
}

TEST_F(ProfileExports, AnEditableProfileIsFittedToTheImageAndAFixedOneIsNot) {
    const std::string image = Image("B.ORW", CameraFile(false));
    WriteProfile(Path("B.VQ2"), Profile(0));
    ASSERT_EQ(RCNV_LoadAttachedProfile(image.c_str()), RCNV_OK);
    RCNV_RAWSettings loaded = Current();
    // The profile asks for mode 1, the image cannot have it, so the mode becomes 2 and the refused
    // 1 is kept in lRejectedOAQMode.
    EXPECT_EQ(loaded.lOAQMode, 2) << "the image was shot without OpticAcuity";
    EXPECT_EQ(loaded.lRejectedOAQMode, 1);

    // Replaces the editable profile beside the same image with a fixed one, so the different
    // result comes from lEditable alone.
    WriteProfile(Path("B.VQ2"), Profile(1));
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    ASSERT_EQ(RCNV_LoadAttachedProfile(image.c_str()), RCNV_OK);
    loaded = Current();
    RCNV_RAWSettings stored = Profile(1);
    // The source name and folder are the two things a fixed profile takes from the image;
    // everything else must equal the stored record, mode 1 included.
    SetText(stored.strSourceFilename, "B.ORW");
    SetText(stored.strSourceFilePath, images.path.string());
    EXPECT_EQ(Differences(loaded, stored), "") << "the settings of a developed image stay as stored";
    // Unlike an editable profile, a fixed one empties the history, including the entry pushed just
    // before.
    EXPECT_EQ(HistoryCount(), 0);

    // The image is there and fits the camera, but no profile lies beside it.
    EXPECT_EQ(RCNV_LoadAttachedProfile(Image("none.ORW", CameraFile(true)).c_str()), RCNV_ERR_FILE_OPEN);
    // This image has no profile beside it either, so RCNV_ERR_UNSUPPORTED shows that its code is
    // checked before the profile is opened.
    EXPECT_EQ(RCNV_LoadAttachedProfile(Image("other.ORW", CameraFile(true, "PX20_0100")).c_str()),
              RCNV_ERR_UNSUPPORTED);
    EXPECT_EQ(RCNV_LoadAttachedProfile(Path("missing.ORW").c_str()), RCNV_ERR_FILE_OPEN);
}

TEST_F(ProfileExports, ACopiedProfileIsPastedFittedToEachImage) {
    const std::string source = Image("S.jpg", CameraJpeg());
    const std::string withOAQ = Image("A.ORW", CameraFile(true));
    const std::string withoutOAQ = Image("B.ORW", CameraFile(false));
    // The source is fixed and carries a foreign serial number and its own file name. Pasting must
    // replace all three: editable again, the serial number of the connected camera, and the name
    // of the target image.
    RCNV_RAWSettings attached = Profile(1);
    SetText(attached.strSerialNumber, "ANOTHER");
    SetText(attached.strSourceFilename, "S.jpg");
    WriteProfile(Path("S.VQ3"), attached);
    RCNV_RAWSettings current = Defaults();
    current.lToneStyle = 3;
    SetCurrent(current);
    // Kept for the check below that pasting leaves the slot used by loading alone.
    const long firstSlot = RCNVClass::GetInstance()->GetOpticAcuityScope(1);

    long copied = -1;
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 0);
    ASSERT_EQ(RCNV_CopyAttachedProfile(source.c_str()), RCNV_OK);
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 1);

    RCNV_RejectedSettings rejected;
    // Filled with a pattern, so a field the call leaves unwritten would not read as 0 below.
    std::memset(&rejected, 0x5A, sizeof rejected);
    ASSERT_EQ(RCNV_PasteAttachedProfile(withoutOAQ.c_str(), &rejected), RCNV_OK);
    RCNV_RAWSettings pasted = ReadFile(Path("B.VQ2"));
    EXPECT_EQ(pasted.lOAQMode, 2);
    EXPECT_EQ(pasted.lToneStyle, 16);
    EXPECT_EQ(pasted.lEditable, 0);
    EXPECT_STREQ(pasted.strSerialNumber, "SIM10A000123");
    EXPECT_STREQ(pasted.strSourceFilename, "B.ORW");
    // Holds the mode that was turned down. It is 0 after the second paste, where the image accepts
    // mode 1.
    EXPECT_EQ(rejected.lOAQMode, 1);
    EXPECT_EQ(rejected.lFileType, 0);

    // The first paste changed the mode to 2 for its own image. Getting 1 here shows that each
    // paste starts from the clipboard and not from the last fitted result.
    ASSERT_EQ(RCNV_PasteAttachedProfile(withOAQ.c_str(), &rejected), RCNV_OK);
    pasted = ReadFile(Path("A.VQ2"));
    EXPECT_EQ(pasted.lOAQMode, 1);
    EXPECT_STREQ(pasted.strSourceFilename, "A.ORW");
    EXPECT_EQ(rejected.lOAQMode, 0);

    EXPECT_EQ(Current().lToneStyle, 3) << "the current settings are not touched";
    EXPECT_EQ(Store().GetTargetRAWSettings(kTargetCopied)->lOAQMode, 1) << "nor is the clipboard";
    EXPECT_EQ(RCNVClass::GetInstance()->GetOpticAcuityScope(1), firstSlot) << "nor the first slot";
    EXPECT_EQ(RCNVClass::GetInstance()->GetOpticAcuityScope(2), 1);

    EXPECT_EQ(RCNV_PasteAttachedProfile(source.c_str(), &rejected), RCNV_ERR_UNSUPPORTED) << "a JPEG";
    // No such file exists, so the extension alone is enough for the refusal.
    EXPECT_EQ(RCNV_PasteAttachedProfile(Path("x.tif").c_str(), &rejected), RCNV_ERR_UNSUPPORTED);

    ASSERT_EQ(RCNV_ClearCopiedProfile(), RCNV_OK);
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 0);
    // Clearing is an error when there is nothing to clear.
    EXPECT_EQ(RCNV_ClearCopiedProfile(), RCNV_ERR_STATE);
    // An empty clipboard is found only after the other checks.
    EXPECT_EQ(RCNV_PasteAttachedProfile(Image("o.ORW", CameraFile(true, "PX20_0100")).c_str(), &rejected),
              RCNV_ERR_UNSUPPORTED);
    // This image passes the type and code checks, so the call gets as far as finding the clipboard
    // empty.
    EXPECT_EQ(RCNV_PasteAttachedProfile(withOAQ.c_str(), &rejected), RCNV_ERR_STATE);
    EXPECT_TRUE(folder.Logged(
        "PasteAttachedProfile-->,RAWSettingsClass::CopiedProfile Is Null error, result=00001001h"));

    // A failed copy still holds the clipboard.
    EXPECT_EQ(RCNV_CopyAttachedProfile(Path("none.ORW").c_str()), RCNV_ERR_FILE_OPEN);
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 1);
}

TEST_F(ProfileExports, EachOperationTakesItsImageTypes) {
    RCNV_RejectedSettings rejected;
    // None of these files exist, so the error comes from the name. In "a.ORW.bak" the last
    // extension counts, not the ORW before it.
    for (const char* name : {"a.hif", "a.png", "a.ORW.bak"}) {
        const std::string path = Path(name);
        EXPECT_EQ(RCNV_AttachProfile(0, path.c_str()), RCNV_ERR_UNSUPPORTED) << name;
        EXPECT_EQ(RCNV_LoadAttachedProfile(path.c_str()), RCNV_ERR_UNSUPPORTED) << name;
        EXPECT_EQ(RCNV_CopyAttachedProfile(path.c_str()), RCNV_ERR_UNSUPPORTED) << name;
        EXPECT_EQ(RCNV_DeleteAttachedProfile(path.c_str()), RCNV_ERR_UNSUPPORTED) << name;
        EXPECT_EQ(RCNV_PasteAttachedProfile(path.c_str(), &rejected), RCNV_ERR_UNSUPPORTED) << name;
    }
    // A name with no extension at all is RCNV_ERR_UNKNOWN, apart from an extension that is known
    // not to fit.
    const std::string noDot = (images.path / "IMG_0001").string();
    EXPECT_EQ(RCNV_AttachProfile(0, noDot.c_str()), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(RCNV_LoadAttachedProfile(noDot.c_str()), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(RCNV_CopyAttachedProfile(noDot.c_str()), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(RCNV_DeleteAttachedProfile(noDot.c_str()), RCNV_ERR_UNKNOWN);
    EXPECT_TRUE(folder.Logged("AttachProfile-->,Unknown error"));
    EXPECT_TRUE(folder.Logged("AttachProfile-->,Is not support file, result=00001005h, pSaveFilePath=" +
                              Path("a.hif")));

    // The images themselves are never created, so attaching needs just the name. Upper and lower
    // case are both taken.
    for (const char* name : {"b.jpg", "b.JPEG", "b.tif", "b.tiff", "b.heic", "b.HEIF", "b.orw"}) {
        SetCurrent(Profile());
        EXPECT_EQ(RCNV_AttachProfile(1, Path(name).c_str()), RCNV_OK) << name;
    }
    // Seven names give four files, since spellings of one type share an extension: b.jpg and
    // b.JPEG write the same profile.
    EXPECT_EQ(profiletest::FolderEntries(images.path),
              (std::vector<std::string>{"b.VQ2", "b.VQ3", "b.VQ4", "b.VQ5"}));
    EXPECT_EQ(RCNV_DeleteAttachedProfile(Path("b.tiff").c_str()), RCNV_OK);
    // b.tif and b.tiff name the same profile, which the line above has removed.
    EXPECT_EQ(RCNV_DeleteAttachedProfile(Path("b.tif").c_str()), RCNV_ERR_FILE_DELETE) << "already gone";

    // Only a RAW file takes a registered profile.
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Studio"), RCNV_OK);
    // The profile exists, so the refusal here is due to the image type.
    for (const char* name : {"c.jpg", "c.tif", "c.heic"})
        EXPECT_EQ(RCNV_ApplyRegisteredProfile(Registered().c_str(), "Studio", Path(name).c_str(), &rejected),
                  RCNV_ERR_UNSUPPORTED)
            << name;
    // The image type is wrong as well, but the missing profile is found first and decides the
    // error.
    EXPECT_EQ(RCNV_ApplyRegisteredProfile(Registered().c_str(), "None", Path("c.jpg").c_str(), &rejected),
              RCNV_ERR_FILE_OPEN)
        << "the profile is read first";
}

// Registered profiles that cannot be read are listed apart, under their file names, and are not
// applied; a whole one and another model's stay as they were listed.
TEST_F(ProfileExports, RegisteredProfilesThatCannotBeReadAreListedApart) {
    SetCurrent(Profile());
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Whole"), RCNV_OK);
    const std::string whole = ReadText(Versioned() / "Whole.VQ1");
    std::string otherModel = whole;
    // The search text has 13 characters and so has its replacement, so the profile differs in its
    // device name only.
    otherModel.replace(otherModel.find("device=\"PX10\""), 13, "device=\"PX20\"");
    WriteText(Versioned() / "Other.VQ1", otherModel);
    const char* const names[] = {"Cut", "empty", "Typed", "Large", "Folder", "Link"};
    size_t index = 0;
    for (const char* name : names) {
        const fs::path path = Versioned() / (std::string(name) + ".VQ1");
        // The names follow the order of the cases returned, as index pairs them up. A name without
        // a case makes at() throw instead of passing unnoticed.
        profiletest::UnreadableProfiles(whole, path).at(index++).make();
    }
    // "Other" belongs to another model, so it is missing from both lists: it is neither usable
    // here nor damaged.
    EXPECT_EQ(List(), std::vector<std::string>{"Whole"});
    // The order ignores case: "empty" stands between "Cut" and "Folder".
    EXPECT_EQ(List(&RCNV_EnumUnreadableRegisteredProfile),
              (std::vector<std::string>{"Cut", "empty", "Folder", "Large", "Link", "Typed"}));
    EXPECT_TRUE(
        folder.Logged("<-- EnumUnreadableRegisteredProfile(), result=00000000h, plRegProfileListNum=6"));

    const std::string image = Image("U.ORW", CameraFile(true));
    RCNV_RejectedSettings rejected;
    // The image is one that would accept a profile, so the error comes from the damaged file.
    EXPECT_EQ(RCNV_ApplyRegisteredProfile(Registered().c_str(), "Cut", image.c_str(), &rejected),
              RCNV_ERR_PROFILE);
    EXPECT_FALSE(fs::exists(Path("U.VQ2"))) << "nothing is written";

    // A whole profile the user may not read.
    for (const char* name : names)
        fs::remove_all(Versioned() / (std::string(name) + ".VQ1"));
    // The content is the same as that of "Whole", so its permissions are all that can make it
    // unreadable.
    WriteText(Versioned() / "Locked.VQ1", whole);
    fs::permissions(Versioned() / "Locked.VQ1", fs::perms::none);
    // Opens each folder from the versioned one up to the profiles folder itself and stops at its
    // parent. Another user has to pass through all of them to reach the files. The loop variable
    // hides the fixture's folder here.
    for (fs::path folder = Versioned(); folder != profiles.path.parent_path(); folder = folder.parent_path())
        fs::permissions(folder, fs::perms::all);
    // Others may read this one, so it still has to be listed as a good profile.
    fs::permissions(Versioned() / "Whole.VQ1", fs::perms::owner_read | fs::perms::others_read);
    // Root reads a file whatever its permission bits say, so the check has to run without those
    // rights.
    EXPECT_TRUE(imagetest::RunUnprivileged([&] {
        return List(&RCNV_EnumUnreadableRegisteredProfile) == std::vector<std::string>{"Locked"} &&
               List() == std::vector<std::string>{"Whole"};
    }));
}

TEST_F(ProfileExports, RegisteredProfilesAreListedLoadedRenamedAndDeleted) {
    for (const char* name : {"cherry", "Banana", "apple"}) {
        SetCurrent(Profile());
        ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), name), RCNV_OK) << name;
    }
    // Registered in another order and in mixed case, the names come back sorted without regard to
    // case.
    EXPECT_EQ(List(), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    EXPECT_TRUE(folder.Logged("<-- EnumRegisteredProfile(), result=00000000h, plRegProfileListNum=3"));

    // Each element is zero behind its label.
    long count = 3;
    std::vector<_RCNV_PROFILE_LIST> list(3);
    // The pattern shows any byte the listing leaves unwritten.
    std::memset(list.data(), 0x5A, list.size() * sizeof list[0]);
    ASSERT_EQ(RCNV_EnumRegisteredProfile(Registered().c_str(), &count, list.data()), RCNV_OK);
    for (const _RCNV_PROFILE_LIST& element : list) {
        const size_t length = strlen(element.strProfileName);
        // Starts at the terminator and runs to the end of the field, so leftovers behind a short
        // name are found too.
        for (size_t i = length; i < sizeof element.strProfileName; ++i)
            ASSERT_EQ(element.strProfileName[i], 0) << element.strProfileName;
    }

    // A profile added after the counting call does not overrun the caller's list.
    count = 0;
    ASSERT_EQ(RCNV_EnumRegisteredProfile(Registered().c_str(), &count, nullptr), RCNV_OK);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "aaa"), RCNV_OK);
    // Has room for four while count still says 3; the fourth element is a guard that must keep its
    // pattern.
    std::vector<_RCNV_PROFILE_LIST> room(4);
    std::memset(room.data(), 0x5A, room.size() * sizeof room[0]);
    ASSERT_EQ(RCNV_EnumRegisteredProfile(Registered().c_str(), &count, room.data()), RCNV_OK);
    EXPECT_EQ(count, 3);
    // Four profiles now compete for three places. The list is sorted before it is cut, so the new
    // "aaa" comes first and "cherry" is left out.
    EXPECT_STREQ(room[0].strProfileName, "aaa");
    EXPECT_EQ(static_cast<unsigned char>(room[3].strProfileName[0]), 0x5A);

    RCNV_RAWSettings current = Defaults();
    // A registered profile belongs to no image, so loading it must replace the tone style and keep
    // the source file name already set.
    SetText(current.strSourceFilename, "P1.ORW");
    SetCurrent(current);
    RCNV_RejectedSettings rejected;
    ASSERT_EQ(RCNV_LoadRegisteredProfile(Registered().c_str(), "apple", &rejected), RCNV_OK);
    EXPECT_EQ(Current().lToneStyle, 16);
    EXPECT_STREQ(Current().strSourceFilename, "P1.ORW");

    // Renaming to the same name succeeds and does nothing but log it.
    ASSERT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "apple", "apple", "apple"), RCNV_OK);
    EXPECT_TRUE(folder.Logged("RenameRegisteredProfile-->,pRegFileName = pRegRenameProfileName, "
                              "result=00000000h, pRegFileName=apple, pRegOrgProfileName=apple, "
                              "pRegRenameProfileName=apple"));
    // A change of case alone must reach the file name too, as Apple.VQ1 below shows, and must not
    // fail because the name is taken.
    ASSERT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "apple", "apple", "Apple"), RCNV_OK);
    ASSERT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "cherry", "cherry", "Night"), RCNV_OK);
    EXPECT_EQ(List(), (std::vector<std::string>{"aaa", "Apple", "Banana", "Night"}));
    // The folder listing sorts by byte value, so capitals come before "aaa", unlike the list from
    // the library.
    EXPECT_EQ(profiletest::FolderEntries(Versioned()),
              (std::vector<std::string>{"Apple.VQ1", "Banana.VQ1", "Night.VQ1", "aaa.VQ1"}));

    ASSERT_EQ(RCNV_DeleteRegisteredProfile(Registered().c_str(), "Banana"), RCNV_OK);
    EXPECT_EQ(RCNV_DeleteRegisteredProfile(Registered().c_str(), "Banana"), RCNV_ERR_FILE_DELETE);
    EXPECT_EQ(RCNV_LoadRegisteredProfile(Registered().c_str(), "Banana", &rejected), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(List(), (std::vector<std::string>{"aaa", "Apple", "Night"}));

    // Names that would leave the profile folder.
    EXPECT_EQ(RCNV_RegisterProfile(Registered().c_str(), "../escape"), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "Night", "Night", "../../Night"),
              RCNV_ERR_PARAM);
    // This path leads back to the existing Night profile, yet it is refused: the form of the name
    // counts, not where it ends up.
    EXPECT_EQ(RCNV_DeleteRegisteredProfile(Registered().c_str(), "../PX10_0100/Night"), RCNV_ERR_PARAM);
    // The place "../escape" would have reached from the versioned folder.
    EXPECT_FALSE(fs::exists(profiles.path / "PX10" / "escape.VQ1"));
}

// The output is named after the file a profile lies beside, whatever file it was written for, an
// editable or a fixed one.
TEST_F(ProfileExports, AProfileCopiedBesideAnotherFileNamesTheOutputAfterThatFile) {
    // Both states are tried, because an editable and a fixed profile are treated differently on
    // loading.
    for (const long editable : {0L, 1L}) {
        SCOPED_TRACE(editable);
        RCNV_RAWSettings written = Profile(editable);
        // The name stored inside is that of another image; after the load it must have given way
        // to A002.ORW.
        SetText(written.strSourceFilename, "A004.ORW");
        WriteProfile(Path("A002.VQ2"), written);
        ASSERT_EQ(RCNV_LoadAttachedProfile(Image("A002.ORW", CameraFile(true)).c_str()), RCNV_OK);
        EXPECT_STREQ(Current().strSourceFilename, "A002.ORW");
        EXPECT_STREQ(Current().strSourceFilePath, images.path.c_str());
    }
}

// A user profile is listed under its file name, the name it is read and written by, whatever label
// lies inside it: profiles renamed, swapped or copied by hand each apply their own file.
TEST_F(ProfileExports, AUserProfileIsListedByTheNameItIsReadBy) {
    // Each profile has its own tone style, which serves as a mark of whose content a file holds
    // once the files are moved.
    for (const auto& [name, tone] :
         {std::pair{"Dark", 3L}, std::pair{"Light", 5L}, std::pair{"Linked", 7L}}) {
        RCNV_RAWSettings record = Profile();
        record.lToneStyle = tone;
        SetCurrent(record);
        ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), name), RCNV_OK);
    }
    // Swaps Dark and Light through a third name. Dark.VQ1 now holds tone style 5 and Light.VQ1
    // holds 3, while the labels inside still say the opposite.
    fs::rename(Versioned() / "Dark.VQ1", Versioned() / "Swap.VQ1");
    fs::rename(Versioned() / "Light.VQ1", Versioned() / "Dark.VQ1");
    fs::rename(Versioned() / "Swap.VQ1", Versioned() / "Light.VQ1");
    // Keep and Night both hold what was registered as "Linked", so listing by inner label would
    // show that name twice.
    fs::copy_file(Versioned() / "Linked.VQ1", Versioned() / "Keep.VQ1");
    fs::rename(Versioned() / "Linked.VQ1", Versioned() / "Night.VQ1");
    const std::vector<std::string> listed = List();
    EXPECT_EQ(listed, (std::vector<std::string>{"Dark", "Keep", "Light", "Night"}));
    const std::string image = Image("B.ORW", CameraFile(true));
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        RCNV_RejectedSettings rejected;
        ASSERT_EQ(RCNV_ApplyRegisteredProfile(Registered().c_str(), name.c_str(), image.c_str(), &rejected),
                  RCNV_OK);
        // B.VQ2 is written anew in each round, and its tone style must match the file whose name
        // was listed.
        EXPECT_EQ(ReadFile(Path("B.VQ2")).lToneStyle,
                  ReadFile((Versioned() / (name + ".VQ1")).string()).lToneStyle);
    }
    // Saved and renamed, a profile holds its file's name as its label.
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Keep"), RCNV_OK);
    ASSERT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "Night", "Night", "Evening"), RCNV_OK);
    EXPECT_NE(ReadText(Versioned() / "Keep.VQ1").find("label=\"Keep\""), std::string::npos);
    EXPECT_NE(ReadText(Versioned() / "Evening.VQ1").find("label=\"Evening\""), std::string::npos);
}

// A symbolic link at a user profile's path is never written through, by a save, a save from a slot's
// road or a rename: the file it names stays as it was.
TEST_F(ProfileExports, AUserProfileIsNeverWrittenThroughALink) {
    SetCurrent(Profile());
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Whole"), RCNV_OK);
    const fs::path outside = images.path / "notes.txt";
    WriteText(outside, "the user's own notes");
    fs::create_symlink(outside, Versioned() / "Linked.VQ1");
    // Differs from the real Whole.VQ1 in case only, which takes a file system that tells the two
    // apart.
    fs::create_symlink(outside, Versioned() / "WHOLE.VQ1");
    EXPECT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Linked"), RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(LoggedSomewhere("SaveUserProfile-->,The user profile is a symbolic link, result=00091001h"));
    EXPECT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "Whole", "Whole", "Linked"),
              RCNV_ERR_FILE_RENAME);
    // A rename that changes only the case is normally allowed, as with "apple" and "Apple", but
    // not when the target is a link.
    EXPECT_EQ(RCNV_RenameRegisteredProfile(Registered().c_str(), "Whole", "Whole", "WHOLE"),
              RCNV_ERR_FILE_RENAME);
    EXPECT_EQ(ReadText(outside), "the user's own notes");
    // The links must also survive: replacing one with a regular file would spare the notes but is
    // not what is expected.
    EXPECT_TRUE(fs::is_symlink(Versioned() / "Linked.VQ1"));
    EXPECT_TRUE(fs::is_symlink(Versioned() / "WHOLE.VQ1"));
    // symlink_status does not follow links, so this shows that the profile itself is still in
    // place after both refused renames.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Versioned() / "Whole.VQ1")));
}

TEST_F(ProfileExports, ApplyingARegisteredProfileLeavesTheCurrentSettingsAlone) {
    SetCurrent(Profile());
    ASSERT_EQ(RCNV_RegisterProfile(Registered().c_str(), "Studio"), RCNV_OK);
    RCNV_RAWSettings current = Defaults();
    // Differs from the 16 in the registered profile, so settings that leak into the current ones
    // would be seen.
    current.lToneStyle = 3;
    SetCurrent(current);
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    const std::string image = Image("B.ORW", CameraFile(false));

    RCNV_RejectedSettings rejected;
    ASSERT_EQ(RCNV_ApplyRegisteredProfile(Registered().c_str(), "Studio", image.c_str(), &rejected), RCNV_OK);
    const RCNV_RAWSettings applied = ReadFile(Path("B.VQ2"));
    EXPECT_EQ(applied.lToneStyle, 16);
    EXPECT_EQ(applied.lOAQMode, 2);
    EXPECT_STREQ(applied.strSourceFilename, "B.ORW");
    // The fitted record is built in the paste target, apart from the current settings, and takes
    // its folder from the image.
    EXPECT_STREQ(Store().GetTargetRAWSettings(kTargetPaste)->strSourceFilePath, images.path.c_str());
    EXPECT_EQ(rejected.lOAQMode, 1);
    EXPECT_EQ(Differences(Current(), current), "");
    EXPECT_EQ(HistoryCount(), 1);
    long copied = -1;
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    // Applying uses the paste target but not the clipboard, which stays empty.
    EXPECT_EQ(copied, 0);

    // The profile can be read, so this error comes from the missing image.
    EXPECT_EQ(
        RCNV_ApplyRegisteredProfile(Registered().c_str(), "Studio", Path("missing.ORW").c_str(), &rejected),
        RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(folder.Logged("ApplyRegisteredProfile-->,ImageClass:GetExifShootingCondition error, "
                              "result=00091001h"));
}

TEST_F(ProfileExports, WithoutACameraOnlyTheClipboardAndDeletingWork) {
    const std::string image = Image("A.ORW", CameraFile(true));
    // Placed while the camera is open, so the copy and the deletion below find a profile to work
    // on.
    WriteProfile(Path("A.VQ2"), Profile());
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    // Registered() returns a temporary string; this copy keeps folderPath valid for the rest of
    // the test.
    const std::string profileFolder = Registered();
    const char* folderPath = profileFolder.c_str();
    RCNV_RejectedSettings rejected;
    long count = 0;
    EXPECT_EQ(RCNV_AttachProfile(0, image.c_str()), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_LoadAttachedProfile(image.c_str()), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_PasteAttachedProfile(image.c_str(), &rejected), RCNV_ERR_UNAVAILABLE);
    // No profile "a" exists in any of these calls, so the missing camera is reported before the
    // folder is looked at.
    EXPECT_EQ(RCNV_RegisterProfile(folderPath, "a"), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_LoadRegisteredProfile(folderPath, "a", &rejected), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_DeleteRegisteredProfile(folderPath, "a"), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_RenameRegisteredProfile(folderPath, "a", "a", "b"), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_EnumRegisteredProfile(folderPath, &count, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_ApplyRegisteredProfile(folderPath, "a", image.c_str(), &rejected), RCNV_ERR_UNAVAILABLE);
    EXPECT_TRUE(folder.Logged("AttachProfile-->,Camera is not connected"));
    EXPECT_TRUE(folder.Logged("EnumRegisteredProfile-->,Camera is not connected, result=00001003h"));

    long copied = 0;
    // Copying reads the file beside the image without fitting it to anything. Fitting comes with
    // the paste, and that needs the camera.
    EXPECT_EQ(RCNV_CopyAttachedProfile(image.c_str()), RCNV_OK);
    EXPECT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(RCNV_ClearCopiedProfile(), RCNV_OK);
    EXPECT_EQ(RCNV_DeleteAttachedProfile(image.c_str()), RCNV_OK);
    EXPECT_FALSE(fs::exists(Path("A.VQ2")));
}

TEST_F(ProfileExports, NullArgumentsAreRefused) {
    RCNV_RejectedSettings rejected;
    long count = 0;
    // Neither path has to exist, since the null argument is found before any file is touched. The
    // camera is open here, so RCNV_ERR_UNAVAILABLE cannot hide the result.
    const char* f = "/f";
    const char* image = "/f/a.ORW";
    EXPECT_EQ(RCNV_AttachProfile(0, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_LoadAttachedProfile(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CopyAttachedProfile(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_PasteAttachedProfile(nullptr, &rejected), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_PasteAttachedProfile(image, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CheckCopiedProfile(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_DeleteAttachedProfile(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_RegisterProfile(nullptr, "a"), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_RegisterProfile(f, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_LoadRegisteredProfile(f, "a", nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_DeleteRegisteredProfile(f, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_RenameRegisteredProfile(f, "a", nullptr, "b"), RCNV_ERR_PARAM);
    // The list may be null, which asks for the count, but the count itself may not.
    EXPECT_EQ(RCNV_EnumRegisteredProfile(f, nullptr, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_EnumRegisteredProfile(nullptr, &count, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_ApplyRegisteredProfile(f, "a", nullptr, &rejected), RCNV_ERR_PARAM);
    EXPECT_TRUE(folder.Logged("--> AttachProfile(), lEditable=0, pSaveFilePath="));
    EXPECT_TRUE(folder.Logged("AttachProfile-->,Parameter pointer is NULL, result=00001002h"));
    EXPECT_TRUE(folder.Logged("<-- EnumRegisteredProfile(), result=00001002h"));
}

} // namespace profileexports_test
