// Where profile files live: the attached-profile name of every image type and the move of the old
// name, the registered layout, the neutral registered copy, listing, renaming and deleting, the
// migration of the two older models' layout, the clipboard records and the refused names.
#include "ProfileTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include "ImageClass.h"

namespace profilestorage_test {

using namespace profiletest;

namespace {

// Fixture for tests that look at the files on disk as well as at the returned codes. Register puts
// profiles straight into a versioned folder through SaveProfile, the tests then list, read, rename
// or delete them through the store, and List and Read bring the outcome back for comparison. The
// tests share the temporary folder and the store of the base fixture, and the helpers act for
// device PX10 unless told otherwise. A test that changes the device with SetDevice must pass the
// same name to Versioned.
class ProfileStorage : public ProfileTest {
protected:
    fs::path Folder() const { return files.path / "profiles"; }
    // Device PX10 gives profiles/PX10/PX10_0100: the device name appears twice, the second time
    // with the _0100 suffix.
    fs::path Versioned(const std::string& device = "PX10") const {
        return Folder() / device / (device + "_0100");
    }

    // A registered profile {name}.VQ1 written as the library writes it, with the device and label given.
    void Register(const std::string& name, const std::string& device = "PX10", std::string label = "") {
        // An empty label stands for "same as the file name", so this helper cannot write a profile
        // with an empty label.
        if (label.empty())
            label = name;
        // The folders are made here with default permissions, so a test that checks for mode 0700
        // must let the library create them instead.
        fs::create_directories(Versioned(device));
        // ASSERT macros need a function returning void, which Register is. A failure leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(
            store->SaveProfile(Defaults(), "", (Versioned(device) / (name + ".VQ1")).string(), device, label),
            RCNV_OK);
    }

    // Hands the result code to the caller so that failing listings can be tested too. The count
    // starts at -1, which no list length can equal, so a call that never writes it fails the
    // comparison.
    std::vector<std::string> List(long& result) {
        std::vector<std::string> labels;
        long count = -1;
        result = store->EnumRegisteredProfile(Folder().string(), &count, labels);
        EXPECT_EQ(count, static_cast<long>(labels.size()));
        return labels;
    }
    // For listings that must succeed, including those that skip unusable files on the way.
    std::vector<std::string> List() {
        long result = 0;
        std::vector<std::string> labels = List(result);
        EXPECT_EQ(result, RCNV_OK);
        return labels;
    }

    // EXPECT is used because the function returns a value, where ASSERT would not compile. After a
    // failed read the record is returned all the same.
    RCNV_RAWSettings Read(const fs::path& file) {
        RCNV_RAWSettings record;
        EXPECT_EQ(store->ReadProfile(&record, file.string()), RCNV_OK) << file;
        return record;
    }
};

} // namespace

TEST_F(ProfileStorage, EveryImageTypeHasItsAttachedProfileName) {
    // The extension alone decides the number, in any mix of case, and only the last extension is
    // replaced: Mixed.Case.OrW becomes Mixed.Case.VQ2. A dot in a folder name is no extension, so
    // /photos/set.2/IMG_0001 gives an empty string, just as an unlisted type such as .hif does.
    const struct {
        const char* image;
        const char* profile;
    } cases[] = {
        {"/photos/IMG_0001.ORW", "/photos/IMG_0001.VQ2"},
        {"/photos/IMG_0001.orw", "/photos/IMG_0001.VQ2"},
        {"/photos/IMG_0001.jpg", "/photos/IMG_0001.VQ3"},
        {"/photos/IMG_0001.jpeg", "/photos/IMG_0001.VQ3"},
        {"/photos/IMG_0001.JPG", "/photos/IMG_0001.VQ3"},
        {"/photos/Shot.Tif", "/photos/Shot.VQ4"},
        {"/photos/Shot.tiff", "/photos/Shot.VQ4"},
        {"/photos/a.HEIC", "/photos/a.VQ5"},
        {"/photos/a.heif", "/photos/a.VQ5"},
        {"/Photos.Old/Mixed.Case.OrW", "/Photos.Old/Mixed.Case.VQ2"},
        {"/photos/IMG_0001.hif", ""},
        {"/photos/IMG_0001.png", ""},
        {"/photos/IMG_0001", ""},
        {"/photos/set.2/IMG_0001", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RAWSettingsClass::ChangeExtensionsVQn(c.image), c.profile) << c.image;
    // The old naming appends to the full image name instead of replacing its extension, so the
    // image type stays visible in it.
    EXPECT_EQ(RAWSettingsClass::AddExtensionsVQ1("/photos/IMG_0001.ORW"), "/photos/IMG_0001.ORW.VQ1");
}

TEST_F(ProfileStorage, AnOldNamedAttachedProfileMovesToItsNameWhenTheImageIsInspected) {
    const fs::path image = files.path / "IMG_0001.ORW";
    const fs::path old = files.path / "IMG_0001.ORW.VQ1";
    const fs::path current = files.path / "IMG_0001.VQ2";
    RCNV_RAWSettings record = Defaults();
    // The value 16 differs from the default style, so finding it again proves that the moved file
    // was read.
    record.lToneStyle = 16;
    ASSERT_EQ(store->SaveProfile(record, "", old.string(), "PX10", ""), RCNV_OK);

    RCNV_RAWSettings read;
    // One call does both steps: it moves the old file to the new name and then reads it from
    // there.
    ASSERT_EQ(store->ReadCustomRenameProfile(image.string(), 0, &read), RCNV_OK);
    EXPECT_EQ(read.lToneStyle, 16);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(current));

    // With both names present the current one is used and the old one stays.
    record.lToneStyle = 2;
    // Now the two files differ: the new name holds style 16 and the old one holds 2. Reading 16
    // below therefore shows which file was used.
    ASSERT_EQ(store->SaveProfile(record, "", old.string(), "PX10", ""), RCNV_OK);
    EXPECT_EQ(store->GetExtensionsVQn(image.string()), current.string());
    EXPECT_TRUE(fs::exists(old));
    ASSERT_EQ(store->ReadCustomRenameProfile(image.string(), 0, &read), RCNV_OK);
    EXPECT_EQ(read.lToneStyle, 16);

    // Neither: the path all the same, and nothing to read.
    EXPECT_EQ(store->GetExtensionsVQn((files.path / "other.jpg").string()),
              (files.path / "other.VQ3").string());
    EXPECT_EQ(store->ReadCustomRenameProfile((files.path / "other.jpg").string(), 0, &read),
              RCNV_ERR_FILE_OPEN);
    // An image type without an attached name gives an empty path, which the read then reports as a
    // file that cannot be opened.
    EXPECT_EQ(store->GetExtensionsVQn((files.path / "other.png").string()), "");
    EXPECT_EQ(store->ReadCustomProfile((files.path / "other.png").string(), 0, &read), RCNV_ERR_FILE_OPEN);
}

TEST_F(ProfileStorage, AnOldNameThatCannotMoveGivesNoPath) {
    const fs::path image = files.path / "IMG_0002.jpg";
    // The content need not be a valid profile, because the call under test only moves the file and
    // does not parse it.
    rcnvtest::WriteText(files.path / "IMG_0002.jpg.VQ1", "old");
    // A link to nowhere under the new name cannot be opened, and a move would replace it.
    fs::create_symlink(files.path / "elsewhere", files.path / "IMG_0002.VQ3");
    EXPECT_EQ(store->GetExtensionsVQn(image.string()), "");
    // The logged path is the new name, the target of the move, not the old file that was to be
    // moved.
    EXPECT_TRUE(
        Logged("GetExtensionsVQn-->,_trename error filename=" + (files.path / "IMG_0002.VQ3").string()));
    EXPECT_EQ(rcnvtest::ReadText(files.path / "IMG_0002.jpg.VQ1"), "old");
    EXPECT_TRUE(fs::is_symlink(files.path / "IMG_0002.VQ3"));
}

TEST_F(ProfileStorage, RegisteringWritesANeutralCopyIntoTheModelsVersionedFolder) {
    EXPECT_EQ(RAWSettingsClass::GetRegisteredProfileFilePath("/p", "MODEL-A"), "/p/MODEL-A/MODEL-A_0100");
    const std::string name = "Portrait";
    // The name is added without an extension. The file itself is Portrait.VQ1, as checked further
    // down.
    EXPECT_EQ(RAWSettingsClass::GetRegisteredProfileFilePath("/p", "MODEL-A", &name),
              "/p/MODEL-A/MODEL-A_0100/Portrait");

    // Only the profile folder is made here. The model and versioned folders are left to
    // SaveRegisteredProfile, so that their permissions can be checked.
    fs::create_directory(Folder());
    RCNV_RAWSettings record = Defaults();
    SetText(record.strSerialNumber, "SIM10A000123");
    SetText(record.strTetherRAWConditonCode, "PX10_0100");
    SetText(record.strSourceFilename, "P1.ORW");
    SetText(record.strSourceFilePath, "/photos");
    record.lEditable = 1;
    record.lFileerror = 1;
    // With a rejected value present, the registered copy must carry that one: file type 7 goes
    // back to 11 and HDR 1 back to 0. Afterwards the rejected fields hold -1, meaning that there
    // is nothing to put back.
    record.lFileType = 7;
    record.lRejectedFileType = 11; // a rule replaced TIFF 16 by JPEG
    record.lHDR = 1;
    record.lRejectedHDR = 0;
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    ASSERT_EQ(store->SaveRegisteredProfile(Folder().string(), "Portrait"), RCNV_OK);

    const fs::path file = Versioned() / "Portrait.VQ1";
    ASSERT_TRUE(fs::exists(file));
    // Both created levels must be open to the owner alone. The mask 07777 drops the file type bits
    // but keeps the special permission bits, so the comparison is exact.
    for (const fs::path& folder : {Folder() / "PX10", Versioned()}) {
        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    const std::string text = rcnvtest::ReadText(file);
    EXPECT_NE(text.find("<PropertyGroup device=\"PX10\" version=\"\" label=\"Portrait\">"),
              std::string::npos);
    // Starting from the full record and changing only the listed fields also pins down what must
    // survive: the serial number and the condition code are not cleared in a registered profile.
    RCNV_RAWSettings expected = record;
    SetText(expected.strRegProfileName, "Portrait");
    SetText(expected.strSourceFilename, "");
    SetText(expected.strSourceFilePath, "");
    expected.lEditable = 0;
    expected.lFileerror = 0;
    expected.lFileType = 11;
    expected.lRejectedFileType = -1;
    expected.lHDR = 0;
    expected.lRejectedHDR = -1;
    EXPECT_EQ(Differences(Read(file), expected), "");

    RCNV_RAWSettings current;
    // The neutral values must be set on a copy. If the save changed the current record, the open
    // image would lose its name, flags and file type.
    ASSERT_EQ(store->GetRAWSettings(&current), RCNV_OK);
    EXPECT_EQ(Differences(current, record), "") << "the current record itself stays";

    // The profile folder itself must exist.
    EXPECT_EQ(store->SaveRegisteredProfile((files.path / "missing").string(), "Portrait"), RCNV_ERR_WRITE);
}

TEST_F(ProfileStorage, ReadingARegisteredProfileIntoTheCurrentRecordKeepsItsImage) {
    Register("Studio");
    // The file is written from the defaults, so style 16 here must give way to 1, while the source
    // name and path, which belong to the open image, must stay.
    RCNV_RAWSettings current = Defaults();
    SetText(current.strSourceFilename, "P1010001.ORW");
    SetText(current.strSourceFilePath, "/photos");
    current.lToneStyle = 16;
    ASSERT_EQ(store->SetRAWSettings(current), RCNV_OK);
    ASSERT_EQ(store->ReadRegisteredProfile(Folder().string(), "Studio", kTargetCurrent), RCNV_OK);
    RCNV_RAWSettings after;
    store->GetRAWSettings(&after);
    EXPECT_STREQ(after.strSourceFilename, "P1010001.ORW");
    EXPECT_STREQ(after.strSourceFilePath, "/photos");
    EXPECT_EQ(after.lToneStyle, 1);
    EXPECT_STREQ(after.strRegProfileName, "Studio");

    // This points at the store's own record, so the name written through it is what the next read
    // finds, and the same pointer shows the result afterwards.
    RCNV_RAWSettings* apply = store->GetTargetRAWSettings(kTargetApply);
    SetText(apply->strSourceFilename, "x.ORW");
    ASSERT_EQ(store->ReadRegisteredProfile(Folder().string(), "Studio", kTargetApply), RCNV_OK);
    EXPECT_STREQ(apply->strSourceFilename, "") << "other records take the file as it is";
    EXPECT_EQ(store->ReadRegisteredProfile(Folder().string(), "None", kTargetApply), RCNV_ERR_FILE_OPEN);
}

TEST_F(ProfileStorage, TheListingHoldsTheModelsProfilesSortedWithoutRegardToCase) {
    // Registered out of order and in mixed case: a comparison by byte value would put Banana
    // before apple.
    Register("cherry");
    Register("Banana");
    Register("apple");
    // The extension is matched without regard to case, so apple.vq1 is still listed, while the VQ2
    // file below is not.
    fs::rename(Versioned() / "apple.VQ1", Versioned() / "apple.vq1");
    Register("Other");
    fs::rename(Versioned() / "Other.VQ1", Versioned() / "Other.VQ2");
    // PX100 begins with PX10, so a comparison by prefix would let it through. The file is copied
    // into the PX10 folder because the device written inside it decides, not the folder it lies
    // in.
    Register("Foreign", "PX100");
    fs::copy_file(Versioned("PX100") / "Foreign.VQ1", Versioned() / "Foreign.VQ1");
    // Device names, unlike extensions, must match in case as well. The px10 and PX10 folders side
    // by side need a file system that tells case apart.
    Register("Case", "px10");
    fs::copy_file(Versioned("px10") / "Case.VQ1", Versioned() / "Case.VQ1");
    rcnvtest::WriteText(Versioned() / "broken.VQ1", "<ConversionProfile>");
    // A folder with a fitting name must not be taken for a profile.
    fs::create_directory(Versioned() / "folder.VQ1");
    // Label lengths on both sides of 255 characters; neither keeps its file out of the list.
    Register("Long", "PX10", std::string(256, 'x'));
    Register("Longest", "PX10", std::string(255, 'y'));

    // Listed by file name, whatever label lies inside.
    EXPECT_EQ(List(), (std::vector<std::string>{"apple", "Banana", "cherry", "Long", "Longest"}));
    // A skipped file costs only its own entry: the listing above still returned RCNV_OK, and the
    // log tells which file was left out and why.
    EXPECT_TRUE(Logged("EnumRegisteredProfile-->,RegisteredProfile Mismatch Device Error, fileName=" +
                       (Versioned() / "Foreign.VQ1").string() + ", xmlDevice=PX100, cameraDevice=PX10"));
    EXPECT_TRUE(Logged("EnumRegisteredProfile-->,RegisteredProfile Mismatch Device Error, fileName=" +
                       (Versioned() / "Case.VQ1").string() + ", xmlDevice=px10, cameraDevice=PX10"));
    EXPECT_TRUE(Logged("EnumRegisteredProfile-->,RegisteredProfile Read Error, fileName=" +
                       (Versioned() / "broken.VQ1").string()));
}

TEST_F(ProfileStorage, LabelsEqualApartFromCaseKeepTheirListingOrder) {
    Register("photo");
    Register("Photo");
    Register("PHOTO");
    Register("a");
    // The order in which a folder is read depends on the file system, so the expected order is
    // taken from the folder itself. A sort that does not keep equal labels in place would fail
    // here.
    std::vector<std::string> order;
    DIR* listing = opendir(Versioned().c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // The length test drops the "." and ".." entries, and the last four characters cut off are
        // ".VQ1". The profile "a" is left out because its place is known.
        if (name.size() > 4 && name != "a.VQ1")
            order.push_back(name.substr(0, name.size() - 4));
    }
    closedir(listing);
    // "a" sorts before the three spellings of photo wherever the folder lists it.
    order.insert(order.begin(), "a");
    EXPECT_EQ(List(), order);
}

TEST_F(ProfileStorage, ListingAModelWithoutProfilesCreatesNothing) {
    fs::create_directory(Folder());
    // Asking for a list must not leave empty model folders behind, which the next check confirms.
    EXPECT_EQ(List(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(Folder()));

    // The caller's list is added to, not cleared. With no profiles found, its one entry stays and
    // the count is 1, not 0.
    std::vector<std::string> labels = {"kept"};
    long count = 0;
    ASSERT_EQ(store->EnumRegisteredProfile(Folder().string(), &count, labels), RCNV_OK);
    EXPECT_EQ(count, 1) << "the list's length";
}

TEST_F(ProfileStorage, TheTwoOlderModelsProfilesMoveIntoTheVersionedFolderOnce) {
    for (const std::string device : {"RZ150C", "RZ-K40"}) {
        SetDevice(device);
        const fs::path model = Folder() / device;
        fs::create_directories(model);
        // The profiles lie directly in the model folder, as in the older layout, and "b" is
        // written before "A" so that the sorting shows.
        for (const char* name : {"b", "A"}) {
            RCNV_RAWSettings record = Defaults();
            ASSERT_EQ(
                store->SaveProfile(record, "", (model / (std::string(name) + ".VQ1")).string(), device, name),
                RCNV_OK);
        }
        rcnvtest::WriteText(model / "notes.txt", "kept");
        // This first listing is what triggers the move. The text file beside the profiles stays
        // where it is.
        EXPECT_EQ(List(), (std::vector<std::string>{"A", "b"})) << device;
        EXPECT_EQ(FolderEntries(model), (std::vector<std::string>{device + "_0100", "notes.txt"}));
        EXPECT_EQ(FolderEntries(Versioned(device)), (std::vector<std::string>{"A.VQ1", "b.VQ1"}));
        struct stat status {};
        ASSERT_EQ(stat(Versioned(device).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);

        // Once the versioned folder exists, files left in the model folder are not moved.
        rcnvtest::WriteText(model / "late.VQ1", rcnvtest::ReadText(Versioned(device) / "A.VQ1"));
        EXPECT_EQ(List(), (std::vector<std::string>{"A", "b"}));
        EXPECT_TRUE(fs::exists(model / "late.VQ1"));
    }

    // For another model, a profile lying in the model folder is neither moved nor listed, and no
    // versioned folder appears.
    SetDevice("MODEL-A");
    fs::create_directories(Folder() / "MODEL-A");
    rcnvtest::WriteText(Folder() / "MODEL-A" / "c.VQ1", "x");
    EXPECT_EQ(List(), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(Folder() / "MODEL-A"), std::vector<std::string>{"c.VQ1"});
}

TEST_F(ProfileStorage, AMigrationWithoutItsFolderFails) {
    SetDevice("RZ150C");
    fs::create_directories(Folder());
    // A plain file holds the name RZ150C, so no folder can be created beneath it and the migration
    // fails at its first step.
    rcnvtest::WriteText(Folder() / "RZ150C", "a file where the model folder belongs");
    long result = 0;
    std::vector<std::string> labels = List(result);
    // The code travels up unchanged from MoveFiles through MoveRegisteredProfile to the listing,
    // and both outer levels log it as 00002004h. The first two messages end in a path, so only
    // their beginnings are matched.
    EXPECT_EQ(result, RCNV_ERR_WRITE);
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(LoggedPart("MoveFiles-->,create directories error, directory="));
    EXPECT_TRUE(LoggedPart("MoveRegisteredProfile-->,MoveFiles error, result=00002004h, device_path="));
    EXPECT_TRUE(
        Logged("EnumRegisteredProfile-->,RAWSettingsClass::MoveRegisteredProfile error, result=00002004h"));
}

TEST_F(ProfileStorage, RenamingInOtherCaseRenamesTheFileToo) {
    Register("portrait");
    ASSERT_EQ(store->RenameRegisteredProfile(Folder().string(), "portrait", "Portrait"), RCNV_OK);
    // A single entry in the new spelling shows that the file was renamed and not written a second
    // time beside the old one.
    EXPECT_EQ(FolderEntries(Versioned()), std::vector<std::string>{"Portrait.VQ1"});
    EXPECT_STREQ(Read(Versioned() / "Portrait.VQ1").strRegProfileName, "Portrait");
    EXPECT_EQ(List(), std::vector<std::string>{"Portrait"});
}

TEST_F(ProfileStorage, RenamingOverAnotherProfileReplacesIt) {
    Register("Portrait");
    Register("Studio");
    // Style 16 marks this profile, since both were registered with the same defaults and could not
    // be told apart after the rename.
    RCNV_RAWSettings record = Read(Versioned() / "Portrait.VQ1");
    record.lToneStyle = 16;
    ASSERT_EQ(store->SaveProfile(record, "", (Versioned() / "Portrait.VQ1").string(), "PX10", "Portrait"),
              RCNV_OK);

    ASSERT_EQ(store->RenameRegisteredProfile(Folder().string(), "Portrait", "Studio"), RCNV_OK);
    EXPECT_EQ(FolderEntries(Versioned()), std::vector<std::string>{"Studio.VQ1"});
    // The label inside the file must follow the file name, while the settings come from the
    // renamed profile and not from the replaced one.
    const RCNV_RAWSettings renamed = Read(Versioned() / "Studio.VQ1");
    EXPECT_STREQ(renamed.strRegProfileName, "Studio");
    EXPECT_EQ(renamed.lToneStyle, 16);

    ASSERT_EQ(store->RenameRegisteredProfile(Folder().string(), "Studio", "Night"), RCNV_OK);
    EXPECT_EQ(FolderEntries(Versioned()), std::vector<std::string>{"Night.VQ1"});
    // Studio was renamed away just above, so the source can no longer be opened.
    EXPECT_EQ(store->RenameRegisteredProfile(Folder().string(), "Studio", "Other"), RCNV_ERR_FILE_OPEN);
}

TEST_F(ProfileStorage, AFailedRenameLeavesBothProfilesAsTheyWere) {
    Register("Portrait");
    Register("Studio");
    const std::string portrait = rcnvtest::ReadText(Versioned() / "Portrait.VQ1");
    const std::string studio = rcnvtest::ReadText(Versioned() / "Studio.VQ1");
    {
        // The limit lasts only for this block; the comparisons below run after it has ended.
        FileSizeLimit limit(64);
        // The two failures differ in code: a rename to another name reports RCNV_ERR_FILE_RENAME,
        // one that changes only the case reports RCNV_ERR_WRITE.
        EXPECT_EQ(store->RenameRegisteredProfile(Folder().string(), "Portrait", "Studio"),
                  RCNV_ERR_FILE_RENAME);
        EXPECT_EQ(store->RenameRegisteredProfile(Folder().string(), "Portrait", "PORTRAIT"), RCNV_ERR_WRITE);
    }
    // Exactly the two original entries must remain, so a failed rename may not leave a
    // half-written or temporary file behind.
    EXPECT_EQ(FolderEntries(Versioned()), (std::vector<std::string>{"Portrait.VQ1", "Studio.VQ1"}));
    EXPECT_EQ(rcnvtest::ReadText(Versioned() / "Portrait.VQ1"), portrait);
    EXPECT_EQ(rcnvtest::ReadText(Versioned() / "Studio.VQ1"), studio);

    // A folder in the way of the new name is not replaced either.
    fs::create_directory(Versioned() / "Night.VQ1");
    EXPECT_EQ(store->RenameRegisteredProfile(Folder().string(), "Portrait", "Night"), RCNV_ERR_FILE_RENAME);
    EXPECT_EQ(rcnvtest::ReadText(Versioned() / "Portrait.VQ1"), portrait);
}

TEST_F(ProfileStorage, DeletingRegisteredAndAttachedProfiles) {
    Register("Portrait");
    EXPECT_EQ(store->DeleteRegisteredProfile(Folder().string(), "Portrait"), RCNV_OK);
    EXPECT_FALSE(fs::exists(Versioned() / "Portrait.VQ1"));
    // Deleting what is no longer there is an error, not a silent success.
    EXPECT_EQ(store->DeleteRegisteredProfile(Folder().string(), "Portrait"), RCNV_ERR_FILE_DELETE);

    const fs::path image = files.path / "P1.ORW";
    rcnvtest::WriteText(files.path / "P1.VQ2", "profile");
    // The call takes the image path and derives P1.VQ2 from it. The image itself need not exist.
    EXPECT_EQ(store->DeleteCustomProfile(image.string()), RCNV_OK);
    EXPECT_FALSE(fs::exists(files.path / "P1.VQ2"));
    EXPECT_EQ(store->DeleteCustomProfile(image.string()), RCNV_ERR_FILE_DELETE);
    // A .png has no attached name, so there is nothing to delete, and the code is the same as for
    // a missing file.
    EXPECT_EQ(store->DeleteCustomProfile((files.path / "P1.png").string()), RCNV_ERR_FILE_DELETE);
}

TEST_F(ProfileStorage, NamesThatWouldLeaveTheProfileFolderAreRefused) {
    fs::create_directories(Folder());
    Register("Portrait");
    // Placed exactly where the first bad name would lead: three steps up from
    // profiles/PX10/PX10_0100 is the temporary folder, and with .VQ1 added the path ends at this
    // file.
    rcnvtest::WriteText(files.path / "victim.VQ1", "someone else's file");
    const std::string folder = Folder().string();
    for (const std::string bad : {"../../../victim", "a/b", ".."}) {
        RCNV_RAWSettings record;
        EXPECT_EQ(store->SaveRegisteredProfile(folder, bad), RCNV_ERR_PARAM) << bad;
        EXPECT_EQ(store->ReadRegisteredProfile(folder, bad, kTargetApply, &record), RCNV_ERR_PARAM) << bad;
        EXPECT_EQ(store->DeleteRegisteredProfile(folder, bad), RCNV_ERR_PARAM) << bad;
        EXPECT_EQ(store->RenameRegisteredProfile(folder, bad, "New"), RCNV_ERR_PARAM) << bad;
        // The new name is checked like the old one. Otherwise a rename could carry a valid profile
        // out of the folder.
        EXPECT_EQ(store->RenameRegisteredProfile(folder, "Portrait", bad), RCNV_ERR_PARAM) << bad;
    }
    EXPECT_EQ(rcnvtest::ReadText(files.path / "victim.VQ1"), "someone else's file");
    EXPECT_TRUE(fs::exists(Versioned() / "Portrait.VQ1"));
    EXPECT_TRUE(Logged("SaveRegisteredProfile-->,Invalid profile name, result=00001002h, name=a/b"));

    // A camera whose device name would climb out of the folder.
    SetDevice("..");
    std::vector<std::string> labels;
    // Starts at 5 to show that a refused listing sets the count to 0 and does not leave it
    // untouched.
    long count = 5;
    EXPECT_EQ(store->EnumRegisteredProfile(folder, &count, labels), RCNV_ERR_PARAM);
    EXPECT_EQ(count, 0);
    // The profile name is fine here; the device name alone makes the call fail, since it becomes
    // part of the path too.
    EXPECT_EQ(store->SaveRegisteredProfile(folder, "Portrait"), RCNV_ERR_PARAM);

    // Dots inside a name are no step out of the folder.
    SetDevice("PX10");
    EXPECT_EQ(store->SaveRegisteredProfile(folder, "v1..2 .x"), RCNV_OK);
    EXPECT_TRUE(fs::exists(Versioned() / "v1..2 .x.VQ1"));
}

TEST_F(ProfileStorage, TheClipboardHoldsTheSettingsAloneAndAPasteStampsTheImage) {
    const fs::path source = files.path / "P1.ORW";
    // The attached profile carries values tied to one image and camera as well as rejected values,
    // so the copy has something to clear and something to put back.
    RCNV_RAWSettings attached = Defaults();
    SetText(attached.strSerialNumber, "OTHER-SERIAL");
    SetText(attached.strSourceFilename, "P1.ORW");
    attached.lEditable = 1;
    attached.lFileerror = 1;
    attached.lFileType = 7;
    attached.lRejectedFileType = 9;
    attached.lHDR = 2;
    attached.lRejectedHDR = 1;
    ASSERT_EQ(store->SaveProfile(attached, "", (files.path / "P1.VQ2").string(), "PX10", ""), RCNV_OK);

    // Copying to the clipboard takes two calls in this order: CopyProfile reads the attached
    // profile into the copied record, and CopyClipboardRAWSettings makes it ready to paste.
    // Pasting between the two gives RCNV_ERR_STATE.
    ASSERT_EQ(store->CopyProfile(source.string()), RCNV_OK);
    const RCNV_RAWSettings* copied = store->GetTargetRAWSettings(kTargetCopied);
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->strSerialNumber, "");
    EXPECT_STREQ(copied->strSourceFilename, "");
    EXPECT_EQ(copied->lEditable, 0);
    EXPECT_EQ(copied->lFileerror, 0);
    // File type 7 is put back to the rejected 9, and the rejected field is reset to -1 so that the
    // value is not put back a second time.
    EXPECT_EQ(copied->lFileType, 9);
    EXPECT_EQ(copied->lRejectedFileType, -1);
    EXPECT_EQ(copied->lHDR, 1) << "the copied record is no current record: HDR is put back too";

    EXPECT_EQ(store->PasteProfile((files.path / "P2.ORW").string()), RCNV_ERR_STATE);
    ASSERT_EQ(store->CopyClipboardRAWSettings(), RCNV_OK);
    ASSERT_EQ(store->PasteProfile((files.path / "P2.ORW").string()), RCNV_OK);
    const RCNV_RAWSettings pasted = Read(files.path / "P2.VQ2");
    // The copied record had an empty serial number, so this one is filled in at the paste. It is
    // not the OTHER-SERIAL of the source profile.
    EXPECT_STREQ(pasted.strSerialNumber, "SIM10A000123");
    EXPECT_STREQ(pasted.strSourceFilename, "P2.ORW");
    EXPECT_EQ(pasted.lFileType, 9);
    // The path field holds the folder alone; the file name has its own field.
    EXPECT_STREQ(store->GetTargetRAWSettings(kTargetPaste)->strSourceFilePath, files.path.c_str());

    // A failed copy still leaves a clipboard.
    ASSERT_EQ(store->ClearCopiedRAWSettings(), RCNV_OK);
    EXPECT_EQ(store->CopyProfile((files.path / "none.ORW").string()), RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(store->ExistTempRAWSettings());
}

TEST_F(ProfileStorage, TheAttachedProfileIsTheCurrentRecordWithTheEditableFlagGiven) {
    RCNV_RAWSettings current = Defaults();
    current.lToneStyle = 17;
    ASSERT_EQ(store->SetRAWSettings(current), RCNV_OK);
    // The second argument becomes lEditable in the written file. The current record must keep its
    // own value of 0, as checked below.
    ASSERT_EQ(store->CreateCustomProfile((files.path / "P1.jpeg").string(), 1), RCNV_OK);
    const RCNV_RAWSettings attached = Read(files.path / "P1.VQ3");
    EXPECT_EQ(attached.lEditable, 1);
    EXPECT_EQ(attached.lToneStyle, 17);
    EXPECT_NE(rcnvtest::ReadText(files.path / "P1.VQ3").find("device=\"PX10\""), std::string::npos);
    RCNV_RAWSettings after;
    store->GetRAWSettings(&after);
    EXPECT_EQ(after.lEditable, 0);
    EXPECT_EQ(store->CreateCustomProfile((files.path / "P1.png").string(), 0), RCNV_ERR_FILE_OPEN);
}

TEST_F(ProfileStorage, ProfileCmpComparesWithoutRegardToCase) {
    // Profile_Cmp answers whether the first name comes before the second. Names equal apart from
    // case must give false both ways round, since a sort needs equal entries to be before neither.
    EXPECT_TRUE(RAWSettingsClass::Profile_Cmp("apple", "Banana"));
    EXPECT_FALSE(RAWSettingsClass::Profile_Cmp("Banana", "apple"));
    EXPECT_FALSE(RAWSettingsClass::Profile_Cmp("photo", "Photo"));
    EXPECT_FALSE(RAWSettingsClass::Profile_Cmp("Photo", "photo"));
    // This settles which way case is folded: '_' is 95 and 'a' is 97, but 'A' is 65, so folding to
    // upper case would turn the answer round.
    EXPECT_TRUE(RAWSettingsClass::Profile_Cmp("_", "a")) << "other bytes by value: '_' lies before 'a'";
}

} // namespace profilestorage_test
