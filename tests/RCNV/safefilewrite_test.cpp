// Replacing and creating files without ever leaving a half-written file.
#include "ImageTestSupport.h"
#include "SafeFileWrite.h"

namespace safefilewrite_test {

using namespace imagetest;

namespace {

const std::string kOriginal = "the photograph, untouched";
const std::string kNew = "the photograph with a new rating";

// Folds every failure into false. Tests that care which failure it was call ReplaceFileAtomically
// directly.
bool Replace(const fs::path& path, const std::string& bytes) {
    return ReplaceFileAtomically(path.string(), bytes.data(), bytes.size()) == FileWriteResult::Ok;
}

} // namespace

TEST(ReplaceFile, ReplacesTheContentAndKeepsThePermissions) {
    TempDir folder;
    const fs::path file = folder.path / "a.jpg";
    WriteText(file, kOriginal);
    // Mode 0640 is set explicitly, so a replacement that came with the mode of a private temporary
    // file, or one open to others, would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Replace(file, kNew));
    EXPECT_EQ(ReadText(file), kNew);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"a.jpg"}) << "no temporary file stays";
}

TEST(ReplaceFile, CreatesAMissingFile) {
    TempDir folder;
    ASSERT_TRUE(Replace(folder.path / "new.jpg", kNew));
    EXPECT_EQ(ReadText(folder.path / "new.jpg"), kNew);
}

// Both checks are needed: renaming a new file over link.jpg would turn the link into a plain file
// and leave the old content in target.jpg.
TEST(ReplaceFile, ALinkIsFollowedAndStaysALink) {
    TempDir folder;
    WriteText(folder.path / "target.jpg", kOriginal);
    fs::create_symlink(folder.path / "target.jpg", folder.path / "link.jpg");
    ASSERT_TRUE(Replace(folder.path / "link.jpg", kNew));
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.jpg"));
    EXPECT_EQ(ReadText(folder.path / "target.jpg"), kNew);
}

TEST(ReplaceFile, SomethingOtherThanAFileIsRefused) {
    TempDir folder;
    fs::create_directory(folder.path / "photo.jpg");
    // The folder is given content so that removing or replacing it would be noticed.
    WriteText(folder.path / "photo.jpg" / "inside", kOriginal);
    EXPECT_EQ(ReplaceFileAtomically((folder.path / "photo.jpg").string(), kNew.data(), kNew.size()),
              FileWriteResult::NotAFile);
    EXPECT_EQ(ReadText(folder.path / "photo.jpg" / "inside"), kOriginal);
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"photo.jpg"});
}

TEST(ReplaceFile, AFailedWriteLeavesTheOriginalByteIdentical) {
    TempDir folder;
    const fs::path file = folder.path / "a.jpg";
    WriteText(file, kOriginal);
    const std::string large(256 * 1024, 'L');
    {
        // 256 KiB against a limit of 8192 bytes makes the write fail after the file could already
        // be opened. The limit ends with the block, before the checks that follow.
        FileSizeLimit limit(8192);
        EXPECT_EQ(ReplaceFileAtomically(file.string(), large.data(), large.size()),
                  FileWriteResult::WriteFailed);
    }
    EXPECT_EQ(ReadText(file), kOriginal);
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"a.jpg"})
        << "the temporary file is removed";
}

TEST(ReplaceFile, AFolderThatCannotBeWrittenLeavesTheOriginal) {
    TempDir folder;
    const fs::path inner = folder.path / "ro";
    fs::create_directory(inner);
    const fs::path file = inner / "a.jpg";
    WriteText(file, kOriginal);
    // The outer folder is opened up so that the unprivileged user can reach the inner one, and the
    // file itself is made writable. What remains to stop the replacement is the folder, which
    // allows no new entry.
    fs::permissions(folder.path, fs::perms::all);
    fs::permissions(file, fs::perms::all);
    fs::permissions(inner, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    // The superuser is not held back by permission bits, so the call has to run without privileges
    // to fail at all.
    EXPECT_TRUE(RunUnprivileged([&] {
        return ReplaceFileAtomically(file.string(), kNew.data(), kNew.size()) == FileWriteResult::OpenFailed;
    }));
    // Write permission comes back before the temporary folder is cleaned up, since entries cannot
    // be removed from a read-only folder.
    fs::permissions(inner, fs::perms::owner_all);
    EXPECT_EQ(ReadText(file), kOriginal);
    EXPECT_EQ(FolderEntries(inner), std::vector<std::string>{"a.jpg"});
}

TEST(CreateFile, IsExclusive) {
    TempDir folder;
    const fs::path file = folder.path / "a.jpg";
    ASSERT_EQ(CreateFileExclusive(file.string(), kOriginal.data(), kOriginal.size()), FileWriteResult::Ok);
    EXPECT_EQ(CreateFileExclusive(file.string(), kNew.data(), kNew.size()), FileWriteResult::Exists);
    // The refused call must not have truncated or overwritten the first content.
    EXPECT_EQ(ReadText(file), kOriginal);
    // A missing parent folder is reported as a failure to open, not as an existing file, and is
    // not created on the way.
    EXPECT_EQ(CreateFileExclusive((folder.path / "no" / "a.jpg").string(), kNew.data(), kNew.size()),
              FileWriteResult::OpenFailed);
}

} // namespace safefilewrite_test
