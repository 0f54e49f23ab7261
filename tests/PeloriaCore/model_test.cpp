/*
 * Checks the reference-counted records and the four-slot image holder built on them. A new record
 * starts with one reference, owned by its creator, and Release deletes it when the last one goes.
 * A slot adds a reference of its own, and GetSlotImage hands the caller another that must be
 * released, so the tests follow counts through Count or watch gDestroyed for the moment of
 * deletion. Two tests use real threads, one for the final Release and one for reading a slot while
 * it is being refilled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ImageController.h"
#include "PLRImageInfo.h"

namespace model_test {

// A failed allocation is a tested outcome here, not a fault of the test.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
// Each sanitizer runtime looks its hook up by plain C name, so extern "C" must stay even inside
// the namespace.
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// Atomic because the deleting Release may run on another thread. Tests that read it set it to 0
// first, since the value carries over between tests.
std::atomic<int> gDestroyed{0};

class CountedObj : public PLRBaseObj {
public:
    ~CountedObj() override { ++gDestroyed; }
};

class CountedImage : public PLRImageInfo {
public:
    ~CountedImage() override { ++gDestroyed; }
};

// The count of a live record, read without changing it.
uint32_t Count(PLRBaseObj* obj) {
    // AddRef returns the new count, so a record with one owner gives 2 - 1 = 1. The caller must
    // hold a reference, or the Release below would delete the record.
    uint32_t count = obj->AddRef() - 1;
    obj->Release();
    return count;
}

} // namespace

TEST(PlrBaseObj, CountsAndDeletes) {
    gDestroyed = 0;
    auto* obj = new CountedObj;
    EXPECT_EQ(obj->AddRef(), 2u);
    obj->Release();
    EXPECT_EQ(gDestroyed.load(), 0);
    obj->Release();
    EXPECT_EQ(gDestroyed.load(), 1);
}

TEST(PlrBaseObj, EightThreadsReleaseOnce) {
    // A race in the final Release shows up only now and then, hence the repeated rounds.
    for (int round = 0; round < 50; ++round) {
        gDestroyed = 0;
        auto* obj = new CountedObj;
        // Seven references added to the creator's own make eight, one for each thread to release.
        for (int i = 1; i < 8; ++i)
            obj->AddRef();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                // The threads spin until all have been started, so that their releases overlap as
                // closely as possible.
                while (!go.load()) {
                }
                obj->Release();
            });
        }
        go = true;
        for (auto& thread : threads)
            thread.join();
        // A value of 0 would mean a lost decrement and a leak, 2 a double delete.
        ASSERT_EQ(gDestroyed.load(), 1);
    }
}

TEST(PlrImageInfo, BufferOperations) {
    PLRImageInfo* image = new PLRImageInfo;
    EXPECT_EQ(image->GetImageBuffer(), nullptr);
    EXPECT_EQ(image->GetImageBufferSize(), 0u);
    EXPECT_EQ(image->m_embeddedPreview, 0);

    uint8_t data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = static_cast<uint8_t>(i);
    // With true the record copies the bytes, so the later write of 99 into data[0] must not reach
    // it. The comparison below therefore starts at byte 1.
    ASSERT_TRUE(image->SetImageBuffer(data, sizeof data, true));
    ASSERT_NE(image->GetImageBuffer(), data);
    data[0] = 99;
    EXPECT_EQ(image->GetImageBufferSize(), 16u);
    EXPECT_EQ(image->GetImageBuffer()[0], 0);
    EXPECT_EQ(std::memcmp(image->GetImageBuffer() + 1, data + 1, 15), 0);

    image->m_width = 640;
    image->m_height = 480;
    uint8_t* taken = image->GetImageBuffer();
    // With false the record lets go of the buffer without freeing it, and still clears size, width
    // and height. The caller then owns the memory.
    image->FreeImageBuffer(false);
    EXPECT_EQ(image->GetImageBuffer(), nullptr);
    EXPECT_EQ(image->GetImageBufferSize(), 0u);
    EXPECT_EQ(image->m_width, 0u);
    EXPECT_EQ(image->m_height, 0u);
    EXPECT_EQ(taken[15], 15); // still ours
    // With false the record adopts the pointer itself rather than a copy, which ends the caller's
    // ownership.
    ASSERT_TRUE(image->SetImageBuffer(taken, 16, false));
    EXPECT_EQ(image->GetImageBuffer(), taken);

    // The largest 64-bit size cannot be allocated. The failure also leaves the record without its
    // former buffer, not with the old one still in place.
    EXPECT_FALSE(image->AllocImageBuffer(~uint64_t{0}));
    EXPECT_EQ(image->GetImageBuffer(), nullptr);
    EXPECT_EQ(image->GetImageBufferSize(), 0u);
    EXPECT_TRUE(image->AllocImageBuffer(32));
    EXPECT_EQ(image->GetImageBufferSize(), 32u);
    image->Release();
}

TEST(PlrImageInfo, HeifRotationTable) {
    // Only indexes 0 to 3 have an orientation. Anything beyond them gives 0, including the largest
    // unsigned value.
    const uint32_t expected[] = {1, 8, 3, 6, 0, 0};
    for (uint32_t index = 0; index < 6; ++index)
        EXPECT_EQ(HeifRotationToOrientation(index), expected[index]) << index;
    EXPECT_EQ(HeifRotationToOrientation(~0u), 0u);
}

TEST(PlrImageController, SlotRangesAndReferences) {
    auto* images = new ImageController;
    auto* image = new PLRImageInfo;

    EXPECT_EQ(images->GetSlotImage(4), nullptr);
    EXPECT_EQ(images->GetSlotImage(-1), nullptr);
    // Slots run from 0 to 3. A set outside them is ignored and takes no reference, so the count
    // stays at 1.
    images->SetImageInfo(4, image);
    images->SetImageInfo(-1, image);
    EXPECT_EQ(Count(image), 1u);

    images->SetImageInfo(0, image);
    EXPECT_EQ(Count(image), 2u);
    images->SetImageInfo(0, image); // the record it already holds
    EXPECT_EQ(Count(image), 2u);
    PLRImageInfo* got = images->GetSlotImage(0);
    EXPECT_EQ(got, image);
    EXPECT_EQ(Count(image), 3u);
    got->Release();
    images->SetImageInfo(0, nullptr);
    EXPECT_EQ(Count(image), 1u);
    EXPECT_EQ(images->GetSlotImage(0), nullptr);

    // Copying from an empty slot changes nothing.
    images->SetImageInfo(1, image);
    EXPECT_FALSE(images->CopySlotImage(0, 1));
    EXPECT_FALSE(images->CopySlotImage(1, 4));
    got = images->GetSlotImage(1);
    EXPECT_EQ(got, image);
    got->Release();

    // The creator and slots 1 and 2 now hold the image, which makes 3. Copying a slot onto itself
    // must not add a fourth.
    EXPECT_TRUE(images->CopySlotImage(1, 2));
    EXPECT_EQ(Count(image), 3u);
    EXPECT_TRUE(images->CopySlotImage(2, 2));
    EXPECT_EQ(Count(image), 3u);

    auto* other = new PLRImageInfo;
    images->SetImageInfo(3, other);
    images->SwapSlotImages(1, 3);
    PLRImageInfo* one = images->GetSlotImage(1);
    PLRImageInfo* three = images->GetSlotImage(3);
    EXPECT_EQ(one, other);
    EXPECT_EQ(three, image);
    one->Release();
    three->Release();
    images->SwapSlotImages(0, 4);
    EXPECT_EQ(images->GetSlotImage(0), nullptr);

    // Before this the image is in slots 2 and 3 and the other in slot 1. Clearing drops those
    // references and leaves the creators' own.
    images->ClearAll();
    EXPECT_EQ(Count(image), 1u);
    EXPECT_EQ(Count(other), 1u);
    image->Release();
    other->Release();
    images->Release();
}

// A replacement meant for what a slot showed leaves the image a later request put there.
TEST(PlrImageController, AReplacementTakesOnlyTheSlotItWasMeantFor) {
    auto* images = new ImageController;
    auto* shown = new PLRImageInfo;
    auto* later = new PLRImageInfo;
    auto* replacement = new PLRImageInfo;
    images->SetImageInfo(0, shown);
    images->SetImageInfo(1, later);

    // Slot 1 holds later, not shown, so the replacement is refused and no reference to it is
    // taken.
    EXPECT_FALSE(images->ReplaceImageInfo(1, shown, replacement));
    EXPECT_FALSE(images->ReplaceImageInfo(4, shown, replacement));
    EXPECT_EQ(Count(replacement), 1u);
    EXPECT_TRUE(images->ReplaceImageInfo(0, shown, replacement));
    EXPECT_EQ(Count(shown), 1u);
    EXPECT_EQ(Count(replacement), 2u);
    PLRImageInfo* one = images->GetSlotImage(1);
    EXPECT_EQ(one, later);
    one->Release();

    images->Release();
    EXPECT_EQ(Count(replacement), 1u);
    shown->Release();
    later->Release();
    replacement->Release();
}

TEST(PlrImageController, DestructionReleasesSlots) {
    gDestroyed = 0;
    auto* images = new ImageController;
    auto* image = new CountedImage;
    images->SetImageInfo(0, image);
    images->SetImageInfo(2, image);
    // From here only the two slots keep the image alive, so destroying the controller must release
    // both of them to delete it, once.
    image->Release();
    EXPECT_EQ(gDestroyed.load(), 0);
    images->Release();
    EXPECT_EQ(gDestroyed.load(), 1);
}

TEST(PlrImageController, ReaderKeepsRecordWhileSlotIsReplaced) {
    auto* images = new ImageController;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            auto* image = new PLRImageInfo;
            image->AllocImageBuffer(64);
            // The buffer is filled before the record enters the slot, so a reader never sees it
            // half written.
            std::memset(image->GetImageBuffer(), 7, 64);
            images->SetImageInfo(0, image);
            image->Release();
        }
    });
    for (int i = 0; i < 5000; ++i) {
        // The slot may still be empty at first. GetSlotImage has to read the pointer and add the
        // reference as one step, because the writer's next set can drop the last other reference.
        if (PLRImageInfo* image = images->GetSlotImage(0)) {
            EXPECT_EQ(image->GetImageBuffer()[63], 7);
            image->Release();
        }
    }
    stop = true;
    // The writer uses the controller until it ends, so the join must come before the release.
    writer.join();
    images->Release();
}

} // namespace model_test
