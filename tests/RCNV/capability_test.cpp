/*
 * Checks how the camera capability model is built from a scrambled or plain XML file and how it is
 * looked up afterwards. Most tests write a document into the resource folder, call Read through
 * the fixture and compare the resulting entries, return code and log text. A read first collects
 * one entry for each Compatibility element, then fills each entry from the PropertyGroup elements
 * whose Config matches, so a failure can leave entries that are present but unfilled. Reading
 * twice into one model appends, which is why tests that read several documents call FreshModel
 * between them. The later tests go through the setting elements: their text, type words, defaults
 * and numeric lists.
 */
#include "CapabilityTestSupport.h"
#include "RCNVMapping.h"

#include <gtest/gtest.h>

namespace capability_test {

using namespace rcnvtest;
using V = ValueList;

namespace {

// Both ends are included and the sign of step gives the direction: Range(90, -60, -10) yields 90,
// 80 and so on down to -60, 16 values. The step must not be zero, because the loop moves only by
// adding it.
V Range(std::int64_t from, std::int64_t to, std::int64_t step) {
    V values;
    for (std::int64_t v = from; step > 0 ? v <= to : v >= to; v += step)
        values.push_back(v);
    return values;
}

// The search resumes one character after the start of the last hit, not after its end, so
// overlapping hits count separately: "aa" occurs twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The order matters, since lists are compared element by element. The value 0x9001, which the
// parser puts behind the white balance codes whatever the word, is left out here and added by the
// test that uses the list.
const V kWBStd1 = {2, 0x8008, 0x8009, 0x800A, 0x8007, 4, 0x8006, 0x8001, 0x8002, 0x8003, 6, 8};

// Adds nothing to the fixture; it gives the tests in this file their own suite name. GoogleTest
// builds a new fixture object for each test, so no model carries over from one test to the next.
class Capabilities : public CapabilityFixture {};

} // namespace

// ---- Where the model comes from ------------------------------------------------------------

TEST_F(Capabilities, ReadsThePlainFileWhenNoScrambledFileExists) {
    WriteXml(CapsDocument(Compat("A_0100", "CA") + Compat("B_0100", "CB"),
                          Group("CA", "<FileType type=\"Ext2\">true</FileType>") +
                              Group("CB", "<FileType>true</FileType>")));
    ASSERT_EQ(Read(), RCNV_OK);
    // Entries stand in document order, so index 0 is A_0100. Its word Ext2 gives four file types
    // and kind 2, while B_0100 has no type attribute and gets the two standard values with kind 1.
    const auto& entries = Caps().GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strTetherRAWConditionCode, "A_0100");
    EXPECT_EQ(entries[0].strConfiguration, "CA");
    EXPECT_EQ(entries[0].capability.vFileType, (V{7, 18, 9, 11}));
    EXPECT_EQ(entries[0].capability.lFileTypeKind, 2);
    EXPECT_EQ(entries[1].capability.vFileType, (V{7, 9}));
    EXPECT_EQ(entries[1].capability.lFileTypeKind, 1);
    EXPECT_FALSE(Logged("Decode error"));
    EXPECT_TRUE(Logged("GetExecutePath-->,ResourceURL:" + resources.path.string()));
    EXPECT_TRUE(Logged("GetExecutePath-->,ResourcePath:" + DatPath().string()));
}

// The two files name different cameras, so the codes found afterwards tell which file was read.
// Finding only DAT_0100 also shows that the files are not merged.
TEST_F(Capabilities, PrefersTheScrambledFile) {
    WriteDat(CapsDocument(Compat("DAT_0100", "C"), Group("C", "")));
    WriteXml(CapsDocument(Compat("XML_0100", "C"), Group("C", "")));
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_TRUE(Caps().CheckCapExistence("DAT_0100"));
    EXPECT_FALSE(Caps().CheckCapExistence("XML_0100"));
    EXPECT_TRUE(Logged("-->,RandamValue"));
}

TEST_F(Capabilities, FallsBackToThePlainFileWhenTheScrambledOneIsUnusable) {
    const std::string xml = CapsDocument(Compat("XML_0100", "C"), Group("C", ""));
    // Starts as a properly scrambled text and is then cut to 16 bytes, so the file begins
    // correctly but ends too early. The wrong magic case is the opposite: 25 bytes long, with a
    // wrong beginning.
    std::vector<unsigned char> cutHeader = RCNVScramble::Scramble("<x/>", 1, 2);
    cutHeader.resize(16);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"cut header", cutHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty model, or XML_0100 from the case before would satisfy the
        // lookup even if this read had added nothing.
        FreshModel();
        WriteBytes(DatPath(), c.bytes);
        WriteXml(xml);
        ASSERT_EQ(Read(), RCNV_OK);
        EXPECT_TRUE(Caps().CheckCapExistence("XML_0100"));
        EXPECT_TRUE(Logged("ReadCapabilityFile-->,Decode error"));
    }
}

TEST_F(Capabilities, AFolderInPlaceOfTheScrambledFileFallsBackToo) {
    // The path exists but cannot be read as a file. A mere existence check would therefore choose
    // the scrambled source and never reach the plain one.
    fs::create_directory(DatPath());
    WriteXml(CapsDocument(Compat("XML_0100", "C"), Group("C", "")));
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_TRUE(Caps().CheckCapExistence("XML_0100"));
}

TEST_F(Capabilities, AScrambledHeaderAloneFailsWithoutTryingThePlainFile) {
    // The fallback depends on whether the file can be decoded, not on what the decoded text holds.
    // This file decodes, so its missing Compatibilitys node is the final result, and the good
    // plain file beside it is not consulted.
    WriteBytes(DatPath(), RCNVScramble::Scramble("", 3, 4));
    WriteXml(CapsDocument(Compat("XML_0100", "C"), Group("C", "")));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(Caps().GetEntries().empty());
    EXPECT_TRUE(Logged("SetCompatibility-->,Missing specified element:"));
}

TEST_F(Capabilities, MalformedScrambledTextFailsWithoutTryingThePlainFile) {
    // Here the scrambling is sound and the XML inside is not: two elements are opened and never
    // closed. The parser error ends the read with the capability error, and XML_0100 stays
    // unknown.
    WriteDat("<ConversionCaps><Compatibilitys>");
    WriteXml(CapsDocument(Compat("XML_0100", "C"), Group("C", "")));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(Caps().GetEntries().empty());
    EXPECT_TRUE(Logged("ReadCapabilityFile-->,Boost xml_parser_error exceptions:"));
}

TEST_F(Capabilities, NoFileAtAllFails) {
    // Two messages are expected from one read. The failed file access is logged first, and the
    // search for the compatibility list still runs on the empty tree and reports the missing node.
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(Logged("ReadCapabilityFile-->,xmlFile Read error"));
    EXPECT_TRUE(
        Logged("SetCompatibility-->,Missing specified element:No such node (ConversionCaps.Compatibilitys)"));
}

// Errors in the property groups are milder than errors in the compatibility list: they are logged
// and end the filling of the entry concerned, but Read still returns RCNV_OK and the entries stay.
TEST_F(Capabilities, UnreadablePropertyGroupsLeaveTheEntriesAsFarAsReadAndTheFileIsRead) {
    struct Case {
        const char* what;
        std::string xml;
        V fileTypes; // of entry A_0100
    };
    const std::string noConfig = "<PropertyGroup><FileType>true</FileType></PropertyGroup>";
    const Case cases[] = {
        {"no property groups",
         "<ConversionCaps><Compatibilitys>" + Compat("A_0100", "C") + Compat("B_0100", "C") +
             "</Compatibilitys></ConversionCaps>",
         {}},
        {"group without configuration",
         CapsDocument(Compat("A_0100", "C") + Compat("B_0100", "C"), noConfig),
         {}},
        {"groups before the one without configuration are read",
         CapsDocument(Compat("A_0100", "C") + Compat("B_0100", "C"),
                      Group("C", "<FileType>true</FileType>") + noConfig +
                          Group("C", "<FileType type=\"Ext2\">true</FileType>")),
         {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshModel();
        WriteXml(c.xml);
        const char* missing = "SetCapability-->,Missing specified element:";
        // The log may already hold the same message from earlier cases, so only the difference
        // across this read is checked. Each of the two entries walks the groups itself and logs
        // once, hence 2.
        const std::size_t before = Occurrences(Log(), missing);
        ASSERT_EQ(Read(), RCNV_OK);
        ASSERT_EQ(Caps().GetEntries().size(), 2u);
        EXPECT_TRUE(Caps().CheckCapExistence("B_0100"));
        EXPECT_EQ(Caps().GetEntries()[0].capability.vFileType, c.fileTypes);
        EXPECT_EQ(Caps().GetEntries()[0].capability.lFileTypeKind, 1);
        EXPECT_EQ(Occurrences(Log(), missing) - before, 2u) << "once for each entry";
    }
}

TEST_F(Capabilities, BrokenDocumentsFailWithTheCapabilityError) {
    struct Case {
        const char* what;
        std::string xml;
        const char* log;
    };
    // 20000 opening tags without a single closing one. The parser has to answer such depth with
    // its ordinary error, which then becomes the same return code as for any other malformed text.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    // The first three cases fail while parsing; the last two are well-formed and fail later, when
    // the compatibility list is looked up under its fixed path. The expected log text tells the
    // two stages apart.
    const Case cases[] = {
        {"malformed", "<ConversionCaps><Compatibilitys></ConversionCaps>",
         "ReadCapabilityFile-->,Boost xml_parser_error exceptions:"},
        {"not XML", "\x01\x02\x03", "ReadCapabilityFile-->,Boost xml_parser_error exceptions:"},
        {"nested without end", "<ConversionCaps>" + deep,
         "ReadCapabilityFile-->,Boost xml_parser_error exceptions:"},
        {"another root", "<Caps><Compatibilitys/></Caps>", "SetCompatibility-->,Missing specified element:"},
        {"no compatibility list", "<ConversionCaps><PropertyGroups/></ConversionCaps>",
         "SetCompatibility-->,Missing specified element:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshModel();
        WriteXml(c.xml);
        EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
        EXPECT_TRUE(Logged(c.log));
    }
}

TEST_F(Capabilities, ACompatibilityWithoutDeviceFailsAndKeepsTheEntriesBeforeIt) {
    // Entries are added while the list is walked, so A_0100 is already in the model when the
    // element without a Device attribute ends the walk. B_0100 behind it is never reached, and
    // nothing is rolled back.
    WriteXml(CapsDocument(Compat("A_0100", "C") + "<Compatibility>C</Compatibility>" + Compat("B_0100", "C"),
                          Group("C", "")));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    ASSERT_EQ(Caps().GetEntries().size(), 1u);
    EXPECT_TRUE(Caps().CheckCapExistence("A_0100"));
    EXPECT_FALSE(Caps().CheckCapExistence("B_0100"));
    EXPECT_TRUE(Logged("SetCompatibility-->,Missing specified element:"));
}

TEST_F(Capabilities, AnEmptyCompatibilityListGivesNoEntries) {
    // A list that is present but has no Compatibility element is valid, unlike a missing list. The
    // comment inside it must not be counted as an entry.
    WriteXml(CapsDocument("<!-- none yet -->", ""));
    EXPECT_EQ(Read(), RCNV_OK);
    EXPECT_TRUE(Caps().GetEntries().empty());
    EXPECT_EQ(Caps().GetCapIndex("A_0100"), -1);
}

// Shows the two stages of a read. Both entries are built first, then the filling stops at the
// first one because it names no configuration. B_0100 therefore keeps its initial values too,
// although a matching group C exists.
TEST_F(Capabilities, AnEmptyConfigurationStopsTheFilling) {
    WriteXml(CapsDocument(Compat("A_0100", "") + Compat("B_0100", "C"), Group("C", "<HDR>true</HDR>")));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(Logged("SetCapabilityList-->,Configration is not exist"));
    ASSERT_EQ(Caps().GetEntries().size(), 2u);
    for (const auto& entry : Caps().GetEntries())
        EXPECT_EQ(entry.capability, Capability{}) << entry.strTetherRAWConditionCode;
}

TEST_F(Capabilities, OtherChildrenAndCommentsAreIgnored) {
    // Elements are picked by name: Other makes no entry in the list, and Group is skipped although
    // its Config matches. If Group were taken for a PropertyGroup, vHDR would hold its four values
    // twice.
    WriteXml(CapsDocument("<!-- c --><Other Device=\"X_0100\">C</Other>" + Compat("A_0100", "C"),
                          "<!-- g --><Group Config=\"C\"><HDR>true</HDR></Group>" +
                              Group("C", "<!-- e --><Unknown>true</Unknown><HDR>true</HDR>")));
    ASSERT_EQ(Read(), RCNV_OK);
    ASSERT_EQ(Caps().GetEntries().size(), 1u);
    EXPECT_EQ(Caps().GetEntries()[0].capability.vHDR, (V{1, 2, 3, 4}));
}

TEST_F(Capabilities, HugeCountsAreRefusedWithTheCapabilityError) {
    auto compats = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += Compat("CAM" + std::to_string(i) + "_0100", "C");
        return text;
    };
    auto groups = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += Group("C", "<HDR>true</HDR>");
        return text;
    };
    // The limits come from the class, but the log texts below spell out the numbers, 1025 and 17.
    // Changing a limit of 1024 cameras or 16 groups means changing those texts as well.
    const std::size_t maxCompat = CapabilityClass::kMaxCompatibilities;
    const std::size_t maxGroups = CapabilityClass::kMaxGroupsPerConfiguration;

    // Both limits are inclusive, so the exact maximum must still load. Each of the 16 groups adds
    // the four HDR values, which gives every entry a list of 64.
    WriteXml(CapsDocument(compats(maxCompat), groups(maxGroups)));
    ASSERT_EQ(Read(), RCNV_OK);
    ASSERT_EQ(Caps().GetEntries().size(), maxCompat);
    EXPECT_EQ(Caps().GetEntries().back().capability.vHDR.size(), 4 * maxGroups);

    FreshModel();
    // One element over the limit refuses the whole list before the first entry is built, so the
    // model stays empty. This differs from a missing Device, which keeps the entries already read.
    WriteXml(CapsDocument(compats(maxCompat + 1), groups(1)));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(Caps().GetEntries().empty());
    EXPECT_TRUE(Logged("SetCompatibility-->,Too many Compatibility elements:1025"));

    FreshModel();
    // The group limit counts only groups of the configuration being filled, and passing it fails
    // the whole read. This is stricter than a group without Config, which is only logged.
    WriteXml(CapsDocument(compats(2), groups(maxGroups + 1)));
    EXPECT_EQ(Read(), RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(
        Logged("SetCapability-->,Too many PropertyGroup elements for one configuration:17, Config=C"));
}

TEST_F(Capabilities, AmongManyCamerasAndGroupsEachCameraGetsItsOwn) {
    std::string compat, groups;
    for (int i = 0; i < 1000; ++i)
        compat += Compat("CAM" + std::to_string(i) + "_0100", "C" + std::to_string(i));
    // These 20000 groups belong to configurations that no camera uses. They must neither count
    // towards the limit of 16 per configuration nor hide the group for C999 at the very end. The
    // first camera uses C0, which has no group, so its HDR flag stays off.
    for (int i = 0; i < 20000; ++i)
        groups += "<PropertyGroup Config=\"X" + std::to_string(i) + "\"/>";
    groups += Group("C999", "<HDR>true</HDR>");
    WriteXml(CapsDocument(compat, groups));
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_TRUE(Caps().GetEntries().back().capability.bHDR);
    EXPECT_FALSE(Caps().GetEntries().front().capability.bHDR);
}

// ---- Entries and lookups -------------------------------------------------------------------

TEST_F(Capabilities, DuplicateDevicesAreBothBuiltAndTheFirstIsFound) {
    // The two entries share a code but point to different configurations, so the flag that is set
    // shows which one a lookup returned. The second is filled as well but can be reached only
    // through GetEntries.
    WriteXml(CapsDocument(Compat("A_0100", "C1") + Compat("A_0100", "C2"),
                          Group("C1", "<HDR>true</HDR>") + Group("C2", "<Clarity>true</Clarity>")));
    ASSERT_EQ(Read(), RCNV_OK);
    ASSERT_EQ(Caps().GetEntries().size(), 2u);
    EXPECT_EQ(Caps().GetCapIndex("A_0100"), 0);
    Capability record;
    ASSERT_EQ(Caps().GetCapability("A_0100", record), RCNV_OK);
    EXPECT_TRUE(record.bHDR);
    EXPECT_FALSE(record.bClarity);
    EXPECT_TRUE(Caps().GetEntries()[1].capability.bClarity);
}

TEST_F(Capabilities, CodesAreComparedExactly) {
    WriteXml(CapsDocument(Compat("Ab_0100", "C") + Compat("B_0100", "C"), Group("C", "")));
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_EQ(Caps().GetCapIndex("Ab_0100"), 0);
    EXPECT_EQ(Caps().GetCapIndex("B_0100"), 1);
    // The variants differ from a stored code in case, in a trailing blank, in length or in the
    // last digits. None may match, since the lookup neither trims nor folds case nor accepts a
    // prefix.
    for (const char* other : {"ab_0100", "Ab_0100 ", "Ab", "", "B_0200"}) {
        EXPECT_EQ(Caps().GetCapIndex(other), -1) << other;
        EXPECT_FALSE(Caps().CheckCapExistence(other)) << other;
    }
}

TEST_F(Capabilities, AnUnknownCodeLeavesTheRecordUntouched) {
    WriteXml(OneCamera("<HDR>true</HDR>"));
    ASSERT_EQ(Read(), RCNV_OK);
    Capability record;
    // The values set here differ from the initial state, so a lookup that cleared or reset the
    // record before failing would be noticed. Callers can rely on their record being unchanged
    // when the code is unknown.
    record.vHDR = {9};
    record.lBatteryType = 7;
    EXPECT_EQ(Caps().GetCapability("NONE_0100", record), RCNV_ERR_CAPABILITY_NOT_EXIST);
    EXPECT_EQ(record.vHDR, (V{9}));
    EXPECT_EQ(record.lBatteryType, 7);
    EXPECT_TRUE(Logged("GetCapability-->,Capability is not exist, tetherRAWConditonCode=NONE_0100"));
}

TEST_F(Capabilities, CopyReplacesEveryListOfTheDestination) {
    CapabilityClass::CapabilityFull entry;
    CapabilityClass::InitCapability("A_0100", "C", entry);
    entry.capability.bHDR = true;
    entry.capability.vHDR = {1, 2};
    entry.capability.lWBColorTempMax = 10000;
    entry.capability.strPreviewImage = std::string(1, '\x01');
    Capability record;
    // The destination starts with a longer list, a list that the source leaves empty and a flag
    // that the source has off. An append or a copy of filled members only would leave some of this
    // behind.
    record.vHDR = {4, 4, 4};
    record.vClarity = {50};
    record.bColor = true;
    CapabilityClass::CopyCapability(entry, record);
    EXPECT_EQ(record, entry.capability);
    EXPECT_EQ(record.vHDR, (V{1, 2}));
    EXPECT_TRUE(record.vClarity.empty());
    EXPECT_FALSE(record.bColor);
}

TEST_F(Capabilities, InitPutsTheRecordInItsInitialState) {
    CapabilityClass::CapabilityFull entry;
    // The entry is dirtied first so that the test proves a reset and not just the values of a new
    // object. The kinds and the battery type go back to 1, while the limits go back to 0.
    entry.capability.bFileType = true;
    entry.capability.lFileTypeKind = 2;
    entry.capability.vColor = {1};
    CapabilityClass::InitCapability("A_0100", "Conf", entry);
    EXPECT_EQ(entry.strTetherRAWConditionCode, "A_0100");
    EXPECT_EQ(entry.strConfiguration, "Conf");
    const Capability& c = entry.capability;
    EXPECT_FALSE(c.bFileType);
    EXPECT_EQ(c.lFileTypeKind, 1);
    EXPECT_TRUE(c.vColor.empty());
    EXPECT_EQ(c.lBatteryType, 1);
    EXPECT_EQ(c.lWBColorTempMax, 0);
    EXPECT_EQ(c.lWBShiftRMin, 0);
    EXPECT_TRUE(c.strPreviewImage.empty());
}

// The camera is known, but no group matches, so not even the element defaults are applied and the
// record equals a new one. Compare a matching group without elements, which does switch on the
// settings that default to true.
TEST_F(Capabilities, AConfigurationWithoutGroupLeavesEverySettingInvalid) {
    WriteXml(CapsDocument(Compat("A_0100", "Nowhere"), Group("C", "<HDR>true</HDR>")));
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_TRUE(Caps().CheckCapExistence("A_0100"));
    Capability record;
    ASSERT_EQ(Caps().GetCapability("A_0100", record), RCNV_OK);
    EXPECT_EQ(record, Capability{});
    EXPECT_EQ(record.lBatteryType, 1);
    EXPECT_EQ(record.lDigitalTeleConvKind, 1);
}

TEST_F(Capabilities, SeveralGroupsOfOneConfigurationApplyInOrder) {
    WriteXml(CapsDocument(Compat("CAM_0100", "C"),
                          Group("C", "<FileType type=\"Ext2\">true</FileType><HDR>true</HDR>"
                                     "<WBColorTemp type=\"Std2\">true</WBColorTemp>"
                                     "<GrainEffect type=\"Std2\">true</GrainEffect>") +
                              Group("Other", "<Clarity>true</Clarity>") +
                              Group("C", "<FileType>true</FileType><HDR>false</HDR>"
                                         "<WBColorTemp>true</WBColorTemp>"
                                         "<GrainEffect>true</GrainEffect>")));
    ASSERT_EQ(Read(), RCNV_OK);
    Capability c;
    ASSERT_EQ(Caps().GetCapability("CAM_0100", c), RCNV_OK);
    // Lists hold the values of both, the earlier first.
    EXPECT_EQ(c.vFileType, (V{7, 18, 9, 11, 7, 9}));
    // A kind or a limit that either one sets stays set.
    EXPECT_EQ(c.lFileTypeKind, 2);
    // The second group selects the list form, but it does not clear the limits set by the first.
    // They mean something only while bWBColorTempRange is set, and here it ends as false.
    EXPECT_EQ(c.lWBColorTempMax, 10000);
    EXPECT_EQ(c.lWBColorTempMin, 2500);
    // Flags end as the later one sets them.
    EXPECT_FALSE(c.bHDR);
    // The later "false" switches the flag off but does not empty the list, so a reader of the
    // record must check the flag before using the values.
    EXPECT_EQ(c.vHDR, (V{1, 2, 3, 4}));
    EXPECT_FALSE(c.bWBColorTempRange);
    // All 31 values come from the second group, because the Std2 word of the first one gives
    // limits and no list.
    EXPECT_EQ(c.vWBColorTemp.size(), 31u);
    EXPECT_FALSE(c.bGrainEffectSize);
    // The sizes come from the first group alone. The second has the default word, which adds none
    // and ends with the size flag off, while the strengths are added by both.
    EXPECT_EQ(c.vGrainEffectSize, (V{2, 1}));
    EXPECT_EQ(c.vGrainEffect, (V{3, 2, 1, 3, 2, 1}));
    // Defaults apply per group too.
    EXPECT_EQ(c.vDynamicRange, (V{100, 200, 400, 100, 200, 400}));
    // Clarity is switched on only in the group of the configuration named Other, which this camera
    // does not use.
    EXPECT_FALSE(c.bClarity);
}

TEST_F(Capabilities, ASecondReadAppendsBehindAndLeavesEarlierEntriesAlone) {
    WriteXml(OneCamera("<HDR>true</HDR>"));
    ASSERT_EQ(Read(), RCNV_OK);
    WriteXml(CapsDocument(Compat("CAM_0100", "C") + Compat("NEW_0100", "C"),
                          Group("C", "<Clarity>true</Clarity>")));
    ASSERT_EQ(Read(), RCNV_OK);
    const auto& entries = Caps().GetEntries();
    // One entry from the first read and two from the second. CAM_0100 now appears twice, and
    // NEW_0100 has index 2.
    ASSERT_EQ(entries.size(), 3u);
    // The earlier entry of a code is still the one found, with its values once.
    Capability record;
    ASSERT_EQ(Caps().GetCapability("CAM_0100", record), RCNV_OK);
    EXPECT_EQ(record.vHDR, (V{1, 2, 3, 4}));
    EXPECT_FALSE(record.bClarity);
    // Three values and not six: filling the first entry again from a matching group would have
    // appended the default list a second time.
    EXPECT_EQ(record.vDynamicRange, (V{100, 200, 400}));
    EXPECT_TRUE(entries[2].capability.bClarity);
}

// ---- Element parsers -----------------------------------------------------------------------

TEST_F(Capabilities, AbsentElementsTakeTheirDefaults) {
    // The group exists but has no elements, so each parser still runs and applies its own default.
    // Without any matching group the record would stay in its initial state.
    Capability c = ReadOne("");
    // Absent and "false" by default.
    EXPECT_FALSE(c.bFileType);
    EXPECT_TRUE(c.vFileType.empty());
    EXPECT_FALSE(c.bImageSize);
    EXPECT_FALSE(c.bImageQuality);
    EXPECT_FALSE(c.bWideDRange);
    EXPECT_FALSE(c.bToneStyle);
    EXPECT_FALSE(c.bBlackImageTone);
    EXPECT_FALSE(c.bMonochromaticColor);
    EXPECT_FALSE(c.bLustreEffect);
    EXPECT_FALSE(c.bColorLustreBlue);
    EXPECT_FALSE(c.bSmoothSkinEffect);
    EXPECT_FALSE(c.bClarity);
    EXPECT_FALSE(c.bRating);
    EXPECT_FALSE(c.bCustomSetting);
    EXPECT_FALSE(c.bHDR);
    EXPECT_FALSE(c.bDigitalTeleConv);
    EXPECT_FALSE(c.bPortraitEnhancer);
    // The preview setting is a string of one character whose value is 0 or 1. Its length is 1 even
    // when off, whereas the initial state before filling is an empty string.
    EXPECT_EQ(c.strPreviewImage, std::string(1, '\0'));
    // Absent and "true" by default, with the default words.
    EXPECT_TRUE(c.bExposureBias);
    EXPECT_EQ(c.vExposureBias, Range(90, -60, -10));
    EXPECT_EQ(c.vDynamicRange, (V{100, 200, 400}));
    EXPECT_EQ(c.vColor, Range(40, -40, -10));
    EXPECT_EQ(c.vSharpness, Range(40, -40, -10));
    EXPECT_EQ(c.vOpticAcuity, (V{1, 2}));
    EXPECT_EQ(c.vColorSpace, (V{1, 2}));
    EXPECT_TRUE(c.bGrainEffect);
    EXPECT_EQ(c.vGrainEffect, (V{3, 2, 1}));
    EXPECT_FALSE(c.bGrainEffectSize);
    EXPECT_TRUE(c.vGrainEffectSize.empty());
    // The default word is Std1, so the expected list is the Std1 codes followed by 0x9001.
    V wb = kWBStd1;
    wb.push_back(0x9001);
    EXPECT_EQ(c.vWhiteBalance, wb);
    EXPECT_EQ(c.lWhiteBalanceKind, 1);
    EXPECT_TRUE(c.bWBColorTemp);
    // By default the colour temperature is a list of 31 values, not a range, so the limits play no
    // part here.
    EXPECT_FALSE(c.bWBColorTempRange);
    EXPECT_EQ(c.vWBColorTemp.size(), 31u);
    EXPECT_TRUE(c.bWBShiftRB);
    EXPECT_EQ(c.lWBShiftRMin, -9);
    EXPECT_EQ(c.lWBShiftRMax, 9);
    EXPECT_EQ(c.lWBShiftBMin, -9);
    EXPECT_EQ(c.lWBShiftBMax, 9);
    EXPECT_EQ(c.vHighlightTone, (V{40, 30, 20, 10, 0, -10, -20}));
    EXPECT_EQ(c.vShadowTone, (V{40, 30, 20, 10, 0, -10, -20}));
    // Valid, but no level carries the default word "type1".
    EXPECT_TRUE(c.bNoiseReduction);
    EXPECT_TRUE(c.vNoiseReduction.empty());
    EXPECT_EQ(c.lBatteryType, 1);
    EXPECT_EQ(c.vBatteryType, (V{1}));
}

TEST_F(Capabilities, TextLevelElementsFollowTheirText) {
    // Pointers to members let one loop check the flag and list of every setting. In on.*row.flag
    // the row member is taken first and then applied to the record.
    struct Row {
        const char* element;
        bool Capability::*flag;
        ValueList Capability::*list;
        V values;
    };
    const Row rows[] = {
        {"DynamicRange", &Capability::bDynamicRange, &Capability::vDynamicRange, {100, 200, 400}},
        {"WideDynamicRange", &Capability::bWideDRange, &Capability::vWideDRange, {2, 1, 0}},
        {"BlackImageTone", &Capability::bBlackImageTone, &Capability::vBlackImageTone, Range(90, -90, -10)},
        {"LustreEffect", &Capability::bLustreEffect, &Capability::vLustreEffect, {3, 2, 1}},
        {"ColorLustreBlue", &Capability::bColorLustreBlue, &Capability::vColorLustreBlue, {3, 2, 1}},
        {"SmoothSkinEffect", &Capability::bSmoothSkinEffect, &Capability::vSmoothSkinEffect, {3, 2, 1}},
        {"Color", &Capability::bColor, &Capability::vColor, Range(40, -40, -10)},
        {"Sharpness", &Capability::bSharpness, &Capability::vSharpness, Range(40, -40, -10)},
        {"Clarity", &Capability::bClarity, &Capability::vClarity, Range(50, -50, -10)},
        {"OpticAcuityOpt", &Capability::bOpticAcuity, &Capability::vOpticAcuity, {1, 2}},
        {"ColorSpace", &Capability::bColorSpace, &Capability::vColorSpace, {1, 2}},
        {"Rating", &Capability::bRating, &Capability::vRating, {1}},
        {"HDR", &Capability::bHDR, &Capability::vHDR, {1, 2, 3, 4}},
        {"PortraitEnhancer", &Capability::bPortraitEnhancer, &Capability::vPortraitEnhancer, {4, 3, 2, 1}},
        {"DigitalTeleConv", &Capability::bDigitalTeleConv, &Capability::vDigitalTeleConv, {1, 2}},
        {"CustomSetting", &Capability::bCustomSetting, &Capability::vCustomSetting, {1}},
        {"GrainEffect", &Capability::bGrainEffect, &Capability::vGrainEffect, {3, 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        const std::string e = row.element;
        Capability on = ReadOne("<" + e + ">true</" + e + ">");
        EXPECT_TRUE(on.*row.flag);
        EXPECT_EQ(on.*row.list, row.values);
        FreshModel();
        // Only the exact text "true" switches a setting on. Other spellings, blanks or a line
        // break give false and an empty list, even for settings such as Color that default to true
        // when the element is absent.
        for (const char* text : {"false", "TRUE", "True", "1", "", " true", "true\n", "yes"}) {
            Capability c = ReadOne("<" + e + ">" + text + "</" + e + ">");
            EXPECT_FALSE(c.*row.flag) << "[" << text << "]";
            EXPECT_TRUE((c.*row.list).empty()) << "[" << text << "]";
            // A new model after each text is needed because another read would add its entry
            // behind the earlier one instead of replacing it.
            FreshModel();
        }
    }
}

TEST_F(Capabilities, TypeLevelElementsTakeTheirWordAndKind) {
    // The members one setting fills: its flag, its list and, where it has one, its kind.
    struct Field {
        bool Capability::*flag;
        ValueList Capability::*list;
        std::int32_t Capability::*kind;
    };
    const Field fileType{&Capability::bFileType, &Capability::vFileType, &Capability::lFileTypeKind};
    const Field whiteBalance{&Capability::bWhiteBalance, &Capability::vWhiteBalance,
                             &Capability::lWhiteBalanceKind};
    const Field highlight{&Capability::bHighlightTone, &Capability::vHighlightTone,
                          &Capability::lHighlightToneKind};
    const Field shadow{&Capability::bShadowTone, &Capability::vShadowTone, &Capability::lShadowToneKind};
    const Field noise{&Capability::bNoiseReduction, &Capability::vNoiseReduction,
                      &Capability::lNoiseReductionKind};
    const Field custom{&Capability::bCustomSetting, &Capability::vCustomSetting,
                       &Capability::lCustomSettingKind};
    const Field tele{&Capability::bDigitalTeleConv, &Capability::vDigitalTeleConv,
                     &Capability::lDigitalTeleConvKind};
    const Field quality{&Capability::bImageQuality, &Capability::vImageQuality, nullptr};
    const Field size{&Capability::bImageSize, &Capability::vImageSize, nullptr};
    const Field tone{&Capability::bToneStyle, &Capability::vToneStyle, nullptr};

    const V fineTones = {40, 35, 30, 25, 20, 15, 10, 5, 0, -5, -10, -15, -20};
    // Std1 and Std2 give the same codes for noise reduction, so only the kind tells them apart. An
    // absent element uses another word and gets no codes at all.
    const V noiseCodes = {0x5000, 0x6000, 0, 0x1000, 0x2000, 0x3000, 0x4000, 0x7000, 0x8000};
    // Taken from the mapping table rather than written out, so the Std2 row checks that the parser
    // uses the right level and adds 0x9001 behind it, not the codes themselves.
    V wbStd2 = RCNVMapping::LevelValues(RCNVMapping::WhiteBalanceParam, "Std2");
    wbStd2.push_back(0x9001);

    struct Row {
        const char* element;
        const char* word; // nullptr: no "type" attribute
        Field field;
        V values;
        std::int32_t kind;
    };
    // The kind follows the word only when the word is known. "ext2" in lower case matches no
    // level, so FileType stays valid with an empty list and kind 1. For settings without a kind,
    // the last column is a filler that is not compared.
    const Row rows[] = {
        {"FileType", nullptr, fileType, {7, 9}, 1},
        {"FileType", "Std1", fileType, {7, 9}, 1},
        {"FileType", "Ext1", fileType, {7, 9, 11}, 2},
        {"FileType", "Ext2", fileType, {7, 18, 9, 11}, 2},
        {"FileType", "ext2", fileType, {}, 1},
        {"WhiteBalance", "Std2", whiteBalance, wbStd2, 2},
        // An unknown word: only the shot-with value.
        {"WhiteBalance", "Std3", whiteBalance, {0x9001}, 1},
        {"HighlightTone", "Std2", highlight, fineTones, 2},
        {"ShadowTone", "Std2", shadow, fineTones, 2},
        {"ShadowTone", "Std1", shadow, {40, 30, 20, 10, 0, -10, -20}, 1},
        {"NoiseReduction", "Std2", noise, noiseCodes, 2},
        {"NoiseReduction", "Std1", noise, noiseCodes, 1},
        {"CustomSetting", "Std2", custom, {1}, 2},
        {"DigitalTeleConv", "Std2", tele, {1, 2}, 2},
        {"DigitalTeleConv", "Std3", tele, {1, 2}, 3},
        {"ImageQuality", "Ext1", quality, {6, 2, 3}, 0},
        {"ImageSize", "Std4", size, {7, 8, 9, 4, 5, 6, 1, 2, 3, 28, 29, 30}, 0},
        {"ToneStyle", "Std2", tone, {1, 2, 3, 11, 4, 5, 16, 12, 13, 14, 15, 6, 7, 8, 9, 10}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.element) + " " + (row.word ? row.word : "(none)"));
        const std::string e = row.element;
        const Field& f = row.field;
        std::string attribute = row.word ? std::string(" type=\"") + row.word + "\"" : "";
        Capability c = ReadOne("<" + e + attribute + ">true</" + e + ">");
        EXPECT_TRUE(c.*f.flag);
        EXPECT_EQ(c.*f.list, row.values);
        if (f.kind != nullptr) {
            EXPECT_EQ(c.*f.kind, row.kind);
        }
        FreshModel();
        // An element that does not offer the setting sets no kind, whatever its word.
        Capability off = ReadOne("<" + e + attribute + ">false</" + e + ">");
        EXPECT_FALSE(off.*f.flag);
        EXPECT_TRUE((off.*f.list).empty());
        if (f.kind != nullptr) {
            EXPECT_EQ(off.*f.kind, 1);
        }
        FreshModel();
    }
}
TEST_F(Capabilities, ExposureBiasTakesItsWordFromTheRangeElement) {
    // The range word sits in a sibling element. M5P5 runs from 150 down to -150 in steps of 10,
    // which gives 31 values against 16 for the default.
    Capability wide = ReadOne("<ExposureBias>true</ExposureBias><ExposureBiasRange>M5P5</ExposureBiasRange>");
    EXPECT_EQ(wide.vExposureBias, Range(150, -150, -10));
    FreshModel();
    // A "type" attribute on the element itself is not the word.
    Capability attr = ReadOne("<ExposureBias type=\"M5P5\">true</ExposureBias>");
    EXPECT_EQ(attr.vExposureBias, Range(90, -60, -10));
    FreshModel();
    // The element itself is absent and so counts as true, while the word M3P3 has no level. The
    // setting is then valid with an empty list, and callers cannot assume that a set flag means
    // there are values.
    Capability unknown = ReadOne("<ExposureBiasRange>M3P3</ExposureBiasRange>");
    EXPECT_TRUE(unknown.bExposureBias);
    EXPECT_TRUE(unknown.vExposureBias.empty());
    FreshModel();
    Capability off = ReadOne("<ExposureBias>false</ExposureBias><ExposureBiasRange>M5P5</ExposureBiasRange>");
    EXPECT_FALSE(off.bExposureBias);
    EXPECT_TRUE(off.vExposureBias.empty());
}

TEST_F(Capabilities, GrainSizeComesOnlyWithTheStd2Level) {
    // One element drives two settings. The strengths are the same for Std1 and Std2, and only Std2
    // also sets the size flag and the size list.
    Capability std2 = ReadOne("<GrainEffect type=\"Std2\">true</GrainEffect>");
    EXPECT_TRUE(std2.bGrainEffect);
    EXPECT_TRUE(std2.bGrainEffectSize);
    EXPECT_EQ(std2.vGrainEffect, (V{3, 2, 1}));
    EXPECT_EQ(std2.vGrainEffectSize, (V{2, 1}));
    FreshModel();
    Capability std1 = ReadOne("<GrainEffect type=\"Std1\">true</GrainEffect>");
    EXPECT_TRUE(std1.bGrainEffect);
    EXPECT_EQ(std1.vGrainEffect.size(), 3u);
    EXPECT_FALSE(std1.bGrainEffectSize);
    EXPECT_TRUE(std1.vGrainEffectSize.empty());
    FreshModel();
    Capability off = ReadOne("<GrainEffect type=\"Std2\">false</GrainEffect>");
    EXPECT_FALSE(off.bGrainEffect);
    EXPECT_FALSE(off.bGrainEffectSize);
}

TEST_F(Capabilities, ColourTemperatureIsAListOrARange) {
    // The two forms exclude each other within one group: Std2 sets the limits 2500 and 10000 and
    // leaves the list empty, while Std1 fills the list and leaves the limits at 0.
    Capability range = ReadOne("<WBColorTemp type=\"Std2\">true</WBColorTemp>");
    EXPECT_TRUE(range.bWBColorTemp);
    EXPECT_TRUE(range.bWBColorTempRange);
    EXPECT_EQ(range.lWBColorTempMin, 2500);
    EXPECT_EQ(range.lWBColorTempMax, 10000);
    EXPECT_TRUE(range.vWBColorTemp.empty());
    FreshModel();
    Capability list = ReadOne("<WBColorTemp type=\"Std1\">true</WBColorTemp>");
    EXPECT_FALSE(list.bWBColorTempRange);
    EXPECT_EQ(list.vWBColorTemp, RCNVMapping::LevelValues(RCNVMapping::WBColorTempParam, "Std1"));
    EXPECT_EQ(list.lWBColorTempMax, 0);
    FreshModel();
    // An unknown word leaves the setting valid with neither form, so a caller has to be ready for
    // an empty list without a range.
    Capability other = ReadOne("<WBColorTemp type=\"Std9\">true</WBColorTemp>");
    EXPECT_TRUE(other.bWBColorTemp);
    EXPECT_FALSE(other.bWBColorTempRange);
    EXPECT_TRUE(other.vWBColorTemp.empty());
}

TEST_F(Capabilities, WhiteBalanceShiftAndPreviewHaveNoList) {
    // When the shift is off its limits keep the initial 0; the -9 and 9 of the default are set
    // only with the flag. The preview value is the character with code 1, not the digit.
    Capability off = ReadOne("<WBShift_RB>false</WBShift_RB><PreviewImage>true</PreviewImage>");
    EXPECT_FALSE(off.bWBShiftRB);
    EXPECT_EQ(off.lWBShiftRMax, 0);
    EXPECT_EQ(off.strPreviewImage, std::string(1, '\x01'));
}

// Battery has no true or false: its text is the word and must match exactly. An unknown text
// leaves the type at 1, just as Type1 does, so only the empty list shows that nothing was
// recognised.
TEST_F(Capabilities, BatteryTextIsTheWord) {
    struct Case {
        const char* body;
        std::int32_t type;
        V list;
    };
    const Case cases[] = {
        {"<Battery>Type2</Battery>", 2, {2}},
        {"<Battery>Type1</Battery>", 1, {1}},
        {"", 1, {1}},
        {"<Battery>Type3</Battery>", 1, {}},
        {"<Battery>true</Battery>", 1, {}},
        {"<Battery> Type2</Battery>", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Capability record = ReadOne(c.body);
        EXPECT_EQ(record.lBatteryType, c.type);
        EXPECT_EQ(record.vBatteryType, c.list);
        FreshModel();
    }
}

TEST_F(Capabilities, MonochromeColourFillsBothAxes) {
    // A single element fills two lists with the same steps, 180 down to -180 by 10, which is 37
    // values for each axis.
    Capability c = ReadOne("<MonochromaticColor>true</MonochromaticColor>");
    EXPECT_TRUE(c.bMonochromaticColor);
    EXPECT_EQ(c.vMonochromaticColorWC, Range(180, -180, -10));
    EXPECT_EQ(c.vMonochromaticColorRG, Range(180, -180, -10));
}

TEST_F(Capabilities, APaddedTrueCountsAsFalseAndIsLogged) {
    // Blanks are not trimmed, so a document indented by an editor can switch a setting off. The
    // log message makes this visible; a plain "false" is an ordinary value and must not be logged.
    Capability c = ReadOne("<HDR> true </HDR><Clarity>\n  true\n</Clarity><Color>false</Color>");
    EXPECT_FALSE(c.bHDR);
    EXPECT_FALSE(c.bClarity);
    EXPECT_FALSE(c.bColor);
    EXPECT_TRUE(Logged("SetCapHDR-->,Text of HDR is true with blanks around it and counts as false"));
    EXPECT_TRUE(Logged("SetCapClarity-->,Text of Clarity is true with blanks around it"));
    EXPECT_FALSE(Logged("Text of Color"));
}

TEST_F(Capabilities, ScrambledAndPlainFilesOfOneContentGiveOneModel) {
    const std::string xml = CapsDocument(
        Compat("A_0100", "CA") + Compat("B_0100", "CB") + Compat("C_0100", "CA"),
        Group("CA", "<FileType type=\"Ext2\">true</FileType><ImageSize type=\"Ext3\">true</ImageSize>"
                    "<ToneStyle type=\"Std5\">true</ToneStyle><HDR>true</HDR><Battery>Type2</Battery>"
                    "<WBColorTemp type=\"Std2\">true</WBColorTemp><PreviewImage>true</PreviewImage>") +
            Group("CB", "<WhiteBalance type=\"Std2\">true</WhiteBalance><Clarity>true</Clarity>"));
    WriteXml(xml);
    ASSERT_EQ(Read(), RCNV_OK);
    // A copy, not a reference, because the model is replaced before the comparison.
    std::vector<CapabilityClass::CapabilityFull> fromXml = Caps().GetEntries();

    FreshModel();
    // The plain file is broken on purpose: if the second read used it, the read would fail instead
    // of quietly giving the same entries.
    WriteXml("<broken");
    WriteDat(xml);
    ASSERT_EQ(Read(), RCNV_OK);
    EXPECT_EQ(Caps().GetEntries().size(), 3u);
    EXPECT_TRUE(Caps().GetEntries() == fromXml);
}

} // namespace capability_test
