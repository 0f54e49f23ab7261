/*
 * Drives the image service through its single process-wide instance, which the fixture creates
 * before a test and deletes after it, so nothing set in one test reaches the next. The singleton
 * test stays outside the fixture because it has to begin with no instance. The others read the
 * empty state, store values and read them back, cut long paths to the caller's buffer, and check
 * that refused calls leave outputs and disk as they were.
 */
#include "ImageClass.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace imageclass_test {

using namespace rcnvtest;

namespace {

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        ImageClass::CreateInstance();
        images = ImageClass::GetInstance();
        // A fatal failure here skips the test body, so the tests can use the pointer without
        // checking it again.
        ASSERT_NE(images, nullptr);
    }
    void TearDown() override { ImageClass::DeleteInstance(); }
    ImageClass* images = nullptr;
};

} // namespace

TEST(ImageSingleton, CreatedOnceAndDeleted) {
    EXPECT_EQ(ImageClass::GetInstance(), nullptr);
    ImageClass::CreateInstance();
    ImageClass* first = ImageClass::GetInstance();
    ASSERT_NE(first, nullptr);
    // The rating marks the object: a new instance could land at the same address, but it would not
    // hold the 3.
    first->SetOtherRating(3);
    ImageClass::CreateInstance();
    EXPECT_EQ(ImageClass::GetInstance(), first);
    long rating = 0;
    first->GetOtherRating(&rating);
    EXPECT_EQ(rating, 3) << "a second creation keeps the service as it is";
    ImageClass::DeleteInstance();
    EXPECT_EQ(ImageClass::GetInstance(), nullptr);
    // Deleting with no instance present has to be harmless.
    ImageClass::DeleteInstance();
}

TEST_F(Images, StartsEmpty) {
    char path[ImageClass::kPathCapacity];
    // Filled with a visible byte so that the empty text can only come from the call. The -1 values
    // and the leftover name below serve the same end.
    memset(path, 'x', sizeof path);
    EXPECT_EQ(images->GetImageFilePath(path), RCNV_OK);
    EXPECT_STREQ(path, "");
    std::string software = "left over";
    EXPECT_EQ(images->GetSoftwareName(software), RCNV_OK);
    EXPECT_EQ(software, "");
    long rating = -1, flag = -1, other = -1;
    EXPECT_EQ(images->GetComRating(&rating), RCNV_OK);
    EXPECT_EQ(images->GetComXMPFlg(&flag), RCNV_OK);
    EXPECT_EQ(images->GetOtherRating(&other), RCNV_OK);
    EXPECT_EQ(rating, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(images->DeleteImage(), RCNV_OK) << "nothing to free";
}

TEST_F(Images, KeepsTheSentPathRatingsAndSoftwareName) {
    EXPECT_EQ(images->SetImageFilePath("/photos/P1010001.ORW"), RCNV_OK);
    char path[ImageClass::kPathCapacity] = {};
    images->GetImageFilePath(path);
    EXPECT_STREQ(path, "/photos/P1010001.ORW");
    images->SetImageFilePath("");
    images->GetImageFilePath(path);
    EXPECT_STREQ(path, "") << "the empty text means no file is sent";

    EXPECT_EQ(images->SetSoftwareName("Peloria 1.0"), RCNV_OK);
    std::string software;
    images->GetSoftwareName(software);
    EXPECT_EQ(software, "Peloria 1.0");

    images->SetOtherRating(4);
    images->SetComXMPFlg(1);
    long other = 0, flag = 0;
    images->GetOtherRating(&other);
    images->GetComXMPFlg(&flag);
    EXPECT_EQ(other, 4);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(images->GetOtherRating(nullptr), RCNV_ERR_PARAM);
}

TEST_F(Images, TheSentPathIsCutToTheCallersBuffer) {
    std::string longPath = "/" + std::string(3000, 'p');
    images->SetImageFilePath(longPath.c_str());
    // The sixteen extra bytes make an overrun visible. The call without a size assumes
    // kPathCapacity, so the 3001-character path is cut to one less than that, plus the terminator.
    char path[ImageClass::kPathCapacity + 16];
    memset(path, 'x', sizeof path);
    images->GetImageFilePath(path);
    EXPECT_EQ(strlen(path), ImageClass::kPathCapacity - 1);
    EXPECT_EQ(path[ImageClass::kPathCapacity], 'x') << "nothing written past the buffer";
    char small[8];
    images->GetImageFilePath(small, sizeof small);
    // Eight bytes hold seven characters and the terminator: the slash and six letters.
    EXPECT_STREQ(small, "/pppppp");
}

TEST_F(Images, FileExistence) {
    TempDir folder;
    WriteText(folder.path / "a.jpg", "x");
    EXPECT_TRUE(images->CheckFileExistence((folder.path / "a.jpg").c_str()));
    EXPECT_FALSE(images->CheckFileExistence((folder.path / "b.jpg").c_str()));
    EXPECT_FALSE(images->CheckFileExistence(nullptr));
}

TEST_F(Images, RefusalsChangeNothing) {
    TempDir folder;
    std::string file = (folder.path / "a.jpg").string();
    WriteText(file, "x");
    unsigned char* data = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> bytes(4, 0);

    EXPECT_EQ(images->GetExifShootingCondition(nullptr, file.c_str()), RCNV_ERR_PARAM);
    EXPECT_EQ(images->GetExifInformation(nullptr, file.c_str()), RCNV_ERR_PARAM);
    // With null data and size the call works on the file itself, whose single byte is no image.
    // The last check proves that the refusal did not rewrite it.
    EXPECT_EQ(images->WriteXmp(file.c_str(), 3, nullptr, nullptr), RCNV_ERR_FILE_READ);
    EXPECT_EQ(images->ChangeExifImageRotation(&data, &size, 2, 7, 0), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(images->JfifToExif((folder.path / "missing" / "c.jpg").c_str(), bytes, bytes, bytes, bytes, 4,
                                 3, "P"),
              RCNV_ERR_WRITE);

    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    // The write fails because the folder is absent, and the call must not create that folder.
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
    EXPECT_EQ(ReadText(file), "x");
}

} // namespace imageclass_test
