/*
 * Checks the translation between the library's settings record and the camera's, both for single
 * fields and for whole records. Converting towards the camera uses static methods, while
 * converting a whole record back needs a core object, because the HDR level depends on whether the
 * file was shot in HDR and the core holds that state. Tests that look at the level set the state
 * first, and it stays until it is set again. Small helpers supply default and developed records,
 * and tables feed codes inside and outside the known ranges. The last test logs a camera record
 * and compares the lines read back.
 */
#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVSingletons.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace settingsexchange_test {

using namespace rcnvtest;

namespace {

// A core whose first slot says whether the sent file was shot in HDR.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        RCNVClass::CreateInstance();
        core = RCNVClass::GetInstance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use core
        // without checking it again.
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override { DeleteLibrarySingletons(); }
    // The level is worked out during the conversion, so this must be called before it. Tables that
    // mix HDR and other files call it again for each row, or the state of the row before would
    // still apply.
    void ShotInHDR(bool hdr) { core->SetHDRScope(hdr ? RCNVClass::kHDRShot : 0, 1); }
    RCNVClass* core = nullptr;
};

RCNV_RAWSettings Defaults() {
    RCNV_RAWSettings record;
    // The record is declared without initial values, so this call has to fill it before anyone
    // reads or copies it.
    RAWSettingsClass::ClearRAWSettings(&record);
    return record;
}

// Camera defaults are the library defaults sent through the converter, so the two helpers describe
// the same settings in the two encodings. The conversion is static, which lets tests without the
// fixture use this helper.
CAMKIT_RAWSettings CameraDefaults() {
    CAMKIT_RAWSettings camera;
    RCNVClass::ConvertRAWSettingsToCAMKIT(&camera, Defaults());
    return camera;
}

// A library record whose 29 values are all different from the defaults and from each other.
RCNV_RAWSettings Developed() {
    // lHDR keeps its default, so the dynamic range 200 and the wide range 2 set below reach the
    // camera as they are instead of being replaced by those of an HDR level.
    RCNV_RAWSettings r = Defaults();
    r.lStructVer = 3;
    strcpy(r.strIOPCode, "TP9-0042");
    r.lShootCondition = 1;
    r.lFileType = 9;
    r.lImageSize = 14;
    r.lImageQuality = 6;
    r.lExposureBias = -70;
    r.lDynamicRange = 200;
    r.lWideDynamicRange = 2;
    r.lToneStyle = 12;
    r.lBlackImageTone = -3;
    r.lMonochromaticColor_RG = 4;
    // Effect 3 with size 2 becomes the single camera code 5, which the dump test at the end
    // expects.
    r.lGrainEffect = 3;
    r.lGrainEffectSize = 2;
    r.lColorLustreEffect = 2;
    r.lColorLustreBlue = 3;
    r.lSmoothSkinEffect = 2;
    r.lWBShootCond = 2;
    r.lWhiteBalance = 23;
    r.lWBShift_R = 5;
    r.lWBShift_B = -6;
    r.lWBColorTemp = 5300;
    r.lHighLightTone = -15;
    r.lShadowTone = 25;
    r.lColorMode = 10;
    r.lSharpness = -20;
    // The log prints this value in decimal, as 8193.
    r.lNoiseReduction = 0x2001;
    r.lClarity = 30;
    r.lOAQMode = 1;
    r.lColorSpace = 2;
    r.lDigitalTeleConv = 1;
    r.lPortraitEnhancer = 4;
    return r;
}

} // namespace

// One camera code carries both effect and size. Codes 2 and 3 are effects 2 and 3 in size 1, codes
// 4 and 5 the same effects in size 2. Codes 1 and 6 both give 1/1, 7 gives 1/2, and a code outside
// 1 to 7 falls back to 1/1.
TEST(GrainCodes, CameraCodeToEffectAndSize) {
    struct Case {
        long camera, effect, size;
    };
    const Case cases[] = {
        {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 2, 2},  {5, 3, 2},      {6, 1, 1},
        {7, 1, 2}, {0, 1, 1}, {8, 1, 1}, {-1, 1, 1}, {0x7FFF, 1, 1},
    };
    for (const Case& c : cases) {
        // No row expects -9, so an output that the converter fails to write shows up as a
        // mismatch.
        long effect = -9, size = -9;
        RCNVClass::SetGrainEffectConvertToRCNV(c.camera, &effect, &size);
        EXPECT_EQ(effect, c.effect) << c.camera;
        EXPECT_EQ(size, c.size) << c.camera;

        // The same code now goes through the variant that works on whole records, which must agree
        // with the one above.
        CAMKIT_RAWSettings camera = CameraDefaults();
        camera.lGrainEffect = c.camera;
        RCNV_RAWSettings record = Defaults();
        RCNVClass::SetGrainEffectConvert_RCNV(camera, &record);
        EXPECT_EQ(record.lGrainEffect, c.effect) << c.camera;
        EXPECT_EQ(record.lGrainEffectSize, c.size) << c.camera;
    }
}

// Size 1 selects the low codes and any other size tried here counts as 2, so 2/7 gives 4 just as
// 2/2 does. Effects other than 2 and 3 count as 1. The two targets differ in one point: effect 1
// in size 2 is 7 for the camera, but a slot has no such code and gets 1.
TEST(GrainCodes, EffectAndSizeToTheCameraAndToASlot) {
    struct Case {
        long effect, size, camera, slot;
    };
    const Case cases[] = {
        {3, 1, 3, 3}, {3, 2, 5, 5}, {3, 0, 5, 5}, {2, 1, 2, 2}, {2, 2, 4, 4},  {2, 7, 4, 4},
        {1, 1, 1, 1}, {1, 2, 7, 1}, {0, 1, 1, 1}, {9, 2, 7, 1}, {-1, 3, 7, 1},
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record = Defaults();
        record.lGrainEffect = c.effect;
        record.lGrainEffectSize = c.size;
        CAMKIT_RAWSettings camera = CameraDefaults();
        RCNVClass::SetGrainEffectConvert_CAMKIT(&camera, record);
        EXPECT_EQ(camera.lGrainEffect, c.camera) << c.effect << "/" << c.size;
        long slot = -9;
        RCNVClass::SetGrainEffectConvertToCAMKIT(c.effect, c.size, &slot);
        EXPECT_EQ(slot, c.slot) << c.effect << "/" << c.size;
    }
}

// Code 7 becomes 1/2 and returns as 7. Code 6 becomes 1/1, the same pair as code 1, so it returns
// as 1 and the distinction between 1 and 6 is lost.
TEST(GrainCodes, OffKeepsItsSizeThroughTheCamera) {
    for (long camera : {6L, 7L}) {
        long effect = 0, size = 0;
        RCNVClass::SetGrainEffectConvertToRCNV(camera, &effect, &size);
        RCNV_RAWSettings record = Defaults();
        record.lGrainEffect = effect;
        record.lGrainEffectSize = size;
        CAMKIT_RAWSettings back = CameraDefaults();
        RCNVClass::SetGrainEffectConvert_CAMKIT(&back, record);
        EXPECT_EQ(back.lGrainEffect, camera == 6 ? 1 : 7) << camera;
    }
}

// Levels 1 to 4 replace the record's own ranges: 1 gives 200, 2 gives 400, 3 gives 800, and 4
// gives 800 with wide range 3. The row with level 4 and 400/2 shows that the level wins over what
// the record holds. Levels 0, 5 and -1 leave both ranges as they are.
TEST(HDRCodes, LevelToTheCamerasDynamicRanges) {
    struct Case {
        long hdr, dynamicRange, wide, cameraDynamicRange, cameraWide;
    };
    const Case cases[] = {
        {0, 100, 0, 100, 0}, {0, 400, 2, 400, 2}, {1, 100, 0, 200, 0},
        {2, 100, 0, 400, 0}, {3, 100, 0, 800, 0}, {4, 100, 0, 800, 3},
        {4, 400, 2, 800, 3}, {5, 200, 1, 200, 1}, {-1, 100, 3, 100, 3},
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record = Defaults();
        record.lHDR = c.hdr;
        record.lDynamicRange = c.dynamicRange;
        record.lWideDynamicRange = c.wide;
        CAMKIT_RAWSettings camera = CameraDefaults();
        // Each of the two converters is checked for its own camera field, so both have to run
        // before the comparison.
        RCNVClass::SetDynamicRangeConvert_CAMKIT(&camera, record);
        RCNVClass::SetWideDynamicRangeConvert_CAMKIT(&camera, record);
        EXPECT_EQ(camera.lDynamicRange, c.cameraDynamicRange) << c.hdr;
        EXPECT_EQ(camera.lWideDynamicRange, c.cameraWide) << c.hdr;

        // Left without initial values on purpose of the check: the whole conversion has to apply
        // the same HDR rule to both fields by itself.
        CAMKIT_RAWSettings whole;
        RCNVClass::ConvertRAWSettingsToCAMKIT(&whole, record);
        EXPECT_EQ(whole.lDynamicRange, c.cameraDynamicRange) << c.hdr;
        EXPECT_EQ(whole.lWideDynamicRange, c.cameraWide) << c.hdr;
    }
}

// For a file not shot in HDR the level is 0 whatever the ranges say. Otherwise wide range 3 gives
// level 4 first, even with range 100; after that 800 gives 3, 400 gives 2, and 200 or 100 gives 1.
// Wide range 2 does not raise the level, as the row 400/2 shows.
TEST_F(Exchange, CameraDynamicRangesToTheLevel) {
    struct Case {
        bool shotInHDR;
        long dynamicRange, wide, hdr;
    };
    const Case cases[] = {
        {false, 400, 0, 0}, {false, 800, 3, 0}, {false, 100, 0, 0}, {true, 400, 0, 2}, {true, 800, 0, 3},
        {true, 800, 3, 4},  {true, 100, 3, 4},  {true, 200, 0, 1},  {true, 100, 0, 1}, {true, 400, 2, 2},
    };
    for (const Case& c : cases) {
        ShotInHDR(c.shotInHDR);
        CAMKIT_RAWSettings camera = CameraDefaults();
        camera.lDynamicRange = c.dynamicRange;
        camera.lWideDynamicRange = c.wide;
        RCNV_RAWSettings record = Defaults();
        core->SetDynamicRangeConvert_RCNV(camera, &record);
        EXPECT_EQ(record.lHDR, c.hdr) << c.shotInHDR << " " << c.dynamicRange << "/" << c.wide;
        // The ranges themselves are copied unchanged, even where they led to a level. Range 100
        // with level 1 would therefore go back to the camera as 200.
        EXPECT_EQ(record.lDynamicRange, c.dynamicRange);
        EXPECT_EQ(record.lWideDynamicRange, c.wide);
    }
}

// The slot's present quality decides which numbering applies. In the group 1, 4, 5, 7 the library
// values 2, 3 and 6 become 4, 5 and 7, and an unknown value becomes 4, so 99 into a slot holding 7
// gives 4.
TEST(SlotQuality, LibraryQualityIntoASlot) {
    struct Case {
        long quality, slotQuality, out;
    };
    const Case cases[] = {
        // A slot that holds 1, 4, 5 or 7 keeps to that group.
        {2, 1, 4},
        {3, 4, 5},
        {4, 5, 4},
        {5, 7, 4},
        {6, 7, 7},
        {6, 1, 7},
        {1, 4, 4},
        {0, 5, 4},
        {99, 7, 4},
        // Any other slot takes the library value as it is.
        {6, 2, 6},
        {2, 3, 2},
        {3, 6, 3},
        {5, 0, 5},
        {99, -1, 99},
    };
    for (const Case& c : cases) {
        long out = -9;
        // The slot's present quality comes last, after the output, and is passed by value; it
        // selects the numbering and is not changed.
        RCNVClass::SetImageQualityConvertToCAMKIT(c.quality, &out, c.slotQuality);
        EXPECT_EQ(out, c.out) << c.quality << " into " << c.slotQuality;
    }
}

// The reverse direction needs no second argument, because the two numberings do not clash: 4 and 1
// give 2, 5 gives 3, 7 gives 6, while 2, 3 and 6 stay. Anything else becomes 2.
TEST(SlotQuality, SlotQualityToTheLibrary) {
    struct Case {
        long slotQuality, out;
    };
    const Case cases[] = {{1, 2}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 6}, {7, 6}, {0, 2}, {8, 2}, {-4, 2}};
    for (const Case& c : cases) {
        long out = -9;
        RCNVClass::SetImageQualityConvertToRCNV(c.slotQuality, &out);
        EXPECT_EQ(out, c.out) << c.slotQuality;
    }
}

// Runs all 900 pairs of source and present size. The source contributes its class alone, and the
// present size is moved to its counterpart in that class. With source 4, which is class M, the
// present size 28 becomes 24.
TEST(ImageSizeClass, EveryCodeWithEveryClass) {
    // Per present size code 1 to 30: its class and its codes in class L, M and S.
    struct Column {
        // The class is used when the code is the source, the three codes when it is the present
        // size. Both share a row because they are looked up by the same code. The last three rows
        // keep their own number in class S, so 28 stays 28 there, but once moved to 22 it would
        // return as 26.
        char sizeClass;
        long l, m, s;
    };
    const Column columns[30] = {
        {'S', 7, 4, 1},    {'S', 8, 5, 2},    {'S', 9, 6, 3},    {'M', 7, 4, 1},    {'M', 8, 5, 2},
        {'M', 9, 6, 3},    {'L', 7, 4, 1},    {'L', 8, 5, 2},    {'L', 9, 6, 3},    {'S', 14, 18, 10},
        {'S', 15, 19, 11}, {'S', 16, 20, 12}, {'S', 17, 21, 13}, {'L', 14, 18, 10}, {'L', 15, 19, 11},
        {'L', 16, 20, 12}, {'L', 17, 21, 13}, {'M', 14, 18, 10}, {'M', 15, 19, 11}, {'M', 16, 20, 12},
        {'M', 17, 21, 13}, {'L', 22, 24, 26}, {'L', 23, 25, 27}, {'M', 22, 24, 26}, {'M', 23, 25, 27},
        {'S', 22, 24, 26}, {'S', 23, 25, 27}, {'S', 22, 24, 28}, {'S', 9, 6, 29},   {'S', 7, 4, 30},
    };
    for (long source = 1; source <= 30; ++source) {
        // Codes start at 1 and the array at 0, hence the subtraction here and for the present size
        // below.
        char sizeClass = columns[source - 1].sizeClass;
        for (long present = 1; present <= 30; ++present) {
            const Column& column = columns[present - 1];
            long expected = sizeClass == 'L' ? column.l : sizeClass == 'M' ? column.m : column.s;
            // The argument is read and written in place, so it is set afresh for each pair.
            long size = present;
            RCNVClass::SetImageSizeConvertToRCNV(source, &size);
            EXPECT_EQ(size, expected) << "class of " << source << ", size " << present;
        }
    }
}

TEST(ImageSizeClass, CodesOutsideTheTableChangeNothing) {
    // This first call is the control: it proves that 28 does change for a valid source, so the
    // unchanged 28 in the loop means the source was refused.
    long size = 28;
    RCNVClass::SetImageSizeConvertToRCNV(4, &size);
    EXPECT_EQ(size, 24);
    for (long source : {0L, 31L, -1L, 1000L}) {
        size = 28;
        RCNVClass::SetImageSizeConvertToRCNV(source, &size);
        EXPECT_EQ(size, 28) << source;
    }
    for (long present : {0L, 31L, -7L}) {
        size = present;
        RCNVClass::SetImageSizeConvertToRCNV(14, &size);
        EXPECT_EQ(size, present);
    }
    // A null size must be accepted without a crash; there is no result to compare.
    RCNVClass::SetImageSizeConvertToRCNV(14, nullptr);
}

// Sends a record to the camera and back and expects identical bytes. The rows cover the six grain
// pairs and HDR levels 0 to 4.
TEST_F(Exchange, RoundTripsKeepEveryValueAndTheIdentity) {
    struct Case {
        long grainEffect, grainSize, hdr, dynamicRange, wide;
    };
    // HDR levels only with the dynamic ranges the camera gives back for them.
    const Case cases[] = {
        {1, 1, 0, 100, 0}, {1, 2, 0, 200, 1}, {2, 1, 0, 400, 2}, {2, 2, 0, 100, 3},
        {3, 1, 1, 200, 0}, {3, 2, 2, 400, 0}, {1, 2, 3, 800, 0}, {2, 1, 4, 800, 3},
    };
    for (const Case& c : cases) {
        // A nonzero level comes back only if the core says the file was shot in HDR, and level 0
        // only if it does not.
        ShotInHDR(c.hdr != 0);
        RCNV_RAWSettings original = Developed();
        original.lGrainEffect = c.grainEffect;
        original.lGrainEffectSize = c.grainSize;
        original.lHDR = c.hdr;
        original.lDynamicRange = c.dynamicRange;
        original.lWideDynamicRange = c.wide;
        strcpy(original.strRegProfileName, "Evening");
        strcpy(original.strSerialNumber, "BHX1234");
        strcpy(original.strTetherRAWConditonCode, "E-P9_0100");
        strcpy(original.strTetherRAWCompatibilityCode, "E-P9_0100");
        original.lEditable = 1;
        strcpy(original.strSourceFilename, "P1010001.ORW");
        strcpy(original.strSourceFilePath, "/home/me/Pictures");
        original.lFileerror = 1;
        original.lRejectedFileType = 9;
        original.lRejectedHDR = 2;
        original.lRejectedDigitalTeleConv = 1;
        original.lRotationAngle = 4;

        CAMKIT_RAWSettings camera;
        // The pattern makes a camera field that the conversion leaves unwritten come back as a
        // wrong value.
        memset(&camera, 0xA5, sizeof camera);
        RCNVClass::ConvertRAWSettingsToCAMKIT(&camera, original);
        RCNV_RAWSettings back = original;
        // Everything the camera carries is overwritten; nothing else is touched.
        RCNV_RAWSettings scribbled = Defaults();
        // Resets everything from lHDR to the end of the record, so those values have to come from
        // the camera. The fields before lHDR keep the original's bookkeeping and must survive the
        // conversion. This depends on the field order: a bookkeeping field moved behind lHDR would
        // be reset here and fail the comparison.
        memcpy(reinterpret_cast<char*>(&back) + offsetof(RCNV_RAWSettings, lHDR),
               reinterpret_cast<const char*>(&scribbled) + offsetof(RCNV_RAWSettings, lHDR),
               sizeof back - offsetof(RCNV_RAWSettings, lHDR));
        core->ConvertRAWSettingsToRCNV(&back, camera);
        // Comparing bytes also covers what follows the terminators in the text fields, not just
        // the visible texts.
        EXPECT_EQ(memcmp(&back, &original, sizeof back), 0)
            << "grain " << c.grainEffect << "/" << c.grainSize << " HDR " << c.hdr;
    }
}

TEST_F(Exchange, TheCameraRecordIsTheLibraryRecordsTail) {
    ShotInHDR(false);
    RCNV_RAWSettings record = Developed();
    // The grain pair 1/1 has the camera code 1. The developed pair 3/2 would become 5 and no
    // longer equal the library's number in the comparison of bytes below.
    record.lGrainEffect = 1;
    record.lGrainEffectSize = 1;
    CAMKIT_RAWSettings camera;
    memset(&camera, 0xA5, sizeof camera);
    RCNVClass::ConvertRAWSettingsToCAMKIT(&camera, record);
    EXPECT_EQ(camera.lStructVer, 3);
    EXPECT_STREQ(camera.strIOPCode, "TP9-0042");
    // Position 200 lies far behind the eight characters of the code and held 0xA5 before, so a
    // zero proves that the rest was filled.
    EXPECT_EQ(camera.strIOPCode[200], 0) << "the whole field is written";
    EXPECT_EQ(camera.lGrainEffect, 1);
    // Compares a run of 29 values in one go, which works only while both structures declare them
    // in the same order from lShootCondition on. A field inserted in one of them breaks this.
    EXPECT_EQ(memcmp(&camera.lShootCondition, &record.lShootCondition, 29 * sizeof(long)), 0);
}

TEST_F(Exchange, ANewRecordFromTheCamera) {
    ShotInHDR(true);
    CAMKIT_RAWSettings camera = CameraDefaults();
    camera.lStructVer = 2;
    strcpy(camera.strIOPCode, "TP9");
    // Code 4 must arrive as effect 2 in size 2, and range 400 without wide range 3 as HDR level 2.
    camera.lGrainEffect = 4;
    camera.lDynamicRange = 400;
    camera.lWideDynamicRange = 0;
    camera.lSharpness = 20;
    camera.lPortraitEnhancer = 3;
    // The path is split at its last slash into folder and file name. The two codes differ in their
    // last digit, so swapped arguments would be noticed.
    RCNV_RAWSettings record = core->CreateRCNVRAWSettings(camera, "/home/me/Pictures/trip/P1010001.ORW",
                                                          "BHX1234", "E-P9_0100", "E-P9_0101");
    EXPECT_STREQ(record.strSourceFilename, "P1010001.ORW");
    EXPECT_STREQ(record.strSourceFilePath, "/home/me/Pictures/trip");
    EXPECT_STREQ(record.strSerialNumber, "BHX1234");
    EXPECT_STREQ(record.strTetherRAWConditonCode, "E-P9_0100");
    EXPECT_STREQ(record.strTetherRAWCompatibilityCode, "E-P9_0101");
    EXPECT_STREQ(record.strRegProfileName, "");
    EXPECT_EQ(record.lEditable, 0);
    EXPECT_EQ(record.lFileerror, 0);
    // In a new record -1 marks that nothing was rejected, since 0 could be a value; the rotation
    // starts at 1.
    EXPECT_EQ(record.lRejectedFileType, -1);
    EXPECT_EQ(record.lRejectedDigitalTeleConv, -1);
    EXPECT_EQ(record.lRotationAngle, 1);
    EXPECT_EQ(record.lStructVer, 2);
    EXPECT_STREQ(record.strIOPCode, "TP9");
    EXPECT_EQ(record.lGrainEffect, 2);
    EXPECT_EQ(record.lGrainEffectSize, 2);
    EXPECT_EQ(record.lHDR, 2);
    EXPECT_EQ(record.lDynamicRange, 400);
    EXPECT_EQ(record.lSharpness, 20);
    EXPECT_EQ(record.lPortraitEnhancer, 3);

    // The same camera record again with the state switched off: the level drops to 0 while the
    // range 400 stays.
    ShotInHDR(false);
    record = core->CreateRCNVRAWSettings(camera, "P1010001.ORW", "", "", "");
    EXPECT_EQ(record.lHDR, 0) << "a file not shot in HDR";
    EXPECT_EQ(record.lDynamicRange, 400);
}

TEST_F(Exchange, OverlongTextsAreCutToTheirFields) {
    CAMKIT_RAWSettings camera = CameraDefaults();
    // The converter has to stop at the field's size here, as no terminator would end the copy.
    memset(camera.strIOPCode, 'I', sizeof camera.strIOPCode); // not terminated
    std::string longName(600, 'n');
    std::string longSerial(300, 's');
    // The name has 600 characters and is cut to 511, the serial number has 300 and is cut to 255,
    // each followed by a terminator. The null condition code becomes an empty text.
    RCNV_RAWSettings record = core->CreateRCNVRAWSettings(camera, ("/d/" + longName).c_str(),
                                                          longSerial.c_str(), nullptr, longSerial.c_str());
    EXPECT_EQ(std::string(record.strIOPCode), std::string(255, 'I'));
    EXPECT_EQ(std::string(record.strSourceFilename), std::string(511, 'n'));
    EXPECT_STREQ(record.strSourceFilePath, "/d");
    EXPECT_EQ(std::string(record.strSerialNumber), std::string(255, 's'));
    EXPECT_STREQ(record.strTetherRAWConditonCode, "");
    EXPECT_EQ(std::string(record.strTetherRAWCompatibilityCode), std::string(255, 's'));
    EXPECT_EQ(record.lRotationAngle, 1) << "nothing after the texts was overwritten";
}

TEST_F(Exchange, ConvertingBackKeepsTheBookkeeping) {
    ShotInHDR(false);
    RCNV_RAWSettings record = Developed();
    strcpy(record.strRegProfileName, "Mine");
    record.lEditable = 1;
    record.lRejectedColor = 20;
    record.lRejectedImageQuality = 6;
    record.lRotationAngle = 2;
    CAMKIT_RAWSettings camera = CameraDefaults();
    // The camera holds defaults, so the developed values must vanish while the fields checked
    // below stay.
    core->ConvertRAWSettingsToRCNV(&record, camera);
    EXPECT_STREQ(record.strRegProfileName, "Mine");
    EXPECT_EQ(record.lEditable, 1);
    EXPECT_EQ(record.lRejectedColor, 20);
    EXPECT_EQ(record.lRejectedImageQuality, 6);
    EXPECT_EQ(record.lRotationAngle, 2);
    RCNV_RAWSettings expected = Defaults();
    // The rotation angle is carried over into the expected record. The profile name, the editable
    // mark and the rejected values still differ from it, so the comparison has to pass over them
    // to succeed.
    expected.lRotationAngle = 2;
    EXPECT_TRUE(RAWSettingsClass::IsEqualRAWSettings(record, expected))
        << "the camera's values replace the rest";
}

TEST(CameraRecordDump, LinesInOrder) {
    TempDir resources;
    TempDir logs;
    ResourcesOverride override{resources.path};
    // The settings file must be in place and read before the log is started, because it turns the
    // trace on.
    WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
    RCNVSettingsClass::CreateInstance();
    ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
    DEBUG_StartLog(nullptr, logs.path.c_str());

    CAMKIT_RAWSettings camera;
    RCNVClass::ConvertRAWSettingsToCAMKIT(&camera, Developed());
    RCNVClass::OutputLogCAMKITRAWSettings(camera);
    // The log is ended before its file is read, so the list below can be compared with finished
    // output.
    DEBUG_EndLog();
    RCNVSettingsClass::DeleteInstance();

    // The whole list is compared, so a missing, additional or moved line fails. The grain line
    // shows the combined code 5, not the library's effect 3.
    const std::vector<std::string> expected = {
        "OutputLogCAMKITRAWSettings-->,CAMKIT RAWSettings Data Output START",
        "  ->lStructVer                    = 3",
        "  ->strIOPCode                    = TP9-0042",
        "  ->lShootCondition               = 1",
        "  ->lFileType                     = 9",
        "  ->lImageSize                    = 14",
        "  ->lImageQuality                 = 6",
        "  ->lExposureBias                 = -70",
        "  ->lDynamicRange                 = 200",
        "  ->lWideDynamicRange             = 2",
        "  ->lToneStyle                    = 12",
        "  ->lGrainEffect                  = 5",
        "  ->lColorLustreEffect            = 2",
        "  ->lWBShootCond                  = 2",
        "  ->lWhiteBalance                 = 23",
        "  ->lWBShift_R                    = 5",
        "  ->lWBShift_B                    = -6",
        "  ->lWBColorTemp                  = 5300",
        "  ->lSmoothSkinEffect             = 2",
        "  ->lHighLightTone                = -15",
        "  ->lShadowTone                   = 25",
        "  ->lColorMode                    = 10",
        "  ->lSharpness                    = -20",
        "  ->lNoiseReduction               = 8193",
        "  ->lOAQMode                      = 1",
        "  ->lColorSpace                   = 2",
        "  ->lBlackImageTone               = -3",
        "  ->lDigitalTeleConv              = 1",
        "  ->lPortraitEnhancer             = 4",
        "OutputLogCAMKITRAWSettings-->,CAMKIT RAWSettings Data Output END",
    };
    std::vector<std::string> messages = LogMessages(logs.path / "RCNVAPILog.txt");
    EXPECT_EQ(messages, expected);
}

} // namespace settingsexchange_test
