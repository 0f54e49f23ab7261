// Writing the simulated camera's custom-setting slots from attached and registered profiles, the
// camera's remarks and refusals, and taking a slot back as the current settings, an image's
// attached profile or a registered profile.
#include "CameraLibraryFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>

#include "ProfileTestSupport.h"
#include "RCNVClass.h"

namespace customslotwrite_test {

using namespace rcnvtest;
using profiletest::Defaults;
using profiletest::SetText;

namespace {

// Slot fields by their index in slot order.
enum SlotField {
    // These indexes must follow the order of the longs in the camera's lists and in
    // RCNV_CustomSettingResult, since SlotList writes by them and FieldOf reads by them. Numbers
    // left out belong to fields the tests do not address by index.
    kSize = 0,
    kQuality = 1,
    kDynamicRange = 2,
    kWideDynamicRange = 3,
    kToneStyle = 4,
    kMonoTone = 5,
    kMonoColor = 6,
    kGrain = 7,
    kLustre = 8,
    kWhiteBalance = 11,
    kColorTemp = 14,
    kHighlight = 15,
    kShadow = 16,
    kColor = 17,
    kSharpness = 18,
    kClarity = 20,
    // The number of values in a list, not a field. A slot field added to the camera's lists
    // changes this count, the default table and the loops that run up to it.
    kFieldCount = 23,
};

// 23 comma-separated numbers: the base slot's values, or zeros, with the fields given replaced.
std::string SlotList(const std::map<int, long>& fields, bool defaults = false) {
    // Indexed by SlotField, so position 14 is the colour temperature 10000 and position 19 the
    // 8192 that stands for default noise reduction elsewhere in these tests.
    static constexpr long kDefaults[kFieldCount] = {7, 2, 100,   0, 1, 0, 0, 1,    1, 1, 1, 2,
                                                    0, 0, 10000, 0, 0, 0, 0, 8192, 0, 2, 1};
    std::string text;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto field = fields.find(i);
        // A given field wins over the base. SlotList({{kQuality, 4}}, true) starts "7, 4, 100, 0,
        // 1", and the same call without the flag starts "0, 4, 0, 0, 0".
        const long value = field != fields.end() ? field->second : defaults ? kDefaults[i] : 0;
        text += std::to_string(value) + (i + 1 < kFieldCount ? ", " : "");
    }
    return text;
}

long FieldOf(const RCNV_CustomSettingResult& record, int field) {
    long value = 0;
    // Treats the record as a plain run of longs, so the index must lie between 0 and kFieldCount -
    // 1. Copying the bytes avoids any demand on the record's alignment.
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + field * sizeof(long), sizeof value);
    return value;
}

// A record of settings the shipped camera takes in a slot, all away from their defaults.
RCNV_RAWSettings Distinct() {
    RCNV_RAWSettings record = Defaults();
    record.lImageQuality = 6;
    record.lToneStyle = 2;
    // Effect and size are two fields in the record but one code in a slot: 2 with 2 is written as
    // 4 and has to unfold into the same pair on the way back.
    record.lGrainEffect = 2;
    record.lGrainEffectSize = 2;
    record.lColorLustreEffect = 2;
    record.lColorLustreBlue = 3;
    record.lSmoothSkinEffect = 2;
    record.lWhiteBalance = 4;
    record.lWBShift_R = 20;
    // Negative values, here and in the shadow tone, show that the sign survives the trip through a
    // slot.
    record.lWBShift_B = -10;
    record.lHighLightTone = 20;
    record.lShadowTone = -10;
    record.lColorMode = 30;
    record.lSharpness = 10;
    record.lNoiseReduction = 4096;
    record.lClarity = 20;
    record.lOAQMode = 2;
    record.lColorSpace = 2;
    return record;
}

// The fields a slot holds, by name, where two records differ.
std::string SlotDifferences(const RCNV_RAWSettings& actual, const RCNV_RAWSettings& expected) {
    // An empty result means the records agree. Tests compare it with "" so that a failure prints
    // the names and values of the fields that differ.
    std::string text;
    auto compare = [&](const char* name, long got, long want) {
        if (got != want)
            text += std::string(name) + " is " + std::to_string(got) + ", expected " + std::to_string(want) +
                    "; ";
    };
// Turns one field name into both the label and the two accesses. A slot field without a line in
// this list would differ unnoticed.
#define RCNV_COMPARE(field) compare(#field, actual.field, expected.field)
    RCNV_COMPARE(lImageSize);
    RCNV_COMPARE(lImageQuality);
    RCNV_COMPARE(lDynamicRange);
    RCNV_COMPARE(lWideDynamicRange);
    RCNV_COMPARE(lToneStyle);
    RCNV_COMPARE(lBlackImageTone);
    RCNV_COMPARE(lMonochromaticColor_RG);
    RCNV_COMPARE(lGrainEffect);
    RCNV_COMPARE(lGrainEffectSize);
    RCNV_COMPARE(lColorLustreEffect);
    RCNV_COMPARE(lColorLustreBlue);
    RCNV_COMPARE(lSmoothSkinEffect);
    RCNV_COMPARE(lWhiteBalance);
    RCNV_COMPARE(lWBShift_R);
    RCNV_COMPARE(lWBShift_B);
    RCNV_COMPARE(lWBColorTemp);
    RCNV_COMPARE(lHighLightTone);
    RCNV_COMPARE(lShadowTone);
    RCNV_COMPARE(lColorMode);
    RCNV_COMPARE(lSharpness);
    RCNV_COMPARE(lNoiseReduction);
    RCNV_COMPARE(lClarity);
    RCNV_COMPARE(lOAQMode);
    RCNV_COMPARE(lColorSpace);
#undef RCNV_COMPARE
    return text;
}

// The fields a slot does not hold: exposure, rotation, file type, HDR, tele-converter, portrait
// enhancer.
using UnheldFields = std::array<long, 6>;
UnheldFields Unheld(const RCNV_RAWSettings& r) {
    // The order matters to the expected arrays in the tests: {-30, 3, 11, 0, 2, 2} means exposure
    // -30, rotation 3, file type 11, HDR 0, tele-converter 2, portrait enhancer 2.
    return {r.lExposureBias, r.lRotationAngle, r.lFileType, r.lHDR, r.lDigitalTeleConv, r.lPortraitEnhancer};
}

// The sent file's settings edited in every field a slot does not hold: +1 EV, turned 90°.
RCNV_RAWSettings Edited(RCNV_RAWSettings record) {
    // The record is a copy, so the caller's stays unedited. Each value set here differs from the
    // {0, 1, 7, 0, 2, 1} expected of an unedited PX10 file, so a value leaking from the sent file
    // into another file's profile shows up.
    record.lExposureBias = 30;
    record.lRotationAngle = 2;
    record.lFileType = 9;
    record.lPortraitEnhancer = 3;
    record.lHDR = 1;
    record.lDigitalTeleConv = 1;
    return record;
}

// The tests write slots through the exports and read them back with Slot, while profiles go
// directly through the store. Images and profiles have separate folders, so a test can check that
// neither gained a file.
class CustomSlotWrite : public CameraLibrary {
protected:
    TempDir images;
    TempDir profiles;

    void OpenWith(std::map<std::string, std::string> keys) { Open(Px10Camera(std::move(keys))); }

    std::string Path(const std::string& name) const { return (images.path / name).string(); }
    // The exports take a mutable char pointer. It points into m_folder, so it stays valid for as
    // long as the fixture lives.
    char* Folder() { return const_cast<char*>(m_folder.c_str()); }
    void Register(const std::string& name, const RCNV_RAWSettings& record) {
        ASSERT_EQ(Store().SaveRegisteredProfile(m_folder, name, &record), RCNV_OK);
    }
    RCNV_RAWSettings Registered(const std::string& name) {
        RCNV_RAWSettings record;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed read the record is returned all the same and its
        // contents mean nothing.
        EXPECT_EQ(Store().ReadRegisteredProfile(m_folder, name, kTargetCurrent, &record), RCNV_OK) << name;
        return record;
    }
    RCNV_RAWSettings ProfileFile(const std::string& path) {
        RCNV_RAWSettings record;
        EXPECT_EQ(Store().ReadProfile(&record, path), RCNV_OK) << path;
        return record;
    }
    // Slot 5 named "Portrait" holding the profile, written through a registered profile.
    void FillSlotFive(const RCNV_RAWSettings& profile) {
        // The export takes its values from a registered name, so the profile has to be saved
        // first. "Source" stays in the profiles folder afterwards, which matters to a test that
        // expects that folder to be empty.
        Register("Source", profile);
        RCNV_CustomSettingResult result;
        ASSERT_EQ(RCNV_SetCustomSettingsByRegisteredProfile(Folder(), const_cast<char*>("Source"), 5,
                                                            const_cast<char*>("Portrait"), &result),
                  RCNV_OK);
    }
    // Slot numbers start at 1 and the array at 0. The whole list is read each time, so the result
    // is what the camera holds now; if the listing ends before the slot, the test fails and a
    // zeroed element comes back.
    RCNV_CustomSetting Slot(long number) {
        RCNV_CustomSetting slots[7];
        std::memset(slots, 0, sizeof slots);
        long count = 0;
        EXPECT_EQ(RCNV_EnumCustomSettings(&count, slots), RCNV_OK);
        EXPECT_GE(count, number);
        return slots[number - 1];
    }
    RCNVResultCode WriteCurrent(long slot, RCNV_CustomSettingResult& result, const char* name = "Written") {
        // An ORW image without a profile of its own writes the current settings.
        return RCNV_SetCustomSettingsByAttachedProfile(const_cast<char*>(Path("none.ORW").c_str()), slot,
                                                       const_cast<char*>(name), &result);
    }

private:
    // Must stay declared after profiles: members are initialised in declaration order, and this
    // one reads the folder's path.
    std::string m_folder = profiles.path.string();
};

} // namespace

TEST_F(CustomSlotWrite, TheCameraRemarksAreReportedByTheValuesWritten) {
    // 44 is dropped everywhere; 62 where the other values make the setting meaningless; any other
    // status is passed on.
    OpenWith({{"Slot2WriteStatus", SlotList({{kSize, 44},
                                             {kQuality, 44},
                                             {kDynamicRange, 62},
                                             {kHighlight, 62},
                                             {kShadow, 62},
                                             {kMonoTone, 62},
                                             {kMonoColor, 62},
                                             {kColor, 62},
                                             {kWhiteBalance, 62},
                                             {kColorTemp, 62},
                                             {kSharpness, 62},
                                             {kClarity, 7}})}});
    // The first three columns are the settings written; the others are the statuses expected back,
    // 62 where the camera's remark is kept and 0 where it is dropped.
    struct Case {
        long toneStyle;
        long whiteBalance;
        long wideDynamicRange;
        long color;
        long monochrome;
        long whiteBalanceStatus;
        long colorTemp;
        long dynamicRange;
    } cases[] = {
        {1, 2, 0, 62, 0, 62, 0, 62},       // a colour style, automatic white balance
        {12, 0x8007, 1, 0, 62, 62, 62, 0}, // a monochrome style, a set temperature, wide range on
        {11, 0, 0, 62, 0, 0, 0, 62},       // sepia keeps its colour; white balance INVALID
        {16, 0x9001, 2, 62, 0, 0, 0, 0},   // beyond the monochrome styles; ambience
        {6, 0x8006, 0, 0, 62, 62, 0, 62},  // black and white
        {10, 4, 3, 0, 0, 62, 0, 0},        // neither colour nor a monochrome tone
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record = Defaults();
        record.lToneStyle = c.toneStyle;
        record.lWhiteBalance = c.whiteBalance;
        record.lWideDynamicRange = c.wideDynamicRange;
        SetCurrent(record);
        RCNV_CustomSettingResult result;
        // The fill makes an expected zero count: it has to be written by the call, since an
        // untouched field would read as 0x5A bytes.
        std::memset(&result, 0x5A, sizeof result);
        // Slot 2 is the one configured with remarks. A remark does not fail the write, so the
        // result is RCNV_OK although many statuses are non-zero.
        ASSERT_EQ(WriteCurrent(2, result), RCNV_OK) << c.toneStyle;
        const std::string at = "tone style " + std::to_string(c.toneStyle);
        // The colour remark is kept for tone styles 1, 11 and 16 and dropped for 6, 10 and 12.
        EXPECT_EQ(result.lColorMode, c.color) << at;
        // Both monochrome remarks are kept for styles 6 and 12. Style 10 keeps neither these nor
        // the colour remark, so the two rules are not simply opposites.
        EXPECT_EQ(result.lBlackImageTone, c.monochrome) << at;
        EXPECT_EQ(result.lMonochromaticColor_RG, c.monochrome) << at;
        // Dropped for white balance 0 and for the ambience code 0x9001, kept for the others in the
        // table.
        EXPECT_EQ(result.lWhiteBalance, c.whiteBalanceStatus) << at;
        // A colour temperature counts with 0x8007 alone. The neighbouring code 0x8006 drops the
        // remark like the automatic setting does.
        EXPECT_EQ(result.lWBColorTemp, c.colorTemp) << at;
        // One rule covers this field and the two tones below it: the remark is kept with the wide
        // dynamic range at 0 and dropped at 1, 2 and 3. That is why all three compare with the
        // same column.
        EXPECT_EQ(result.lDynamicRange, c.dynamicRange) << at;
        EXPECT_EQ(result.lHighLightTone, c.dynamicRange) << at;
        EXPECT_EQ(result.lShadowTone, c.dynamicRange) << at;
        EXPECT_EQ(result.lImageSize, 0) << at;
        EXPECT_EQ(result.lImageQuality, 0) << at;
        EXPECT_EQ(result.lSharpness, 62) << "a remark no rule covers stays: " << at;
        EXPECT_EQ(result.lClarity, 7) << at;
        EXPECT_EQ(result.lNoiseReduction, 0) << at;
    }
}

TEST_F(CustomSlotWrite, QualityFollowsTheSlotsPresentCodesAndGrainIsCombined) {
    // Each slot starts with a different quality code, because the code already in the slot decides
    // which of two code families the new quality is written in.
    OpenWith({{"Slot1Values", SlotList({{kQuality, 4}}, true)},
              {"Slot2Values", SlotList({{kQuality, 2}}, true)},
              {"Slot3Values", SlotList({{kQuality, 1}}, true)},
              {"Slot4Values", SlotList({{kQuality, 7}}, true)},
              {"Slot5Values", SlotList({{kQuality, 6}}, true)}});
    // Over a present code 2, quality 3 is written as 3; over 4 it becomes 5. Over 1, quality 6
    // becomes 7, and over 7, quality 2 becomes 4. The last row depends on the first: slot 1 holds
    // 5 by then, and the unknown quality 9 is written as 4, as quality 2 would be.
    struct Case {
        long slot;
        long quality;
        long written;
    } cases[] = {{1, 3, 5}, {2, 3, 3}, {3, 6, 7}, {4, 2, 4}, {5, 6, 6}, {1, 9, 4}};
    for (const Case& c : cases) {
        RCNV_RAWSettings record = Defaults();
        record.lImageQuality = c.quality;
        record.lGrainEffect = 3;     // STRONG
        record.lGrainEffectSize = 2; // LARGE
        SetCurrent(record);
        RCNV_CustomSettingResult result;
        ASSERT_EQ(WriteCurrent(c.slot, result), RCNV_OK) << c.slot;
        const RCNV_CustomSetting slot = Slot(c.slot);
        EXPECT_EQ(+slot.lImageQuality, c.written) << "slot " << c.slot << ", quality " << c.quality;
        // Strong and large combine into the one slot code 5.
        EXPECT_EQ(+slot.lGrainEffect, 5);
        EXPECT_STREQ(slot.strName, "Written");
    }
    // The log line tells that the values came from the current settings, which is the path taken
    // when an ORW image has no profile beside it.
    EXPECT_TRUE(
        LoggedSomewhere("SetCustomSettingsByAttachedProfile-->,RAWSettingsClass::GetRAWSettings(ORW File)"));
}

TEST_F(CustomSlotWrite, ABusyCameraIsAskedAgainOnlyWhenASlotIsWritten) {
    OpenWith({});
    RCNV_CustomSettingResult result;
    // Two busy answers and then a success: the write is repeated inside the library, which makes
    // three calls for one export call.
    ASSERT_EQ(camera->SetBusy("CAMKIT_SetCustomSettingParameter", 2), 0);
    EXPECT_EQ(WriteCurrent(3, result), RCNV_OK);
    EXPECT_EQ(camera->CallCount("CAMKIT_SetCustomSettingParameter"), 3);
    EXPECT_STREQ(Slot(3).strName, "Written");

    ASSERT_EQ(camera->SetBusy("CAMKIT_GetCustomSettingParameter", 1), 0);
    // The slot is read before it is written, and that read is not repeated. One busy answer
    // therefore ends the export, and the slot keeps the name of the previous write.
    EXPECT_EQ(WriteCurrent(3, result, "Again"), RCNV_ERR_BUSY);
    EXPECT_STREQ(Slot(3).strName, "Written");
}

TEST_F(CustomSlotWrite, ARecordBecomesSlotValuesWithTheCamerasCodes) {
    RCNV_RAWSettings record = Distinct();
    record.lImageQuality = 3;
    // Left uninitialised on purpose of the call's contract: the conversion has to fill the fields
    // checked below, and no camera is opened for it.
    CAMKIT_CustomSettingParameter values;
    // Size matters with effects 2 and 3 alone: 3 with 2 gives code 5 and 2 with 2 gives 4, but 1
    // gives code 1 in either size. The unknown effect 9 also becomes 1.
    struct Case {
        long grain;
        long size;
        long code;
    } grains[] = {{3, 1, 3}, {3, 2, 5}, {2, 1, 2}, {2, 2, 4}, {1, 1, 1}, {1, 2, 1}, {9, 1, 1}};
    for (const Case& g : grains) {
        record.lGrainEffect = g.grain;
        record.lGrainEffectSize = g.size;
        RCNVClass::CAMKITCustomCopyRawSetting(record, 2, &values);
        EXPECT_EQ(values.lGrainEffect, g.code) << g.grain << "/" << g.size;
    }
    // A slot number without a slot in its low twelve bits reads no present quality: 2 is taken.
    EXPECT_EQ(values.lImageQuality, 3);
    EXPECT_EQ(values.lWBShift_B, -10);
    EXPECT_EQ(values.lColorSpace, 2);
    EXPECT_EQ(values.lNoiseReduction, 4096);
}

TEST_F(CustomSlotWrite, AttachedProfilesByImageType) {
    OpenWith({{"Slot3Name", "Untouched"}});
    RCNV_RAWSettings profile = Distinct();
    profile.lToneStyle = 3;
    // The profile's extension follows the image type: VQ3 belongs to a JPEG and VQ5 to a HEIC. The
    // images themselves are never created, so the export finds the profile from the image's path
    // alone.
    ASSERT_EQ(Store().SaveProfile(profile, "", Path("a.VQ3"), "PX10", ""), RCNV_OK);
    ASSERT_EQ(Store().SaveProfile(profile, "", Path("h.VQ5"), "PX10", ""), RCNV_OK);
    RCNV_CustomSettingResult result;
    auto write = [&](const std::string& image, long slot) {
        return RCNV_SetCustomSettingsByAttachedProfile(const_cast<char*>(image.c_str()), slot,
                                                       const_cast<char*>("From image"), &result);
    };
    ASSERT_EQ(write(Path("a.jpg"), 1), RCNV_OK);
    EXPECT_EQ(+Slot(1).lToneStyle, 3);
    EXPECT_EQ(+Slot(1).lColorLustreBlue, 3);
    EXPECT_STREQ(Slot(1).strName, "From image");
    ASSERT_EQ(write(Path("h.HEIC"), 2), RCNV_OK);
    EXPECT_EQ(+Slot(2).lToneStyle, 3);

    // Only a RAW image falls back to the current settings.
    EXPECT_EQ(write(Path("b.jpg"), 3), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(write(Path("b.tif"), 3), RCNV_ERR_FILE_OPEN);
    // Refused for its type although a.VQ3 lies beside it. Three results are told apart here: a
    // supported type without a profile fails to open, a known but unsupported type is refused, and
    // a name without an extension is unknown.
    EXPECT_EQ(write(Path("a.png"), 3), RCNV_ERR_UNSUPPORTED);
    EXPECT_EQ(write(Path("a.hif"), 3), RCNV_ERR_UNSUPPORTED);
    EXPECT_EQ(write(Path("noextension"), 3), RCNV_ERR_UNKNOWN);
    // The five failed writes above all aimed at slot 3, so its configured name shows that none of
    // them reached the camera's slot.
    EXPECT_STREQ(Slot(3).strName, "Untouched");
    EXPECT_TRUE(
        LoggedSomewhere("SetCustomSettingsByAttachedProfile-->,Is not support file, result=00001005h, "
                        "pFilePath=" +
                        Path("a.png")));

    // A registered profile that is not there.
    EXPECT_EQ(RCNV_SetCustomSettingsByRegisteredProfile(Folder(), const_cast<char*>("missing"), 3,
                                                        const_cast<char*>("x"), &result),
              RCNV_ERR_FILE_OPEN);
    EXPECT_STREQ(Slot(3).strName, "Untouched");
}

TEST_F(CustomSlotWrite, ACombinationTheCameraRefusesLeavesTheSlotAndTheResult) {
    // The camera refuses a monochrome tone style together with a colour-depth effect.
    OpenWith({{"RefusedSlotCombination", "4, 6, 8, 2"}, {"Slot2Name", "Kept"}, {"LastReadableSlot", "3"}});
    RCNV_RAWSettings profile = Distinct();
    // Matches the configured refusal "4, 6, 8, 2": field 4, the tone style, at 6 together with
    // field 8, the colour-depth effect, at 2.
    profile.lToneStyle = 6;
    profile.lColorLustreEffect = 2;
    Register("Refused", profile);
    RCNV_CustomSettingResult result;
    std::memset(&result, 0x5A, sizeof result);
    EXPECT_EQ(RCNV_SetCustomSettingsByRegisteredProfile(Folder(), const_cast<char*>("Refused"), 2,
                                                        const_cast<char*>("New"), &result),
              RCNV_ERR_COMBINATION);
    // The result still holds its fill, eight bytes of 0x5A in one long. A caller must not read the
    // result record after a refusal.
    EXPECT_EQ(FieldOf(result, kToneStyle), 0x5A5A5A5A5A5A5A5A) << "nothing is reported after a refusal";
    EXPECT_STREQ(Slot(2).strName, "Kept");
    // Tone style 1 is what the slot held before, so neither the name nor the values were taken
    // over.
    EXPECT_EQ(+Slot(2).lToneStyle, 1);
    EXPECT_TRUE(
        LoggedSomewhere("SetCustomSettingsByRegisteredProfile-->,CAMKITClass::SetCustomSettingParameter "
                        "error, result=00002003h"));

    // The same combination is refused when it comes from the current settings by way of an image
    // without a profile.
    SetCurrent(profile);
    EXPECT_EQ(WriteCurrent(2, result), RCNV_ERR_COMBINATION);

    // A slot the camera does not have answers the same, before anything is written.
    EXPECT_EQ(RCNV_SetCustomSettingsByRegisteredProfile(Folder(), const_cast<char*>("Refused"), 5,
                                                        const_cast<char*>("New"), &result),
              RCNV_ERR_COMBINATION);
    // The same result code as above, but from another step: slot 5 lies beyond the last readable
    // slot 3, so reading it already fails. The log line is what tells the two apart.
    EXPECT_TRUE(
        LoggedSomewhere("SetCustomSettingsByRegisteredProfile-->,CAMKITClass::GetCustomSettingParameter "
                        "error, result=00002003h"));
}

TEST_F(CustomSlotWrite, ASlotRoundTripsThroughLoadApplyAndRegister) {
    OpenWith({});
    const RCNV_RAWSettings profile = Distinct();
    FillSlotFive(profile);
    RCNV_CustomSettingResult result;
    EXPECT_STREQ(Slot(5).strName, "Portrait");
    EXPECT_EQ(+Slot(5).lImageQuality, 6);
    EXPECT_EQ(+Slot(5).lGrainEffect, 4);

    // Applying writes the slot over the current settings as the image's profile and keeps the
    // current settings. The image in the camera restricts nothing the slot holds.
    const std::string image = WriteRaw(images.path / "B.ORW", Px10File()).string();
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(image.c_str())), RCNV_OK);
    RCNV_RAWSettings current = Current();
    // Gives a field no slot holds a value of its own, so that the checks can tell whether it came
    // from the current settings or from a default.
    current.lExposureBias = 30;
    SetCurrent(current);
    RCNV_RejectedSettings rejected;
    ASSERT_EQ(RCNV_ApplyCustomSettings(5, const_cast<char*>(image.c_str()), &rejected), RCNV_OK);
    // An ORW image's profile is written beside it with the extension VQ2.
    const RCNV_RAWSettings applied = ProfileFile(Path("B.VQ2"));
    EXPECT_EQ(SlotDifferences(applied, profile), "");
    EXPECT_EQ(applied.lExposureBias, 30) << "a field the slot does not hold comes from the current settings";
    EXPECT_EQ(applied.lWBShootCond, 2);
    EXPECT_EQ(SlotDifferences(Current(), current), "");

    // Applying to a JPEG is refused.
    const std::string jpeg = Path("c.jpg");
    EXPECT_EQ(RCNV_ApplyCustomSettings(5, const_cast<char*>(jpeg.c_str()), &rejected), RCNV_ERR_UNSUPPORTED);
    // The record kept for applying still holds the slot's values from the earlier apply; the
    // refusal did not replace them.
    EXPECT_EQ(SlotDifferences(*Store().GetTargetRAWSettings(kTargetApply), profile), "");
    EXPECT_FALSE(fs::exists(Path("c.VQ3")));

    // Registering saves the slot over the current settings.
    std::memset(&result, 0x5A, sizeof result);
    ASSERT_EQ(RCNV_RegisterProfileByCustomSettings(Folder(), const_cast<char*>("Back"), 5, &result), RCNV_OK);
    EXPECT_EQ(SlotDifferences(Registered("Back"), profile), "");
    EXPECT_EQ(Registered("Back").lExposureBias, 0) << "a user profile takes no file's own exposure";
    // Slot 5 was read without remarks. Over the 0x5A fill, zeros in all fields show that the
    // complete status was reported.
    for (int field = 0; field < kFieldCount; ++field)
        EXPECT_EQ(FieldOf(result, field), 0) << field;

    // Loading makes the slot the current settings.
    ASSERT_EQ(RCNV_LoadCustomSettings(5, &rejected), RCNV_OK);
    EXPECT_EQ(SlotDifferences(Current(), profile), "");
    EXPECT_EQ(Current().lExposureBias, 30);
}

// A slot applied to a file other than the sent one lays the slot over that file's own settings: what
// a slot does not hold stays the file's. The sent file's settings, its history and the camera's image
// are left as they were.
TEST_F(CustomSlotWrite, ASlotAppliedToAnotherFileKeepsThatFilesOwnSettings) {
    OpenWith({});
    const RCNV_RAWSettings slotProfile = Distinct();
    FillSlotFive(slotProfile);
    const std::string sent = WriteRaw(images.path / "A004.ORW", Px10File()).string();
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(sent.c_str())), RCNV_OK);
    // The settings as the camera made them, before any edit. They are the base for each target's
    // own profile, so the edits made next cannot slip into one.
    const RCNV_RAWSettings sent0 = Current();
    // From here the sent file's settings differ from an unedited file in all the fields a slot
    // does not hold, and the history has an entry to compare later.
    SetCurrent(Edited(sent0));
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    const RCNV_RAWSettings before = Current();
    long maxBefore = 0, historyBefore = 0;
    ASSERT_EQ(RCNV_GetHistoryNum(&maxBefore, &historyBefore), RCNV_OK);

    // An HDR shot without a profile must come out with HDR 1, a value that can come from the file
    // alone when nobody has saved settings for it.
    rawgen::OrwRecipe hdrShot = Px10File();
    hdrShot.hdr = 0x80;
    rawgen::OrwRecipe newerBody = Px10File("PX10_0200");
    // The target's condition code differs from the sent file's, so a profile that borrowed the
    // sent file's record would carry PX10_0100 and fail.
    newerBody.conditionCode = "PX10_0200";
    struct Target {
        const char* name;
        rawgen::OrwRecipe recipe;
        std::function<void(RCNV_RAWSettings&)> own; // its attached profile, when it has one, made as
                                                    // the camera made the edited file's
        UnheldFields unheld;
        const char* conditionCode;
    };
    const Target targets[] = {
        {"A005.ORW",
         Px10File(),
         [](RCNV_RAWSettings& r) {
             r.lExposureBias = -30;
             r.lRotationAngle = 3;
             r.lFileType = 11;
             r.lPortraitEnhancer = 2;
         },
         {-30, 3, 11, 0, 2, 2},
         "PX10_0100"},
        {"A006.ORW", Px10File(), nullptr, {0, 1, 7, 0, 2, 1}, "PX10_0100"},
        {"A007.ORW", newerBody, nullptr, {0, 1, 7, 0, 2, 1}, "PX10_0200"},
        {"A008.ORW",
         Px10File(),
         [](RCNV_RAWSettings& r) { r.lRotationAngle = 4; },
         {0, 4, 7, 0, 2, 1},
         "PX10_0100"},
        {"A009.ORW", hdrShot, nullptr, {0, 1, 7, 1, 2, 1}, "PX10_0100"},
        {"A010.ORW", hdrShot, [](RCNV_RAWSettings& r) { r.lHDR = 1; }, {0, 1, 7, 1, 2, 1}, "PX10_0100"},
        {"A011.ORW",
         Px10File(),
         [](RCNV_RAWSettings& r) { r.lDigitalTeleConv = 2; },
         {0, 1, 7, 0, 2, 1},
         "PX10_0100"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const std::string image = WriteRaw(images.path / t.name, t.recipe).string();
        const std::string profile = Path(fs::path(t.name).stem().string() + ".VQ2");
        // With a profile of its own the target's settings come from that file, and the apply then
        // overwrites the same file. Without one they come from the RAW file itself.
        if (t.own) {
            RCNV_RAWSettings own = sent0;
            t.own(own);
            ASSERT_EQ(Store().SaveProfile(own, "", profile, "PX10", ""), RCNV_OK);
        }
        RCNV_RejectedSettings rejected;
        ASSERT_EQ(RCNV_ApplyCustomSettings(5, const_cast<char*>(image.c_str()), &rejected), RCNV_OK);
        const RCNV_RAWSettings applied = ProfileFile(profile);
        EXPECT_EQ(SlotDifferences(applied, slotProfile), "");
        EXPECT_EQ(Unheld(applied), t.unheld);
        EXPECT_STREQ(applied.strTetherRAWConditonCode, t.conditionCode);
        // The written record must carry a condition code, an IOP code and a structure version, or
        // it could not serve as an image's profile.
        EXPECT_TRUE(RAWSettingsClass::IsImageRecord(applied));
        EXPECT_STREQ(applied.strSourceFilename, t.name);

        // Compares the record as a whole and not just the slot fields, since the apply works on
        // another file and has no business with the current settings.
        EXPECT_EQ(profiletest::Differences(Current(), before), "") << "the sent file's settings";
        long maxNow = 0, historyNow = 0;
        ASSERT_EQ(RCNV_GetHistoryNum(&maxNow, &historyNow), RCNV_OK);
        EXPECT_EQ(historyNow, historyBefore);
        EXPECT_EQ(maxNow, maxBefore);
        char held[RCNVClass::kSentImageCapacity] = {};
        ASSERT_EQ(RCNV_GetSentImage(held), RCNV_OK);
        // Reading another file's settings must not send that file: the camera still holds the
        // first image after each target.
        EXPECT_EQ(std::string(held), sent);
    }

    // The sent file itself still takes the slot over its current settings.
    RCNV_RejectedSettings rejected;
    // Here the unheld fields come from the current settings, edits included: exposure 30, rotation
    // 2 and file type 9 were set by Edited and never saved to a profile.
    ASSERT_EQ(RCNV_ApplyCustomSettings(5, const_cast<char*>(sent.c_str()), &rejected), RCNV_OK);
    const RCNV_RAWSettings own = ProfileFile(Path("A004.VQ2"));
    EXPECT_EQ(SlotDifferences(own, slotProfile), "");
    EXPECT_EQ(own.lExposureBias, 30);
    EXPECT_EQ(own.lRotationAngle, 2);
    EXPECT_EQ(own.lFileType, 9);
}

// A user profile saved from a slot is applied to any file later: it takes none of the edited file's
// own settings that a slot does not hold.
TEST_F(CustomSlotWrite, ASlotSavedAsAUserProfileCarriesNoneOfTheEditedFilesOwnSettings) {
    OpenWith({});
    const std::string sent = WriteRaw(images.path / "A004.ORW", Px10File()).string();
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(sent.c_str())), RCNV_OK);
    const RCNV_RAWSettings edited = Edited(Current());
    SetCurrent(edited);
    RCNV_CustomSettingResult result;
    ASSERT_EQ(RCNV_RegisterProfileByCustomSettings(Folder(), const_cast<char*>("FromC3"), 3, &result),
              RCNV_OK);
    const RCNV_RAWSettings saved = Registered("FromC3");
    RCNV_RAWSettings fresh;
    // Cleared settings supply the expected values, so the check holds without repeating what those
    // values are.
    RAWSettingsClass::ClearRAWSettings(&fresh);
    EXPECT_EQ(Unheld(saved), Unheld(fresh));
    EXPECT_EQ(saved.lExposureBias, 0);
    // The condition code is not one of the file's edits. It still comes from the current settings,
    // because a profile without it would be refused.
    EXPECT_STREQ(saved.strTetherRAWConditonCode, edited.strTetherRAWConditonCode);
    // Registering builds its record apart from the current settings, so the edits remain in force.
    EXPECT_EQ(Current().lExposureBias, 30);
    EXPECT_EQ(Current().lRotationAngle, 2);
}

TEST_F(CustomSlotWrite, RegisteringReportsTheReadStatusEvenWhenTheSaveFails) {
    // Tone style 12 is a monochrome style, which decides the remarks: of the four configured
    // statuses, 44 on the size and 62 on the colour are dropped, while 62 on the monochrome tone
    // and 9 on the clarity are reported.
    OpenWith({{"Slot6Values", SlotList({{kToneStyle, 12}}, true)},
              {"Slot6Status", SlotList({{kSize, 44}, {kColor, 62}, {kMonoTone, 62}, {kClarity, 9}})}});
    // Needs a complete image record. Over cleared settings the export would be refused before it
    // reached the save that this test wants to fail.
    SetCurrent(profiletest::ImageRecord());
    RCNV_CustomSettingResult result;
    std::memset(&result, 0x5A, sizeof result);
    // The slot can be read, but a profile name that holds a path makes the save fail. The status
    // is filled in between, so the result record is valid even though the call reports an error.
    EXPECT_NE(RCNV_RegisterProfileByCustomSettings(Folder(), const_cast<char*>("../outside"), 6, &result),
              RCNV_OK);
    EXPECT_EQ(result.lImageSize, 0);
    EXPECT_EQ(result.lColorMode, 0) << "the colour of a monochrome style is no remark";
    EXPECT_EQ(result.lBlackImageTone, 62);
    EXPECT_EQ(result.lClarity, 9);
    EXPECT_TRUE(
        LoggedSomewhere("RegisterProfileByCustomSettings-->,RAWSettingsClass::SaveRegisteredProfile error"));
}

TEST_F(CustomSlotWrite, TheImageSizeTakesTheSlotsClassWhereTheCameraAsksForIt) {
    OpenWith({});
    CAMKIT_CustomSettingParameter values;
    CAMKIT_CustomSettingParameter status;
    std::memset(&values, 0, sizeof values);
    // A zero status marks each field valid, so the slot's size is used and not the default for an
    // invalid one.
    std::memset(&status, 0, sizeof status);
    // Under the first code, record size 5 with slot size 7 loads as 8: the slot chooses the class
    // and the record keeps its aspect ratio. Under the second code the same pair loads as 7, the
    // slot's own value.
    struct Case {
        const char* code;
        long present;
        long slotSize;
        long loaded;
    } cases[] = {
        {"PX10_0100", 5, 7, 8},                              // kind 2: L from the slot, 16:9 from the record
        {"PX10_0100", 7, 1, 1},                              // S 3:2
        {"PX10_0100", 14, 4, 18},                            // M 4:3
        {"PX10_0100", 5, 31, 5},                             // no size class: the record keeps its size
        {"PX5_0100", 5, 7, 7},                               // kind 1: the slot's size as it is
        {"PX5_0100", 5, 31, 31},  {"UNKNOWN_0100", 5, 7, 7}, // no capability entry
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record = Defaults();
        // The code selects the capability entry that says how the size is treated. A code without
        // an entry takes the slot's size unchanged.
        profiletest::SetText(record.strTetherRAWConditonCode, c.code);
        record.lImageSize = c.present;
        values.lImageSize = c.slotSize;
        RCNVClass::RawSettingCopyCAMKITCustom(values, &record, status);
        EXPECT_EQ(record.lImageSize, c.loaded) << c.code << " " << c.present << " " << c.slotSize;
    }
}

// Cleared settings are no image's: a profile made over them (a slot applied to an image or saved as a
// user profile, the current settings registered) would carry no condition code, IOP code or
// structure version, and is refused with nothing written, though the camera still holds an image.
TEST_F(CustomSlotWrite, NoProfileIsMadeOverClearedSettings) {
    OpenWith({});
    const std::string image = WriteRaw(images.path / "B.ORW", Px10File()).string();
    ASSERT_EQ(RCNV_SendImage(const_cast<char*>(image.c_str())), RCNV_OK);
    ASSERT_TRUE(RAWSettingsClass::IsImageRecord(Current()));
    RCNV_RejectedSettings rejected;
    RCNV_CustomSettingResult result;
    // The name is the export's name as it stands in the log, where it is matched together with the
    // refusal.
    struct Road {
        const char* name;
        std::function<RCNVResultCode()> make;
    };
    const Road roads[] = {
        {"ApplyCustomSettings",
         [&] { return RCNV_ApplyCustomSettings(5, const_cast<char*>(image.c_str()), &rejected); }},
        {"RegisterProfileByCustomSettings",
         [&] {
             return RCNV_RegisterProfileByCustomSettings(Folder(), const_cast<char*>("Slot"), 5, &result);
         }},
        {"RegisterProfile", [&] { return RCNV_RegisterProfile(Folder(), "Current"); }},
    };
    // Each field alone missing makes the record no image's.
    struct Missing {
        const char* name;
        std::function<void(RCNV_RAWSettings&)> clear;
    };
    const Missing records[] = {
        {"cleared settings", [](RCNV_RAWSettings& record) { record = Defaults(); }},
        {"no condition code", [](RCNV_RAWSettings& record) { SetText(record.strTetherRAWConditonCode, ""); }},
        {"no IOP code", [](RCNV_RAWSettings& record) { SetText(record.strIOPCode, ""); }},
        {"no structure version", [](RCNV_RAWSettings& record) { record.lStructVer = 0; }},
    };
    // A complete record. Each combination starts again from this copy, so apart from the cleared
    // case exactly one field is missing and the refusal can be put down to it.
    const RCNV_RAWSettings sent = Current();
    for (const Missing& missing : records) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(road.name) + " over " + missing.name);
            RCNV_RAWSettings current = sent;
            missing.clear(current);
            SetCurrent(current);
            // Compares the folder's entries before and after, which also catches a stray temporary
            // file and not just the expected profile.
            const auto imagesBefore = profiletest::FolderEntries(images.path);
            EXPECT_EQ(road.make(), RCNV_ERR_NO_IMAGE_SETTINGS);
            EXPECT_EQ(profiletest::FolderEntries(images.path), imagesBefore);
            EXPECT_FALSE(fs::exists(Path("B.VQ2")));
            // Not even the folders for the model and the condition code may be created before the
            // refusal.
            EXPECT_TRUE(fs::is_empty(profiles.path));
            EXPECT_TRUE(LoggedSomewhere(std::string(road.name) +
                                        "-->,The current settings are no image's, result=00090005h"));
        }
    }
    // The camera's settings for the image make complete profiles.
    SetCurrent(sent);
    // The same three calls succeed once the full record is back, so the refusals above came from
    // the record and not from the arguments or the camera.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(road.make(), RCNV_OK);
    }
    // A user profile is stored under the folder by model and then by condition code, with the
    // extension VQ1; the image's profile lies beside the image.
    for (const fs::path& written : {images.path / "B.VQ2", profiles.path / "PX10" / "PX10_0100" / "Slot.VQ1",
                                    profiles.path / "PX10" / "PX10_0100" / "Current.VQ1"}) {
        SCOPED_TRACE(written.string());
        EXPECT_TRUE(RAWSettingsClass::IsImageRecord(ProfileFile(written.string())));
    }
}

TEST_F(CustomSlotWrite, ArgumentsAndTheCameraAreCheckedFirst) {
    OpenWith({});
    RCNV_CustomSettingResult result;
    RCNV_RejectedSettings rejected;
    char* image = const_cast<char*>("a.ORW");
    char* name = const_cast<char*>("n");
    // A lambda, so that the calls run when it is invoked after the camera is closed. Their
    // arguments are all valid, which leaves the missing camera as the reason for refusal.
    auto all = [&]() {
        return std::vector<RCNVResultCode>{
            RCNV_SetCustomSettingsByAttachedProfile(image, 1, name, &result),
            RCNV_SetCustomSettingsByRegisteredProfile(Folder(), name, 1, name, &result),
            RCNV_ApplyCustomSettings(1, image, &rejected),
            RCNV_RegisterProfileByCustomSettings(Folder(), name, 1, &result),
        };
    };
    // These calls run here, while the camera is still open, with one null argument each. The image
    // a.ORW does not exist, so a check made after opening the file would give another result.
    const std::vector<RCNVResultCode> nulls = {
        RCNV_SetCustomSettingsByAttachedProfile(nullptr, 1, name, &result),
        RCNV_SetCustomSettingsByAttachedProfile(image, 1, nullptr, &result),
        RCNV_SetCustomSettingsByAttachedProfile(image, 1, name, nullptr),
        RCNV_SetCustomSettingsByRegisteredProfile(nullptr, name, 1, name, &result),
        RCNV_SetCustomSettingsByRegisteredProfile(Folder(), nullptr, 1, name, &result),
        RCNV_SetCustomSettingsByRegisteredProfile(Folder(), name, 1, nullptr, &result),
        RCNV_SetCustomSettingsByRegisteredProfile(Folder(), name, 1, name, nullptr),
        RCNV_ApplyCustomSettings(1, nullptr, &rejected),
        RCNV_ApplyCustomSettings(1, image, nullptr),
        RCNV_RegisterProfileByCustomSettings(nullptr, name, 1, &result),
        RCNV_RegisterProfileByCustomSettings(Folder(), nullptr, 1, &result),
        RCNV_RegisterProfileByCustomSettings(Folder(), name, 1, nullptr),
    };
    for (size_t i = 0; i < nulls.size(); ++i)
        EXPECT_EQ(nulls[i], RCNV_ERR_PARAM) << i;

    // Closing ends the camera connection and leaves the library initialised, so the exports answer
    // RCNV_ERR_UNAVAILABLE and do not reach for the image or the profile.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    for (const RCNVResultCode result : all())
        EXPECT_EQ(result, RCNV_ERR_UNAVAILABLE);
    EXPECT_TRUE(LoggedSomewhere("ApplyCustomSettings-->,Camera not connected, tetherRAWConditonCode ="));
}

} // namespace customslotwrite_test
