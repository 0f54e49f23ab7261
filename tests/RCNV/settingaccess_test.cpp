// The setting-access exports against the simulated camera and the shipped capability file: one
// exemplar of each behaviour the kinds share, the kinds that differ, and the shapes of their own.
// An image counts as sent when the current record names a source file; the tests put such a record
// into the store directly.
#include "CameraLibraryFixture.h"

#include <cstring>
#include <functional>
#include <vector>

#include "CapabilityClass.h"
#include "RAWSettingsClass.h"

namespace settingaccess_test {

using namespace rcnvtest;

namespace {

class SettingAccess : public CameraLibrary {
protected:
    // A record as the camera proposes it for a sent file, changed as the test needs.
    void PretendSent(const std::function<void(RCNV_RAWSettings&)>& change = {}) {
        // The record starts from what the store holds now, so fields not assigned below keep their
        // values from earlier steps. A second call in one test still sees, for example, the kept
        // values of the lRejected fields unless its change resets them.
        RAWSettingsClass* store = RAWSettingsClass::GetInstance();
        RCNV_RAWSettings record;
        ASSERT_EQ(store->GetRAWSettings(&record), RCNV_OK);
        std::strcpy(record.strSourceFilename, "IMG.ORW");
        std::strcpy(record.strSourceFilePath, "/photos");
        // 0 means the record may be edited. Tests that set 1 get a locked record, for which the
        // Cap members offer just the current value.
        record.lEditable = 0;
        record.lRotationAngle = 1;
        record.lStructVer = 0x100;
        record.lShootCondition = 2;
        record.lFileType = 7;
        record.lImageSize = 7;
        record.lImageQuality = 2;
        record.lDynamicRange = 100;
        record.lToneStyle = 1;
        record.lColorMode = 2;
        record.lBlackImageTone = 0;
        // 2 means that the mode in lWhiteBalance applies, and 1 means white balance as shot.
        // WhiteBalanceAsShotKeepsTheModeChosenBefore moves between the two.
        record.lWBShootCond = 2;
        record.lWhiteBalance = 2;
        record.lWBColorTemp = 5600;
        record.lOAQMode = 2;
        record.lColorSpace = 1;
        record.lDigitalTeleConv = 2;
        // The change runs after the assignments above, so it can override any of them. The default
        // argument is an empty function, which tests as false; calling it would throw
        // std::bad_function_call.
        if (change)
            change(record);
        // A failing ASSERT leaves only this helper, and the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    }

    // The record is zeroed first so that bytes GetRAWSettings might leave alone are equal in two
    // results, which the memcmp in SetRunsTheKindsRule needs. EXPECT is used because ASSERT cannot
    // return from a function with a result.
    static RCNV_RAWSettings Current() {
        RCNV_RAWSettings record;
        std::memset(&record, 0, sizeof record);
        EXPECT_EQ(RAWSettingsClass::GetInstance()->GetRAWSettings(&record), RCNV_OK);
        return record;
    }

    // Asks the capability model itself, in two passes: a null list yields the count, then a list
    // of that size is filled. Tests compare the exports with this answer, so they need not repeat
    // the contents of the capability file.
    static std::vector<long> DirectSharpnessList(const std::string& code) {
        long count = 0;
        EXPECT_EQ(CapabilityClass::GetInstance()->GetSharpness(code, &count, nullptr), RCNV_OK);
        std::vector<long> list(static_cast<size_t>(count));
        EXPECT_EQ(CapabilityClass::GetInstance()->GetSharpness(code, &count, list.data()), RCNV_OK);
        return list;
    }
};

// Outputs are preset to this value. One that still holds it after a call was not written, which a
// preset of 0 could not show where 0 is also a possible answer.
constexpr long kUntouched = -77;

} // namespace

TEST_F(SettingAccess, WithoutACamera) {
    NewMessages();
    // Four Cap members answer an empty list; the others refuse.
    long count = kUntouched;
    EXPECT_EQ(RCNV_CapExposureBias(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 0);
    count = kUntouched;
    EXPECT_EQ(RCNV_CapToneStyle(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 0);
    count = kUntouched;
    EXPECT_EQ(RCNV_CapRotation(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 0);
    count = kUntouched;
    EXPECT_EQ(RCNV_CapDynamicRange(&count, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(count, kUntouched) << "the count is not written";

    long wb[11];
    std::fill(std::begin(wb), std::end(wb), kUntouched);
    // Each argument stands at the place of its index in wb. Places 1 and 4 are the mode list and
    // the temperature list; passing null there asks for counts only.
    EXPECT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &wb[2], &wb[3], nullptr, &wb[5], &wb[6], &wb[7], &wb[8],
                                   &wb[9], &wb[10]),
              RCNV_OK);
    EXPECT_EQ(std::vector<long>({wb[0], wb[3], wb[7], wb[8], wb[9], wb[10]}), std::vector<long>(6, 0));
    EXPECT_EQ(std::vector<long>({wb[2], wb[5], wb[6]}), std::vector<long>(3, kUntouched))
        << "unit, minimum and maximum are not written";

    long value = kUntouched, second = kUntouched;
    EXPECT_EQ(RCNV_GetSharpness(&value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_SetSharpness(1), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_GetRotation(&value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_SetWhiteBalance(2, 0, 0, 0), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_GetWhiteBalance(&value, &value, &value, &value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_CapMonochromaticColor(&value, nullptr, &second, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_GetMonochromaticColor(&value, &second), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_ReflectShootingCond(), RCNV_ERR_UNAVAILABLE);
    // One check serves all the refused getters above, because the same variable was handed to each
    // of them, four times over in the white balance call.
    EXPECT_EQ(value, kUntouched);

    const std::vector<std::string> lines = NewMessages();
    // CapRotation logs the missing camera although it returned RCNV_OK with an empty list.
    // CapExposureBias gives the same answer silently, so the return value does not tell whether a
    // line is written.
    EXPECT_TRUE(Contains(lines, "CapRotation-->,Camera not connected, tetherRAWConditonCode ="));
    EXPECT_TRUE(Contains(lines, "CapDynamicRange-->,Camera not connected, tetherRAWConditonCode ="));
    EXPECT_FALSE(Contains(lines, "CapExposureBias-->")) << "the empty answer writes no line";
    EXPECT_TRUE(Contains(lines, "SetSharpness-->,Camera not connected, tetherRAWConditonCode ="));
    EXPECT_TRUE(Contains(lines, "ReflectShootingCond-->,Camera not connected, tetherRAWConditonCode ="));
}

TEST_F(SettingAccess, NullPointersAreRefused) {
    Open(Px10Camera());
    // With a camera open and an image sent, neither can be the cause of a refusal, so the errors
    // below come from the pointers alone.
    PretendSent();
    long value = 0;
    EXPECT_EQ(RCNV_CapSharpness(nullptr, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetSharpness(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CapRotation(nullptr, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetRotation(nullptr), RCNV_ERR_PARAM);
    // The null lists in the second and fifth places are allowed. What is refused is the null in
    // the seventh place, where the maximum temperature belongs.
    EXPECT_EQ(RCNV_CapWhiteBalance(&value, nullptr, &value, &value, nullptr, &value, nullptr, &value, &value,
                                   &value, &value),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetWhiteBalance(&value, &value, nullptr, &value), RCNV_ERR_PARAM);
    // Both counts are required: a valid first count does not help when the second is null. The two
    // lists may be null.
    EXPECT_EQ(RCNV_CapMonochromaticColor(&value, nullptr, nullptr, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetMonochromaticColor(nullptr, &value), RCNV_ERR_PARAM);
    EXPECT_TRUE(LoggedSomewhere("GetSharpness-->,Parameter pointer is NULL, result=00001002h"));
    EXPECT_TRUE(folder.Logged("<-- GetSharpness(), result=00001002h")) << "the short exit line";
}

TEST_F(SettingAccess, ACameraButNoImageSent) {
    Open(Px10Camera());
    NewMessages();
    long count = kUntouched, value = kUntouched;
    EXPECT_EQ(RCNV_CapSharpness(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 0) << "the capability model offers nothing before a file is sent";
    // An empty list is a valid answer for the Cap member but a refusal for the Get member, which
    // has no offered value to stand on.
    EXPECT_EQ(RCNV_GetSharpness(&value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(RCNV_SetSharpness(1), RCNV_ERR_UNAVAILABLE);
    count = kUntouched;
    EXPECT_EQ(RCNV_CapRotation(&count, nullptr), RCNV_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RCNV_GetRotation(&value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_ReflectShootingCond(), RCNV_ERR_UNAVAILABLE);
    long warmCool = 0, redGreen = 0;
    EXPECT_EQ(RCNV_GetMonochromaticColor(&warmCool, &redGreen), RCNV_ERR_UNAVAILABLE)
        << "neither axis offers a value";

    const std::vector<std::string> lines = NewMessages();
    // The result of 00000000h shows that the capability call itself succeeded; the refusal comes
    // from capNum being 0. The two-axis colour below logs one count for each axis.
    EXPECT_TRUE(Contains(lines, "GetSharpness-->,CapabilityClass::GetSharpness error, result=00000000h, "
                                "tetherRAWConditonCode=PX10_0100, capNum=0"));
    // The Set member stops at the missing source file and not at an empty list, since it does not
    // compare its value with the offered ones.
    EXPECT_TRUE(Contains(lines, "SetSharpness-->,Source file is not set, tetherRAWConditonCode =PX10_0100"));
    EXPECT_TRUE(Contains(lines, "CapRotation-->,Source file is not set, tetherRAWConditonCode =PX10_0100"));
    EXPECT_TRUE(Contains(lines, "GetMonochromaticColor-->,CapabilityClass::GetMonochromaticColor error, "
                                "result=00000000h, tetherRAWConditonCode=PX10_0100, capNum=0, capNum1=0"));
}

TEST_F(SettingAccess, CapCountPassThenListPass) {
    Open(Px10Camera());
    PretendSent();
    long count = 0;
    ASSERT_EQ(RCNV_CapSharpness(&count, nullptr), RCNV_OK);
    const std::vector<long> expected = DirectSharpnessList("PX10_0100");
    // A locked record would offer exactly one value, so more than one is needed to show that the
    // full list came back.
    ASSERT_GT(expected.size(), 1u);
    EXPECT_EQ(count, static_cast<long>(expected.size()));
    // The list gets its size from the count pass. The preset makes a slot that the second pass
    // skips differ from the expected list.
    std::vector<long> list(static_cast<size_t>(count), kUntouched);
    ASSERT_EQ(RCNV_CapSharpness(&count, list.data()), RCNV_OK);
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(
        folder.Logged("<-- CapSharpness(), result=00000000h, plSharpnessNum=" + std::to_string(count)));
}

TEST_F(SettingAccess, ASettingTheCameraLacks) {
    Open(Px5Camera());
    PretendSent([](RCNV_RAWSettings& r) { std::strcpy(r.strTetherRAWConditonCode, "PX5_0100"); });
    NewMessages();
    long count = kUntouched, value = kUntouched;
    // Here the capability model itself refuses with 00001003h, so the Cap member fails too. Before
    // a file is sent the model succeeds with no values, and Cap then returns RCNV_OK with a count
    // of 0.
    EXPECT_EQ(RCNV_CapClarity(&count, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_GetClarity(&value), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_CapMonochromaticColor(&count, nullptr, &value, nullptr), RCNV_ERR_UNAVAILABLE);
    const std::vector<std::string> lines = NewMessages();
    // The Cap lines have a space before the last equals sign and the Get lines have none. Both
    // forms are matched exactly, so sharing one format between them would break these checks.
    EXPECT_TRUE(Contains(lines, "CapClarity-->,CapabilityClass::GetClarity error, result=00001003h, "
                                "tetherRAWConditonCode =PX5_0100"));
    EXPECT_TRUE(Contains(lines, "GetClarity-->,CapabilityClass::GetClarity error, result=00001003h, "
                                "tetherRAWConditonCode=PX5_0100"));
    EXPECT_TRUE(Contains(lines, "CapMonochromaticColor-->,CapabilityClass::GetMonochromaticColor error, "
                                "result=00001003h, tetherRAWConditonCode =PX5_0100"));
}

TEST_F(SettingAccess, SetStoresAnyValueAndGetReadsIt) {
    Open(Px10Camera());
    PretendSent();
    const std::vector<long> offered = DirectSharpnessList("PX10_0100");
    constexpr long kNotOffered = 12345;
    // The test proves something only if 12345 is really absent from the list. Set stores it
    // unchecked, and Get returns the stored value without looking for it among those offered.
    ASSERT_EQ(std::find(offered.begin(), offered.end(), kNotOffered), offered.end());
    EXPECT_EQ(RCNV_SetSharpness(kNotOffered), RCNV_OK);
    long value = 0;
    ASSERT_EQ(RCNV_GetSharpness(&value), RCNV_OK);
    EXPECT_EQ(value, kNotOffered);

    // A record that may not be edited is set all the same.
    PretendSent([](RCNV_RAWSettings& r) { r.lEditable = 1; });
    EXPECT_EQ(RCNV_SetSharpness(-3), RCNV_OK);
    ASSERT_EQ(RCNV_GetSharpness(&value), RCNV_OK);
    EXPECT_EQ(value, -3);
    // One slot is enough because the record is locked: the answer is the stored value -3 alone,
    // not the full list, which would need as many slots as the count pass reports.
    long count = 0, list[1] = {};
    ASSERT_EQ(RCNV_CapSharpness(&count, list), RCNV_OK);
    EXPECT_EQ(count, 1) << "only the current value is offered";
    EXPECT_EQ(list[0], -3);

    EXPECT_TRUE(folder.Logged("--> SetSharpness(), lSharpness=-3"));
    EXPECT_TRUE(folder.Logged("<-- GetSharpness(), result=00000000h, plSharpness=-3"));
}

TEST_F(SettingAccess, TheLogLinesNameTheKindsArguments) {
    Open(Px10Camera());
    PretendSent();
    long value = 0;
    EXPECT_EQ(RCNV_SetHDR(0), RCNV_OK);
    EXPECT_EQ(RCNV_SetSmoothSkinEffect(2), RCNV_OK);
    EXPECT_EQ(RCNV_GetSmoothSkinEffect(&value), RCNV_OK);
    EXPECT_EQ(RCNV_SetWideDRange(0), RCNV_OK);
    EXPECT_TRUE(folder.Logged("--> SetHDR()")) << "this kind's value is not logged";
    EXPECT_TRUE(folder.Logged("--> SetSmoothSkinEffect(), lSmoothSkinEffect=2"));
    // Argument names in the log belong to the kind and do not follow from the export's name. Set
    // logs lSmoothSkinEffect where Get logs plLustreEffect, and SetWideDRange below logs
    // lWideDynamicRange.
    EXPECT_TRUE(folder.Logged("<-- GetSmoothSkinEffect(), result=00000000h, plLustreEffect=2"));
    EXPECT_TRUE(folder.Logged("--> SetWideDRange(), lWideDynamicRange=0"));
    EXPECT_TRUE(folder.Logged("<-- SetWideDRange(), result=00000000h"));
}

TEST_F(SettingAccess, SetRunsTheKindsRule) {
    Open(Px10Camera());
    PretendSent();
    // A monochrome tone style has no colour: the colour is kept aside and zeroed.
    ASSERT_EQ(RCNV_SetToneStyle(6), RCNV_OK);
    EXPECT_EQ(Current().lColorMode, 0);
    // PretendSent set the colour to 2. Tone style 6 is monochrome, so the 2 moves into
    // lRejectedColor and lColorMode becomes 0.
    EXPECT_EQ(Current().lRejectedColor, 2);
    // TIFF has no size or quality choice: both count as kept.
    ASSERT_EQ(RCNV_SetFileType(9), RCNV_OK);
    // The 7 and the 2 are the size and quality that PretendSent stored, now found in the fields
    // for kept values.
    EXPECT_EQ(Current().lRejectedImageSize, 7);
    EXPECT_EQ(Current().lRejectedImageQuality, 2);
    // A kind without a rule stores and nothing else.
    const RCNV_RAWSettings before = Current();
    ASSERT_EQ(RCNV_SetNoiseReduction(4096), RCNV_OK);
    RCNV_RAWSettings after = Current();
    // The one field that is meant to differ is copied over from the earlier record. The memcmp
    // then fails if any other byte has changed, including the kept values.
    after.lNoiseReduction = before.lNoiseReduction;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(SettingAccess, TheTeleConverterRuleRunsOnlyWhenItIsSwitchedOn) {
    Open(Px10Camera());
    // The scopes restrict nothing until a file is sent, and an unrestricted file was not shot with
    // the converter: switching it on is refused and the wish kept.
    PretendSent([](RCNV_RAWSettings& r) { r.lDigitalTeleConv = 2; });
    ASSERT_EQ(RCNV_SetDigitalTeleConv(1), RCNV_OK);
    // 2 is off and 1 is on. The refused call still returns RCNV_OK; the refusal shows only in the
    // record, which stays at 2 while the wish for 1 goes into lRejectedDigitalTeleConv.
    EXPECT_EQ(Current().lDigitalTeleConv, 2);
    EXPECT_EQ(Current().lRejectedDigitalTeleConv, 1);

    PretendSent([](RCNV_RAWSettings& r) {
        r.lDigitalTeleConv = 1;
        // -1 stands for no kept value. It has to be set here because the 1 kept in the first part
        // is still in the store and would hide whether the rule ran again.
        r.lRejectedDigitalTeleConv = -1;
    });
    ASSERT_EQ(RCNV_SetDigitalTeleConv(1), RCNV_OK);
    // The converter was already on, so going from 1 to 1 is no switching on. The rule that refused
    // the change from 2 to 1 above does not run, and the value stays.
    EXPECT_EQ(Current().lDigitalTeleConv, 1) << "on again: no rule";
    ASSERT_EQ(RCNV_SetDigitalTeleConv(2), RCNV_OK);
    EXPECT_EQ(Current().lDigitalTeleConv, 2);
    EXPECT_EQ(Current().lRejectedDigitalTeleConv, -1) << "off: no rule";
}

TEST_F(SettingAccess, Rotation) {
    Open(Px10Camera());
    PretendSent([](RCNV_RAWSettings& r) { r.lRotationAngle = 3; });
    long count = 0;
    long list[4] = {};
    ASSERT_EQ(RCNV_CapRotation(&count, nullptr), RCNV_OK);
    // An editable record offers all four angles, whichever one is current; here that is 3.
    EXPECT_EQ(count, 4);
    ASSERT_EQ(RCNV_CapRotation(&count, list), RCNV_OK);
    EXPECT_EQ(std::vector<long>(list, list + 4), (std::vector<long>{1, 2, 3, 4}));

    EXPECT_EQ(RCNV_SetRotation(2), RCNV_OK);
    long value = 0;
    ASSERT_EQ(RCNV_GetRotation(&value), RCNV_OK);
    EXPECT_EQ(value, 2);

    PretendSent([](RCNV_RAWSettings& r) {
        r.lRotationAngle = 4;
        r.lEditable = 1;
    });
    // The list still holds 1 to 4 from the pass above. Presetting it shows that a locked record
    // gets a single entry, its own angle 4, and that the second slot is left alone.
    std::fill(std::begin(list), std::end(list), kUntouched);
    ASSERT_EQ(RCNV_CapRotation(&count, list), RCNV_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[1], kUntouched);
}

TEST_F(SettingAccess, WhiteBalanceAsShotKeepsTheModeChosenBefore) {
    Open(Px10Camera());
    PretendSent([](RCNV_RAWSettings& r) {
        r.lWBShootCond = 2;
        r.lWhiteBalance = 4;
    });
    // As shot changes only the shoot condition, from 2 to 1, and leaves the chosen mode 4 in
    // lWhiteBalance. Temperature and shifts are stored as given.
    ASSERT_EQ(RCNV_SetWhiteBalance(RCNV_WB_AS_SHOT, 6000, 3, -2), RCNV_OK);
    RCNV_RAWSettings record = Current();
    EXPECT_EQ(record.lWBShootCond, 1);
    EXPECT_EQ(record.lWhiteBalance, 4);
    EXPECT_EQ(record.lWBColorTemp, 6000);
    EXPECT_EQ(record.lWBShift_R, 3);
    EXPECT_EQ(record.lWBShift_B, -2);
    long mode = 0, temperature = 0, red = 0, blue = 0;
    ASSERT_EQ(RCNV_GetWhiteBalance(&mode, &temperature, &red, &blue), RCNV_OK);
    // The stored mode is still 4, but a shoot condition of 1 takes precedence, so the mode reads
    // as 0x9001.
    EXPECT_EQ(std::vector<long>({mode, temperature, red, blue}), (std::vector<long>{0x9001, 6000, 3, -2}));

    ASSERT_EQ(RCNV_SetWhiteBalance(5, 0, 0, 0), RCNV_OK);
    record = Current();
    // Choosing a real mode sets the condition back to 2, which makes lWhiteBalance count again,
    // now with 5.
    EXPECT_EQ(record.lWBShootCond, 2);
    EXPECT_EQ(record.lWhiteBalance, 5);
    EXPECT_TRUE(folder.Logged("--> SetWhiteBalance(), lWBMode=5, lWBColorTemp=0, lTuneR=0, lTuneB=0"));
}

TEST_F(SettingAccess, AnUnsetColourTemperatureReadsAsTheTopOfARangeOrTheFirstOfAList) {
    Open(Px10Camera());
    PretendSent([](RCNV_RAWSettings& r) { r.lWBColorTemp = 0; });
    long wb[11] = {};
    ASSERT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &wb[2], &wb[3], nullptr, &wb[5], &wb[6], &wb[7], &wb[8],
                                   &wb[9], &wb[10]),
              RCNV_OK);
    // The unit tells the two forms apart: a value above 0 is the step of a range, and 0 means that
    // the temperatures come as a list.
    EXPECT_EQ(wb[2], 10) << "a range";
    EXPECT_GT(wb[0], 0);
    long mode = 0, temperature = 0, red = 0, blue = 0;
    ASSERT_EQ(RCNV_GetWhiteBalance(&mode, &temperature, &red, &blue), RCNV_OK);
    EXPECT_EQ(temperature, 10000);
    EXPECT_EQ(mode, 2);

    // The first camera has to be closed before the other model is opened, because opening during a
    // session is refused.
    ASSERT_EQ(RCNV_Close(), RCNV_OK);
    Open(Px5Camera());
    PretendSent([](RCNV_RAWSettings& r) { r.lWBColorTemp = 0; });
    ASSERT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &wb[2], &wb[3], nullptr, &wb[5], &wb[6], &wb[7], &wb[8],
                                   &wb[9], &wb[10]),
              RCNV_OK);
    EXPECT_EQ(wb[2], 0) << "a list";
    // An empty list would leave front() below without an element, so the test stops here in that
    // case. EditedOlderModel covers the empty list.
    ASSERT_GT(wb[3], 0);
    std::vector<long> temperatures(static_cast<size_t>(wb[3]));
    ASSERT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &wb[2], &wb[3], temperatures.data(), &wb[5], &wb[6],
                                   &wb[7], &wb[8], &wb[9], &wb[10]),
              RCNV_OK);
    ASSERT_EQ(RCNV_GetWhiteBalance(&mode, &temperature, &red, &blue), RCNV_OK);
    // With a list there is no maximum to fall back on, so the unset 0 reads as the first entry.
    EXPECT_EQ(temperature, temperatures.front());
}

TEST_F(SettingAccess, MonochromaticColor) {
    Open(Px10Camera());
    // A colour tone style offers no monochrome colour.
    PretendSent([](RCNV_RAWSettings& r) { r.lToneStyle = 1; });
    long wc = kUntouched, rg = kUntouched;
    EXPECT_EQ(RCNV_GetMonochromaticColor(&wc, &rg), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(wc, kUntouched);

    PretendSent([](RCNV_RAWSettings& r) { r.lToneStyle = 6; });
    long warmCoolCount = 0, redGreenCount = 0;
    // Each axis has its own count, and the two may differ, so the lists are sized separately
    // before the second pass.
    ASSERT_EQ(RCNV_CapMonochromaticColor(&warmCoolCount, nullptr, &redGreenCount, nullptr), RCNV_OK);
    ASSERT_GT(warmCoolCount, 0);
    ASSERT_GT(redGreenCount, 0);
    std::vector<long> warmCool(static_cast<size_t>(warmCoolCount)),
        redGreen(static_cast<size_t>(redGreenCount));
    ASSERT_EQ(RCNV_CapMonochromaticColor(&warmCoolCount, warmCool.data(), &redGreenCount, redGreen.data()),
              RCNV_OK);

    // The values come from opposite ends of the two lists. As long as they differ, exchanged axes
    // would show in the read below.
    ASSERT_EQ(RCNV_SetMonochromaticColor(warmCool.back(), redGreen.front()), RCNV_OK);
    // The warm/cool axis shares its field with the monochrome tone.
    EXPECT_EQ(Current().lBlackImageTone, warmCool.back());
    ASSERT_EQ(RCNV_GetMonochromaticColor(&wc, &rg), RCNV_OK);
    EXPECT_EQ(wc, warmCool.back());
    EXPECT_EQ(rg, redGreen.front());
    EXPECT_TRUE(folder.Logged("<-- GetMonochromaticColor(), result=00000000h, lMonochromaticColorWC=" +
                              std::to_string(wc) + ", lMonochromaticColorRG=" + std::to_string(rg)));
}

TEST_F(SettingAccess, ReflectShootingCondPutsEveryReplacedValueBackButHDR) {
    Open(Px10Camera());
    // The colour, file type and HDR fields each get a current value and a different kept one, so
    // it is visible which of the two survives the call.
    PretendSent([](RCNV_RAWSettings& r) {
        r.lShootCondition = 2;
        r.lRotationAngle = 3;
        r.lColorMode = 0;
        r.lRejectedColor = 4;
        r.lFileType = 7;
        r.lRejectedFileType = 9;
        r.lHDR = 0;
        r.lRejectedHDR = 2;
    });
    ASSERT_EQ(RCNV_ReflectShootingCond(), RCNV_OK);
    const RCNV_RAWSettings record = Current();
    EXPECT_EQ(record.lShootCondition, 1);
    // Rotation goes from 3 back to 1, although this test gives it no kept value.
    EXPECT_EQ(record.lRotationAngle, 1);
    EXPECT_EQ(record.lColorMode, 4);
    // A kept value is used up when it is put back: the colour takes the 4 and its kept field
    // returns to -1. The file type does the same with its 9.
    EXPECT_EQ(record.lRejectedColor, -1);
    EXPECT_EQ(record.lFileType, 9);
    EXPECT_EQ(record.lRejectedFileType, -1);
    EXPECT_EQ(record.lHDR, 0);
    EXPECT_EQ(record.lRejectedHDR, 2) << "the HDR setting follows the sent file";
}

namespace {

// The shipped capability file with two changes to the older model: no image quality, and a colour
// temperature of a kind that offers no value, neither a list nor a range.
class EditedOlderModel : public SettingAccess {
protected:
    // Writes an edited copy into the resources folder in place of the shipped text. The file in
    // the build folder is only read.
    void AddCapabilities() override {
        std::string text = ReadText(folder.built / "ConversionCaps.XML");
        // The search for each tag starts at this group, so the same tags in groups before it stay
        // as they are.
        const std::size_t group = text.find("<PropertyGroup Config=\"PX5_Series\">");
        ASSERT_NE(group, std::string::npos);
        auto replace = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from, group);
            // A missing tag leaves only the lambda. The other replacement and the write still
            // happen, but the test is marked as failed and names the tag.
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("<WBColorTemp type=\"Std1\">", "<WBColorTemp type=\"Std9\">");
        // The pattern includes the word true, so it is the value that changes while the tag and
        // its type stay.
        replace("<ImageQuality type=\"Std1\">true", "<ImageQuality type=\"Std1\">false");
        WriteText(folder.resources.path / "ConversionCaps.XML", text);
    }
};

} // namespace

TEST_F(EditedOlderModel, TheFailureLinesOfTwoCapMembersCarryTextsOfTheirOwn) {
    Open(Px5Camera());
    PretendSent();
    long count = 0;
    EXPECT_EQ(RCNV_CapImageQuality(&count, nullptr), RCNV_ERR_UNAVAILABLE);
    // Neither edit touches the grain effect size; the older model already lacks it in the shipped
    // file.
    EXPECT_EQ(RCNV_CapGrainEffectSize(&count, nullptr), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(RCNV_GetImageQuality(&count), RCNV_ERR_UNAVAILABLE);
    // These texts are matched letter for letter, and they differ from the pattern of the other
    // kinds: GetImageQualiry here, and GrainEffectSize without Get below. The Get member for image
    // quality logs GetImageQuality.
    EXPECT_TRUE(
        LoggedSomewhere("CapImageQuality-->,CapabilityClass::GetImageQualiry error, result=00001003h, "
                        "tetherRAWConditonCode =PX5_0100"));
    EXPECT_TRUE(
        LoggedSomewhere("CapGrainEffectSize-->,CapabilityClass::GrainEffectSize error, result=00001003h, "
                        "tetherRAWConditonCode =PX5_0100"));
    EXPECT_TRUE(
        LoggedSomewhere("GetImageQuality-->,CapabilityClass::GetImageQuality error, result=00001003h, "
                        "tetherRAWConditonCode=PX5_0100"));
}

TEST_F(EditedOlderModel, AnUnsetTemperatureOfAnEmptyListStaysZero) {
    Open(Px5Camera());
    PretendSent([](RCNV_RAWSettings& r) { r.lWBColorTemp = 0; });

    // The unit and the count have variables of their own with a preset, so the zeros expected
    // below must have been written by the call. The other counts and limits share wb.
    long unit = kUntouched, count = kUntouched, wb[9] = {};
    ASSERT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &unit, &count, nullptr, &wb[1], &wb[2], &wb[3], &wb[4],
                                   &wb[5], &wb[6]),
              RCNV_OK);
    ASSERT_EQ(unit, 0);
    ASSERT_EQ(count, 0);
    // The list pass with a list of that many values: nothing is written into it.
    long noTemperatures[1] = {kUntouched};
    // A list that is not null makes this the list pass, even with a count of 0. The spare slot
    // shows that no entry is written.
    ASSERT_EQ(RCNV_CapWhiteBalance(&wb[0], nullptr, &unit, &count, noTemperatures, &wb[1], &wb[2], &wb[3],
                                   &wb[4], &wb[5], &wb[6]),
              RCNV_OK);
    EXPECT_EQ(noTemperatures[0], kUntouched);
    long mode = 0, temperature = kUntouched, red = 0, blue = 0;
    ASSERT_EQ(RCNV_GetWhiteBalance(&mode, &temperature, &red, &blue), RCNV_OK);
    // The variable was preset to -77, so the 0 was written by the call. It is the record's own
    // unset value, because an empty list has no first entry to replace it.
    EXPECT_EQ(temperature, 0);
}

} // namespace settingaccess_test
