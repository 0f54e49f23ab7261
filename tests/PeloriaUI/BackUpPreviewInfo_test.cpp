// A kept pane holds exactly one reference on its image and gives it back on every path.
#include <gtest/gtest.h>

#include <memory>

#include "Controller/BackUpPreviewInfo.h"
#include "PLRImageInfo.h"

namespace BackUpPreviewInfo_test {

namespace {

// The references held on the image besides the caller's own.
uint32_t OtherReferences(PLRImageInfo* image) {
    const uint32_t count = image->AddRef();
    image->Release();
    return count - 2;
}

TEST(BackUpPreviewInfoTest, StartsEmptyWithTheButtonHidden) {
    BackUpPreviewInfo entry;
    EXPECT_EQ(entry.getImageInfo(), nullptr);
    EXPECT_TRUE(entry.getFileID().empty());
    EXPECT_TRUE(entry.getIsUpdatePreviewHidden());
}

TEST(BackUpPreviewInfoTest, HoldsOneReferenceReleasedOnClearReplacementAndDestruction) {
    auto* first = new PLRImageInfo();
    auto* second = new PLRImageInfo();
    {
        BackUpPreviewInfo entry;
        entry.setImageInfo(first);
        entry.setImageInfo(first);
        EXPECT_EQ(OtherReferences(first), 1u);
        entry.setImageInfo(second);
        EXPECT_EQ(OtherReferences(first), 0u);
        EXPECT_EQ(OtherReferences(second), 1u);
        entry.setFileID("id");
        entry.setIsUpdatePreviewHidden(false);
        entry.clear();
        EXPECT_EQ(OtherReferences(second), 0u);
        EXPECT_EQ(entry.imageInfo(), nullptr);
        EXPECT_TRUE(entry.fileID().empty());
        EXPECT_TRUE(entry.isUpdatePreviewHidden());
        entry.setImageInfo(first);
    }
    // Destroyed without a clear.
    EXPECT_EQ(OtherReferences(first), 0u);
    first->Release();
    second->Release();
}

} // namespace

} // namespace BackUpPreviewInfo_test
