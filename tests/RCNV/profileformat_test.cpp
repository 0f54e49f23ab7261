// The profile file: the written layout, the round trip of every field, a hand-written file, the
// defaults of missing or unknown values, the required items, the colour temperature, the kept
// values, the failures of reading and writing and the folder a registered profile needs.
#include "ProfileTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include <boost/property_tree/ptree.hpp>

namespace profileformat_test {

using namespace profiletest;

namespace {

// The text starts right after the opening bracket and ends with one line break, because a saved
// default record is compared with it byte for byte. It is also the base of the edited files, whose
// edits look for exact pieces such as "<FileType>JPG". A change of element order, indentation or
// value here must match the writer and those search texts.
const char* const kDefaultFile = R"(<?xml version="1.0" encoding="utf-8"?>
<ConversionProfile application="RCNV" version="1.12.0.0">
    <PropertyGroup device="PX10" version="" label="">
        <SerialNumber/>
        <TetherRAWConditonCode/>
        <Editable>TRUE</Editable>
        <SourceFileName/>
        <Fileerror>NONE</Fileerror>
        <RotationAngle>0</RotationAngle>
        <StructVer>0</StructVer>
        <IOPCode/>
        <ShootingCondition>OFF</ShootingCondition>
        <FileType>JPG</FileType>
        <ImageSize>L3x2</ImageSize>
        <ImageQuality>Fine</ImageQuality>
        <ExposureBias>0</ExposureBias>
        <DynamicRange>100</DynamicRange>
        <WideDRange>0</WideDRange>
        <ToneStyle>Terrane</ToneStyle>
        <BlackImageTone>0</BlackImageTone>
        <MonochromaticColor_RG>0</MonochromaticColor_RG>
        <GrainEffect>OFF</GrainEffect>
        <GrainEffectSize>SMALL</GrainEffectSize>
        <LustreEffect>OFF</LustreEffect>
        <ColorLustreBlue>OFF</ColorLustreBlue>
        <SmoothSkinEffect>OFF</SmoothSkinEffect>
        <WBShootCond>ON</WBShootCond>
        <WhiteBalance>Auto</WhiteBalance>
        <WBShiftR>0</WBShiftR>
        <WBShiftB>0</WBShiftB>
        <WBColorTemp>10000K</WBColorTemp>
        <HighlightTone>0</HighlightTone>
        <ShadowTone>0</ShadowTone>
        <Color>0</Color>
        <Sharpness>0</Sharpness>
        <NoisReduction>0</NoisReduction>
        <Clarity>0</Clarity>
        <OpticAcuityOpt>OFF</OpticAcuityOpt>
        <ColorSpace>sRGB</ColorSpace>
        <HDR/>
        <DigitalTeleConv>OFF</DigitalTeleConv>
        <PortraitEnhancer>OFF</PortraitEnhancer>
    </PropertyGroup>
</ConversionProfile>
)";

// A record with a value other than its default in every field, texts that need escaping and
// values that the tables name and do not name.
RCNV_RAWSettings EveryFieldSet() {
    // Starting from the defaults keeps the record complete. The path of the source is left alone
    // here, since it does not survive a round trip and the test that needs it sets it itself.
    RCNV_RAWSettings r = Defaults();
    // The name holds all five characters that XML escapes, and it ends up in an attribute, where
    // the double quote would otherwise end the value.
    SetText(r.strRegProfileName, "Night <& \"Street\"> 'v1.2'");
    SetText(r.strSerialNumber, "SIM10A000123");
    SetText(r.strTetherRAWConditonCode, "PX10_0200");
    SetText(r.strTetherRAWCompatibilityCode, "PX10_0100");
    r.lEditable = 1;
    SetText(r.strSourceFilename, "P1010001.ORW");
    r.lFileerror = 1;
    r.lRejectedFileType = 11;
    r.lRejectedDynamicRange = 400;
    r.lRejectedOAQMode = 1;
    r.lRejectedWideDynamicRange = 2;
    r.lRejectedImageSize = 28;
    r.lRejectedImageQuality = 6;
    // Tone values are held in tenths of the written number: -40 is written as -4, 35 as 3.5 and
    // -15 as -1.5. The round trip test looks for these texts in the block of kept values.
    r.lRejectedColor = -40;
    r.lRejectedHighlightTone = 35;
    r.lRejectedShadowTone = -15;
    r.lRejectedBlackImageTone = 180;
    r.lRejectedClarity = 50;
    r.lRejectedColorSpace = 2;
    r.lRejectedHDR = 4;
    r.lRejectedDigitalTeleConv = 1;
    r.lRotationAngle = 4;
    r.lHDR = 3;
    r.lGrainEffectSize = 2;
    r.lStructVer = 7;
    SetText(r.strIOPCode, "IOP-PX10-0100");
    r.lShootCondition = 1;
    r.lFileType = 18;
    r.lImageSize = 30;
    r.lImageQuality = 3;
    r.lExposureBias = -150;
    r.lDynamicRange = 400;
    r.lWideDynamicRange = 3;
    r.lToneStyle = 20;
    r.lBlackImageTone = -180;
    r.lMonochromaticColor_RG = 170;
    r.lGrainEffect = 3;
    r.lColorLustreEffect = 2;
    r.lColorLustreBlue = 3;
    r.lSmoothSkinEffect = 2;
    r.lWBShootCond = 2;
    r.lWhiteBalance = 0x8021;
    r.lWBShift_R = -9;
    r.lWBShift_B = 7;
    r.lWBColorTemp = 5250; // in no table: written and read as a number
    r.lHighLightTone = -20;
    r.lShadowTone = 40;
    r.lColorMode = 40;
    r.lSharpness = -40;
    r.lNoiseReduction = 0x8000;
    r.lClarity = -50;
    r.lOAQMode = 1;
    r.lColorSpace = 2;
    r.lDigitalTeleConv = 1;
    r.lPortraitEnhancer = 4;
    return r;
}

// Fixture for the profile tests. The base class supplies the store under test, the folder for the
// files and the log checks; this class adds the path of the profile and a shortcut for reading a
// changed default file.
class ProfileFormat : public ProfileTest {
protected:
    // The default name is shared by the save, the edit and the read within a test, so a later
    // write replaces the earlier file.
    fs::path File(const std::string& name = "profile.VQ2") const { return files.path / name; }

    // Writes the default file with one edit applied to its text, and reads it.
    long ReadEdited(const std::function<void(std::string&)>& edit, RCNV_RAWSettings& record) {
        // Each call edits a fresh copy, so the edits of one case do not carry over into the next.
        // The result code is returned and not asserted, because many callers expect the read to
        // fail.
        std::string text = kDefaultFile;
        edit(text);
        rcnvtest::WriteText(File(), text);
        return store->ReadProfile(&record, File().string());
    }
};

// Replaces the first match only. The assertion catches an edit that no longer fits the default
// file, which would otherwise leave the text unchanged and test nothing. It leaves only this
// function: the caller goes on with the unedited text, but the test is already marked as failed.
// An assertion of this kind needs a function that returns void.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

} // namespace

// Checks the writer against the fixed text first and the reader second, so that matching mistakes
// in both cannot cancel out, as they could in a round trip alone.
TEST_F(ProfileFormat, ADefaultRecordIsWrittenElementByElementAndReadBack) {
    RCNV_RAWSettings record = Defaults();
    ASSERT_EQ(store->SaveProfile(record, "", File().string(), "PX10", ""), RCNV_OK);
    EXPECT_EQ(rcnvtest::ReadText(File()), kDefaultFile);

    RCNV_RAWSettings back;
    // Filled with a pattern first, so that a field the read does not set shows up as a difference
    // and does not pass by chance.
    std::memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(store->ReadProfile(&back, File().string()), RCNV_OK);
    EXPECT_EQ(Differences(back, record), "");
}

TEST_F(ProfileFormat, EveryFieldSurvivesTheRoundTripExceptThePathOfTheSource) {
    RCNV_RAWSettings record = EveryFieldSet();
    SetText(record.strSourceFilePath, "/photos/2024");
    // The label is passed separately, since the writer takes it from this argument and not from
    // the record. Without it the name would be lost in the round trip.
    ASSERT_EQ(store->SaveProfile(record, "", File().string(), "PX10", record.strRegProfileName), RCNV_OK);

    RCNV_RAWSettings back;
    ASSERT_EQ(store->ReadProfile(&back, File().string()), RCNV_OK);
    // The path was set before saving but is expected to come back empty, so it is cleared in the
    // expected record before the comparison.
    SetText(record.strSourceFilePath, "");
    EXPECT_EQ(Differences(back, record), "");

    const std::string text = rcnvtest::ReadText(File());
    // No table names 5250, so the number itself is written, followed by K.
    EXPECT_NE(text.find("<WBColorTemp>5250K</WBColorTemp>"), std::string::npos);
    EXPECT_NE(text.find("label=\"Night &lt;&amp; &quot;Street&quot;&gt; &apos;v1.2&apos;\""),
              std::string::npos)
        << text;
    // The kept values in their own order, after the settings.
    const char* kept[] = {"<RejectedValue>",         "<FileType>TIF_16BIT</FileType>",
                          "<DynamicRange>400",       "<OpticAcuityOpt>ON",
                          "<WideDRange>P2",          "<ImageSize>PRINTO_MINI",
                          "<ImageQuality>SuperFine", "<Color>-4",
                          "<HighlightTone>3.5",      "<ShadowTone>-1.5",
                          "<BlackImageTone>18",      "<Clarity>5",
                          "<ColorSpace>AdobeRGB",    "<HDR>800PLUS",
                          "<DigitalTeleConv>ON",     "</RejectedValue>"};
    // The search starts behind the settings because elements such as FileType and Color occur
    // there too. Each match becomes the start of the next search, so an element that is present
    // but out of order is not found and fails the test.
    size_t at = text.find("<PortraitEnhancer>");
    for (const char* element : kept) {
        const size_t next = text.find(element, at);
        ASSERT_NE(next, std::string::npos) << element;
        at = next;
    }
}

TEST_F(ProfileFormat, TheLabelAndDeviceAreTheCallersAndTheDevicePlaysNoPartInReading) {
    RCNV_RAWSettings record = Defaults();
    // The record and the argument carry different names on purpose. The file must show "Studio",
    // and reading must put that name into the record.
    SetText(record.strRegProfileName, "ignored: the label is the caller's");
    ASSERT_EQ(store->SaveProfile(record, "", File().string(), "RZ-K40.2", "Studio"), RCNV_OK);
    const std::string text = rcnvtest::ReadText(File());
    EXPECT_NE(text.find("<PropertyGroup device=\"RZ-K40.2\" version=\"\" label=\"Studio\">"),
              std::string::npos);
    RCNV_RAWSettings back;
    ASSERT_EQ(store->ReadProfile(&back, File().string()), RCNV_OK);
    EXPECT_STREQ(back.strRegProfileName, "Studio");
}

TEST_F(ProfileFormat, AHandWrittenFileReadsIntoTheExpectedRecord) {
    // PELORIA_TEST_DATA must name the test data folder before the run. The fixture does not come
    // from the writer, so this test checks the reader on its own.
    const fs::path fixture = fs::path(std::getenv("PELORIA_TEST_DATA")) / "profiles" / "Landscape.VQ1";
    RCNV_RAWSettings record;
    ASSERT_EQ(store->ReadProfile(&record, fixture.string()), RCNV_OK);

    // Built on the defaults, so the comparison also proves that the fields not set below come back
    // with their default values.
    RCNV_RAWSettings expected = Defaults();
    SetText(expected.strRegProfileName, "Landscape & Sky");
    SetText(expected.strSerialNumber, "SIM10A000123");
    SetText(expected.strTetherRAWConditonCode, "PX10_0100");
    SetText(expected.strTetherRAWCompatibilityCode, "PX10_0100");
    expected.lRotationAngle = 2;
    expected.lStructVer = 3;
    SetText(expected.strIOPCode, "IOP-PX10-0100");
    expected.lFileType = 11;
    expected.lImageSize = 4;
    expected.lImageQuality = 6;
    expected.lExposureBias = 20;
    expected.lDynamicRange = 200;
    expected.lToneStyle = 2;
    expected.lMonochromaticColor_RG = -30;
    expected.lGrainEffect = 2;
    expected.lGrainEffectSize = 2;
    expected.lColorLustreEffect = 3;
    expected.lColorLustreBlue = 2;
    expected.lWhiteBalance = 0x8007;
    expected.lWBShift_R = -3;
    expected.lWBShift_B = 2;
    expected.lWBColorTemp = 5250;
    expected.lHighLightTone = 15;
    expected.lShadowTone = -20;
    expected.lColorMode = 30;
    expected.lSharpness = -10;
    expected.lNoiseReduction = 0x4000;
    expected.lClarity = 40;
    expected.lOAQMode = 1;
    expected.lColorSpace = 2;
    expected.lPortraitEnhancer = 2;
    // The current and kept values are the reverse of those in EveryFieldSet: there the file type
    // is 18 with 11 kept, here it is 11 with 18 kept. The image quality is swapped in the same
    // way, 6 with 3 kept, so a mix-up of the two shows in either test.
    expected.lRejectedFileType = 18;
    expected.lRejectedImageQuality = 3;
    EXPECT_EQ(Differences(record, expected), "");
}

TEST_F(ProfileFormat, AMissingOrUnreadableRequiredItemStopsTheReadWith90002) {
    const std::string group = "ConversionProfile.PropertyGroup";
    // One damaged item: a description for the failure output, the edit that damages the default
    // file and the end of the log line it must cause.
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        std::string message;
    };
    // There are two kinds of failure. An item that is absent gives "loading failed" with its path;
    // one that is present but has no valid value gives "can not be converted" with the value as
    // well. An empty element counts as present: the default file with its empty SerialNumber reads
    // well, and only removing the element stops the read. Names are compared with their case, so
    // "none" is not NONE. Without any property group the message names the label, the first item
    // to be asked for.
    const Case cases[] = {
        {"label", [](std::string& t) { Replace(t, " label=\"\"", ""); },
         "XML element loading failed[tagName:" + group + ".<xmlattr>.label]"},
        {"serial number", [](std::string& t) { Replace(t, "<SerialNumber/>", ""); },
         "XML element loading failed[tagName:" + group + ".SerialNumber]"},
        {"condition code", [](std::string& t) { Replace(t, "<TetherRAWConditonCode/>", ""); },
         "XML element loading failed[tagName:" + group + ".TetherRAWConditonCode]"},
        {"compatibility code", [](std::string& t) { Replace(t, " version=\"\"", ""); },
         "XML element loading failed[tagName:" + group + ".<xmlattr>.version]"},
        {"editable", [](std::string& t) { Replace(t, "<Editable>TRUE</Editable>", ""); },
         "XML element loading failed[tagName:" + group + ".Editable]"},
        {"editable name", [](std::string& t) { Replace(t, "<Editable>TRUE", "<Editable>YES"); },
         "XML parameter can not be converted[tagName:" + group + ".Editable, tagValue:YES]"},
        {"source name", [](std::string& t) { Replace(t, "<SourceFileName/>", ""); },
         "XML element loading failed[tagName:" + group + ".SourceFileName]"},
        {"file error", [](std::string& t) { Replace(t, "<Fileerror>NONE</Fileerror>", ""); },
         "XML element loading failed[tagName:" + group + ".Fileerror]"},
        {"file error name", [](std::string& t) { Replace(t, "<Fileerror>NONE", "<Fileerror>none"); },
         "XML parameter can not be converted[tagName:" + group + ".Fileerror, tagValue:none]"},
        {"structure version", [](std::string& t) { Replace(t, "<StructVer>0</StructVer>", ""); },
         "XML element loading failed[tagName:" + group + ".StructVer]"},
        {"structure version number", [](std::string& t) { Replace(t, "<StructVer>0", "<StructVer>1x"); },
         "XML parameter can not be converted[tagName:" + group + ".StructVer, tagValue:1x]"},
        {"IOP code", [](std::string& t) { Replace(t, "<IOPCode/>", ""); },
         "XML element loading failed[tagName:" + group + ".IOPCode]"},
        {"property group",
         [](std::string& t) { t = "<?xml version=\"1.0\"?>\n<ConversionProfile application=\"RCNV\"/>\n"; },
         "XML element loading failed[tagName:" + group + ".<xmlattr>.label]"},
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record;
        EXPECT_EQ(ReadEdited(c.edit, record), RCNV_ERR_PROFILE) << c.what;
        EXPECT_TRUE(
            Logged("SetXmlToRAWSettings-->,rcnvClass->GetXmlParamValue() call error,message=" + c.message))
            << c.what;
    }
}

TEST_F(ProfileFormat, AFailedReadKeepsWhatWasReadBeforeAndTheDefaultsAfter) {
    RCNV_RAWSettings record;
    // The pattern shows that the read puts the defaults into the whole record before it takes
    // values from the file, since even the fields behind the error must hold them.
    std::memset(&record, 0x5A, sizeof record);
    ASSERT_EQ(ReadEdited(
                  [](std::string& t) {
                      // The edits lie on both sides of the missing StructVer. The serial number
                      // and the rotation are read before it and must be kept; the file type is
                      // read after it, so TIF must not reach the record.
                      Replace(t, "<SerialNumber/>", "<SerialNumber>BX1</SerialNumber>");
                      Replace(t, "<RotationAngle>0", "<RotationAngle>180");
                      Replace(t, "<StructVer>0</StructVer>", "");
                      Replace(t, "<FileType>JPG", "<FileType>TIF");
                  },
                  record),
              RCNV_ERR_PROFILE);
    RCNV_RAWSettings expected = Defaults();
    SetText(expected.strSerialNumber, "BX1");
    // A written angle of 180 is held as code 3, just as the 0 of the default file is held as 1.
    expected.lRotationAngle = 3;
    EXPECT_EQ(Differences(record, expected), "") << "the file type after the error is not read";
}

TEST_F(ProfileFormat, SettingsThatAreMissingOrNotNamedKeepTheirDefaults) {
    // One edit and the field it concerns. The field is given by its offset, so one loop can check
    // them all; each field named in the table must be a long.
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        size_t offset;
        long expected;
    };
    // Unlike the required items, these settings do not stop the read. Names must match exactly: a
    // leading blank or lower case makes "TIF" unknown, and the file type stays at 7, the code of
    // JPG. Two cases are counterchecks with valid values: a shift of -7 and HDR 400, which gives
    // code 2.
    const Case cases[] = {
        {"file type not a name", [](std::string& t) { Replace(t, "<FileType>JPG", "<FileType>BMP"); },
         offsetof(RCNV_RAWSettings, lFileType), 7},
        {"a blank before a name", [](std::string& t) { Replace(t, "<FileType>JPG", "<FileType> TIF"); },
         offsetof(RCNV_RAWSettings, lFileType), 7},
        {"a name in another case", [](std::string& t) { Replace(t, "<FileType>JPG", "<FileType>tif"); },
         offsetof(RCNV_RAWSettings, lFileType), 7},
        {"rotation missing", [](std::string& t) { Replace(t, "<RotationAngle>0</RotationAngle>", ""); },
         offsetof(RCNV_RAWSettings, lRotationAngle), 1},
        {"noise reduction missing",
         [](std::string& t) { Replace(t, "<NoisReduction>0</NoisReduction>", ""); },
         offsetof(RCNV_RAWSettings, lNoiseReduction), 8192},
        {"shift not a number", [](std::string& t) { Replace(t, "<WBShiftR>0", "<WBShiftR>abc"); },
         offsetof(RCNV_RAWSettings, lWBShift_R), 0},
        {"shift with a sign", [](std::string& t) { Replace(t, "<WBShiftB>0", "<WBShiftB>-7"); },
         offsetof(RCNV_RAWSettings, lWBShift_B), -7},
        {"colour temperature missing",
         [](std::string& t) { Replace(t, "<WBColorTemp>10000K</WBColorTemp>", ""); },
         offsetof(RCNV_RAWSettings, lWBColorTemp), 10000},
        {"the first of two",
         [](std::string& t) {
             // The closing tag that follows in the default file now ends the second element, so
             // the text stays well formed. The expected 16 stands for Cineva, the first of the
             // two.
             Replace(t, "<ToneStyle>Terrane", "<ToneStyle>Cineva</ToneStyle>\n<ToneStyle>Brilla");
         },
         offsetof(RCNV_RAWSettings, lToneStyle), 16},
        {"HDR named", [](std::string& t) { Replace(t, "<HDR/>", "<HDR>400</HDR>"); },
         offsetof(RCNV_RAWSettings, lHDR), 2},
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record;
        ASSERT_EQ(ReadEdited(c.edit, record), RCNV_OK) << c.what;
        long value = 0;
        // Copies the bytes of the chosen field into a long, which works for any offset in the
        // table without a typed pointer into the record.
        std::memcpy(&value, reinterpret_cast<const char*>(&record) + c.offset, sizeof value);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

TEST_F(ProfileFormat, TheColourTemperatureIsANameOrANumberWithK) {
    // The value counts only when the read succeeds and the message only when it fails, so the
    // unused one is 0 or null.
    struct Case {
        const char* text;
        long result;
        long value;
        const char* message;
    };
    // A name such as INVALID is looked up first and needs no K. Otherwise the text needs at least
    // two characters and must end in K or k, and the number is read up to the first character that
    // does not belong to it: "12abcK" gives 12, while "abcK" has no number at all. The range is
    // that of a signed 32-bit number, so 2147483647K passes and 2147483648K fails. An empty
    // element is an error, although a missing one keeps the default of 10000.
    const Case cases[] = {
        {"5600K", RCNV_OK, 5600, nullptr},
        {"0K", RCNV_OK, 0, nullptr},
        {"INVALID", RCNV_OK, 0, nullptr},
        {"5250k", RCNV_OK, 5250, nullptr},
        {" -40K", RCNV_OK, -40, nullptr},
        {"12abcK", RCNV_OK, 12, nullptr},
        {"2147483647K", RCNV_OK, 2147483647, nullptr},
        {"-2147483648K", RCNV_OK, -2147483648L, nullptr},
        {"K", RCNV_ERR_PROFILE, 0, "XML size error"},
        {"", RCNV_ERR_PROFILE, 0, "XML size error"},
        {"5250", RCNV_ERR_PROFILE, 0, "XML keyword error"},
        {"abcK", RCNV_ERR_PROFILE, 0, "XML change error"},
        {"2147483648K", RCNV_ERR_PROFILE, 0, "XML change error"},
        {"99999999999999999999K", RCNV_ERR_PROFILE, 0, "XML change error"},
    };
    for (const Case& c : cases) {
        RCNV_RAWSettings record;
        EXPECT_EQ(ReadEdited(
                      [&](std::string& t) {
                          // Only the opening tag and the old value are replaced, so the empty text
                          // leaves an element that is present but has no content.
                          Replace(t, "<WBColorTemp>10000K", std::string("<WBColorTemp>") + c.text);
                      },
                      record),
                  c.result)
            << c.text;
        if (c.result == RCNV_OK)
            EXPECT_EQ(record.lWBColorTemp, c.value) << c.text;
        else
            EXPECT_TRUE(Logged(
                std::string("SetXmlToRAWSettings-->,rcnvClass->GetXmlParamValue() call error,message=") +
                c.message))
                << c.text;
    }
}

TEST_F(ProfileFormat, KeptValuesWithoutANameAreWrittenAsNoneAndReadAsNotKept) {
    RCNV_RAWSettings record = Defaults();
    record.lRejectedHDR = 0; // a rule turned HDR 0 into 1
    // The block holds a single element because only the HDR value differs from -1, which marks a
    // value as not kept. Since 0 has no name in the table, REJECTED_NONE is written in its place.
    ASSERT_EQ(store->SaveProfile(record, "", File().string(), "PX10", ""), RCNV_OK);
    const std::string text = rcnvtest::ReadText(File());
    EXPECT_NE(text.find("<RejectedValue>\n            <HDR>REJECTED_NONE</HDR>\n        </RejectedValue>"),
              std::string::npos)
        << text;
    RCNV_RAWSettings back;
    ASSERT_EQ(store->ReadProfile(&back, File().string()), RCNV_OK);
    // The 0 itself is lost: REJECTED_NONE is read as -1, the same as an element that is absent.
    EXPECT_EQ(back.lRejectedHDR, -1);

    ASSERT_EQ(ReadEdited(
                  [](std::string& t) {
                      // The block follows the last setting, as in a written file. An unknown name
                      // affects its own element only: Color 9 is dropped, while sRGB beside it is
                      // still read as 1.
                      Replace(t, "<PortraitEnhancer>OFF</PortraitEnhancer>",
                              "<PortraitEnhancer>OFF</PortraitEnhancer><RejectedValue><Color>9</Color>"
                              "<ColorSpace>sRGB</ColorSpace></RejectedValue>");
                  },
                  back),
              RCNV_OK);
    EXPECT_EQ(back.lRejectedColor, -1) << "not a name of the colour table";
    EXPECT_EQ(back.lRejectedColorSpace, 1);
    EXPECT_EQ(back.lRejectedFileType, -1);
}

TEST_F(ProfileFormat, ReadFailures) {
    RCNV_RAWSettings record;
    // This read comes first so that the log holds no line from the other failures when the next
    // check looks for one.
    EXPECT_EQ(store->ReadProfile(&record, (files.path / "none.VQ2").string()), RCNV_ERR_FILE_OPEN);
    EXPECT_FALSE(LoggedPart("ReadProfile-->")) << "a missing profile is no error worth a line";
    EXPECT_EQ(store->ReadProfile(&record, ""), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(store->ReadProfile(&record, (files.path / "none" / "a.VQ2").string()), RCNV_ERR_FILE_OPEN)
        << "no folder either";
    // Something that lies at the path and cannot be read is no missing profile.
    EXPECT_EQ(store->ReadProfile(&record, files.path.string()), RCNV_ERR_PROFILE) << "a folder";
    // The target is never created, but the link itself exists at the path. That separates this
    // case from a missing profile and gives the other error code.
    fs::create_symlink(files.path / "gone.VQ2", files.path / "dangling.VQ2");
    EXPECT_EQ(store->ReadProfile(&record, (files.path / "dangling.VQ2").string()), RCNV_ERR_PROFILE)
        << "a dangling link";

    // Texts that the parser must refuse. The second stops inside the property group, and the third
    // opens 300 elements, each inside the one before.
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"not XML", "settings: none\n"},
        {"cut short", std::string(kDefaultFile).substr(0, 400)},
        {"nested too deeply",
         [] {
             std::string nested;
             for (int i = 0; i < 300; ++i)
                 nested += "<a>";
             return nested;
         }()},
    };
    for (const auto& d : damaged) {
        rcnvtest::WriteText(File(), d.text);
        EXPECT_EQ(store->ReadProfile(&record, File().string()), RCNV_ERR_PROFILE) << d.what;
    }
    EXPECT_TRUE(Logged("ReadProfile-->,XmlParser error"));
    rcnvtest::WriteText(File(), "");
    EXPECT_EQ(store->ReadProfile(&record, File().string()), RCNV_ERR_PROFILE) << "empty: no label";

    // One byte above the limit, the smallest size that must be refused.
    rcnvtest::WriteText(File(), std::string(RAWSettingsClass::kMaxProfileFileSize + 1, ' '));
    EXPECT_EQ(store->ReadProfile(&record, File().string()), RCNV_ERR_PROFILE) << "too large";

    rcnvtest::WriteText(File(), kDefaultFile);
    fs::permissions(File(), fs::perms::none);
    // The folder is opened to everyone so that the unprivileged reader can reach the file, and the
    // failure comes from the file's own permissions. The check needs such a reader because root
    // may read a file whatever its permission bits say.
    fs::permissions(files.path, fs::perms::all);
    EXPECT_TRUE(imagetest::RunUnprivileged([&] {
        RCNV_RAWSettings unprivileged;
        return store->ReadProfile(&unprivileged, File().string()) == RCNV_ERR_PROFILE;
    })) << "a file that may not be read";
}

TEST_F(ProfileFormat, TheFolderAndOneMissingParentAreCreatedPrivate) {
    const fs::path parent = files.path / "PX10";
    const fs::path folder = parent / "PX10_0100";
    // Both PX10 and PX10_0100 are missing here, which is the deepest gap that saving fills: the
    // folder itself and one parent.
    ASSERT_EQ(store->SaveProfile(Defaults(), folder.string(), (folder / "a.VQ1").string(), "PX10", "a"),
              RCNV_OK);
    EXPECT_TRUE(fs::exists(folder / "a.VQ1"));
    for (const fs::path& created : {parent, folder}) {
        struct stat status {};
        ASSERT_EQ(stat(created.c_str(), &status), 0);
        // The mask takes in the set-ID and sticky bits too, so the mode must be exactly full
        // access for the owner and nothing else. This holds for the parent as well as for the
        // folder.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << created;
    }

    // Two levels above the folder are missing, one too many. The save must fail before it creates
    // anything, so not even the topmost folder may be left behind.
    const fs::path deep = files.path / "missing" / "PX10" / "PX10_0100";
    EXPECT_EQ(store->SaveProfile(Defaults(), deep.string(), (deep / "a.VQ1").string(), "PX10", "a"),
              RCNV_ERR_WRITE);
    EXPECT_TRUE(Logged("SaveProfile-->,create directories error, directory=" + deep.string()));
    EXPECT_FALSE(fs::exists(files.path / "missing"));

    // Here the parent exists but is a plain file, so no folder can be created below it.
    rcnvtest::WriteText(files.path / "plain", "a file");
    const fs::path underFile = files.path / "plain" / "PX10_0100";
    EXPECT_EQ(store->SaveProfile(Defaults(), underFile.string(), (underFile / "a.VQ1").string(), "PX10", "a"),
              RCNV_ERR_WRITE);
}

TEST_F(ProfileFormat, AFailedWriteLeavesThePreviousProfileAsItWas) {
    RCNV_RAWSettings first = Defaults();
    first.lToneStyle = 16;
    ASSERT_EQ(store->SaveProfile(first, "", File().string(), "PX10", ""), RCNV_OK);
    const std::string before = rcnvtest::ReadText(File());

    RCNV_RAWSettings second = Defaults();
    second.lToneStyle = 2;
    {
        // The limit of 64 bytes is far below the size of a profile, so the write fails part way.
        // The inner block ends the limit before the file is read back and the later saves run.
        FileSizeLimit limit(64);
        EXPECT_EQ(store->SaveProfile(second, "", File().string(), "PX10", ""), RCNV_ERR_WRITE);
    }
    // The old text must be intact, byte for byte, which rules out writing straight into the
    // existing profile.
    EXPECT_EQ(rcnvtest::ReadText(File()), before);
    EXPECT_EQ(FolderEntries(files.path), std::vector<std::string>{"profile.VQ2"})
        << "no temporary file is left";

    // With an empty folder argument no folder is created, so a missing one shows as a failure to
    // open the file and not as the write error of the folder test.
    EXPECT_EQ(store->SaveProfile(second, "", (files.path / "none" / "a.VQ2").string(), "PX10", ""),
              RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(Logged("SaveProfile-->,XmlParser error"));
    EXPECT_TRUE(Logged("SaveProfile-->,Exceptions:cannot open file"));
    EXPECT_EQ(store->SaveProfile(second, "", files.path.string(), "PX10", ""), RCNV_ERR_FILE_OPEN)
        << "a folder";
    EXPECT_EQ(store->SaveProfile(second, "", "", "PX10", ""), RCNV_ERR_FILE_OPEN);

    ASSERT_EQ(store->SaveProfile(second, "", File().string(), "PX10", ""), RCNV_OK);
    RCNV_RAWSettings back;
    ASSERT_EQ(store->ReadProfile(&back, File().string()), RCNV_OK);
    EXPECT_EQ(back.lToneStyle, 2) << "a profile is replaced whole";
}

TEST_F(ProfileFormat, LongTextsAreCutToTheirFieldsAndTerminated) {
    std::string text = kDefaultFile;
    Replace(text, "<SerialNumber/>", "<SerialNumber>" + std::string(300, 'S') + "</SerialNumber>");
    Replace(text, "label=\"\"", "label=\"" + std::string(600, 'L') + "\"");
    rcnvtest::WriteText(File(), text);
    RCNV_RAWSettings record;
    // The pattern has no zero byte, so a text that is cut but not terminated would run on into the
    // pattern and differ from the expected string.
    std::memset(&record, 0x5A, sizeof record);
    ASSERT_EQ(store->ReadProfile(&record, File().string()), RCNV_OK);
    // One place of each field is kept for the terminator: of 300 characters 255 remain, and of 600
    // in the label 511 remain.
    EXPECT_EQ(std::string(record.strSerialNumber), std::string(255, 'S'));
    EXPECT_EQ(std::string(record.strRegProfileName), std::string(511, 'L'));
}

TEST_F(ProfileFormat, TheValueFunctions) {
    boost::property_tree::ptree tree;
    // Blanks around a number are ignored, but the rest must be a number as a whole: " 42 " gives
    // 42, while "4 2" gives the default 5 and not 4.
    tree.put("a.n", " 42 ");
    tree.put("a.bad", "4 2");
    EXPECT_EQ(RCNVClass::GetXmlLongValue(tree, "a.n", 0), 42);
    EXPECT_EQ(RCNVClass::GetXmlLongValue(tree, "a.bad", 5), 5);
    EXPECT_EQ(RCNVClass::GetXmlLongValue(tree, "a.none", 5), 5);
    // Passing kXmlRequired as the default turns a missing value into an exception, which is how
    // one function serves both optional and required items.
    EXPECT_THROW(RCNVClass::GetXmlLongValue(tree, "a.none", RCNVClass::kXmlRequired),
                 RCNVClass::XmlValueError);
    EXPECT_EQ(RCNVClass::GetXmlValueFromParam(0x8007, RCNVMapping::WhiteBalanceReverseMap, ""),
              "Temperature");
    // The last argument is the text for a code that the table does not name, such as 77 here.
    EXPECT_EQ(RCNVClass::GetXmlValueFromParam(77, RCNVMapping::WhiteBalanceReverseMap, "REJECTED_NONE"),
              "REJECTED_NONE");
    // A temperature without a name is written as its number with K, and a negative one is not held
    // back.
    EXPECT_EQ(RCNVClass::GetXmlColorTempFromParam(-5), "-5K");
}

} // namespace profileformat_test
