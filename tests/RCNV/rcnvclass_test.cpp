/*
 * Checks the core singleton of the library: its creation, the developing status and the limits,
 * called scopes, that it keeps in two slots. A scope setter takes the value and a slot number, and
 * the getter returns what that slot holds, which for the dynamic range and HDR can be derived from
 * other values. HDR depends on ranges set earlier in the first slot, so the order of the setter
 * calls matters. The singletons are shared by the whole process, so each test deletes them at its
 * end.
 */
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"

#include <gtest/gtest.h>

#include <limits>

namespace rcnvclass_test {

namespace {

// The largest long stands for "no restriction" in the scopes.
constexpr long kAll = std::numeric_limits<long>::max();

class Core : public ::testing::Test {
protected:
    void SetUp() override {
        RCNVClass::CreateInstance();
        core = RCNVClass::GetInstance();
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override {
        RCNVClass::DeleteInstance();
        // Creating RCNVClass also creates the settings instance, so both have to be deleted.
        RCNVSettingsClass::DeleteInstance();
    }
    RCNVClass* core = nullptr;

    // HDR is the exception: its unrestricted value is 0. The magnification is a float, and the
    // number expected is the largest 64-bit long converted to float.
    void ExpectUnrestricted(long which) {
        EXPECT_EQ(core->GetDynamicRangeScope(which), kAll);
        EXPECT_EQ(core->GetWideDRangeScope(which), kAll);
        EXPECT_EQ(core->GetOpticAcuityScope(which), kAll);
        EXPECT_EQ(core->GetCropModeScope(which), kAll);
        EXPECT_EQ(core->GetHDRScope(which), 0);
        EXPECT_EQ(core->GetDigitalTeleConvScope(which), kAll);
        EXPECT_FLOAT_EQ(core->GetDigitalTeleConvMagnificationScope(which), 9.223372e18f);
    }
};

} // namespace

// Expects no instance at the start, so it also fails if an earlier test left one behind.
TEST(CoreSingleton, CreatesTheSettingsAndExistsOnce) {
    EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
    RCNVClass::CreateInstance();
    RCNVClass* first = RCNVClass::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(RCNVSettingsClass::GetInstance(), nullptr);
    RCNVClass::CreateInstance();
    EXPECT_EQ(RCNVClass::GetInstance(), first);
    EXPECT_FALSE(first->GetInitialized());
    EXPECT_FALSE(first->GetCameraConnected());
    EXPECT_EQ(first->GetRawDevelopingStatus(), 2);
    RCNVClass::DeleteInstance();
    EXPECT_EQ(RCNVClass::GetInstance(), nullptr);
    RCNVSettingsClass::DeleteInstance();
}

TEST_F(Core, RawDevelopingStatusTakesOnlyOneOrTwo) {
    core->SetRawDevelopingStatus(1);
    EXPECT_EQ(core->GetRawDevelopingStatus(), 1);
    for (int32_t ignored : {0, 3, -1})
        core->SetRawDevelopingStatus(ignored);
    EXPECT_EQ(core->GetRawDevelopingStatus(), 1);
    core->SetRawDevelopingStatus(2);
    EXPECT_EQ(core->GetRawDevelopingStatus(), 2);
    {
        // Switches the status to 1 for the length of the block; leaving it ends with 2 again.
        RCNVClass::RawDevelopingScope developing(*core);
        EXPECT_EQ(core->GetRawDevelopingStatus(), 1);
    }
    EXPECT_EQ(core->GetRawDevelopingStatus(), 2);
}

TEST_F(Core, BothSlotsStartUnrestrictedAndClearingResetsOnlyTheFirst) {
    ExpectUnrestricted(1);
    ExpectUnrestricted(2);
    // Gives both slots the same restricted values, so after the clear any difference between them
    // comes from SetUnrestrictedScope.
    for (long which : {1L, 2L}) {
        core->SetDynamicRangeScope(100, 0, which);
        core->SetWideDRangeScope(0, which);
        core->SetOpticAcuityScope(1, which);
        core->SetCropModeScope(4, which);
        core->SetHDRScope(0x80, which);
        core->SetDigitalTeleConvScope(2, which);
        core->SetDigitalTeleConvMagnificationScope(1.4f, which);
    }
    core->SetUnrestrictedScope();
    ExpectUnrestricted(1);
    EXPECT_EQ(core->GetDynamicRangeScope(2), 100);
    EXPECT_EQ(core->GetOpticAcuityScope(2), 1);
    EXPECT_EQ(core->GetCropModeScope(2), 4);
    // The slot holds a derived level and not the 0x80 passed in: a dynamic range of 100 without a
    // wide range gives level 1.
    EXPECT_EQ(core->GetHDRScope(2), 1);
    EXPECT_EQ(core->GetDigitalTeleConvScope(2), 2);
    EXPECT_FLOAT_EQ(core->GetDigitalTeleConvMagnificationScope(2), 1.4f);
}

// Only 1 selects the first slot. A write to slot 0 is therefore read back through 2 and through
// -3.
TEST_F(Core, AnyOtherSlotNumberMeansTheSecondSlot) {
    core->SetCropModeScope(7, 0);
    EXPECT_EQ(core->GetCropModeScope(2), 7);
    EXPECT_EQ(core->GetCropModeScope(-3), 7);
    EXPECT_EQ(core->GetCropModeScope(1), kAll);
}

// With a wide range of 0 the value is stored as given; 1 and 2 turn a value of 100 into 200 and
// 400.
TEST_F(Core, DynamicRangeFollowsTheWideDynamicRange) {
    struct Case {
        long value, wide, stored;
    };
    for (const Case& c : {Case{100, 0, 100}, Case{100, 1, 200}, Case{100, 2, 400}, Case{800, 3, 800}}) {
        core->SetDynamicRangeScope(c.value, c.wide, 1);
        EXPECT_EQ(core->GetDynamicRangeScope(1), c.stored) << c.value << "/" << c.wide;
    }
}

TEST_F(Core, HDRLevelFromTheFirstSlot) {
    struct Case {
        long hdrShot, dynamicRange, wideDRange, level;
    };
    // 0x81 gives 0, so the shot value must equal 0x80 exactly and is not tested as a bit. With
    // 0x80, ranges of 100 and 200 give 1, 400 gives 2 and 800 gives 3, while a wide range of 3
    // gives 4 whatever the dynamic range.
    const Case cases[] = {
        {0, 400, 0, 0},    {0x81, 400, 0, 0}, {0x80, 100, 0, 1}, {0x80, 200, 0, 1},
        {0x80, 400, 0, 2}, {0x80, 800, 0, 3}, {0x80, 800, 3, 4}, {0x80, 100, 3, 4},
    };
    for (const Case& c : cases) {
        // Passes 0 as the wide range so that the dynamic range is stored unchanged; the wide range
        // is set separately, and HDR last because it uses both.
        core->SetDynamicRangeScope(c.dynamicRange, 0, 1);
        core->SetWideDRangeScope(c.wideDRange, 1);
        core->SetHDRScope(c.hdrShot, 1);
        EXPECT_EQ(core->GetHDRScope(1), c.level) << c.hdrShot << " " << c.dynamicRange << " " << c.wideDRange;
    }
}

// The second slot's own values, 100 and 0, would give level 1. The 4 can only come from the wide
// range of 3 in the first slot.
TEST_F(Core, HDRIntoTheSecondSlotStillReadsTheFirst) {
    core->SetWideDRangeScope(3, 1);
    core->SetWideDRangeScope(0, 2);
    core->SetDynamicRangeScope(100, 0, 2);
    core->SetHDRScope(0x80, 2);
    EXPECT_EQ(core->GetHDRScope(2), 4);
    EXPECT_EQ(core->GetHDRScope(1), 0) << "the first slot is not written";
}

} // namespace rcnvclass_test
