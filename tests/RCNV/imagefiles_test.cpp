// The image-file service's whole-file operations: reading, free output names, writing developed
// images, copy names, existence and the Trash.
#include "ImageTestSupport.h"

#include <cstring>

namespace imagefiles_test {

using namespace imagetest;

namespace {

// Fixture for tests that run the service on real files in a test folder. File() turns a name into
// a path in that folder, and several tests compare the whole folder listing, so a helper must not
// leave files of its own there.
class ImageFiles : public ImageService {
protected:
    // Gives the service an image buffer, as a read or a development does.
    unsigned char* HoldImage(const std::string& content) {
        // The text goes through a temporary file and ReadImageFile, because that read makes the
        // service keep the buffer. The returned pointer is borrowed: the service frees it on the
        // next image read, on DeleteImage or in CreateImageFile, so a test must not delete it.
        const fs::path source = File("held.bin");
        WriteText(source, content);
        unsigned char* data = nullptr;
        unsigned long size = 0;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and compiles
        // only in a void function.
        EXPECT_EQ(images->ReadImageFile(source.c_str(), &data, &size), RCNV_OK);
        // Removed at once, so that held.bin does not show up in the folder listings the tests
        // compare.
        fs::remove(source);
        return data;
    }
};

} // namespace

// ---- Reading ----

TEST_F(ImageFiles, ReadBinaryFileHandsOutTheWholeFile) {
    // The zero in third place makes a read that treats the content as text visible: it would end
    // after 2 of the 7 bytes.
    const Bytes content = {0xFF, 0xD8, 0x00, 0x01, 0x7F, 0xFF, 0xD9};
    WriteBytes(File("a.jpg"), content);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(images->ReadBinaryFile(File("a.jpg").c_str(), &data, &size), RCNV_OK);
    // Fatal on a mismatch, because the next line reads size bytes from the buffer and a wrong size
    // would run past its end.
    ASSERT_EQ(size, content.size());
    EXPECT_EQ(Bytes(data, data + size), content);
    // ReadBinaryFile gives the buffer to the caller, unlike ReadImageFile, where the service keeps
    // it. It must go before data is reused for the next read.
    delete[] data;

    // An empty file is a success with size 0 and not an open error. The delete[] below is valid
    // for a null pointer as well as for an array of no elements.
    WriteText(File("empty.jpg"), "");
    ASSERT_EQ(images->ReadBinaryFile(File("empty.jpg").c_str(), &data, &size), RCNV_OK);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST_F(ImageFiles, ReadBinaryFileFailuresLeaveNoBuffer) {
    fs::create_directory(File("folder.jpg"));
    // Opening a pipe for reading normally blocks until a writer comes. As no writer exists here,
    // the test would hang if the read waited instead of refusing.
    ASSERT_EQ(mkfifo(File("pipe.jpg").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        RCNVResultCode result;
    } cases[] = {
        {"missing", File("missing.jpg").string(), RCNV_ERR_FILE_OPEN},
        {"a folder", File("folder.jpg").string(), RCNV_ERR_FILE_OPEN},
        {"a pipe without writer", File("pipe.jpg").string(), RCNV_ERR_FILE_OPEN},
        {"empty path", "", RCNV_ERR_FILE_OPEN},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no failure should leave, 1 and 77, so the checks below
        // prove that the service clears them itself and does not merely leave them alone.
        unsigned char* data = reinterpret_cast<unsigned char*>(1);
        unsigned long size = 77;
        EXPECT_EQ(images->ReadBinaryFile(c.path.c_str(), &data, &size), c.result) << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
    }
    EXPECT_TRUE(Logged("ReadBinaryFile-->,Binary file open error, fiePath=" + File("missing.jpg").string()));
    // This test has no a.jpg, so a read that tried the file first would answer RCNV_ERR_FILE_OPEN.
    // The parameter error shows that the output pointers are checked before the file is opened.
    EXPECT_EQ(images->ReadBinaryFile(File("a.jpg").c_str(), nullptr, nullptr), RCNV_ERR_PARAM);
}

TEST_F(ImageFiles, ReadImageFileKeepsTheBufferAndReplacesTheLastOne) {
    WriteText(File("first.orw"), "first RAW file");
    WriteText(File("second.orw"), "second");
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(images->ReadImageFile(File("first.orw").c_str(), &data, &size), RCNV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "first RAW file");
    // The second read frees the buffer of the first. The old pointer is overwritten in the same
    // call, so nothing can use it afterwards.
    ASSERT_EQ(images->ReadImageFile(File("second.orw").c_str(), &data, &size), RCNV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "second");
    EXPECT_EQ(images->DeleteImage(), RCNV_OK);

    EXPECT_EQ(images->ReadImageFile(File("missing.orw").c_str(), &data, &size), RCNV_ERR_FILE_OPEN);
    // The log line names ReadBinaryFile as the step that failed: ReadImageFile reads through it
    // and passes its result on.
    EXPECT_TRUE(Logged("ReadImageFile-->,ReadBinaryFile error, filePath=" + File("missing.orw").string()));
}

// ---- Free names ----

TEST_F(ImageFiles, AFreePathIsUsedUnchangedAlsoWithoutExtension) {
    // Nothing exists in the folder yet, so no counter is needed. The extension matters once a
    // counter has to be put in front of it, which is why a free name without one is accepted here
    // but a taken one is refused in a later test.
    EXPECT_EQ(images->GetCreateImageFileName(File("new.jpg").c_str()), File("new.jpg").string());
    EXPECT_EQ(images->GetCreateImageFileName(File("noextension").c_str()), File("noextension").string());
}

TEST_F(ImageFiles, TheCounterCountsUpToNineHundredNinetyNine) {
    WriteText(File("IMG.jpg"), "x");
    EXPECT_EQ(images->GetCreateImageFileName(File("IMG.jpg").c_str()), File("IMG(1).jpg").string());
    WriteText(File("IMG(1).jpg"), "x");
    EXPECT_EQ(images->GetCreateImageFileName(File("IMG.jpg").c_str()), File("IMG(2).jpg").string());
    // With IMG.jpg and IMG(1).jpg already there, filling 2 to 998 leaves 999 as the last free
    // number.
    for (int n = 2; n <= 998; ++n)
        WriteText(File("IMG(" + std::to_string(n) + ").jpg"), "x");
    EXPECT_EQ(images->GetCreateImageFileName(File("IMG.jpg").c_str()), File("IMG(999).jpg").string());
    WriteText(File("IMG(999).jpg"), "x");
    // An empty string, not an exception, reports that the plain name and all 999 numbers are used
    // up. CreateImageFile has to test for it before it opens anything.
    EXPECT_EQ(images->GetCreateImageFileName(File("IMG.jpg").c_str()), "") << "all names are taken";
}

TEST_F(ImageFiles, AGapIsFilledFirst) {
    // The number is found by trying upwards from 1, not by adding one to the highest in use: with
    // the plain name and (2) taken, the answer is (1) and not (3).
    WriteText(File("A.jpg"), "x");
    WriteText(File("A(2).jpg"), "x");
    EXPECT_EQ(images->GetCreateImageFileName(File("A.jpg").c_str()), File("A(1).jpg").string());
}

// A name is taken by a file of that name in another case, and by the profile another image of that
// stem holds, in any case: a case-blind file system keeps one file for such names, and an image
// owns the profile of its stem.
TEST_F(ImageFiles, ANameIsTakenInAnyCaseAndByAProfileOfItsStem) {
    struct Case {
        const char* existing;
        const char* wanted;
        const char* expected;
    };
    // The rows use different stems, so a file written for one row cannot take the name another row
    // asks for. The last row is the counter-example: a RAW file shares the stem but is neither the
    // same name nor a profile, so T0009.jpg stays free.
    for (const Case c : {Case{"T0005.JPG", "T0005.jpg", "T0005(1).jpg"},
                         Case{"t0006.jpg", "T0006.jpg", "T0006(1).jpg"},
                         Case{"T0007.VQ3", "T0007.jpg", "T0007(1).jpg"},
                         Case{"t0008.vq3", "T0008.jpg", "T0008(1).jpg"},
                         Case{"T0009.ORW", "T0009.jpg", "T0009.jpg"}}) {
        SCOPED_TRACE(c.existing);
        WriteText(File(c.existing), "x");
        EXPECT_EQ(images->GetCreateImageFileName(File(c.wanted).c_str()), File(c.expected).string());
    }
}

TEST_F(ImageFiles, TheCounterGoesIntoTheFileNameNeverIntoAFolder) {
    // The dot in the folder name is the trap. For a.b/c, a search for the last dot of the whole
    // path would find the folder's and give a(1).b/c, a path in another folder.
    fs::create_directory(File("a.b"));
    WriteText(File("a.b") / "c.jpg", "x");
    EXPECT_EQ(images->GetCreateImageFileName((File("a.b") / "c.jpg").c_str()),
              (File("a.b") / "c(1).jpg").string());
    WriteText(File("a.b") / "c", "x");
    // The file c exists now, so a counter is needed, but there is no extension to put it in front
    // of. The name search reports this with an exception, which its callers have to catch.
    EXPECT_THROW(images->GetCreateImageFileName((File("a.b") / "c").c_str()), std::invalid_argument)
        << "a taken name without extension has no place for the counter";
    std::string copy = "untouched", profile = "untouched";
    // The same path through the copy-name call: the exception stays inside and the caller gets a
    // null pointer.
    EXPECT_EQ(images->GetImageCopyName((File("a.b") / "c").c_str(), copy, profile), nullptr);
    EXPECT_FALSE(fs::exists(File("a(1).b")));
}

TEST_F(ImageFiles, AnExistingFileThatCannotBeReadCountsAsTaken) {
    WriteText(File("locked.jpg"), "secret");
    // The file loses all its permissions while the folder is opened to everybody, so the file's
    // own mode alone decides what the unprivileged check can see.
    fs::permissions(File("locked.jpg"), fs::perms::none);
    fs::permissions(folder.path, fs::perms::all);
    // The check runs without the privilege that would let it read the file anyway.
    const std::string path = File("locked.jpg").string();
    // The two checks differ on purpose: existence answers no for a file that cannot be read, while
    // the name search still treats the name as taken. If the search relied on the existence check,
    // it would offer the name of a file that is there.
    EXPECT_TRUE(RunUnprivileged([&] {
        return !images->CheckFileExistence(path.c_str()) &&
               images->GetCreateImageFileName(path.c_str()) == File("locked(1).jpg").string();
    }));
    // A name taken by a folder or a dangling link is taken as well.
    fs::create_directory(File("dir.jpg"));
    // The link's target does not exist. A check that followed the link would find nothing and call
    // the name free, so the entry itself has to be looked at.
    fs::create_symlink(File("nowhere"), File("link.jpg"));
    EXPECT_EQ(images->GetCreateImageFileName(File("dir.jpg").c_str()), File("dir(1).jpg").string());
    EXPECT_EQ(images->GetCreateImageFileName(File("link.jpg").c_str()), File("link(1).jpg").string());
    // A pipe is taken too, and looking at it never waits for a writer.
    ASSERT_EQ(mkfifo(File("pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(images->GetCreateImageFileName(File("pipe.jpg").c_str()), File("pipe(1).jpg").string());
    EXPECT_TRUE(images->CheckFileExistence(File("pipe.jpg").c_str()));
}

// ---- Writing developed images ----

TEST_F(ImageFiles, CreateImageFileWritesUnderTheFirstFreeNameAndFreesTheImage) {
    // The text is exactly 20 bytes long, the size passed below, as image sizes count no
    // terminator.
    unsigned char* data = HoldImage("developed JPEG bytes");
    char written[ImageClass::kCreatedPathCapacity];
    // Without a zero anywhere in the buffer, the string comparison holds only if the service
    // writes the terminator itself.
    memset(written, 'x', sizeof written);
    // The call frees the service's image, so data dangles from here on and is not used again.
    ASSERT_EQ(images->CreateImageFile(File("P1.jpg").c_str(), data, 20, written), RCNV_OK);
    EXPECT_STREQ(written, File("P1.jpg").c_str());
    EXPECT_EQ(ReadText(File("P1.jpg")), "developed JPEG bytes");

    // The same path again: the next free name. The buffer passed need not be the service's.
    const std::string other = "other bytes";
    ASSERT_EQ(images->CreateImageFile(File("P1.jpg").c_str(),
                                      reinterpret_cast<const unsigned char*>(other.data()), other.size(),
                                      written),
              RCNV_OK);
    EXPECT_STREQ(written, File("P1(1).jpg").c_str());
    EXPECT_EQ(ReadText(File("P1(1).jpg")), "other bytes");
    EXPECT_EQ(ReadText(File("P1.jpg")), "developed JPEG bytes") << "an existing file is never replaced";
}

TEST_F(ImageFiles, CreateImageFileWithAllNamesTakenWritesNothing) {
    WriteText(File("X.jpg"), "0");
    // Together with X.jpg this takes all 1000 possible names, the plain one and the numbers 1 to
    // 999.
    for (int n = 1; n <= 999; ++n)
        WriteText(File("X(" + std::to_string(n) + ").jpg"), "0");
    const auto before = FolderEntries(folder.path);
    unsigned char* data = HoldImage("bytes");
    char written[ImageClass::kCreatedPathCapacity] = {};
    // The name search comes back empty, which is answered as a write error. The returned path
    // stays empty too, so a caller can tell that no file was made.
    EXPECT_EQ(images->CreateImageFile(File("X.jpg").c_str(), data, 5, written), RCNV_ERR_WRITE);
    EXPECT_STREQ(written, "");
    EXPECT_EQ(FolderEntries(folder.path), before);
    EXPECT_TRUE(Logged("CreateImageFile-->,Maximum number of same name files exceeded, filePath=" +
                       File("X.jpg").string()));
}

TEST_F(ImageFiles, CreateImageFileFailures) {
    // This file serves two rows: as a folder it makes the path impossible to open, and as a taken
    // name without extension it makes the name search throw.
    WriteText(File("plain"), "x");
    // The message tells apart where a row fails. Three rows fail when the file is opened; the
    // taken name fails earlier, in the search for a free name, and its exception is caught and
    // reported as a write error with the general message.
    struct Case {
        const char* what;
        std::string path;
        RCNVResultCode result;
        const char* message;
    } cases[] = {
        {"missing folder", File("missing/out.jpg").string(), RCNV_ERR_FILE_OPEN, "Image file open error"},
        {"a file as folder", File("plain/out.jpg").string(), RCNV_ERR_FILE_OPEN, "Image file open error"},
        {"taken, no extension", File("plain").string(), RCNV_ERR_WRITE, "Unknown error"},
        {"path too long for the caller's buffer",
         File(std::string(200, 'n')).string() + "/" + std::string(2400, 'n') + ".jpg", RCNV_ERR_FILE_OPEN,
         "Image file open error"},
    };
    for (const Case& c : cases) {
        // Gives the service a buffer to hold when the call fails, while the bytes passed below
        // belong to the test.
        HoldImage("bytes");
        char written[ImageClass::kCreatedPathCapacity] = {};
        const std::string bytes = "bytes";
        EXPECT_EQ(images->CreateImageFile(c.path.c_str(),
                                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                          written),
                  c.result)
            << c.what;
        EXPECT_STREQ(written, "") << c.what;
        const auto messages = Messages();
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(messages.empty());
        // Looks at the last message alone, so a row cannot pass on the same text logged by an
        // earlier row.
        EXPECT_NE(messages.back().find(c.message), std::string::npos) << c.what << ": " << messages.back();
    }
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"plain"});
}

TEST_F(ImageFiles, AFolderThatCannotBeWrittenGivesOpenErrorAndFreesTheImage) {
    fs::create_directory(File("readonly"));
    // HoldImage writes and removes its temporary file in the outer folder, and it does so without
    // privilege here, so that folder has to be writable for everybody.
    fs::permissions(folder.path, fs::perms::all);
    // Everybody may list and enter the folder but not write to it. The path can therefore be
    // reached, and creating the file is the step that is refused.
    fs::permissions(File("readonly"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    const std::string path = (File("readonly") / "out.jpg").string();
    EXPECT_TRUE(RunUnprivileged([&] {
        unsigned char* data = HoldImage("bytes");
        char written[ImageClass::kCreatedPathCapacity] = {};
        const bool refused = images->CreateImageFile(path.c_str(), data, 5, written) == RCNV_ERR_FILE_OPEN;
        // The service's buffer is gone: the next read starts from nothing.
        return refused && written[0] == '\0';
    }));
    EXPECT_TRUE(FolderEntries(File("readonly")).empty());
}

TEST_F(ImageFiles, AWriteFailureLeavesNoFileBehind) {
    // 65536 bytes against a limit of 4096: the file can be created, but the write cannot complete,
    // so the failure comes when there is already a file to clean up.
    const Bytes big(64 * 1024, 0xAB);
    char written[ImageClass::kCreatedPathCapacity] = {};
    {
        // Lives in its own block, so that it is destroyed before the checks and the reading of the
        // log.
        FileSizeLimit limit(4096);
        EXPECT_EQ(images->CreateImageFile(File("big.jpg").c_str(), big.data(), big.size(), written),
                  RCNV_ERR_WRITE);
    }
    EXPECT_STREQ(written, "");
    EXPECT_FALSE(fs::exists(File("big.jpg")));
    EXPECT_TRUE(FolderEntries(folder.path).empty());
    EXPECT_TRUE(Logged("CreateImageFile-->,Image file write error, filePath=" + File("big.jpg").string()));
}

TEST_F(ImageFiles, WritersRacingForOneNameNeverShareIt) {
    // Writer processes start together on the same path, each writing several images; every image
    // must end up in a file of its own.
    constexpr int kWriters = 6;
    // 6 writers with 25 images make 150 files, well below the 1000 names available, so a failure
    // cannot come from running out of names.
    constexpr int kImagesEach = 25;
    // The pipe is a starting gate. Nobody writes to it: the children block in read until the last
    // write end is closed and then all see the end of the file together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // A child that kept its inherited write end would hold the pipe open itself and wait
            // for ever.
            close(gate[1]);
            char go = 0;
            // The expected answer is 0, the end of the file, so only a negative one is a failure.
            // Exit code 2 marks a broken gate, 1 a wrong image.
            if (read(gate[0], &go, 1) < 0)
                _exit(2);
            for (int k = 0; k < kImagesEach; ++k) {
                const std::string bytes = "writer " + std::to_string(i) + " image " + std::to_string(k);
                char written[ImageClass::kCreatedPathCapacity] = {};
                const RCNVResultCode result = images->CreateImageFile(
                    File("race.jpg").c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), written);
                // Reads the file back at once, which catches another writer that got the same name
                // and has already overwritten it. A later overwrite shows up in the parent's
                // comparison.
                if (result != RCNV_OK || ReadText(written) != bytes)
                    _exit(1);
            }
            // _exit skips destructors and exit handlers, so a child does not clean up the fixture
            // the parent and the other writers still use.
            _exit(0);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]); // every writer starts now
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> contents;
    for (const std::string& name : FolderEntries(folder.path))
        contents.push_back(ReadText(File(name)));
    // Which writer gets which number is chance, so contents are compared and not names. Both lists
    // are sorted as text, where image 10 comes before image 2, so the expected list needs sorting
    // as well.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kWriters; ++i)
        for (int k = 0; k < kImagesEach; ++k)
            expected.push_back("writer " + std::to_string(i) + " image " + std::to_string(k));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected) << "every image has a file of its own, none was overwritten";
}

// ---- Copy names and the Trash ----

TEST_F(ImageFiles, CopyNamesCarryTheProfileExtension) {
    // With taken set, the file is written first and the copy gets a counter. The profile takes
    // over the stem of the copy, counter included: P2.ORW becomes P2(1).ORW with P2(1).VQ2. The
    // extension of the image, in either case, picks that of the profile, and a png has none.
    struct Case {
        const char* name;
        bool taken;
        const char* copy;
        const char* profile;
    } cases[] = {
        {"P1.ORW", false, "P1.ORW", "P1.VQ2"},
        {"P2.ORW", true, "P2(1).ORW", "P2(1).VQ2"},
        {"P3.jpg", true, "P3(1).jpg", "P3(1).VQ3"},
        {"P4.JPEG", false, "P4.JPEG", "P4.VQ3"},
        {"P5.tif", true, "P5(1).tif", "P5(1).VQ4"},
        {"P6.tiff", false, "P6.tiff", "P6.VQ4"},
        {"P7.HEIC", true, "P7(1).HEIC", "P7(1).VQ5"},
        {"P8.heif", false, "P8.heif", "P8.VQ5"},
        {"P9.png", true, "P9(1).png", ""},
    };
    for (const Case& c : cases) {
        if (c.taken)
            WriteText(File(c.name), "x");
        std::string copy, profile;
        const char* result = images->GetImageCopyName(File(c.name).c_str(), copy, profile);
        // Null means failure, while an image type without a profile gives an empty string. The
        // check is fatal because building a std::string from null is undefined.
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(copy, File(c.copy).string()) << c.name;
        // An empty name is kept empty, since File() would turn it into a path.
        const std::string expected = *c.profile != '\0' ? File(c.profile).string() : "";
        EXPECT_EQ(profile, expected) << c.name;
        EXPECT_EQ(std::string(result), expected) << c.name;
    }
}

TEST_F(ImageFiles, CopyNameOfAPathWithoutAnyDotFails) {
    // The file has to exist: a free name would be returned unchanged and the missing extension
    // would not matter.
    WriteText(File("nodot"), "x");
    std::string copy, profile;
    EXPECT_EQ(images->GetImageCopyName(File("nodot").c_str(), copy, profile), nullptr);
    EXPECT_TRUE(Logged("GetImageCopyName-->,Unknown error"));
}

TEST_F(ImageFiles, MoveToTrashMovesTheFileAndLogsTheResult) {
    // GIO reads XDG_DATA_HOME once, so this is the only test in this process that uses the Trash.
    const fs::path dataHome = File("data");
    fs::create_directories(dataHome);
    // Has to come before the first GIO call of the process, or the file would land in the user's
    // own Trash.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    WriteText(File("gone.jpg"), "pixels");
    EXPECT_TRUE(images->MoveToTrash(File("gone.jpg").c_str()));
    EXPECT_FALSE(fs::exists(File("gone.jpg")));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "files" / "gone.jpg"));
    EXPECT_TRUE(Logged("MoveToTrash-->,result:1"));
    // The file is gone by now, so the same call fails. The failure is reported by the result and
    // the log, not by an exception.
    EXPECT_FALSE(images->MoveToTrash(File("gone.jpg").c_str()));
    EXPECT_TRUE(Logged("MoveToTrash-->,result:0"));
}

} // namespace imagefiles_test
