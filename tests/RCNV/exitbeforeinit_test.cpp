// A process that has never started the library: RCNV_Exit finds nothing to end.
#include "RCNVClass.h"
#include "RCNVLibraryFolder.h"

#include <gtest/gtest.h>

namespace exitbeforeinit_test {

using namespace rcnvtest;

TEST(ExitBeforeInit, AnswersStateErrorAndWritesNothing) {
    LibraryFolder folder;
    ASSERT_EQ(RCNVClass::GetInstance(), nullptr) << "a fresh process";
    EXPECT_EQ(RCNV_Exit(), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_Exit(), RCNV_ERR_STATE);
    EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
    EXPECT_FALSE(fs::exists(folder.LogFile()));

    // The library starts normally afterwards, and ends twice the same way.
    folder.AddCamera();
    folder.AddCapabilities();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    EXPECT_EQ(RCNV_Exit(), RCNV_OK);
    EXPECT_EQ(RCNV_Exit(), RCNV_ERR_STATE);
}

TEST(ExitBeforeInit, ExitAfterANullRecordEndsTheInstance) {
    LibraryFolder folder;
    EXPECT_EQ(RCNV_Init(nullptr), RCNV_ERR_STATE);
    ASSERT_NE(RCNVClass::GetInstance(), nullptr);
    // No camera SDK was loaded, so there is none to end; the instance goes all the same.
    EXPECT_EQ(RCNV_Exit(), RCNV_ERR_LOADLIB_FAIL);
    EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
    EXPECT_EQ(RCNV_PushHistory(), RCNV_ERR_STATE);
}

} // namespace exitbeforeinit_test
