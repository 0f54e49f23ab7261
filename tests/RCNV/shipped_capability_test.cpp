// The capability file that ships with the library, as the build stages it.
#include "CapabilityTestSupport.h"
#include "RCNVClass.h"
#include "XmlTreeReader.h"

#include <gtest/gtest.h>

namespace shipped_capability_test {

using namespace rcnvtest;
using V = ValueList;

namespace {

// Without the environment variable the path becomes share/peloria relative to the working
// directory, and the checks in CopyShipped() then print where they looked.
fs::path Staged() {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    return fs::path(build != nullptr ? build : "") / "share" / "peloria";
}

// Both ends are included if the step lands on them, and the sign of the step sets the direction:
// Range(40, -40, -10) gives nine values from 40 down to -40. The step must not be 0, as the loop
// could then run without end.
V Range(std::int64_t from, std::int64_t to, std::int64_t step) {
    V values;
    for (std::int64_t v = from; step > 0 ? v <= to : v >= to; v += step)
        values.push_back(v);
    return values;
}

// The model read from a copy of the shipped files: both, or the plain file alone.
class ShippedCapabilities : public CapabilityFixture {
protected:
    // Returns nothing because the fatal assertions require a void function. Existing copies are
    // overwritten, so a test can call it twice. Removing the scrambled file in the second mode
    // matters, since one left from an earlier call would still be there to read.
    void CopyShipped(bool withScrambled) {
        ASSERT_TRUE(fs::exists(Staged() / "ConversionCaps.XML")) << Staged();
        ASSERT_TRUE(fs::exists(Staged() / "RCNV.DAT")) << Staged();
        fs::copy_file(Staged() / "ConversionCaps.XML", XmlPath(), fs::copy_options::overwrite_existing);
        if (withScrambled)
            fs::copy_file(Staged() / "RCNV.DAT", DatPath(), fs::copy_options::overwrite_existing);
        else
            fs::remove(DatPath());
    }
    Capability Camera(const std::string& code) {
        Capability record;
        // A fatal assertion is not possible in a function that returns a value. For an unknown
        // code the test goes on with the record as it stands, and this message names the code.
        EXPECT_EQ(Caps().GetCapability(code, record), RCNV_OK) << code;
        return record;
    }
};

} // namespace

// Unscrambles the staged file into memory and compares it with the plain one in full, so the two
// must be regenerated together after a change.
TEST_F(ShippedCapabilities, TheStagedScrambledFileHoldsThePlainOne) {
    std::ostringstream text;
    ASSERT_EQ(RCNVClass::FileScramble_Com((Staged() / "RCNV.DAT").string(), text), RCNV_OK);
    EXPECT_EQ(text.str(), ReadText(Staged() / "ConversionCaps.XML"));
}

TEST_F(ShippedCapabilities, ListsTheSimulatedCameras) {
    CopyShipped(true);
    ASSERT_EQ(Read(), RCNV_OK);
    // The plain file is present as well, so correct entries alone would not show that the
    // scrambled one could be decoded.
    EXPECT_FALSE(Logged("Decode error"));
    const auto& entries = Caps().GetEntries();
    // Fatal, because the lines below index the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strTetherRAWConditionCode, "PX10_0100");
    EXPECT_EQ(entries[1].strTetherRAWConditionCode, "PX10_0200");
    EXPECT_EQ(entries[2].strTetherRAWConditionCode, "PX5_0100");
    // The first two codes point to one configuration and so must have equal capabilities; the
    // third has its own.
    EXPECT_EQ(entries[0].strConfiguration, entries[1].strConfiguration);
    EXPECT_NE(entries[0].strConfiguration, entries[2].strConfiguration);
    EXPECT_EQ(entries[0].capability, entries[1].capability);
}

TEST_F(ShippedCapabilities, TheCurrentModelUsesTheExtendedLevels) {
    CopyShipped(true);
    ASSERT_EQ(Read(), RCNV_OK);
    Capability c = Camera("PX10_0100");
    // The inner parentheses keep the macro from splitting the list at its commas. Vectors compare
    // in order, so the sequence in the file counts as well as the values.
    EXPECT_EQ(c.vFileType, (V{7, 18, 9, 11}));
    EXPECT_EQ(c.lFileTypeKind, 2);
    EXPECT_EQ(c.vImageSize, (V{14, 7, 8, 9, 15, 16, 17, 18, 4, 5, 6, 19, 20, 21, 10, 1, 2, 3, 11, 12, 13}));
    EXPECT_EQ(c.vImageQuality, (V{6, 2, 3}));
    // The expected text is the single byte 1, not the digit.
    EXPECT_EQ(c.strPreviewImage, std::string(1, '\x01'));
    EXPECT_EQ(c.vExposureBias, Range(150, -150, -10));
    EXPECT_EQ(c.vDynamicRange, (V{100, 200, 400}));
    EXPECT_EQ(c.vWideDRange, (V{2, 1, 0}));
    EXPECT_EQ(c.vToneStyle, (V{1, 2, 3, 11, 20, 4, 5, 17, 19, 16, 18, 12, 13, 14, 15, 6, 7, 8, 9, 10}));
    EXPECT_EQ(c.vBlackImageTone, Range(90, -90, -10));
    EXPECT_EQ(c.vMonochromaticColorWC, Range(180, -180, -10));
    EXPECT_EQ(c.vMonochromaticColorRG, Range(180, -180, -10));
    EXPECT_TRUE(c.bGrainEffectSize);
    EXPECT_EQ(c.vGrainEffect, (V{3, 2, 1}));
    EXPECT_EQ(c.vGrainEffectSize, (V{2, 1}));
    EXPECT_EQ(c.vLustreEffect, (V{3, 2, 1}));
    EXPECT_EQ(c.vColorLustreBlue, (V{3, 2, 1}));
    EXPECT_EQ(c.vWhiteBalance, (V{0x8020, 2, 0x8021, 0x8008, 0x8009, 0x800A, 0x8007, 4, 0x8006, 0x8001,
                                  0x8002, 0x8003, 6, 8, 0x9001}));
    EXPECT_EQ(c.lWhiteBalanceKind, 2);
    // This model gives the colour temperature as a range with two limits, whereas the older one
    // lists its values.
    EXPECT_TRUE(c.bWBColorTempRange);
    EXPECT_EQ(c.lWBColorTempMin, 2500);
    EXPECT_EQ(c.lWBColorTempMax, 10000);
    EXPECT_TRUE(c.bWBShiftRB);
    EXPECT_EQ(c.vSmoothSkinEffect, (V{3, 2, 1}));
    EXPECT_EQ(c.lHighlightToneKind, 2);
    EXPECT_EQ(c.vHighlightTone.size(), 13u);
    EXPECT_EQ(c.lShadowToneKind, 2);
    EXPECT_EQ(c.vColor, Range(40, -40, -10));
    EXPECT_EQ(c.vSharpness, Range(40, -40, -10));
    EXPECT_EQ(c.lNoiseReductionKind, 2);
    EXPECT_EQ(c.vNoiseReduction.size(), 9u);
    EXPECT_EQ(c.vClarity, Range(50, -50, -10));
    EXPECT_EQ(c.vOpticAcuity, (V{1, 2}));
    EXPECT_EQ(c.vColorSpace, (V{1, 2}));
    EXPECT_TRUE(c.bRating);
    EXPECT_EQ(c.lBatteryType, 2);
    EXPECT_EQ(c.lCustomSettingKind, 2);
    EXPECT_EQ(c.vCustomSetting, (V{1}));
    EXPECT_EQ(c.vHDR, (V{1, 2, 3, 4}));
    EXPECT_EQ(c.lDigitalTeleConvKind, 2);
    EXPECT_EQ(c.vDigitalTeleConv, (V{1, 2}));
    EXPECT_EQ(c.vPortraitEnhancer, (V{4, 3, 2, 1}));
}

// Here the kinds are 1 where the current model has 2, and several settings are absent, which shows
// as a false flag instead of an error.
TEST_F(ShippedCapabilities, TheOlderModelUsesTheStandardLevels) {
    CopyShipped(true);
    ASSERT_EQ(Read(), RCNV_OK);
    Capability c = Camera("PX5_0100");
    EXPECT_EQ(c.vFileType, (V{7, 9}));
    EXPECT_EQ(c.lFileTypeKind, 1);
    EXPECT_EQ(c.vImageSize, (V{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(c.vImageQuality, (V{2, 3}));
    EXPECT_EQ(c.vExposureBias, Range(90, -60, -10));
    EXPECT_FALSE(c.bWideDRange);
    EXPECT_EQ(c.vToneStyle.size(), 15u);
    EXPECT_FALSE(c.bMonochromaticColor);
    EXPECT_TRUE(c.bGrainEffect);
    EXPECT_FALSE(c.bGrainEffectSize);
    EXPECT_FALSE(c.bLustreEffect);
    EXPECT_EQ(c.vWhiteBalance.size(), 13u);
    EXPECT_EQ(c.vWhiteBalance.back(), 0x9001);
    EXPECT_EQ(c.lWhiteBalanceKind, 1);
    EXPECT_FALSE(c.bWBColorTempRange);
    // The temperatures are a list of 31 values here, so the range flag above must be off.
    EXPECT_EQ(c.vWBColorTemp.size(), 31u);
    EXPECT_EQ(c.vHighlightTone, (V{40, 30, 20, 10, 0, -10, -20}));
    EXPECT_EQ(c.lNoiseReductionKind, 1);
    EXPECT_EQ(c.vNoiseReduction.size(), 9u);
    EXPECT_FALSE(c.bClarity);
    EXPECT_FALSE(c.bRating);
    EXPECT_EQ(c.lBatteryType, 1);
    EXPECT_TRUE(c.bCustomSetting);
    EXPECT_EQ(c.lCustomSettingKind, 1);
    EXPECT_FALSE(c.bHDR);
    EXPECT_FALSE(c.bDigitalTeleConv);
    EXPECT_EQ(c.lDigitalTeleConvKind, 1);
    EXPECT_FALSE(c.bPortraitEnhancer);
}

TEST_F(ShippedCapabilities, ThePlainFileAloneGivesTheSameModel) {
    CopyShipped(true);
    ASSERT_EQ(Read(), RCNV_OK);
    // Taken as a copy, because the entries must outlast the change to a new model below.
    std::vector<CapabilityClass::CapabilityFull> fromDat = Caps().GetEntries();
    // A new model makes sure that the entries compared come from the second read and are not left
    // from the first.
    FreshModel();
    CopyShipped(false);
    ASSERT_EQ(Read(), RCNV_OK);
    // Without this count two empty lists would also be equal.
    EXPECT_EQ(Caps().GetEntries().size(), 3u);
    EXPECT_TRUE(Caps().GetEntries() == fromDat);
}

TEST_F(ShippedCapabilities, EveryElementAPropertyGroupCanCarryIsWritten) {
    // No setting of a shipped camera is left to a default.
    boost::property_tree::ptree tree;
    ReadXmlText(ReadText(Staged() / "ConversionCaps.XML"), tree);
    // The list is kept by hand: an element that is missing here is not checked, so a new setting
    // has to be added.
    const char* elements[] = {"FileType",        "ImageSize",          "ImageQuality",
                              "PreviewImage",    "ExposureBias",       "ExposureBiasRange",
                              "DynamicRange",    "WideDynamicRange",   "ToneStyle",
                              "BlackImageTone",  "MonochromaticColor", "GrainEffect",
                              "LustreEffect",    "ColorLustreBlue",    "WhiteBalance",
                              "WBColorTemp",     "WBShift_RB",         "SmoothSkinEffect",
                              "HighlightTone",   "ShadowTone",         "Color",
                              "Sharpness",       "NoiseReduction",     "Clarity",
                              "OpticAcuityOpt",  "ColorSpace",         "Rating",
                              "Battery",         "CustomSetting",      "HDR",
                              "DigitalTeleConv", "PortraitEnhancer"};
    int groups = 0;
    for (const auto& [name, group] : tree.get_child("ConversionCaps.PropertyGroups")) {
        // Other children, such as attributes, can stand beside the groups in the tree and carry no
        // settings.
        if (name != "PropertyGroup")
            continue;
        ++groups;
        for (const char* element : elements)
            EXPECT_TRUE(group.get_child_optional(element).has_value())
                << group.get_child("<xmlattr>.Config").data() << " lacks " << element;
    }
    // If the loop found no group, it would check nothing and pass; the count prevents that.
    EXPECT_EQ(groups, 2);
}

} // namespace shipped_capability_test
