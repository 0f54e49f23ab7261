/*
 * Checks how RCNVSettingsClass turns rcnv_settings.ini into seven numbers and what it keeps when
 * the file is missing, malformed or out of range. The Settings fixture points the library at a
 * temporary resources folder; WriteIni fills the file there, and Read loads it and returns a
 * snapshot that most tests compare as a whole, so an unintended change shows too. The instance and
 * the debug log are shared state, so TearDown ends the log and deletes the instance. Tests of log
 * lines first read a file that turns the trace on, and only then start the log.
 */
#include "CDebugLogMac.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

namespace settings_test {

using namespace rcnvtest;

namespace {

// The field order matters, because kDefaults, Now and the expected values fill it by position.
// Trace and debug are 32 bits wide and the rest 64, which decides the numbers that fit.
struct Values {
    int64_t history;
    int32_t trace;
    int32_t debug;
    int64_t convertPolling;
    int64_t convertTimeout;
    int64_t previewPolling;
    int64_t previewTimeout;
    bool operator==(const Values&) const = default;
};

// gtest prints a failed comparison through this operator; without it the message would show raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "{" << v.history << ", " << v.trace << ", " << v.debug << ", " << v.convertPolling << ", "
               << v.convertTimeout << ", " << v.previewPolling << ", " << v.previewTimeout << "}";
}

const Values kDefaults{100, 0, 0, 100, 60000, 50, 10000};

class Settings : public ::testing::Test {
protected:
    TempDir resources;
    // Declared after resources because members are built in that order and this one needs the
    // path. It is also destroyed first, while the folder still exists.
    ResourcesOverride override{resources.path};

    void SetUp() override { RCNVSettingsClass::CreateInstance(); }
    void TearDown() override {
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }
    RCNVSettingsClass& S() { return *RCNVSettingsClass::GetInstance(); }
    void WriteIni(const std::string& text) { WriteText(resources.path / "rcnv_settings.ini", text); }
    // Expects RCNV_OK in every test that reads, so a missing or malformed file must not make
    // ReadSettingsFile fail.
    Values Read() {
        EXPECT_EQ(S().ReadSettingsFile(), RCNV_OK);
        return Now();
    }
    Values Now() {
        return {S().GetRAWSettingsHistoryNum(), S().GetTraceMode(),      S().GetDebugMode(),
                S().GetConvertPollingCycle(),   S().GetConvertTimeout(), S().GetPreviewPollingCycle(),
                S().GetPreviewTimeout()};
    }
};

} // namespace

TEST_F(Settings, DefaultsBeforeAnyRead) {
    EXPECT_EQ(Now(), kDefaults);
    EXPECT_EQ(S().GetExecutePath(), (resources.path / "rcnv_settings.ini").string());
}

TEST_F(Settings, TheFileIsLookedUpOnlyInTheResourcesFolder) {
    const struct {
        std::string folder;
        std::string path;
    } cases[] = {
        {"", ""}, // no resources folder: no file at all, in particular not "/rcnv_settings.ini"
        {"/", "//rcnv_settings.ini"},
        {"/opt/peloria/share", "/opt/peloria/share/rcnv_settings.ini"},
    };
    // The folder and the file name are joined by a slash without a look at the folder's end, which
    // is why the root folder gives two.
    for (const auto& c : cases)
        EXPECT_EQ(RCNVSettingsClass::SettingsPathIn(c.folder), c.path) << c.folder;
}

TEST_F(Settings, AMissingFileKeepsTheDefaults) {
    EXPECT_EQ(Read(), kDefaults);
}

TEST_F(Settings, TheShippedFileHoldsTheDefaults) {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    // Replaces the fixture's folder until the test ends, so Read looks in the share folder of the
    // build.
    ResourcesOverride shipped(fs::path(build) / "share" / "peloria");
    EXPECT_EQ(Read(), kDefaults);
}

TEST_F(Settings, ValuesOfTheSectionAreTakenAndTheOthersStayDefault) {
    // MAX_RESTORE stands in another section, so the history stays at 100 and does not become 7.
    WriteIni("[RCNV]\nRCNV_TRACE=1\nCONVERT_TIMEOUT=120000\n[OTHER]\nMAX_RESTORE=7\n");
    Values expected = kDefaults;
    expected.trace = 1;
    expected.convertTimeout = 120000;
    EXPECT_EQ(Read(), expected);
}

TEST_F(Settings, EveryKeyIsRead) {
    WriteIni(
        "[RCNV]\nMAX_RESTORE=20\nRCNV_TRACE=2\nRCNV_DEBUG=3\nCONVERT_POLLING=40\nCONVERT_TIMEOUT=5000000000\n"
        "PREVIEW_POLLING=60\nPREVIEW_TIMEOUT=70\n");
    EXPECT_EQ(Read(), (Values{20, 2, 3, 40, 5000000000, 60, 70}));
}

TEST_F(Settings, AValueThatIsNotAWholeNumberOfTheFieldsWidthKeepsTheDefault) {
    struct Case {
        const char* line;
        Values expected;
    };
    // 9223372036854775807 is the largest 64-bit value and is taken; one more is refused. For the
    // 32-bit trace, 4294967296 is already too large.
    Values big = kDefaults;
    big.convertTimeout = 9223372036854775807;
    const Case cases[] = {
        {"CONVERT_POLLING=fast", kDefaults},          {"CONVERT_POLLING=100ms", kDefaults},
        {"CONVERT_POLLING=2.5", kDefaults},           {"CONVERT_POLLING=", kDefaults},
        {"RCNV_TRACE=4294967296", kDefaults},         {"CONVERT_TIMEOUT=9223372036854775808", kDefaults},
        {"CONVERT_TIMEOUT=9223372036854775807", big},
    };
    for (const Case& c : cases) {
        WriteIni(std::string("[RCNV]\n") + c.line + "\n");
        EXPECT_EQ(Read(), c.expected) << c.line;
    }
}

TEST_F(Settings, AMalformedFileIsIgnoredWholeAndKeepsTheEarlierValues) {
    WriteIni("[RCNV]\nMAX_RESTORE=30\n");
    Values earlier = Read();
    ASSERT_EQ(earlier.history, 30);

    // The trace line and the history of 5 are readable by themselves, yet neither is taken: the
    // history stays at 30, not 5 and not the default 100.
    WriteIni("[RCNV]\nRCNV_TRACE=1\nRCNV_TRACE=1\nMAX_RESTORE=5\n");
    EXPECT_EQ(Read(), earlier) << "a duplicate key makes the reader fail";
    WriteIni("[RCNV]\nMAX_RESTORE=5\n[RCNV]\n");
    EXPECT_EQ(Read(), earlier) << "a duplicate section makes the reader fail";
    WriteIni("MAX_RESTORE 5\n");
    EXPECT_EQ(Read(), earlier) << "a line without '='";
}

TEST_F(Settings, ASecondReadReturnsAbsentKeysToTheirDefaults) {
    WriteIni("[RCNV]\nMAX_RESTORE=30\nPREVIEW_POLLING=10\n");
    Read();
    // Unlike a malformed file, a valid one replaces everything: the absent MAX_RESTORE goes from
    // 30 back to 100.
    WriteIni("[RCNV]\nPREVIEW_POLLING=20\n");
    Values expected = kDefaults;
    expected.previewPolling = 20;
    EXPECT_EQ(Read(), expected);
}

TEST_F(Settings, PeriodsTimeOutsAndHistoryDepthBelowOneBecomeOneAndAreLogged) {
    TempDir logs;
    WriteIni("[RCNV]\nRCNV_TRACE=1\n");
    Read();
    DEBUG_StartLog(nullptr, logs.path.c_str());

    // RCNV_TRACE is repeated because an absent key would return to 0. Trace and debug have no
    // lower limit of one, so debug stays 0 in the expected values.
    WriteIni("[RCNV]\nRCNV_TRACE=1\nMAX_RESTORE=0\nCONVERT_POLLING=0\nCONVERT_TIMEOUT=-5000000000\n"
             "PREVIEW_POLLING=-1\nPREVIEW_TIMEOUT=0\n");
    EXPECT_EQ(Read(), (Values{1, 1, 0, 1, 1, 1, 1}));

    std::string log = ReadText(logs.path / "RCNVAPILog.txt");
    for (const char* expected : {"ReadSettingsFile-->,MAX_RESTORE=0 is out of range, 1 is used",
                                 "ReadSettingsFile-->,CONVERT_POLLING=0 is out of range, 1 is used",
                                 "ReadSettingsFile-->,CONVERT_TIMEOUT=-5000000000 is out of range, 1 is used",
                                 "ReadSettingsFile-->,PREVIEW_POLLING=-1 is out of range, 1 is used",
                                 "ReadSettingsFile-->,PREVIEW_TIMEOUT=0 is out of range, 1 is used"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    EXPECT_NE(log.find("GetExecutePath-->,ResourcePath:" + (resources.path / "rcnv_settings.ini").string()),
              std::string::npos);
}

TEST_F(Settings, AReaderFailureIsLoggedWhenALogIsOpen) {
    TempDir logs;
    WriteIni("[RCNV]\nRCNV_TRACE=1\n");
    Read();
    DEBUG_StartLog(nullptr, logs.path.c_str());
    fs::remove(resources.path / "rcnv_settings.ini");
    // With the file gone the earlier values stay, so the trace is still 1.
    // AMissingFileKeepsTheDefaults sees defaults because nothing was read before.
    EXPECT_EQ(Read().trace, 1);
    std::string log = ReadText(logs.path / "RCNVAPILog.txt");
    EXPECT_NE(log.find("ReadSettingsFile-->,Boost ini_parser_error exceptions:"), std::string::npos);
}

// Uses no fixture, because SetUp would already have created the instance that must be absent at
// the start.
TEST(SettingsSingleton, CreatedOnceAndGoneAfterDelete) {
    EXPECT_EQ(RCNVSettingsClass::GetInstance(), nullptr);
    RCNVSettingsClass::CreateInstance();
    RCNVSettingsClass* first = RCNVSettingsClass::GetInstance();
    ASSERT_NE(first, nullptr);
    RCNVSettingsClass::CreateInstance();
    EXPECT_EQ(RCNVSettingsClass::GetInstance(), first);
    RCNVSettingsClass::DeleteInstance();
    EXPECT_EQ(RCNVSettingsClass::GetInstance(), nullptr);
}

} // namespace settings_test
