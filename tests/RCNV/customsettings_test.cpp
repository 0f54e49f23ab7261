// The camera's custom-setting slots through the exports, against the simulated camera with its
// shipped slots or a configuration of the test's own.
#include "RCNVLibraryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CAMKITAPI.h"
#include "RCNVClass.h"

namespace customsettings_test {

using namespace rcnvtest;

namespace {

// Reads at most the field's size, so a name that fills its whole field without a terminator is
// still returned rather than read past its end.
std::string Name(const RCNV_CustomSetting& element) {
    return std::string(element.strName, strnlen(element.strName, sizeof element.strName));
}

// Configure must run before Start, because the simulated camera picks its configuration up when
// RCNV_Init loads it. A fatal assertion inside either helper returns from that helper alone; the
// test body carries on.
class CustomSettings : public ::testing::Test {
protected:
    LibraryFolder folder;
    TempDir work;

    // GoogleTest also calls this after a failed assertion. The variable is process-wide, so left
    // set it would hand this test's configuration to the next one.
    void TearDown() override {
        RCNV_Exit();
        unsetenv("CAMSIM_CONFIG");
    }
    // The shipped configuration with each replacement applied, for the camera that RCNV_Init loads.
    void Configure(const std::vector<std::pair<std::string, std::string>>& replacements) {
        std::string text = ReadText(folder.built / "CAMLFAPI.bundle" / "CAMLFAPI.ini");
        ASSERT_FALSE(text.empty());
        for (const auto& [from, to] : replacements) {
            const size_t at = text.find(from);
            // Without this check a pattern that no longer matches would leave the shipped text,
            // and the test would run against the wrong camera. The first occurrence alone is
            // replaced.
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        const fs::path path = work.path / "camera.ini";
        WriteText(path, text);
        setenv("CAMSIM_CONFIG", path.c_str(), 1);
    }
    void Start(bool open = true) {
        folder.AddCamera();
        folder.AddCapabilities();
        RCNV_LibrarySettings settings = folder.Settings();
        ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
        // Passing false leaves the library initialised with no camera open, for the refusal test
        // and for conversions called directly.
        if (open) {
            ASSERT_EQ(RCNV_OpenUSB(), RCNV_OK);
        }
    }
};

} // namespace

TEST_F(CustomSettings, ListingCountsThenFillsEverySlot) {
    Start();
    long count = -1;
    // A null array asks for the count alone; the preset -1 shows that the call wrote it.
    ASSERT_EQ(RCNV_EnumCustomSettings(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 7);

    RCNV_CustomSetting slots[7];
    // The non-zero fill makes the later check of byte 29 meaningful: a zero there must have been
    // written by the listing.
    memset(slots, 0xAB, sizeof slots);
    ASSERT_EQ(RCNV_EnumCustomSettings(&count, slots), RCNV_OK);
    ASSERT_EQ(count, 7);
    EXPECT_EQ(Name(slots[0]), "Standard");
    EXPECT_EQ(Name(slots[1]), "Monochrome Grain");
    EXPECT_EQ(Name(slots[3]), "Studio 5600K");
    EXPECT_EQ(Name(slots[6]), "Custom 7");
    // The values as the camera holds them, unaligned after the name.
    EXPECT_EQ(+slots[1].lToneStyle, 6);
    // The unary plus makes a copy of the field. EXPECT_EQ takes its arguments by reference, and a
    // reference must not bind to an unaligned long.
    EXPECT_EQ(+slots[1].lBlackImageTone, 30);
    EXPECT_EQ(+slots[1].lGrainEffect, 3);
    EXPECT_EQ(+slots[2].lImageQuality, 6);
    EXPECT_EQ(+slots[2].lNoiseReduction, 4096);
    EXPECT_EQ(+slots[3].lImageSize, 14);
    // 32775 is 0x8007, the code for a set temperature, which is what gives the 5600 in the next
    // field its meaning.
    EXPECT_EQ(+slots[3].lWhiteBalance, 32775);
    EXPECT_EQ(+slots[3].lWBColorTemp, 5600);
    EXPECT_EQ(+slots[3].lColorSpace, 2);
    // The rest of a short name's field is zero.
    EXPECT_EQ(slots[0].strName[29], '\0');

    EXPECT_EQ(RCNV_EnumCustomSettings(nullptr, slots), RCNV_ERR_PARAM);
}

TEST_F(CustomSettings, ListingStopsWhereTheCameraAnswersCombinationError) {
    Configure({{"LastReadableSlot = 7", "LastReadableSlot = 3"}});
    Start();
    RCNV_CustomSetting slots[7];
    memset(slots, 0xAB, sizeof slots);
    long count = -1;
    // Slots 1 to 3 are read and the fourth answers the combination error. After at least one good
    // slot that error means the end of the list, so the result is still RCNV_OK.
    ASSERT_EQ(RCNV_EnumCustomSettings(&count, slots), RCNV_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Name(slots[2]), "Warm Landscape");
    // Plain char may be signed, in which case 0xAB would compare as -85 and not as 171.
    EXPECT_EQ(static_cast<unsigned char>(slots[3].strName[0]), 0xAB)
        << "no element past the count is written";
    EXPECT_TRUE(
        folder.Logged("EnumCustomSettings-->,CAMKITClass::GetCustomSettingParameter combination error, "
                      "num=3"));
}

TEST_F(CustomSettings, AFirstSlotThatFailsEndsTheListingWithItsResult) {
    Start();
    CameraControls camera(folder.resources.path);
    ASSERT_EQ(camera.SetFailure("CAMKIT_GetCustomSettingParameter", RCNV_ERR_COMBINATION), 0);
    long count = -1;
    EXPECT_EQ(RCNV_EnumCustomSettings(&count, nullptr), RCNV_ERR_COMBINATION);
    // The count is set to zero before the failing read, unlike the call without an open camera,
    // which leaves it alone.
    EXPECT_EQ(count, 0);
    // Renaming fails on the same injected read error, so it reads the slot before it writes the
    // new name back.
    EXPECT_EQ(RCNV_SetCustomName(2, const_cast<char*>("x")), RCNV_ERR_COMBINATION);
}

TEST_F(CustomSettings, SlotsNeedAnOpenCamera) {
    Start(false);
    long count = -1;
    EXPECT_EQ(RCNV_EnumCustomSettings(&count, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_SetCustomName(1, const_cast<char*>("New")), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(count, -1);
}

TEST_F(CustomSettings, RenamingKeepsTheValuesAndLongNamesAreCutToTheField) {
    Start();
    ASSERT_EQ(RCNV_SetCustomName(2, const_cast<char*>("Night")), RCNV_OK);
    // Forty characters are cut to 29, which leaves index 29 for the terminator. The 29-character
    // name below is the longest that survives whole.
    const std::string longName(40, 'L');
    ASSERT_EQ(RCNV_SetCustomName(3, const_cast<char*>(longName.c_str())), RCNV_OK);
    const std::string fitting(29, 'F');
    ASSERT_EQ(RCNV_SetCustomName(4, const_cast<char*>(fitting.c_str())), RCNV_OK);
    // A refused null name must leave slot 1 as it was; the listing below still finds "Standard"
    // there.
    EXPECT_EQ(RCNV_SetCustomName(1, nullptr), RCNV_ERR_PARAM);

    RCNV_CustomSetting slots[7];
    long count = 0;
    ASSERT_EQ(RCNV_EnumCustomSettings(&count, slots), RCNV_OK);
    EXPECT_EQ(Name(slots[1]), "Night");
    EXPECT_EQ(+slots[1].lToneStyle, 6);
    EXPECT_EQ(+slots[1].lGrainEffect, 3);
    EXPECT_EQ(Name(slots[2]), std::string(29, 'L'));
    EXPECT_EQ(slots[2].strName[29], '\0');
    EXPECT_EQ(+slots[2].lImageQuality, 6) << "the name's cut leaves the values after it alone";
    EXPECT_EQ(Name(slots[3]), fitting);
    EXPECT_EQ(Name(slots[0]), "Standard");
}

TEST_F(CustomSettings, LoadingOverlaysTheSlotOntoTheCurrentSettings) {
    // The second slot's tone style is marked invalid.
    Configure({{"Slot2Status = 0, 0, 0, 0, 0,", "Slot2Status = 0, 0, 0, 0, 62,"}});
    Start();
    RCNV_RejectedSettings rejected;
    ASSERT_EQ(RCNV_LoadCustomSettings(3, &rejected), RCNV_OK);
    RCNV_RAWSettings record;
    ASSERT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
    EXPECT_EQ(record.lImageQuality, 6);
    EXPECT_EQ(record.lToneStyle, 2);
    EXPECT_EQ(record.lWhiteBalance, 4);
    EXPECT_EQ(record.lWBShift_R, 20);
    EXPECT_EQ(record.lWBShift_B, -10);
    EXPECT_EQ(record.lNoiseReduction, 4096);
    EXPECT_EQ(record.lColorLustreEffect, 2);
    EXPECT_EQ(record.lWBShootCond, 2);

    ASSERT_EQ(RCNV_LoadCustomSettings(2, &rejected), RCNV_OK);
    ASSERT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
    // The slot holds 6 for the tone style, but its non-zero status 62 makes the load ignore the
    // value and use 1.
    EXPECT_EQ(record.lToneStyle, 1) << "an invalid field takes its default";
    // The slot's single grain code 3 unfolds into two record fields, effect 3 and size 1.
    EXPECT_EQ(record.lGrainEffect, 3);
    EXPECT_EQ(record.lGrainEffectSize, 1);
    EXPECT_EQ(record.lImageQuality, 2);
    EXPECT_EQ(record.lSharpness, 10);

    EXPECT_EQ(RCNV_LoadCustomSettings(1, nullptr), RCNV_ERR_PARAM);
}

TEST_F(CustomSettings, InvalidFieldsTakeTheirDefaultsAndGrainAndQualityAreConverted) {
    Start(false);
    CAMKIT_CustomSettingParameter values{};
    CAMKIT_CustomSettingParameter status{};
    std::memset(&status, 0, sizeof status);
    RCNV_RAWSettings record;
    std::memset(&record, 0, sizeof record);
    struct Grain {
        long slot;
        long effect;
        long size;
    };
    // Each row is slot code, effect, size. Code 4 gives effect 2 in size 2 and code 5 effect 3 in
    // size 2, while an unknown code such as 99 falls back to 1 and 1.
    for (const Grain& g : {Grain{2, 2, 1}, Grain{3, 3, 1}, Grain{4, 2, 2}, Grain{5, 3, 2}, Grain{6, 1, 1},
                           Grain{7, 1, 2}, Grain{1, 1, 1}, Grain{99, 1, 1}}) {
        values.lGrainEffect = g.slot;
        RCNVClass::RawSettingCopyCAMKITCustom(values, &record, status);
        EXPECT_EQ(record.lGrainEffect, g.effect) << g.slot;
        EXPECT_EQ(record.lGrainEffectSize, g.size) << g.slot;
    }
    // Indexed by slot code minus one: codes 1, 2 and 4 load as quality 2, codes 3 and 5 as 3,
    // codes 6 and 7 as 6. The loop variable is a quality code here, not a slot number.
    const long qualities[] = {2, 2, 3, 2, 3, 6, 6};
    for (long slot = 1; slot <= 7; ++slot) {
        values.lImageQuality = slot;
        RCNVClass::RawSettingCopyCAMKITCustom(values, &record, status);
        EXPECT_EQ(record.lImageQuality, qualities[slot - 1]) << slot;
    }

    // Every status becomes -1, which is non-zero and so invalid. The values still hold quality
    // code 7, which would load as 6; the expected 2 shows that the default wins.
    std::memset(&status, 0xFF, sizeof status);
    record.lExposureBias = 17;
    RCNVClass::RawSettingCopyCAMKITCustom(values, &record, status);
    EXPECT_EQ(record.lImageSize, 7);
    EXPECT_EQ(record.lImageQuality, 2);
    EXPECT_EQ(record.lDynamicRange, 100);
    EXPECT_EQ(record.lToneStyle, 1);
    EXPECT_EQ(record.lGrainEffect, 1);
    EXPECT_EQ(record.lGrainEffectSize, 1);
    EXPECT_EQ(record.lSmoothSkinEffect, 1);
    EXPECT_EQ(record.lWhiteBalance, 2);
    EXPECT_EQ(record.lWBColorTemp, 10000);
    EXPECT_EQ(record.lNoiseReduction, 8192);
    EXPECT_EQ(record.lOAQMode, 1);
    EXPECT_EQ(record.lColorSpace, 1);
    EXPECT_EQ(record.lWBShootCond, 2);
    EXPECT_EQ(record.lExposureBias, 17) << "a field the slot does not hold stays";
}

} // namespace customsettings_test
